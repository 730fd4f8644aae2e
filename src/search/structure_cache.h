// Self-structures of overlapping oligos during one search.
//
// The scan tests every start and length of a strand, and the self-dimer and hairpin searches
// of neighbouring candidates go over mostly the same letters. What one self-dimer diagonal,
// or one hairpin outer pair, offers depends only on the letters between its ends and the one
// beyond each (see offerOfDiagonal, offerOfOuterPair). The diagonals below the middle one and
// the outer pairs that start at the oligo's first letter (short of the last) depend only on
// letters counted from the 5' end; those above the middle, and the outer pairs that end at the
// last letter (after the first), only on letters counted from the 3' end. The oligo tests use
// only the most stable dimer anywhere and at the 3' end, and the most stable hairpin anywhere
// and at the 3' end: the least dG over the offers, whatever their order (the searches keep the
// first of equal dG; equal values only differ in the sign of a zero, which no test or weight
// tells apart). So the cache keeps, for each end of an oligo (by strand and template position
// of that letter), the least dG of the offers of the first k diagonals or outer pairs counted
// from that end, for every k reached so far: the lengths of one start and the starts of one
// end fold each offer in once, and a candidate computes only its middle diagonal and its
// whole-length outer pair itself.
//
// The cache answers only while a search holds it open (the template, temperature, salt and
// strand limits do not change during a search); opening forgets what was kept.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "search/search_codes.h"

namespace tavrel {

// The nearest-neighbour steps of the last oligo whose Tm a strand's scan computed, from its
// first letter on: the next length at the same start adds one step.
struct TmSteps {
  std::int32_t start = -1;  // -1: none
  std::int32_t length = 0;
  Thermo steps;
};

// The least dG of the offers folded in so far; `present` once one was offered.
struct LeastDG {
  bool present = false;
  float dG = 0.0f;
  void fold(bool offered, float value) {
    if (offered && (!present || value < dG)) {
      present = true;
      dG = value;
    }
  }
  void fold(const LeastDG& other) { fold(other.present, other.dG); }
};

// What the cache keeps for one end of the oligos of a strand. Entry k of each prefix holds the
// least dG over the diagonals (outer pairs) 1 .. k counted from this end; `dimersUpTo` and
// `hairpinsUpTo` say how far they are filled. An offer whose dG is not a number makes the end
// `unusable` (the least would then depend on the order).
struct EndStructures {
  std::int32_t dimersUpTo = 0;
  std::int32_t hairpinsUpTo = 0;
  bool unusable = false;
  std::vector<LeastDG> dimersAnywhere;
  std::vector<LeastDG> dimersAtEnd;
  std::vector<LeastDG> hairpinsAnywhere;
  std::vector<LeastDG> hairpinsAtEnd;
};

// Which sub-searches are on and where each one's pass counter lies, read once through the
// engine's predicates when a search starts: the codes come from the caller at run time and,
// like the parameters, do not change while a search runs.
struct SubsearchSnapshot {
  std::uint32_t on = 0;
  std::array<int, kSubsearchCount> index{};
  // What follows from them and the method: the deferred share's start in the strand and dual
  // batteries, and whether the Tm target moves by the primer-probe difference.
  float deferredStart = 0.0f, deferredStartDual = 0.0f;
  bool tmTargetShifted = false;
  bool has(Subsearch s) const { return ((on >> static_cast<int>(s)) & 1u) != 0; }
};
static_assert(kSubsearchCount <= 32);

// The hairpins and self-dimers a strand's scan measured for its candidates, kept for a caller
// that reports them beside the results (the tool's oligo list) so that it need not search them
// again. Off unless a caller turns it on. A strand's search forgets that strand's records when
// it starts and records under the conditions it runs with (the template, temperature, salt and
// RNA flag); a record answers only under the same conditions. A record's values are those
// findHairpins and findDimers give for the candidate's oligo letters (the most stable hairpin
// anywhere and at the 3' end, the most stable self-dimer anywhere and through the 3' end), up
// to the sign of a zero.
class StructureRecords {
 public:
  struct Values {
    bool hairpins = false;  // the hairpin values were measured
    bool dimers = false;    // the self-dimer values were measured
    LeastDG hairpin, hairpin3, dimer, dimer3;
  };
  struct Conditions {
    const char* letters = nullptr;
    std::int32_t length = 0;
    float degrC = 0.0f;
    float salt = 0.0f;
    bool rna = false;
    bool operator==(const Conditions& o) const {
      // Temperatures and salts compared bit for bit: a NaN matches itself, -0 does not match 0.
      return letters == o.letters && length == o.length && sameBits(degrC, o.degrC) && sameBits(salt, o.salt) &&
             rna == o.rna;
    }
  };

