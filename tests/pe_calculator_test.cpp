#include "priming/pe_calculator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chem/nucleotides.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::randomSequence;
using testing::reverseComplement;

PECalculator calculator(bool rna) {
  PECalculator c;
  initPECalculator(c, rna);
  return c;
}

TEST(PECalculator, ReferenceIsTheFiftyMerCGRepeat) {
  EXPECT_EQ(calculator(false).referencePE, 861);
  EXPECT_EQ(calculator(true).referencePE, 1170);
}

TEST(PECalculator, WeightTables) {
  const struct { int n; float weight; } weights[] = {
      {1, 1.98f}, {2, 1.6267f}, {3, 1.44f}, {10, 0.9818f}, {30, 0.4645f}, {49, 0.06f}, {50, 1.0f}, {80, 1.0f}};
  for (const auto& w : weights) EXPECT_NEAR(pairWeight(w.n), w.weight, 5e-5) << w.n;

  const float position[] = {3.0f, 2.6f, 2.2f, 2.0f, 1.8f, 1.5f, 1.5f, 1.2f, 1.2f, 1.2f, 1.0f, 1.0f};
  for (int d = 0; d < 12; ++d) EXPECT_EQ(positionFactor(d), position[d]) << d;
  const float gapRun[] = {3.0f, 2.2f, 1.4f, 1.4f, 1.4f, 1.0f, 1.0f};
  for (int g = 0; g < 7; ++g) EXPECT_EQ(gapRunFactor(g), gapRun[g]) << g;

  const struct { int N; float bonus; } bonuses[] = {
      {1, 0}, {5, 0}, {6, 0.3f}, {9, 20}, {10, 60}, {17, 78.5f}, {19, 79.5f}, {20, 80}, {50, 80}};
  for (const auto& b : bonuses) {
    EXPECT_EQ(lengthBonus(b.N, 0), b.bonus) << b.N;
    EXPECT_EQ(lengthBonus(b.N, 1), b.bonus * 0.25f) << b.N;
    EXPECT_EQ(lengthBonus(b.N, 2), 0.0f) << b.N;
  }
}

TEST(PECalculator, NucleotideIndexAndMatrices) {
  const char* letters = "ACGTRYMWSKDHVBN";
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(nucleotideIndex(letters[i]), i + 1) << letters[i];
    EXPECT_EQ(nucleotideIndex(static_cast<char>(letters[i] - 'A' + 'a')), i + 1) << letters[i];
  }
  EXPECT_EQ(nucleotideIndex('U'), 4);
  EXPECT_EQ(nucleotideIndex('X'), 15);
  EXPECT_EQ(nucleotideIndex('P'), 5);
  EXPECT_EQ(nucleotideIndex('Q'), 6);
  EXPECT_EQ(nucleotideIndex('-'), 9);
  EXPECT_EQ(nucleotideIndex('*'), 0);
  EXPECT_EQ(nucleotideIndex('I'), 0);

  // Row is the oligo letter, column the target letter; the matrices are not symmetric.
  const PECalculator dna = calculator(false);
  const PECalculator rna = calculator(true);
  EXPECT_EQ(dna.mismatch('G', 'A'), -2.7f);
  EXPECT_EQ(dna.mismatch('A', 'G'), -3.2f);
  EXPECT_EQ(dna.mismatch('C', 'T'), -3.2f);
  EXPECT_EQ(dna.mismatch('A', 'R'), 3.0f);
  EXPECT_EQ(dna.mismatch('K', 'K'), 2.0f);
  EXPECT_EQ(dna.mismatch('A', 'N'), 0.0f);
  EXPECT_EQ(dna.mismatch('D', 'C'), 0.0f);
  EXPECT_EQ(rna.mismatch('G', 'A'), 0.0f);
  EXPECT_EQ(rna.mismatch('U', 'C'), 0.0f);
  EXPECT_EQ(rna.mismatch('C', 'S'), 4.0f);
}

