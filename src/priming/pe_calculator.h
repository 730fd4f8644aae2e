// Priming efficiency (PE) of an oligo at a site.
//
// PE rates how well an oligo primes synthesis: the stability of its duplex near the 3' end,
// weighted down with the distance from that end, spoiled by mismatches and gaps near the 3'
// end. The scale is fixed by `referencePE`: a perfectly paired 50-nucleotide CG repeat
// scores 1000.
//
// Distance always counts positions from the oligo's 3' end (0 = the 3'-terminal letter).
// Orientation '-': strings are written 5' to 3' as the oligo reads (3' end last).
// Orientation '+': strings hold the reverse complement of the oligo and of the target under
// it (3' end first); the oligo's nucleotide pairs are read as the complements of the
// characters taken from right to left.
#pragma once

#include <cstdint>

namespace tavrel {

namespace detail {
constexpr int nucleotideIndexOf(char c) {
  switch (c) {
    case 'A': case 'a': return 1;
    case 'C': case 'c': return 2;
    case 'G': case 'g': return 3;
    case 'T': case 't': case 'U': case 'u': return 4;
    case 'R': case 'r': case 'P': case 'p': return 5;
    case 'Y': case 'y': case 'Q': case 'q': return 6;
    case 'M': case 'm': return 7;
    case 'W': case 'w': return 8;
    case 'S': case 's': case '-': return 9;
    case 'K': case 'k': return 10;
    case 'D': case 'd': return 11;
    case 'H': case 'h': return 12;
    case 'V': case 'v': return 13;
    case 'B': case 'b': return 14;
    case 'N': case 'n': case 'X': case 'x': return 15;
    default: return 0;
  }
}
struct NucleotideIndexTable {
  std::uint8_t index[256] = {};
  constexpr NucleotideIndexTable() {
    for (int c = 0; c < 256; ++c) index[c] = static_cast<std::uint8_t>(nucleotideIndexOf(static_cast<char>(c)));
  }
};
inline constexpr NucleotideIndexTable kNucleotideIndexTable{};
}  // namespace detail

// Row/column (1..15) of a character in the 15 x 15 matrices of the priming module:
// A 1, C 2, G 3, T/U 4, R 5, Y 6, M 7, W 8, S 9, K 10, D 11, H 12, V 13, B 14, N/X 15;
// also P 5, Q 6 and '-' 9. Lower case maps like upper case. 0 for any other character.
constexpr int nucleotideIndex(char c) {
  return detail::kNucleotideIndexTable.index[static_cast<unsigned char>(c)];
}

// Mismatch matrices (row: oligo letter, column: target letter, by nucleotideIndex - 1).
// Every cell whose row or column is D, H, V, B or N is 0.
extern const float kPEMismatchMatrixDNA[15 * 15];
extern const float kPEMismatchMatrixRNA[15 * 15];

// Weight of the pair whose 5' nucleotide lies at distance n: 10 / (5n + 5) + (1 - n / 50)
// below 50, 1.0 from 50 on.
float pairWeight(int n);
// Mismatch and gap weight by distance d: 3.0, 2.6, 2.2, 2.0, 1.8, 1.5 (d 5-6), 1.2 (d 7-9),
// then 1.0.
float positionFactor(int d);
// Gap weight by the number g of gap positions since the last match: 3.0, 2.2, 1.4 (g 2-4),
// then 1.0.
float gapRunFactor(int g);
// Bonus for an effective paired length N when the first scored stretch starts at distance
// d: a table rising to 80 at N >= 20 for d = 0, a quarter of it for d = 1, 0 for d >= 2.
float lengthBonus(int N, int d);

struct PECalculator {
  bool mRNA = false;
  std::int16_t referencePE = 1;
  float peMismatchMatrix[15 * 15] = {};
  // dG at 25 deg C of the nearest-neighbour steps (stability units), by nnIndex of the two
  // letters: a cache of pairDG for the calculator's parameter set.
  float mDG25[6][6] = {};
  // nnIndex of each character as read for orientation '-' (index 0) and of its complement
  // for '+' (index 1), so that a pair is two table reads.
  std::uint8_t mPairIndex[2][256] = {};

  // Score of a perfectly paired stretch of L letters (L >= 1) whose 3'-most letter lies at
  // distance s, under the mismatch penalty P met so far. `length` is the string length.
  float stretchScore(const char* oligo, int length, int s, int L, float P, char orientation) const;
  // PE of the oligo (zero-ended) paired perfectly with its target.
  std::int16_t perfectPE(const char* oligo) const;
  // PE of the oligo against the target aligned under it (both zero-ended; the target at
  // least as long). '-' marks a gap, '*' a target position beyond the template's end.
  std::int16_t actualPE(const char* oligo, const char* target, char orientation) const;

  // Matrix cell (oligo letter x, target letter y); 0 when either has no index.
  float mismatch(char x, char y) const;
  // dG25 of the pair whose 5' nucleotide lies at distance n, read on the oligo strand.
  float pairDG25(const char* oligo, int length, int n, char orientation) const;

 private:
  float pairStability(const char* oligo, int length, int n, bool plus) const;
};

// Stores the RNA flag, computes `referencePE` (861 for DNA, 1170 for RNA) and copies the
// DNA or RNA mismatch matrix.
void initPECalculator(PECalculator& calculator, bool rna);

}  // namespace tavrel
