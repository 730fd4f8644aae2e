// Sequences the dimer and duplex benchmarks build: random oligos, repeats of a unit, and
// partners whose full antiparallel diagonal follows a pattern of pairs and mismatches.
#pragma once

#include <random>
#include <string>

#include "chem/nucleotides.h"

namespace tavrel::bench {

inline std::string randomOligo(std::mt19937& rng, int length) {
  std::string s(static_cast<std::size_t>(length), 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

inline std::string repeat(const std::string& unit, int length) {
  std::string s;
  while (static_cast<int>(s.size()) < length) s += unit;
  s.resize(static_cast<std::size_t>(length));
  return s;
}

// A partner whose full antiparallel diagonal against `top` follows the motif ('P' a pair,
// anything else a mismatch).
inline std::string partnerFor(std::mt19937& rng, const std::string& top, const std::string& motif) {
  const int n = static_cast<int>(top.size());
  std::string bottom(top.size(), 'A');
  for (int k = 0; k < n; ++k) {
    const char want = complementBase(top[static_cast<std::size_t>(k)], false);
    char letter = want;
    if (motif[static_cast<std::size_t>(k) % motif.size()] != 'P') {
      while (letter == want) letter = "ACGT"[rng() % 4];
    }
    bottom[static_cast<std::size_t>(n - 1 - k)] = letter;
  }
  return bottom;
}

}  // namespace tavrel::bench
