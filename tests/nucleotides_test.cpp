#include "chem/nucleotides.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tavrel {
namespace {

TEST(Nucleotides, ComplementBase) {
  struct Case { char in; bool rna; char out; };
  const Case cases[] = {
      {'a', false, 'T'}, {'A', true, 'U'}, {'U', false, 'A'}, {'T', true, 'A'},
      {'X', false, 'Z'}, {'Z', true, 'X'}, {'-', false, '-'}, {'*', true, '*'},
      {'E', false, 'N'}, {'7', false, 'N'}, {'r', false, 'Y'}, {'B', false, 'V'},
      {'D', false, 'H'}, {'I', false, 'I'}, {'S', false, 'S'}, {'+', false, 'N'},
  };
  for (const Case& c : cases) EXPECT_EQ(complementBase(c.in, c.rna), c.out) << c.in;
}

TEST(Nucleotides, PairsWith) {
  EXPECT_TRUE(pairsWith('G', 'A', true));
  EXPECT_FALSE(pairsWith('G', 'A', false));
  EXPECT_TRUE(pairsWith('U', 'C', true));
  EXPECT_FALSE(pairsWith('N', 'N', false));
  EXPECT_TRUE(pairsWith('I', 'R', false));
  EXPECT_TRUE(pairsWith('A', 'A', false));
  EXPECT_FALSE(pairsWith('I', '-', false));  // inosine needs a letter opposite
  EXPECT_FALSE(pairsWith('A', 'G', true));
}

TEST(Nucleotides, MatchesDegenerate) {
  EXPECT_TRUE(matchesDegenerate('B', 'U'));
  EXPECT_FALSE(matchesDegenerate('T', 'U'));
  EXPECT_TRUE(matchesDegenerate('A', 'N'));
  EXPECT_TRUE(matchesDegenerate('N', 'A'));
  EXPECT_FALSE(matchesDegenerate('B', 'A'));
  EXPECT_TRUE(matchesDegenerate('W', 'U'));
  EXPECT_FALSE(matchesDegenerate('R', 'C'));
  EXPECT_FALSE(matchesDegenerate('Z', 'A'));  // above 'Y'
  EXPECT_FALSE(matchesDegenerate('-', 'A'));  // below 'B'
}

TEST(Nucleotides, InPlaceOperations) {
  std::string s = "ACGTN";
  reverseComplementInPlace(s.data(), 5, false);
  EXPECT_EQ(s, "NACGT");
  s = "AAC";
  reverseComplementInPlace(s.data(), 3, true);
  EXPECT_EQ(s, "GUU");
  s = "ACGTA";
  reverseInPlace(s.data(), 5);
  EXPECT_EQ(s, "ATGCA");
  s = "ACGT";
  complementInPlace(s.data(), 4, true);
  EXPECT_EQ(s, "UGCA");
  std::string out(4, ' ');
  reverseComplementInto("AACG", out.data(), 4, false);
  EXPECT_EQ(out, "CGTT");
}

TEST(Nucleotides, DegeneracyProduct) {
  EXPECT_DOUBLE_EQ(degeneracyProduct("ANR-", 0, 4), 8.0);
  EXPECT_DOUBLE_EQ(degeneracyProduct("ANR-", 1, 0), 1.0);
  EXPECT_DOUBLE_EQ(degeneracyProduct("BDHV*", 0, 5), 81.0);
}

TEST(Nucleotides, BestKmerIndex) {
  std::uint16_t table[16] = {};
  table[1] = 7;
  table[3] = 7;
  table[2] = 5;
  EXPECT_EQ(bestKmerIndex("AN", 2, table), 1u);  // equal values: the first alternative
  EXPECT_EQ(kmerTableValue("AN", 2, table), 7);
  EXPECT_EQ(bestKmerIndex("CA", 2, table), 4u);
  table[4 * 2 + 3] = 9;  // GT
  EXPECT_EQ(bestKmerIndex("KK", 2, table), 11u);
  EXPECT_EQ(bestKmerIndex("UU", 2, table), 15u);
}

// The depth-first expansion, letter by letter, as a reference for the odometer walk.
std::uint32_t referenceExpand(const std::string& letters, std::size_t at, const std::uint16_t* table,
                              std::uint32_t index) {
  if (at == letters.size()) return index;
  static const std::map<char, std::string> bases = {
      {'A', "A"}, {'C', "C"}, {'G', "G"}, {'T', "T"}, {'U', "T"}, {'R', "AG"}, {'Y', "CT"},
      {'M', "AC"}, {'K', "GT"}, {'S', "CG"}, {'W', "AT"}, {'B', "CGT"}, {'D', "AGT"},
      {'H', "ACT"}, {'V', "ACG"}, {'N', "ACGT"}, {'I', "ACGT"}, {'X', "ACGT"}};
  const auto it = bases.find(letters[at]);
  const std::string alternatives = it == bases.end() ? "A" : it->second;
  std::uint32_t best = 0;
  bool first = true;
  for (char b : alternatives) {
    const std::uint32_t candidate =
        referenceExpand(letters, at + 1, table, index * 4 + static_cast<std::uint32_t>(kmerCode(b)));
    if (first || table[candidate] > table[best]) best = candidate;
    first = false;
  }
  return best;
}

TEST(Nucleotides, BestKmerIndexMatchesDepthFirstExpansion) {
  std::mt19937 rng(42);
  const std::string alphabet = "ACGTUACGTRYMKSWBDHVNIXZ-*";
  for (int k : {1, 3, 6}) {
    std::vector<std::uint16_t> table(std::size_t{1} << (2 * k));
    for (int round = 0; round < 2000; ++round) {
      for (auto& v : table) v = static_cast<std::uint16_t>(rng() % 4);  // many ties
      std::string letters(static_cast<std::size_t>(k), 'A');
      for (char& c : letters) c = alphabet[rng() % alphabet.size()];
      ASSERT_EQ(bestKmerIndex(letters.data(), k, table.data()), referenceExpand(letters, 0, table.data(), 0))
          << letters;
    }
  }
}

TEST(Nucleotides, Ranges) {
  const std::int32_t ranges[] = {10, 20, 40, 45};
  EXPECT_TRUE(inRanges(ranges, 4, 10));
  EXPECT_TRUE(inRanges(ranges, 4, 45));
  EXPECT_FALSE(inRanges(ranges, 4, 30));
  EXPECT_FALSE(inRanges(ranges, 2, 42));
  EXPECT_TRUE(spanInRanges(ranges, 4, 15, 6));
  EXPECT_FALSE(spanInRanges(ranges, 4, 15, 7));
  EXPECT_FALSE(spanInRanges(ranges, 4, 18, 25));  // spans two ranges: not inside one
}

TEST(Nucleotides, RoundHalfAway) {
  EXPECT_EQ(roundHalfAway(2.5f), 3.0f);
  EXPECT_EQ(roundHalfAway(-2.5f), -3.0f);
  EXPECT_EQ(roundHalfAway(0.49f), 0.0f);
  EXPECT_EQ(roundHalfAway(-0.4f), 0.0f);
  EXPECT_EQ(roundHalfAway(51.2428f), 51.0f);
  EXPECT_TRUE(std::signbit(roundHalfAway(-0.4f)));  // as ceil(-0.9) gives
}

TEST(Nucleotides, FloorAndCeilMatchTheLibrary) {
  std::mt19937 rng(1);
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 8388607.5f, -8388607.5f,
                               8388608.0f, 1e30f, -1e30f, INFINITY, -INFINITY};
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isnan(f)) values.push_back(f);
    values.push_back(static_cast<float>(static_cast<int>(rng() % 200001) - 100000) / 8.0f);
  }
  for (float v : values) {
    const float f = floorExact(v), c = ceilExact(v);
    ASSERT_EQ(f, std::floor(v)) << v;
    ASSERT_EQ(std::signbit(f), std::signbit(std::floor(v))) << v;
    ASSERT_EQ(c, std::ceil(v)) << v;
    ASSERT_EQ(std::signbit(c), std::signbit(std::ceil(v))) << v;
  }
  EXPECT_TRUE(std::isnan(floorExact(NAN)));
}

}  // namespace
}  // namespace tavrel
