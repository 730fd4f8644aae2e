#include "chem/pattern_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

std::vector<std::int32_t> hitsOf(const std::string& pattern, const std::string& seq, std::int32_t k, bool degenerate) {
  BitArray hits(static_cast<std::int32_t>(seq.size()));
  const std::int32_t count = searchAlternatives(pattern, seq.data(), static_cast<std::int32_t>(seq.size()), k, degenerate, hits);
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < hits.size(); ++i) {
    if (hits.isSet(i)) out.push_back(i);
  }
  EXPECT_EQ(count, static_cast<std::int32_t>(out.size()));
  return out;
}

TEST(PatternSearch, Cases) {
  struct Case { const char* pattern; const char* seq; std::int32_t k; bool degenerate; std::vector<std::int32_t> hits; };
  const Case cases[] = {
      {"ACG", "ACGTACG", 0, false, {0, 4}},
      {"ACG+GTA", "ACGTACG", 0, false, {0, 2, 4}},
      {"ACG+ACG", "ACGTACG", 0, false, {0, 4}},       // a start counts once
      {"NNN", "ACGTA", 0, true, {0, 1, 2}},
      {"NNN", "ACGTA", 0, false, {}},                 // without the option N is only N
      {"A", "ACGTA", 1, false, {0, 1, 2, 3, 4}},
      {"A", "ACGTA", 0, false, {0, 4}},
      {"R", "ACGTA", 0, true, {0, 2, 4}},
      {"ACGTACGT", "ACGTACG", 3, false, {}},          // longer than the sequence
      {"ACC", "ACGTACG", 1, false, {0, 4}},
      {"TTT", "ACGTACG", 2, false, {1, 2, 3}},        // windows with one T
      {"ACG", "ACGTACG", 3, false, {0, 1, 2, 3, 4}},  // k >= length: every start
      {"AC+", "ACGTACG", 0, false, {0, 4}},           // empty alternatives mark nothing
      {"+AC", "ACGTACG", 0, false, {0, 4}},
      {"+", "ACGT", 2, false, {}},
      {"", "ACGT", 2, false, {}},
      {"AN", "ANGT", 0, false, {0}},
      {"GT", "AGTU", 0, true, {1}},                   // T does not match U
  };
  for (const Case& c : cases) EXPECT_EQ(hitsOf(c.pattern, c.seq, c.k, c.degenerate), c.hits) << c.pattern << " in " << c.seq;
}

TEST(PatternSearch, OtherStrand) {
  EXPECT_EQ(otherStrandPattern("ACG", false), "CGT");
  EXPECT_EQ(hitsOf(otherStrandPattern("ACG", false), "ACGTACG", 0, false), (std::vector<std::int32_t>{1}));
  // Each alternative is turned separately, so alternatives stay alternatives.
  EXPECT_EQ(otherStrandPattern("ACG+GTAA", false), "CGT+TTAC");
  EXPECT_EQ(otherStrandPattern("AAC+", true), "GUU+");
}

}  // namespace
}  // namespace tavrel
