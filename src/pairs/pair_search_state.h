// What the pair search keeps in the engine between its steps: the oligos the caller saved
// (a primer to find partners for, a probe to put primers around, two selected primers), the
// displaced results waiting to come back, the covered stretches of the cover modes, and the
// working members of the candidate tests (stop flag, failure code, cached dimer penalties,
// the priming-efficiency calculator).
//
// The engine holds one `PairSearchState` (`SearchExpert::pairSearch()`); the candidate tests
// (candidate_tests.h), the admission rules (set_admission.h) and the pair search read and
// write it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "priming/pe_calculator.h"
#include "search/list.h"
#include "search/records.h"
#include "template/region.h"

namespace tavrel {

// An oligo the caller saved in its document and hands to the pair search.
struct SavedOligoInfo {
  std::string mSequence;     // the oligo 5' to 3' as the caller holds it; its length is the oligo's
  std::int32_t mPos = 0;     // lowest template position it covers, on either strand
  std::int16_t mScore = 0;   // its score as the caller gives it
  float mTm = 0.0f;          // melting temperature rounded to 0.1 degree; 0 when none was found
  std::uint16_t mPE = 0;     // priming efficiency against its template stretch

  std::int32_t length() const { return static_cast<std::int32_t>(mSequence.size()); }
  bool hasText() const { return !mSequence.empty(); }
};

// Deletes the waiting results of the displaced list, its records and the list.
struct DisplacedListDelete {
  void operator()(List<TIndexedElement*>* list) const {
    for (auto* node = list->head(); node != nullptr; node = node->mNext) {
      delete node->mElement->mEntry;
      delete node->mElement;
    }
    delete list;
  }
};
using DisplacedList = std::unique_ptr<List<TIndexedElement*>, DisplacedListDelete>;

// Codes of `mTupleFailure`: which dimer check rejected the last triple or quadruple.
namespace TupleFailure {
inline constexpr int kNone = 0;
inline constexpr int kInnerLowerInnerUpper = 1;  // quadruples: inner lower with inner upper
inline constexpr int kOuterLowerInnerLower = 2;  // outer lower with inner lower
inline constexpr int kOuterLowerInnerUpper = 3;  // outer lower with inner upper
inline constexpr int kOuterUpperInnerLower = 4;  // outer upper with inner lower
inline constexpr int kOuterUpperInnerUpper = 5;  // outer upper with inner upper
inline constexpr int kPrimerPair = 6;            // the (outer) primer pair
inline constexpr int kUpperPrimerProbe = 7;      // triples: upper primer with the probe
inline constexpr int kLowerPrimerProbe = 8;      // triples: lower primer with the probe
}  // namespace TupleFailure

struct PairSearchState {
  // The saved oligo of the partner and saved-probe searches, and the two selected primers of
  // the probe search between them. Each keeps its last reading.
  SavedOligoInfo mSavedOligo;
  SavedOligoInfo mSelectedUpper;
  SavedOligoInfo mSelectedLower;

  // The longer of the two strands' maximum oligo lengths: the distance limit of the
  // multiple-products rule.
  std::int32_t mLongestOligo = 0;
  // Results taken out of the result list by a better one that conflicted with them, each
  // with the result that displaced it; newest first. Present only during one search that
  // keeps oligos apart (no overlapping oligos, or each oligo in one result only).
  DisplacedList mDisplaced;
  // (The covered region and the open gaps of the cover modes are the engine's CoverState.)

  // Set by a test that met a template loop more stable than the multiplex limit: the
  // enumeration stops trying partners for the current outer oligo.
  bool mStopInner = false;
  // Which dimer check rejected the last triple or quadruple (TupleFailure codes, 0 none).
  int mTupleFailure = TupleFailure::kNone;
  // Whether the last addPair, addTriple or addQuadruple stored its combination over an entry
  // with the same primers (it then answers false, as for a combination left out).
  bool mStoredInPlace = false;
  // Dimer penalties cached for the current primer pair, and for the outer upper and the
  // outer lower primer with the current inner upper one; negative = not computed yet.
  float mPairDimerPenalty = -1.0f;
  float mUpperInnerDimerPenalty = -1.0f;
  float mLowerInnerDimerPenalty = -1.0f;

  // Perfect and actual priming efficiencies of the pair terms; made on first use.
  std::unique_ptr<PECalculator> mPECalculator;
};

}  // namespace tavrel
