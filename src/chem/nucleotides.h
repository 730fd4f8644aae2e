// Nucleotide letters and the small operations on stretches of them.
//
// A sequence is a string of one-byte letters written 5' to 3': upper-case IUPAC codes plus
// I (inosine), X, Z (the complement letter of X), '-' (gap) and '*' (stop, or a position
// beyond a template end). Every other module works on these letters through this header.
#pragma once

#include <cmath>
#include <cstdint>

namespace tavrel {

// Number of bases each letter A..Z stands for, indexed by letter - 'A'. Letters that are
// not nucleotide codes (E, F, J, L, O, P, Q) count 1.
inline constexpr std::uint8_t baseMultiplicity[26] = {
    // A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z
       1, 3, 1, 3, 1, 1, 1, 3, 1, 1, 2, 1, 2, 4, 1, 1, 1, 2, 2, 1, 1, 3, 2, 4, 2, 4};

// Multiplicity of any byte: the table above for A..Z, 1 for anything else (gap and stop
// marks, and bytes that are not letters), so that no lookup leaves the table.
constexpr std::uint8_t multiplicityOf(char c) {
  return (c >= 'A' && c <= 'Z') ? baseMultiplicity[c - 'A'] : 1;
}

// Complement letter. Lower case is folded to upper case first; A pairs with U when rna is
// set; X and Z are each other's complement; '-' and '*' stay; any other byte becomes N.
char complementBase(char c, bool rna);

// Whether base x pairs with the partner whose complement is c (callers pass
// complementBase(partner)). Inosine pairs with any letter; degenerate letters never pair;
// with wobble, G.U pairs are admitted.
bool pairsWith(char x, char c, bool wobble);

// Whether sequence letter s satisfies the (possibly degenerate) pattern letter p.
bool matchesDegenerate(char p, char s);

// Product of multiplicities over letters[start .. start+length-1]; '-' and '*' skipped.
double degeneracyProduct(const char* letters, int start, int length);

void reverseInPlace(char* letters, int length);
void reverseComplementInPlace(char* letters, int length, bool rna);
void complementInPlace(char* letters, int length, bool rna);
// destination[i] = complementBase(source[length - 1 - i]).
void reverseComplementInto(const char* source, char* destination, int length, bool rna);

// k-mer code of a plain base: A 0, C 1, G 2, T and U 3; -1 for any other letter.
constexpr int kmerCode(char c) {
  switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': case 'U': return 3;
    default: return -1;
  }
}

// Row/column of a plain DNA base in the dangling-end and mismatch tables: A 0, C 1, G 2,
// T 3; -1 for every other letter (U included).
constexpr int acgtIndex(char c) {
  switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return -1;
  }
}

// Index (base-4, 5'-most letter most significant) of the expansion of the degenerate
// k-mer letters[0..k-1] whose entry in table is greatest; on ties the lowest code wins.
// Letters without an expansion (Z, '-', '*', non-letters) are read as A. k is 1 to 16
// (0 is returned otherwise).
std::uint32_t bestKmerIndex(const char* letters, int k, const std::uint16_t* table);
std::uint16_t kmerTableValue(const char* letters, int k, const std::uint16_t* table);

// Range lists: flat (start, end) pairs with inclusive ends; count is the number of ints.
bool inRanges(const std::int32_t* ranges, int count, int position);
bool spanInRanges(const std::int32_t* ranges, int count, int position, int length);

// floor and ceil of a float, with the results of std::floor and std::ceil (the sign of a
// zero result included), without a library call on targets that lack a rounding
// instruction: the per-position rounding of the sequence graphs is hot.
inline float floorExact(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;  // already whole, infinite or NaN
  float t = static_cast<float>(static_cast<std::int32_t>(x));
  if (t > x) t -= 1.0f;
  return t == 0.0f ? std::copysign(0.0f, x) : t;
}
inline float ceilExact(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;
  float t = static_cast<float>(static_cast<std::int32_t>(x));
  if (t < x) t += 1.0f;
  return t == 0.0f ? std::copysign(0.0f, x) : t;
}

// Nearest integer (as a float), halves away from zero: floor(v + 0.5) or ceil(v - 0.5),
// the sum formed in double precision and rounded to float first.
inline float roundHalfAway(float v) {
  if (v >= 0) return floorExact(static_cast<float>(static_cast<double>(v) + 0.5));
  return ceilExact(static_cast<float>(static_cast<double>(v) - 0.5));
}

}  // namespace tavrel
