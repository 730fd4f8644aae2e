#include "priming/pe_calculator.h"

#include <algorithm>
#include <cstring>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel {

// Mismatch penalties for priming, DNA. Row: oligo letter; column: target letter. Columns
// and rows D, H, V, B, N are all 0.
// clang-format off
constexpr float kPEMismatchMatrixDNA[15 * 15] = {
    //  A     C     G     T     R     Y     M     W     S     K   D  H  V  B  N
/*A*/   8,   -5, -3.2f,-4.5f,   3, -4.5f,   1,    2,   -4,   -3,  0, 0, 0, 0, 0,
/*C*/  -4,   12,   -5, -3.2f,-4.5f,   5,    4,   -3,    3,   -4,  0, 0, 0, 0, 0,
/*G*/ -2.7f, -5,   12,   -5,    5,   -6,   -3,   -3,    3,    3,  0, 0, 0, 0, 0,
/*T*/  -4, -2.7f,  -4,    8,   -4,    3,   -2,    2,   -2,    0,  0, 0, 0, 0, 0,
/*R*/   3,   -5,    5,   -4,    3,   -3,   -1,   -1,   -1,    0,  0, 0, 0, 0, 0,
/*Y*/  -4,    6,   -5,    3,   -4,    3,   -1,   -2,    2,   -2,  0, 0, 0, 0, 0,
/*M*/   2,    3,   -4,   -3,   -2,    0,    2,   -2,   -1,   -3,  0, 0, 0, 0, 0,
/*W*/   2,   -3,   -3,    1,   -2,   -1,   -2,    2,   -4,   -2,  0, 0, 0, 0, 0,
/*S*/  -2,    3,    3,   -4,    2,   -1,   -2,   -4,    5,   -1,  0, 0, 0, 0, 0,
/*K*/  -2,   -3,    4,    1,   -1,   -2,   -3,   -2,   -2,    2,  0, 0, 0, 0, 0,
/*D*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*H*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*V*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*B*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*N*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
};

// The same for RNA (T stands for T and U).
constexpr float kPEMismatchMatrixRNA[15 * 15] = {
    //  A     C     G     T     R     Y     M     W     S     K   D  H  V  B  N
/*A*/   8,   -5,   -1,   -4,    4,   -4,    1,    2,   -3,   -3,  0, 0, 0, 0, 0,
/*C*/  -3,   12,   -5,   -1,   -4,    5,    4,   -2,    4,   -3,  0, 0, 0, 0, 0,
/*G*/   0,   -5,   12,   -5,    6,   -5,   -2,   -2,    3,    3,  0, 0, 0, 0, 0,
/*T*/  -3,    0,   -3,    8,   -3,    4,   -1,    2,   -1,    2,  0, 0, 0, 0, 0,
/*R*/   4,   -5,    5,   -4,    3,   -3,   -1,   -1,   -1,    0,  0, 0, 0, 0, 0,
/*Y*/  -3,    6,   -4,    2,   -4,    3,   -1,   -2,    2,   -2,  0, 0, 0, 0, 0,
/*M*/   2,    3,   -3,   -1,   -2,    0,    2,   -2,   -1,   -3,  0, 0, 0, 0, 0,
/*W*/   2,   -2,   -2,    2,   -2,   -1,   -2,    2,   -4,   -2,  0, 0, 0, 0, 0,
/*S*/  -1,    3,    3,   -3,    2,   -1,   -2,   -4,    5,   -1,  0, 0, 0, 0, 0,
/*K*/  -2,   -2,    4,    1,   -1,   -2,   -3,   -2,   -2,    2,  0, 0, 0, 0, 0,
/*D*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*H*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*V*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*B*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
/*N*/   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
};
// clang-format on

