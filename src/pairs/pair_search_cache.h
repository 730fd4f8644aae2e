// Work tables of one pair search, built when the search starts and dropped when it ends, so
// that the candidate tests, which run millions of times, do not redo per candidate what is
// the same for all of them:
//
// - the G and C letters of the template before each index (a product's count in two reads);
// - the template loops indexed by the first letter of their stem, so that the template-loop
//   penalty visits only the loops inside the product instead of every loop of the template;
// - the lowest score in a full result list, so that a plain pair search skips the admission
//   of a pair that would be appended and removed again at once (the list stays as it is, and
//   the plain enumeration does not look at the test's answer).
//
// Every shortcut gives the results, counters and stop flags the literal computation gives;
// with `mEnabled` false the tests compute everything the literal way (the reference that the
// tests compare against).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "template/lazy_template_loops.h"
#include "template/template_structure.h"

namespace tavrel {

class Oligo;

// What a dimer check of two oligos came to, kept by an enumeration that meets the same two
// again (a primer and a probe of many triples).
struct DimerCell {
  enum State : std::uint8_t { kUnknown, kPasses, kFails };
  State state = kUnknown;
  float penalty = 0.0f;
};

// A pair handed to the result list by the pair test, with its place in the enumeration.
struct PairAdmission {
  const Oligo* upper = nullptr;
  const Oligo* lower = nullptr;
  std::int16_t score = 0;
  std::uint64_t time = 0;  // set by the enumeration
};

// Dimer cells by two oligos and the forms of their texts (bits 0 and 1), in one flat array
// (open addressing, linear probing). A cell stays in place until the next `prepare`, which
// grows the table when it is half full and starts it afresh at its largest size; in between
// it takes new checks while at most three quarters full and answers null for a new check
// beyond that (the check is then made on its own). A check not yet made is an unknown cell.
class DimerTable {
 public:
  static constexpr std::size_t kMaxSlots = std::size_t{1} << 21;

  // The cell of a check, made unknown when new; null when the table takes no new check.
  DimerCell* cell(const void* a, const void* b, std::uint8_t forms);
  // Grows or clears the table; only where no cell of it is held.
  void prepare();
  void clear();  // drops every cell and the memory
  std::size_t size() const { return mCount; }

 private:
  struct Slot {
    const void* a = nullptr;
    const void* b = nullptr;
    DimerCell cell;
    std::uint8_t forms = 0;
    bool used = false;
  };
  static constexpr std::size_t kFirstSlots = 4096;
  std::size_t indexOf(const void* a, const void* b, std::uint8_t forms) const;

  std::vector<Slot> mSlots;
  std::size_t mCount = 0;
};

struct PairSearchCache {
  // False: no shortcut is taken, even while a search is open.
  bool mEnabled = true;
  // Set by a caller that reads only the result list, not the counters: a plain pair search
  // then passes over the pairs that can no longer change the full list (their score cannot
  // rise above its lowest one) without testing them. The list, its order, the stop flags and
  // the progress reports stay those of the full enumeration; the test counters do not.
  bool mSkipHopeless = false;
  // The template loops, when a caller has them found on demand instead of by a scan of the
  // whole template (borrowed; the engine's own list is then empty). A product through the
  // template's end has them all found and moved into the engine's list, and this is cleared.
  LazyTemplateLoops* mLazyLoops = nullptr;
  // With mSkipHopeless: the plain search may first pass over the pairs whose score bound lies
  // below a floor, a guess at the list's last score found best first, and keeps that list
  // only when it proves it to be the full enumeration's (else it enumerates again without the
  // floor); see `plainPairs`. mFloorOutcome says what the last plain search did and mFloor
  // which floor it used; mForcedFloor (tests) replaces the guess, and applies whatever tests
  // were left for later.
  bool mUseFloor = false;
  enum class FloorOutcome { kNone, kKept, kRepeated };
  FloorOutcome mFloorOutcome = FloorOutcome::kNone;
  std::int16_t mFloor = 0;
  std::int16_t mForcedFloor = 0;
  // While set, the pair test appends each pair it hands to the result list.
  std::vector<PairAdmission>* mAdmissions = nullptr;
  std::vector<LazyTemplateLoops::Entry> mLazyInside;  // scratch
  // A search is running and the tables below describe its template.
  bool mOpen = false;

  // mGCBefore[i]: the G and C letters among the first i letters of the template.
  std::vector<std::int32_t> mGCBefore;

  // The template loops' indices in order of their first letter (ties by index); only when
  // every loop's partner lies at or after its first letter, so that a loop inside a product
  // also starts inside it.
  bool mLoopsIndexed = false;
  std::vector<std::int32_t> mLoopsByPos;
  std::vector<std::int32_t> mInside;  // scratch: the loops inside one product, by index

  // Set by an enumeration that ignores the tests' answers and whose admissions can only
  // append (no cover mode, no overlapping-oligo or multiple-products rule).
  bool mResultsUnused = false;
  // The lowest score in the result list, when known (cleared whenever the list may change).
  bool mMinKnown = false;
  std::int16_t mMinScore = 0;

  // The nested search's dimer checks, by the two oligos and the forms of their texts (a
  // primer's as an upper or a lower primer): each outer and inner primer meets the same
  // partners again and again. Oligos stay in place while a search is open.
  DimerTable mDimers;

  bool usable() const { return mOpen && mEnabled; }

  // Builds the tables for a search of this template and these loops.
  void open(const char* sequence, std::int32_t length, std::span<const TemplateLoop> loops);
  // Drops them (keeps the capacity and the enabled switch).
  void close();
};

}  // namespace tavrel
