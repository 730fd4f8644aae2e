// Sequences for the tests: random letters from a fixed-seed generator, and the reverse
// complement of a string.
#pragma once

#include <random>
#include <string>

#include "chem/nucleotides.h"

namespace tavrel::testing {

inline std::string randomSequence(std::size_t n, std::mt19937& rng, const char* alphabet = "ACGT") {
  const std::size_t k = std::char_traits<char>::length(alphabet);
  std::string s(n, 'A');
  for (char& c : s) c = alphabet[rng() % k];
  return s;
}

inline std::string randomSequence(std::size_t n, unsigned seed, const char* alphabet = "ACGT") {
  std::mt19937 rng(seed);
  return randomSequence(n, rng, alphabet);
}

inline std::string reverseComplement(std::string s, bool rna = false) {
  reverseComplementInPlace(s.data(), static_cast<int>(s.size()), rna);
  return s;
}

}  // namespace tavrel::testing
