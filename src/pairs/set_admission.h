// Admission of scored candidates to the engine's result list `mSets`.
//
// A candidate that passed its test (candidate_tests.h) is offered here as a pair, a triple or
// a nested quadruple. The list keeps one result per primer pair (a better score replaces the
// entry in place), and, when the caller asks for results that can run in one tube:
//   - no overlapping oligos ("mNoOverlappingOligos": two results may not share an
//     overlapping upper or lower primer) or each oligo in one result only ("mAllowOnlyOne":
//     both primers overlapping);
//   - no multiple products ("mNoMultProducts": a product may not lie inside another one, nor
//     start inside another one near its start and end near its end).
// A conflict is won by the strictly better score; the loser is refused or leaves the list.
// During a search that keeps oligos apart, a result that left the list waits in the
// displaced list with the result that displaced it, and comes back when that one leaves and
// nothing else blocks it. The list holds at most "mMaxPair" results; the worst goes.
//
// Cover mode (covering the selected region with products) admits differently: with
// overlapping products, a result meeting another one only replaces redundant ones; without,
// a longer product removes one shorter product inside it. Admitted products are added to
// the covered region.
//
// For a result, u is its upper primer's position and e its end (lower primer position plus
// length); the product covers u .. e - 1. A missing primer (results built with a saved
// oligo) stands for that saved oligo.
#pragma once

#include <cstdint>

#include "search/records.h"
#include "search/search_expert.h"

namespace tavrel {

// Offers a pair (a null side is the saved oligo), a triple (one of the two probes given, or
// neither for the saved probe) or a quadruple (outer then inner primers). Scores are the
// rounded test scores; GC percentages are stored as tenths. True when the candidate
// entered the list as a new entry (a replaced duplicate answers false).
bool addPair(SearchExpert& e, Oligo* upper, Oligo* lower, std::int16_t score, float gcPercent);
bool addTriple(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* upperProbe, Oligo* lowerProbe,
               std::int16_t score, float gcPercent);
bool addQuadruple(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* innerUpper, Oligo* innerLower,
                  std::int16_t score, float gcPercent, float innerGcPercent);

// Removes the lowest-scoring result (the last of equal lowest), releasing the results it had
// displaced. Nothing on an empty or missing list.
void removeWorstSet(SearchExpert& e);

// End of a search: deletes every result still waiting in the displaced list, and the list.
void deleteDisplaced(SearchExpert& e);

// GC percent as stored in a result: roundHalfAway(percent x 10), 0 for a value that is not
// a number, saturated to 16 bits.
std::int16_t gcTenths(float gcPercent);

// Results from the database export records (indices as createOligo returns them): the
// upper primer of record i1, the lower of i2, and, for triples and quadruples, the upper
// probe (inner upper primer) of i3 and the lower one of i4 when not negative. A pair when
// the engine makes primer pairs ('P'). Appended without any admission rule; its score and GC
// are left 0. False (nothing added) when an index names no record.
bool createAssociation(SearchExpert& e, std::int32_t i1, std::int32_t i2, std::int32_t i3, std::int32_t i4);
// Index of the first export record with this identifier; -1 when none or without records.
std::int32_t findRecordIndex(SearchExpert& e, std::int32_t id);

}  // namespace tavrel