  void setEnabled(bool on) {
    mEnabled = on;
    if (!on) clear();
  }
  bool enabled() const { return mEnabled; }
  // A strand's search starts: its records are forgotten, those that follow hold `conditions`.
  void begin(bool upper, const Conditions& conditions);
  void record(bool upper, std::int32_t start, std::int32_t length, const Values& values);
  // The values recorded for the candidate; false when there are none under `conditions`.
  bool find(bool upper, std::int32_t start, std::int32_t length, const Conditions& conditions, Values& out);
  void clear();

 private:
  static bool sameBits(float a, float b);
  // 24 bytes a candidate: a long template's scan records millions.
  struct Entry {
    std::int32_t start;
    std::uint8_t length;
    std::uint8_t flags;  // bit 0: hairpins measured, 1: self-dimers, 2 to 5: each dG present
    float dG[4];         // hairpin, 3'-end hairpin, self-dimer, 3'-end self-dimer
    bool before(const Entry& o) const { return start != o.start ? start < o.start : length < o.length; }
    bool same(const Entry& o) const { return start == o.start && length == o.length; }
  };
  bool mEnabled = false;
  std::vector<Entry> mEntries[2];  // [upper ? 0 : 1], in the order recorded
  bool mSorted[2] = {true, true};
  Conditions mConditions[2];
};

class StructureCache {
 public:
  enum class End { FivePrime = 0, ThreePrime = 1 };

  // Opens the cache for a search of oligos of up to `longest` letters, forgetting everything.
  void open(std::int32_t longest);
  void close() {
    mOpen = false;
    mSubsearchesKnown = false;
  }
  bool isOpen() const { return mOpen; }
  // The sub-searches of the search that holds the cache open (null before they are set).
  const SubsearchSnapshot* subsearches() const { return mOpen && mSubsearchesKnown ? &mSubsearches : nullptr; }
  void setSubsearches(const SubsearchSnapshot& s) {
    mSubsearches = s;
    mSubsearchesKnown = true;
  }
  // Entries per end: indices 0 .. capacity() - 1.
  std::int32_t capacity() const { return mIndices; }

  // What is kept for the end `end` at template position `anchor` of a strand's oligos (empty
  // when new); null when the cache is closed.
  EndStructures* at(bool upper, End end, std::int32_t anchor);
  // The Tm steps of a strand's scan; null when the cache is closed.
  TmSteps* tmSteps(bool upper) { return mOpen ? &mTmSteps[upper ? 0 : 1] : nullptr; }

  // Holds the cache open for a scope.
  class Scope {
   public:
    Scope(StructureCache& cache, std::int32_t longest) : mCache(cache) { mCache.open(longest); }
    ~Scope() { mCache.close(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    StructureCache& mCache;
  };

 private:
  SubsearchSnapshot mSubsearches;
  bool mSubsearchesKnown = false;
  // Ends kept per strand and end: the ends of neighbouring candidates lie within the span of
  // the length range, which this covers for ranges of up to 32 letters.
  static constexpr std::int32_t kAnchors = 32;

  struct Slot {
    std::int32_t position = -1;  // -1: unused since the cache was opened
    EndStructures structures;
  };

  bool mOpen = false;
  std::int32_t mIndices = 0;
  Slot mSlots[2][2][kAnchors];  // [upper ? 0 : 1][end][anchor mod kAnchors]
  TmSteps mTmSteps[2];
};

}  // namespace tavrel
