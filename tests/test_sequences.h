// Sequences for the tests: random letters from a fixed-seed generator, letters that fold,
// and the reverse complement of a string.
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

// Random letters (ambiguous ones now and then) with inverted repeats, so that hairpins and
// self-dimers form.
inline std::string foldingLetters(std::size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < length) {
    if (s.size() > 12 && rng() % 6 == 0) {
      const std::size_t n = 3 + rng() % 6, from = s.size() - n - rng() % 6;
      for (std::size_t k = 0; k < n; ++k) {
        const char c = s[from + n - 1 - k];
        s.push_back(c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N');
      }
    } else {
      s.push_back(rng() % 60 == 0 ? "NRYSWKM"[rng() % 7] : "ACGT"[rng() % 4]);
    }
  }
  s.resize(length);
  return s;
}

}  // namespace tavrel::testing