namespace {

// Distance weights of mismatches and gaps, and of gap runs.
constexpr float kPositionFactor[10] = {3.0f, 2.6f, 2.2f, 2.0f, 1.8f, 1.5f, 1.5f, 1.2f, 1.2f, 1.2f};
constexpr float kGapRunFactor[5] = {3.0f, 2.2f, 1.4f, 1.4f, 1.4f};

// Length bonus for an effective paired length N = 0 .. 20 (20 stands for 20 and more).
constexpr float kLengthBonus[21] = {0,  0,  0,  0,  0,  0,  0.3f, 1,  5,  20,    60,
                                    68, 71, 73, 75, 77, 78, 78.5f, 79, 79.5f, 80};

// A stretch's 3'-pentamer bonus counts only windows more stable than this (7.8 kcal/mol).
constexpr float kPentamerThreshold = 78.0f;
// Longest stretch of the 3' end that is scored.
constexpr int kScannedLength = 50;
// A scan stops once the mismatch penalty reaches this.
constexpr float kPenaltyLimit = 25.0f;

// 10 / (P + 10), formed in double precision and kept as a float.
float penaltyFactor(float P) { return static_cast<float>(10.0 / (static_cast<double>(P) + 10.0)); }

// value x 1000 / referencePE in double precision, rounded halves away from zero.
std::int16_t scaled(float value, std::int16_t referencePE) {
  const double q = static_cast<double>(value) * 1000.0 / referencePE;
  return static_cast<std::int16_t>(roundHalfAway(static_cast<float>(q)));
}

}  // namespace

namespace {

// The weight formula, evaluated once per distance below 50 into a table when the program is
// compiled (the same double arithmetic, correctly rounded at compile time as at run time, so
// the same floats).
constexpr float pairWeightFormula(int n) {
  return static_cast<float>(10.0 / (5.0 * n + 5.0) + (1.0 - n / 50.0));
}

struct PairWeightTable {
  float weight[50] = {};
  constexpr PairWeightTable() {
    for (int n = 0; n < 50; ++n) weight[n] = pairWeightFormula(n);
  }
};
constexpr PairWeightTable kPairWeights;

// The factors inline for the loops below; the exported functions share them.
inline float weightOf(int n) {
  if (n >= 50) return 1.0f;
  return n >= 0 ? kPairWeights.weight[n] : pairWeightFormula(n);
}
inline float positionFactorOf(int d) { return d < 10 ? kPositionFactor[d < 0 ? 0 : d] : 1.0f; }
inline float gapRunFactorOf(int g) { return g < 5 ? kGapRunFactor[g < 0 ? 0 : g] : 1.0f; }

}  // namespace

float pairWeight(int n) { return weightOf(n); }

float positionFactor(int d) { return positionFactorOf(d); }

float gapRunFactor(int g) { return gapRunFactorOf(g); }

float lengthBonus(int N, int d) {
  if (d >= 2) return 0.0f;
  const float value = kLengthBonus[std::clamp(N, 0, 20)];
  return d == 1 ? value * 0.25f : value;
}

namespace {
inline float matrixCell(const float* matrix, char x, char y) {
  const int row = nucleotideIndex(x);
  const int column = nucleotideIndex(y);
  if (row == 0 || column == 0) return 0.0f;
  return matrix[(row - 1) * 15 + (column - 1)];
}
}  // namespace

float PECalculator::mismatch(char x, char y) const { return matrixCell(peMismatchMatrix, x, y); }

float PECalculator::pairDG25(const char* oligo, int length, int n, char orientation) const {
  return pairStability(oligo, length, n, orientation == '+');
}

inline float PECalculator::pairStability(const char* oligo, int length, int n, bool plus) const {
  // '+': the complements of the letters at n and n - 1; '-': the letters at length - 1 - n
  // and length - n.
  const std::uint8_t* index = mPairIndex[plus ? 1 : 0];
  const char x = plus ? oligo[n] : oligo[length - 1 - n];
  const char y = plus ? oligo[n - 1] : oligo[length - n];
  return mDG25[index[static_cast<unsigned char>(x)]][index[static_cast<unsigned char>(y)]];
}

