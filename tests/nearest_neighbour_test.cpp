#include "chem/nearest_neighbour.h"

#include <gtest/gtest.h>

#include <string>

#include "chem/stability.h"

namespace tavrel {
namespace {

TEST(NearestNeighbour, WorkedSums) {
  const Thermo cg = duplexSums("CG", 0, 2, false, true);
  EXPECT_FLOAT_EQ(cg.h, 104.0f);
  EXPECT_FLOAT_EQ(cg.s, 328.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(-0.1 * cg.h), -10.4f);
  EXPECT_FLOAT_EQ(static_cast<float>(-0.1 * cg.s), -32.8f);

  const Thermo gg = duplexSums("GG", 0, 2, true, true);
  EXPECT_FLOAT_EQ(gg.s, 312.0f);
  EXPECT_FLOAT_EQ(gg.h, 61.7f);

  const Thermo a5 = duplexSums("AAAAA", 0, 5, false, false);
  EXPECT_EQ(a5.h, 316.0f);
  EXPECT_EQ(a5.s, 888.0f);
  EXPECT_EQ(oligoDG("AAAAA", 0, 5, 25.0f, false, false), -5.12428f);
}

TEST(NearestNeighbour, SingleLetterHasOnlyEndTerms) {
  const Thermo one = duplexSums("xAx", 1, 1, false, true);
  EXPECT_FLOAT_EQ(one.h, -46.4f);
  EXPECT_FLOAT_EQ(one.s, -82.0f);
  const Thermo ends = endCorrections("GA", 0, 2, false);
  EXPECT_FLOAT_EQ(ends.h, -24.2f);
  EXPECT_FLOAT_EQ(ends.s, -13.0f);
}

TEST(NearestNeighbour, TableFallbacks) {
  // Degenerate letters take the fixed "other" cells; mixed alphabets the other set's value.
  EXPECT_FLOAT_EQ(nnPairParams('N', 'G', false).h, 78.0f);
  EXPECT_FLOAT_EQ(nnPairParams('N', 'G', true).h, 104.8f);
  EXPECT_FLOAT_EQ(nnPairParams('A', 'U', false).h, 93.8f);
  EXPECT_FLOAT_EQ(nnPairParams('A', 'T', true).s, 204.0f);
  EXPECT_FLOAT_EQ(nnPairParams('G', 'C', true).h, 148.8f);
}

TEST(NearestNeighbour, DanglingEnds) {
  // Template strand: the flanks are the letters before and after the stretch.
  const Thermo t = danglingSums("GACGT", 5, 1, 3, true, false);
  EXPECT_FLOAT_EQ(t.h, -44.0f + 63.0f);  // G 5' of A; G then T 3'
  EXPECT_FLOAT_EQ(t.s, -149.0f + 171.0f);
  // Oligo strand: read on the complement.
  const Thermo o = danglingSums("GACGT", 5, 1, 3, false, false);
  const Thermo five = dangling3Params('T', 'C');
  const Thermo three = dangling5Params('A', 'C');
  EXPECT_FLOAT_EQ(o.h, five.h + three.h);
  // No flanks at the ends of the sequence, nothing in RNA mode, nothing for U.
  EXPECT_EQ(danglingSums("ACGT", 4, 0, 4, true, false).h, 0.0f);
  EXPECT_EQ(danglingSums("GACGT", 5, 1, 3, true, true).s, 0.0f);
  EXPECT_EQ(dangling5Params('U', 'A').h, 0.0f);
}

// dH of perfect DNA duplexes from an independent implementation of the same unified
// nearest-neighbour parameters: primer3 2.6.1 `ntthal` (50 mM Na+, 25 C). Its initiation
// term for a terminal A.T pair is 2.3 kcal/mol against our 2.32, so the sums may differ by
// 0.02 kcal/mol per A/T end and by nothing else.
TEST(NearestNeighbour, EnthalpyAgreesWithPrimer3) {
  struct Case { const char* oligo; double dH; };
  const Case cases[] = {
      {"AGCGGATAACAATTTCACACAGGA", -184.4},
      {"GTAAAACGACGGCCAGT", -133.6},
      {"TGTAACGAACGGTGCAATAGTGATCC", -205.5},
      {"GCTAAAGACAAT", -86.2},
      {"TACATAACATACACGTCA", -134.1},
      {"GCACGAAACTTGTTGGCCCAGTGTG", -202.4},
      {"AATCGCTTAAGGGTTAAGTAAGTGTGATGC", -233.9},
      {"ATACGCCTTTACTTGCTGTGTCCACCCCATCGGACTGGCA", -320.2},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(std::char_traits<char>::length(c.oligo));
    const Thermo t = duplexSums(c.oligo, 0, n, false, true);
    auto weak = [](char e) { return e == 'A' || e == 'T'; };
    const double initiation = 0.02 * (weak(c.oligo[0]) + weak(c.oligo[n - 1]));
    EXPECT_NEAR(-0.1 * t.h, c.dH + initiation, 0.001) << c.oligo;
  }
}

TEST(NearestNeighbour, MeltingTemperature) {
  const float lnConc = calculateLnConc(250000.0f);
  const float salt = calculateLogSaltConc(50.0f);
  const Thermo t = duplexSums("ACGTACGTACGTACGTACGT", 0, 20, false, true);
  const float expected = static_cast<float>(
      (static_cast<double>(t.h) * 10000 / static_cast<float>(t.s - lnConc) - 2731.5 + salt) * 0.1);
  EXPECT_EQ(oligoTm("ACGTACGTACGTACGTACGT", 0, 20, lnConc, salt, false), expected);
  EXPECT_GT(expected, 45.0f);
  EXPECT_LT(expected, 65.0f);
  // Without flanks the dangling form equals the plain one.
  EXPECT_EQ(oligoTmWithDangling("ACGTACGTACGTACGTACGT", 20, 0, 20, lnConc, salt, true, false), expected);
  EXPECT_NE(oligoTmWithDangling("GACGTACGTACGTACGTACGTAG", 23, 1, 21, lnConc, salt, true, false),
            oligoTm("GACGTACGTACGTACGTACGTAG", 1, 21, lnConc, salt, false));
}

}  // namespace
}  // namespace tavrel
