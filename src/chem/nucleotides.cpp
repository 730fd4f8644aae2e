#include "chem/nucleotides.h"

#include <cmath>

namespace tavrel {

namespace {

constexpr char complementOf(char c, bool rna) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 'A': return rna ? 'U' : 'T';
    case 'C': return 'G';
    case 'G': return 'C';
    case 'T': case 'U': return 'A';
    case 'R': return 'Y';
    case 'Y': return 'R';
    case 'M': return 'K';
    case 'K': return 'M';
    case 'S': return 'S';
    case 'W': return 'W';
    case 'B': return 'V';
    case 'D': return 'H';
    case 'H': return 'D';
    case 'V': return 'B';
    case 'N': return 'N';
    case 'I': return 'I';
    case 'X': return 'Z';
    case 'Z': return 'X';
    case '-': return '-';
    case '*': return '*';
    default: return 'N';
  }
}

// The complement of every byte, DNA and RNA, as tables (one load instead of a branch per
// letter).
struct ComplementTable {
  char dna[256]{};
  char rna[256]{};
  constexpr ComplementTable() {
    for (int c = 0; c < 256; ++c) {
      dna[c] = complementOf(static_cast<char>(c), false);
      rna[c] = complementOf(static_cast<char>(c), true);
    }
  }
};
constexpr ComplementTable kComplement;

}  // namespace

char complementBase(char c, bool rna) {
  const unsigned char u = static_cast<unsigned char>(c);
  return rna ? kComplement.rna[u] : kComplement.dna[u];
}

bool pairsWith(char x, char c, bool wobble) {
  if ((x == 'I' || c == 'I') && x > 64 && c > 64) return true;
  if (x == c) return x == 'A' || x == 'C' || x == 'G' || x == 'T' || x == 'U';
  if (wobble) return (x == 'U' && c == 'C') || (x == 'G' && c == 'A');
  return false;
}

bool matchesDegenerate(char p, char s) {
  if (p == s || s == 'I' || s == 'N' || s == 'X') return true;
  if (p < 'B' || p > 'Y') return false;
  switch (p) {
    case 'B': return s != 'A';
    case 'D': return s != 'C';
    case 'H': return s != 'G';
    case 'V': return s != 'T' && s != 'U';
    case 'I': case 'N': case 'X': return true;
    case 'K': return s == 'G' || s == 'T' || s == 'U';
    case 'M': return s == 'A' || s == 'C';
    case 'R': return s == 'A' || s == 'G';
    case 'S': return s == 'C' || s == 'G';
    case 'W': return s == 'A' || s == 'T' || s == 'U';
    case 'Y': return s == 'C' || s == 'T' || s == 'U';
    default: return false;  // plain letters match only themselves (handled above)
  }
}

double degeneracyProduct(const char* letters, int start, int length) {
  double product = 1.0;
  for (int i = start; i < start + length; ++i) {
    const char c = letters[i];
    if (c == '-' || c == '*') continue;
    product *= multiplicityOf(c);
  }
  return product;
}

void reverseInPlace(char* letters, int length) {
  for (int i = 0; i < (length + 1) / 2; ++i) {
    const char a = letters[i];
    letters[i] = letters[length - 1 - i];
    letters[length - 1 - i] = a;
  }
}

void reverseComplementInPlace(char* letters, int length, bool rna) {
  for (int i = 0; i < (length + 1) / 2; ++i) {
    const char a = letters[i];
    const char b = letters[length - 1 - i];
    letters[i] = complementBase(b, rna);
    letters[length - 1 - i] = complementBase(a, rna);
  }
}

void complementInPlace(char* letters, int length, bool rna) {
  for (int i = 0; i < length; ++i) letters[i] = complementBase(letters[i], rna);
}

void reverseComplementInto(const char* source, char* destination, int length, bool rna) {
  for (int i = 0; i < length; ++i) destination[i] = complementBase(source[length - 1 - i], rna);
}

namespace {

// The bases a letter expands to, as k-mer codes, in the order of its expansion.
struct Expansion {
  std::uint8_t count;
  std::uint8_t codes[4];
};

constexpr Expansion expansionOf(char c) {
  switch (c) {
    case 'A': return {1, {0}};
    case 'C': return {1, {1}};
    case 'G': return {1, {2}};
    case 'T': case 'U': return {1, {3}};
    case 'R': return {2, {0, 2}};
    case 'Y': return {2, {1, 3}};
    case 'M': return {2, {0, 1}};
    case 'K': return {2, {2, 3}};
    case 'S': return {2, {1, 2}};
    case 'W': return {2, {0, 3}};
    case 'B': return {3, {1, 2, 3}};
    case 'D': return {3, {0, 2, 3}};
    case 'H': return {3, {0, 1, 3}};
    case 'V': return {3, {0, 1, 2}};
    case 'N': case 'I': case 'X': return {4, {0, 1, 2, 3}};
    default: return {1, {0}};  // no expansion: read as A so no index leaves the table
  }
}

struct ExpansionTable {
  Expansion of[256]{};
  constexpr ExpansionTable() {
    for (int c = 0; c < 256; ++c) of[c] = expansionOf(static_cast<char>(c));
  }
  const Expansion& operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};
constexpr ExpansionTable kExpansion;

}  // namespace

// Every expansion lists its bases in ascending code order, so the depth-first order of the
// expansions is ascending index order, and keeping the first of equal values means keeping
// the lowest index with the greatest value. The expansions are walked as an odometer over
// the letters with more than one base (the 3'-most turning fastest), which visits the same
// indices in the same order without a call per letter.
std::uint32_t bestKmerIndex(const char* letters, int k, const std::uint16_t* table) {
  struct Digit {
    Expansion e;
    std::uint32_t weight;
    int at;
  };
  // A table of 4^k 16-bit entries cannot be larger than this.
  if (k <= 0 || k > 16) return 0;
  Digit digits[16];
  int n = 0;
  std::uint32_t index = 0;
  for (int i = 0; i < k; ++i) {
    const Expansion& e = kExpansion(letters[i]);
    index = index * 4 + e.codes[0];
    if (e.count > 1) digits[n++] = {e, 1u << (2 * (k - 1 - i)), 0};
  }
  std::uint32_t best = index;
  while (true) {
    int d = n - 1;
    while (d >= 0 && digits[d].at + 1 == digits[d].e.count) {
      index -= (digits[d].e.codes[digits[d].at] - digits[d].e.codes[0]) * digits[d].weight;
      digits[d].at = 0;
      --d;
    }
    if (d < 0) break;
    Digit& digit = digits[d];
    index += (digit.e.codes[digit.at + 1] - digit.e.codes[digit.at]) * digit.weight;
    ++digit.at;
    if (table[index] > table[best]) best = index;
  }
  return best;
}

std::uint16_t kmerTableValue(const char* letters, int k, const std::uint16_t* table) {
  return table[bestKmerIndex(letters, k, table)];
}

bool inRanges(const std::int32_t* ranges, int count, int position) {
  for (int i = 0; i + 1 < count; i += 2)
    if (ranges[i] <= position && position <= ranges[i + 1]) return true;
  return false;
}

bool spanInRanges(const std::int32_t* ranges, int count, int position, int length) {
  for (int i = 0; i + 1 < count; i += 2)
    if (ranges[i] <= position && static_cast<std::int64_t>(position) + length - 1 <= ranges[i + 1]) return true;
  return false;
}

}  // namespace tavrel