float PECalculator::stretchScore(const char* oligo, int length, int s, int L, float P,
                                 char orientation) const {
  // Each pair's stability, looked up once for the sum and the pentamer windows (a stretch
  // lies within the 50 scanned letters; a longer one looks its pairs up each time).
  constexpr int kPairs = 64;
  float pairs[kPairs];
  const bool plus = orientation == '+';
  const bool tabled = s >= 0 && s + L <= kPairs;
  if (tabled)
    for (int n = s + 1; n <= s + L - 1; ++n) pairs[n] = pairStability(oligo, length, n, plus);
  const auto pair = [&](int n) { return tabled ? pairs[n] : pairStability(oligo, length, n, plus); };
  // Weighted stability of the L - 1 pairs, from the 5' side of the stretch to its 3' end.
  float sum = 0.0f;
  for (int n = s + L - 1; n >= s + 1; --n) sum += weightOf(n) * pair(n);
  float score = sum * penaltyFactor(P);

  // A very stable pentamer at or next to the 3' end primes well whatever came before.
  if (s <= 2 && L >= 6) {
    bool found = false;
    float best = 0.0f;
    for (int w = s; w + 4 <= s + L - 1; ++w) {  // window of distances w .. w + 4
      float window = 0.0f;
      for (int n = w + 4; n >= w + 1; --n) window += pair(n);
      if (window > kPentamerThreshold && (!found || window > best)) {
        best = window;
        found = true;
      }
    }
    if (found) {
      const double weight = s == 0 ? 3.5 : s == 1 ? 1.5 : 0.5;
      score = static_cast<float>(score + (best - kPentamerThreshold) * weight);
    }
  }
  return static_cast<float>(score * 0.9);
}

std::int16_t PECalculator::perfectPE(const char* oligo) const {
  const int length = static_cast<int>(std::strlen(oligo));
  const int L = std::min(length, kScannedLength);
  const float value = stretchScore(oligo, length, 0, L, 0.0f, '-') + lengthBonus(L, 0);
  return scaled(value, referencePE);
}

std::int16_t PECalculator::actualPE(const char* oligo, const char* target, char orientation) const {
  const int length = static_cast<int>(std::strlen(oligo));
  const int scanned = std::min(length, kScannedLength);
  const bool plus = orientation == '+';

  float P = 0.0f;        // mismatch and gap penalty met so far
  float A = 0.0f;        // sum of stretch scores
  int N = 0;             // effective paired length
  int r = 0;             // length of the current matching stretch
  int t = 0;             // distance of its 3'-most letter
  int f = -1;            // distance of the first scored stretch (-1: none yet)
  int g = 0;             // gap positions since the last match

  auto closeStretch = [&] {
    A += stretchScore(oligo, length, t, r, P, orientation);
    if (f < 0) f = t;
    N += static_cast<int>(roundHalfAway(penaltyFactor(P) * static_cast<float>(r)));
  };

  for (int d = 0; d < scanned; ++d) {
    if (P >= kPenaltyLimit) break;
    const int i = plus ? d : length - 1 - d;
    const char x = oligo[i];
    const char y = target[i];
    if (x == y) {
      if (++r == 1) t = d;
      g = 0;
      continue;
    }
    if (r >= 2) closeStretch();
    if (x == '-' || y == '-') {
      P += gapRunFactorOf(g) * positionFactorOf(d);
      ++g;
    } else if (y != '*') {
      P += positionFactorOf(d) * std::max(0.0f, -matrixCell(peMismatchMatrix, x, y));
    }
    r = 0;
  }
  if (r >= 2 && P < kPenaltyLimit) closeStretch();
  if (f >= 0) A += lengthBonus(N, f);
  A = std::max(A, 0.0f);
  return scaled(A, referencePE);
}

void initPECalculator(PECalculator& calculator, bool rna) {
  calculator.mRNA = rna;
  static constexpr char kLetters[6] = {'A', 'C', 'G', 'T', 'U', 'N'};  // nnIndex order
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) calculator.mDG25[x][y] = pairDG(kLetters[x], kLetters[y], 25.0f, rna);
  for (int c = 0; c < 256; ++c) {
    const auto letter = static_cast<char>(c);
    calculator.mPairIndex[0][c] = static_cast<std::uint8_t>(nnIndex(letter));
    calculator.mPairIndex[1][c] = static_cast<std::uint8_t>(nnIndex(complementBase(letter, rna)));
  }

  static constexpr char kReference[] = "CGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCG";
  const float reference = calculator.stretchScore(kReference, 50, 0, 50, 0.0f, '+') + lengthBonus(50, 0);
  calculator.referencePE = static_cast<std::int16_t>(reference);

  std::memcpy(calculator.peMismatchMatrix, rna ? kPEMismatchMatrixRNA : kPEMismatchMatrixDNA,
              sizeof calculator.peMismatchMatrix);
}

}  // namespace tavrel
