// Search of a short pattern everywhere in a sequence.
//
// A pattern is one or more alternatives separated by '+'. An alternative matches at start p
// when at most maxMismatches of its letters differ from the sequence there; with the
// degenerate option a pattern letter is an IUPAC code matched by `matchesDegenerate`,
// otherwise letters must be equal bytes. Hits are marked in a bit set of the sequence's
// length, so a start found by two alternatives counts once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/bit_array.h"

namespace tavrel {

// Marks the starts where one alternative matches. A single letter matches everywhere when
// maxMismatches > 0. An empty alternative, or one longer than the sequence, marks nothing.
void searchPattern(std::string_view alternative, const char* sequence, std::int32_t sequenceLength,
                   std::int32_t maxMismatches, bool degenerate, BitArray& hits);

// Searches every '+'-separated alternative of pattern; returns the number of set bits.
std::int32_t searchAlternatives(std::string_view pattern, const char* sequence, std::int32_t sequenceLength,
                                std::int32_t maxMismatches, bool degenerate, BitArray& hits);

// The pattern as searched on the opposite strand: every alternative reverse-complemented
// (with the RNA flag), the '+' separators kept. A hit is still reported by its start on the
// given strand.
std::string otherStrandPattern(std::string_view pattern, bool rna);

}  // namespace tavrel
