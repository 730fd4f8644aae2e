/*
 * Finds pattern starts by direct comparison at each position, abandoning a start once its
 * mismatches exceed the limit. searchAlternatives cuts the pattern at each '+' and has
 * searchPattern add its hits to one shared bit set. Neither clears that set, so bits set before
 * the call stay and are counted.
 */
#include "chem/pattern_search.h"

#include "chem/nucleotides.h"

namespace tavrel {

namespace {

bool lettersMatch(char patternLetter, char sequenceLetter, bool degenerate) {
  return patternLetter == sequenceLetter || (degenerate && matchesDegenerate(patternLetter, sequenceLetter));
}

}  // namespace

void searchPattern(std::string_view alternative, const char* sequence, std::int32_t sequenceLength,
                   std::int32_t maxMismatches, bool degenerate, BitArray& hits) {
  const auto m = static_cast<std::int64_t>(alternative.size());
  const std::int32_t n = sequenceLength < hits.size() ? sequenceLength : hits.size();
  if (m == 0 || m > n || sequence == nullptr) return;
  if (m == 1) {
    for (std::int32_t p = 0; p < n; ++p) {
      if (maxMismatches > 0 || lettersMatch(alternative[0], sequence[p], degenerate)) hits.set(p);
    }
    return;
  }
  // The last start tried is n - m: with n = 10 and m = 4, p runs from 0 to 6.
  for (std::int32_t p = 0; p + m <= n; ++p) {
    std::int32_t mismatches = 0;
    std::int64_t i = 0;
    for (; i < m; ++i) {
      if (lettersMatch(alternative[static_cast<std::size_t>(i)], sequence[p + i], degenerate)) continue;
      if (++mismatches > maxMismatches) break;
    }
    // i reaches m only if the loop was not broken off.
    if (i == m) hits.set(p);
  }
}

std::int32_t searchAlternatives(std::string_view pattern, const char* sequence, std::int32_t sequenceLength,
                                std::int32_t maxMismatches, bool degenerate, BitArray& hits) {
  for (;;) {
    const std::size_t plus = pattern.find('+');
    searchPattern(pattern.substr(0, plus), sequence, sequenceLength, maxMismatches, degenerate, hits);
    if (plus == std::string_view::npos) break;
    pattern.remove_prefix(plus + 1);
  }
  return hits.count();
}

std::string otherStrandPattern(std::string_view pattern, bool rna) {
  std::string out;
  out.reserve(pattern.size());
  for (;;) {
    const std::size_t plus = pattern.find('+');
    std::string piece(pattern.substr(0, plus));
    // Each piece is reversed by itself, so the alternatives keep their order: in DNA mode AAC+G
    // becomes GTT+C.
    reverseComplementInPlace(piece.data(), static_cast<int>(piece.size()), rna);
    out += piece;
    if (plus == std::string_view::npos) break;
    out += '+';
    pattern.remove_prefix(plus + 1);
  }
  return out;
}

}  // namespace tavrel
