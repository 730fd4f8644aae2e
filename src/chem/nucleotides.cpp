#include "chem/nucleotides.h"

#include <cmath>

namespace tavrel {

char complementBase(char c, bool rna) {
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

std::uint32_t expand(const char* letters, int k, const std::uint16_t* table, std::uint32_t index) {
  if (k == 0) return index;
  const Expansion e = expansionOf(letters[0]);
  std::uint32_t best = expand(letters + 1, k - 1, table, index * 4 + e.codes[0]);
  for (int i = 1; i < e.count; ++i) {
    const std::uint32_t candidate = expand(letters + 1, k - 1, table, index * 4 + e.codes[i]);
    if (table[candidate] > table[best]) best = candidate;
  }
  return best;
}

}  // namespace

std::uint32_t bestKmerIndex(const char* letters, int k, const std::uint16_t* table) {
  return expand(letters, k, table, 0);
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
    if (ranges[i] <= position && position + length - 1 <= ranges[i + 1]) return true;
  return false;
}

}  // namespace tavrel
