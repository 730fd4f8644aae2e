/*
 * Checks the letter-level helpers (complement, pairing, degenerate matching, k-mer lookup, ranges,
 * rounding) against small hand-worked cases. Each test builds its own inputs and shares no state,
 * so order does not matter. Only the floor and ceil test compares with a library, over a large
 * generated set.
 */
#include "chem/nucleotides.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// The flag only decides whether A becomes T or U; T and U both give A under either setting. Lower
// case comes back as upper case, gap signs stay, and unknown characters become N.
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

// The second letter is read on the same strand, so equal letters pair: G against A means G
// opposite T, a wobble pair that counts only when the flag is set.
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

// U satisfies a degenerate code that includes T, yet plain T and U do not match each other.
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
  // With an odd length the middle letter has no partner to swap with but must still be
  // complemented: here G becomes C.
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
  // An empty stretch gives the neutral product 1.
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
  // K is G or T, so GG, GT, TG and TT (10, 11, 14, 15) compete, and GT holds the largest value.
  EXPECT_EQ(bestKmerIndex("KK", 2, table), 11u);
  EXPECT_EQ(bestKmerIndex("UU", 2, table), 15u);
}

TEST(Nucleotides, Ranges) {
  const std::int32_t ranges[] = {10, 20, 40, 45};
  EXPECT_TRUE(inRanges(ranges, 4, 10));
  EXPECT_TRUE(inRanges(ranges, 4, 45));
  EXPECT_FALSE(inRanges(ranges, 4, 30));
  // The count is of numbers, not ranges: 2 leaves only 10..20 visible.
  EXPECT_FALSE(inRanges(ranges, 2, 42));
  // Both ends are inclusive: six letters from 15 end at 20, a seventh would reach 21.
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
    // NaN equals nothing, itself included, so it would fail the comparisons below.
    if (!std::isnan(f)) values.push_back(f);
    // Random bit patterns are mostly huge or tiny; these eighths within ±12500 exercise ordinary
    // fractions.
    values.push_back(static_cast<float>(static_cast<int>(rng() % 200001) - 100000) / 8.0f);
  }
  for (float v : values) {
    const float f = floorExact(v), c = ceilExact(v);
    ASSERT_EQ(f, std::floor(v)) << v;
    // -0.0 equals 0.0, so only the sign bit tells them apart.
    ASSERT_EQ(std::signbit(f), std::signbit(std::floor(v))) << v;
    ASSERT_EQ(c, std::ceil(v)) << v;
    ASSERT_EQ(std::signbit(c), std::signbit(std::ceil(v))) << v;
  }
  EXPECT_TRUE(std::isnan(floorExact(NAN)));
}

}  // namespace
}  // namespace tavrel