TEST(PECalculator, WorkedValues) {
  // Independently computed in single precision from the definitions.
  const PECalculator dna = calculator(false);
  const std::string o = "GCGCGCAAGCTTGCGGCCGC";
  const std::string o2 = "ACGTTGCAAGGCTTACGATCGA";
  EXPECT_EQ(dna.perfectPE(o.c_str()), 638);
  EXPECT_EQ(dna.perfectPE(o2.c_str()), 490);
  const struct { const std::string& oligo; std::string target; int pe; } cases[] = {
      {o, o.substr(0, 19) + "A", 228},                    // C/A at distance 0: P = 12
      {o, o.substr(0, 18) + "T" + o.substr(19), 172},     // G/T at distance 1: P = 13
      {o, o.substr(0, 18) + "--", 161},                   // two gaps at 0 and 1: P = 14.72
      {o, o.substr(0, 14) + "A" + o.substr(15), 425},     // G/A at distance 5
      {o2, o2.substr(0, 21) + "C", 147},                  // A/C at distance 0: P = 15
      {o2, o2.substr(0, 10) + "-" + o2.substr(11, 2) + "-" + o2.substr(14), 364},
      // gap, mismatch, gap: the mismatch leaves the gap run at 1, so the second gap costs 2.2
      {o2, o2.substr(0, 18) + "-T-" + o2.substr(21), 97},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dna.actualPE(c.oligo.c_str(), c.target.c_str(), '-'), c.pe) << c.target;

  // Orientation '+': the strings hold the reverse complements; mismatches are read from the
  // matrix on the characters as given (here G over T rather than C over A).
  EXPECT_EQ(dna.actualPE(reverseComplement(o).c_str(), reverseComplement(o).c_str(), '+'), 638);
  EXPECT_EQ(dna.actualPE(reverseComplement(o).c_str(), reverseComplement(o.substr(0, 19) + "A").c_str(), '+'), 201);
}

TEST(PECalculator, PerfectMatchEqualsPerfectPE) {
  std::mt19937 rng(11);
  for (bool rna : {false, true}) {
    const PECalculator pe = calculator(rna);
    for (int length = 1; length <= 60; ++length) {
      const std::string o = randomSequence(static_cast<std::size_t>(length), rng, rna ? "ACGU" : "ACGT");
      const std::int16_t perfect = pe.perfectPE(o.c_str());
      EXPECT_EQ(pe.actualPE(o.c_str(), o.c_str(), '-'), perfect) << o;
      const std::string rc = reverseComplement(o, rna);
      EXPECT_EQ(pe.actualPE(rc.c_str(), rc.c_str(), '+'), perfect) << o;
    }
  }
}

TEST(PECalculator, OnlyTheFiftyThreePrimeLettersCount) {
  std::mt19937 rng(3);
  const PECalculator pe = calculator(false);
  const std::string o = randomSequence(60, rng);
  EXPECT_EQ(pe.perfectPE(o.c_str()), pe.perfectPE(o.substr(10).c_str()));
  // Changes beyond distance 49 are never seen.
  std::string target = o;
  target[0] = target[0] == 'A' ? 'C' : 'A';
  EXPECT_EQ(pe.actualPE(o.c_str(), target.c_str(), '-'), pe.perfectPE(o.c_str()));
}

TEST(PECalculator, EmptyAndSingleLetter) {
  const PECalculator pe = calculator(false);
  EXPECT_EQ(pe.perfectPE("A"), 0);
  EXPECT_EQ(pe.perfectPE(""), 0);
  EXPECT_EQ(pe.actualPE("", "", '-'), 0);
  EXPECT_EQ(pe.actualPE("G", "G", '-'), 0);
}

TEST(PECalculator, PenaltyLimitStopsTheScan) {
  // A over C at distances 0 and 1: 3.0 x 5 + 2.6 x 5 = 28 >= 25 before any stretch closes.
  const PECalculator pe = calculator(false);
  EXPECT_EQ(pe.actualPE("GCGCGCGCGCGCAA", "GCGCGCGCGCGCCC", '-'), 0);
  // One of them alone (P = 15) leaves the rest scored.
  EXPECT_GT(pe.actualPE("GCGCGCGCGCGCAA", "GCGCGCGCGCGCAC", '-'), 0);
}

TEST(PECalculator, NonPenalisingMismatchesStillEndTheStretch) {
  // A over R (matrix entry +3) and A over '*' (beyond the template) both end the 3' stretch
  // without a penalty: the same value, below the perfect one.
  const PECalculator pe = calculator(false);
  const char* oligo = "GCTTGCGGCCGCAGCTA";
  const std::int16_t overR = pe.actualPE(oligo, "GCTTGCGGCCGCAGCTR", '-');
  const std::int16_t overStop = pe.actualPE(oligo, "GCTTGCGGCCGCAGCT*", '-');
  EXPECT_EQ(overR, overStop);
  EXPECT_LT(overR, pe.perfectPE(oligo));
  // The stretch from distance 1 on, unscaled, with the quartered length bonus.
  const float expected = pe.stretchScore(oligo, 17, 1, 16, 0.0f, '-') + lengthBonus(16, 1);
  EXPECT_EQ(overR, static_cast<std::int16_t>(roundHalfAway(static_cast<float>(expected * 1000.0 / 861))));
}

}  // namespace
}  // namespace tavrel
