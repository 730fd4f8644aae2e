#include "pairs/pair_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "pairs/candidate_tests.h"
#include "pairs/set_admission.h"
#include "search/oligo_tests.h"
#include "template/cover_regions.h"
#include "template/region.h"
#include "template/template_structure.h"

namespace tavrel {

namespace {

using Node = List<Oligo*>::Node;

Node* headOf(const OwnedList<Oligo*>& list) { return list ? list->head() : nullptr; }
std::int32_t countOf(const OwnedList<Oligo*>& list) { return list ? list->count() : 0; }
std::int32_t setCount(const SearchExpert& e) { return e.sets() ? e.sets()->count() : 0; }

// Whether an admission to the result list can only append (and then remove the worst): no
// cover mode and no rule that takes entries out of the list for a newcomer.
bool admissionsOnlyAppend(const SearchParameters& p) {
  return !p.mCover && !p.mNoOverlappingOligos && !p.mAllowOnlyOne && !p.mNoMultProducts;
}

// Whether the list's oligos come in position order (a missing list does). The oligo search
// and the imports leave them so; a list the application sets keeps the application's order,
// and the enumerations then visit every combination instead of a window of positions.
bool inPositionOrder(const List<Oligo*>& list) {
  const Oligo* previous = nullptr;
  for (const Node* n = list.head(); n != nullptr; n = n->mNext) {
    if (previous != nullptr && n->mElement->mPos < previous->mPos) return false;
    previous = n->mElement;
  }
  return true;
}
bool inPositionOrder(const OwnedList<Oligo*>& list) { return !list || inPositionOrder(*list); }

// Whether the triple and nested enumerations look only at the lower primers from an upper
// primer's position to the longest product: with the work tables, and both primer lists in
// position order.
bool primerWindow(SearchExpert& e) {
  return e.pairSearchCache().usable() && inPositionOrder(e.strand(true).mPrimers) &&
         inPositionOrder(e.strand(false).mPrimers);
}

// Progress of an enumeration: 1000 / N per outer item, a report every 10 items, the number
// of results as the extra value; nothing while an interrupt is pending.
class PairProgress {
 public:
  PairProgress(const SearchExpert& e, ProgressSink* sink, std::int64_t items)
      : mEngine(e), mSink(sink), mReporter(sink, e.interruptWord(), 2, 10),
        mStep(items > 0 ? 1000.0f / static_cast<float>(items) : 0.0f) {}
  void step() {
    mValue += mStep;
    mReporter.report(mValue, setCount(mEngine), false);
  }
  // `items` steps over items that change nothing (the result count stays); without a sink
  // nothing of the progress is seen, so nothing is done.
  void skip(std::int64_t items) {
    if (mSink == nullptr) return;
    const std::int32_t count = setCount(mEngine);
    for (std::int64_t k = 0; k < items; ++k) {
      mValue += mStep;
      mReporter.report(mValue, count, false);
    }
  }
  void at(float value) { mReporter.report(value, setCount(mEngine), true); }
  void finish() { at(1000.0f); }

 private:
  const SearchExpert& mEngine;
  ProgressSink* mSink;
  ProgressReporter mReporter;
  float mStep;
  float mValue = 0.0f;
};

// The orientation rule and the product gates: the product length of the pair, or 0 when the
// pair is not to be tested.
std::int32_t gatedLength(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll,
                         bool inverse) {
  const bool oriented = inverse ? u >= l : l >= u;
  if (!oriented) return 0;
  const std::int32_t length = productLength(e.sequenceLength(), u, lu, l, ll);
  const SearchParameters& p = e.params();
  if (length < p.mMinProdLen || length > p.mMaxProdLen) return 0;
  if (std::int64_t{length} - lu - ll < 1) return 0;
  return length;
}

std::int32_t gatedLength(const SearchExpert& e, const Oligo* U, const Oligo* L, bool inverse) {
  return gatedLength(e, U->mPos, U->mLength, L->mPos, L->mLength, inverse);
}

bool inRegion(const SearchExpert& e, const Oligo* U, const Oligo* L) {
  return pairInSelectedRegion(e, U->mPos, U->mLength, L->mPos, L->mLength);
}

// Passing over the plain search's pairs that can no longer change the result list (see
// `PairSearchCache::mSkipHopeless`). Once the list is full, a pair whose score bound is not
// above the list's lowest score changes nothing when tested, except for one thing: its test
// stops the lower primers of its upper one when a template loop more stable than the
// multiplex limit lies inside its product. That matters only when a later pair of the same
// upper primer is tested, so the pairs passed over wait until one is (`passedOverStops`). A
// product from u to `last` holds such a loop exactly when the least last letter of those loops
// that start at u or after is at most `last`: from the engine's loops, kept by first letter
// with that least last letter; from loops found on demand, among those of the products asked.
class HopelessPairs {
 public:
  HopelessPairs(SearchExpert& e, const List<Oligo*>& uppers, const List<Oligo*>& lowers, bool inverse) {
    const PairSearchCache& cache = e.pairSearchCache();
    if (!cache.usable() || !cache.mSkipHopeless || !cache.mResultsUnused || inverse ||
        !pairTermsNeverRaise(e.params()))
      return;
    for (const Node* n = lowers.head(); n != nullptr; n = n->mNext) mLowers.push_back(n->mElement);
    // The windows below slide with the upper primers' positions over lower primers in
    // position order.
    if (!inPositionOrder(uppers) || !inPositionOrder(lowers)) return;
    mLazy = cache.mLazyLoops;
    mLimit = e.mplxParams().mTemplateLoopDGLim;
    mLoopsOn = e.subsearchOn(Subsearch::HighSecondaryStructureRegions);
    if (mLoopsOn && mLazy == nullptr) {
      std::vector<std::pair<std::int32_t, std::int32_t>> stops;
      for (const TemplateLoop& r : e.templateStructure().templateLoops())
        if (r.dG < mLimit) stops.emplace_back(r.pos, r.cpos);
      std::sort(stops.begin(), stops.end());
      mStopPos.resize(stops.size());
      mStopLeastLast.resize(stops.size());
      std::int32_t least = INT32_MAX;
      for (std::size_t k = stops.size(); k-- > 0;) {
        least = std::min(least, stops[k].second);
        mStopPos[k] = stops[k].first;
        mStopLeastLast[k] = least;
      }
    }
    mActive = true;
  }

  bool active() const { return mActive; }

  // Whether a template loop more stable than the multiplex limit lies inside the product from
  // `pos` to `last` (what stops the upper primer's lower primers when a test weighs the loops).
  bool stopsInside(std::int32_t pos, std::int64_t last) { return mLoopsOn && leastStopLast(pos, last) <= last; }

  // Moves the window to the lower primers the plain search visits for an upper primer at
  // `pos` (from the first at `pos` or after to the last at most `maxProduct` after it) and
  // answers the highest score among them (lowest float when none; scores that are not
  // numbers do not count, they store 0).
  float bestLowerScore(std::int32_t pos, std::int64_t maxProduct) {
    while (mFirst < mLowers.size() && mLowers[mFirst]->mPos < pos) {
      if (!mBest.empty() && mBest.front().first == mFirst) mBest.pop_front();
      ++mFirst;
    }
    if (mEnd < mFirst) mEnd = mFirst;
    while (mEnd < mLowers.size() && std::int64_t{mLowers[mEnd]->mPos} - pos <= maxProduct) {
      const float score = scoreOf(mEnd);
      while (!mBest.empty() && mBest.back().second <= score) mBest.pop_back();
      mBest.emplace_back(mEnd, score);
      ++mEnd;
    }
    return mBest.empty() ? -std::numeric_limits<float>::max() : mBest.front().second;
  }

  // Whether one of the pairs of the upper primer at `pos` with these lower primers, passed
  // over in this order, stops the lower primers: the first whose product holds a loop more
  // stable than the limit and whose lower primer is one of the strand's primers.
  bool passedOverStops(SearchExpert& e, std::int32_t pos, const std::vector<Oligo*>& lowers) {
    if (!mLoopsOn || lowers.empty()) return false;
    std::int64_t last = -1;
    for (const Oligo* L : lowers) last = std::max(last, std::int64_t{L->mPos} + L->mLength - 1);
    const std::int64_t least = leastStopLast(pos, last);
    for (Oligo* L : lowers)
      if (std::int64_t{L->mPos} + L->mLength - 1 >= least && settleDeferredTests(e, *L, false)) return true;
    return false;
  }

 private:
  // The least last letter of the stopping loops that start at `pos` or after (of those found
  // on demand, of those that end at `last` or before: later ones lie in no product asked).
  std::int64_t leastStopLast(std::int32_t pos, std::int64_t last) {
    std::int64_t least = INT64_MAX;
    if (mLazy != nullptr) {
      mLazy->inside(pos, last, mLazyInside);
      for (const LazyTemplateLoops::Entry& entry : mLazyInside)
        if (entry.record->dG < mLimit) least = std::min<std::int64_t>(least, entry.record->cpos);
      return least;
    }
    const auto at = std::lower_bound(mStopPos.begin(), mStopPos.end(), pos);
    if (at != mStopPos.end()) least = mStopLeastLast[static_cast<std::size_t>(at - mStopPos.begin())];
    return least;
  }

  float scoreOf(std::size_t k) const {
    const float s = mLowers[k]->mScore;
    return s == s ? s : -std::numeric_limits<float>::max();
  }

  bool mActive = false;
  bool mLoopsOn = false;
  LazyTemplateLoops* mLazy = nullptr;
  float mLimit = 0.0f;
  std::vector<LazyTemplateLoops::Entry> mLazyInside;
  std::vector<const Oligo*> mLowers;
  std::size_t mFirst = 0, mEnd = 0;
  // Indices in [mFirst, mEnd) with falling scores, each score as it was when its primer
  // entered the window: a pending primer's score only falls when its tests are run, so the
  // recorded one stays a bound.
  std::deque<std::pair<std::size_t, float>> mBest;
  std::vector<std::int32_t> mStopPos, mStopLeastLast;
};

// What a plain search with a floor (`PairSearchCache::mUseFloor`) keeps for its proof: the floor,
// the pairs it passed over because of it ("ghosts"), and every pair it handed to the list.
// Times are places in the enumeration: the upper primer's index in its list, then the lower
// one's.
struct FloorLog {
  std::int16_t floor = 0;
  struct Ghost {
    std::uint64_t time;        // the pair's, or the upper primer's with its first lower primer
    Oligo* upper;
    Oligo* lower;              // null: every pair of the upper primer
    const Node* firstLower;    // for every pair: where its lower primers start
    std::int16_t listLowest;   // the list's lowest score then (it was full: the floor applies
                               // only then)
  };
  std::vector<Ghost> ghosts;
  std::vector<PairAdmission> admissions;
  bool used = false;  // the pass-over was in effect
};

std::uint64_t timeOf(std::uint64_t upperIndex, std::uint64_t lowerIndex) { return (upperIndex << 32) | lowerIndex; }

// A result list's entry per product: its upper primer's position and its end (as
// `addPair` tells duplicates).
std::uint64_t productKey(const Oligo* upper, const Oligo* lower) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(upper->mPos)) << 32) |
         static_cast<std::uint32_t>(lower->mPos + lower->mLength);
}

// One enumeration of the plain search; with a floor log, pairs whose score bound lies below
// the floor are passed over as well (and logged). False when an interrupt ended it.
bool plainPass(SearchExpert& e, ProgressSink* sink, FloorLog* floorLog) {
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  PairSearchState& ps = e.pairSearch();
  PairProgress progress(e, sink, countOf(su.mPrimers));
  const bool inverse = e.params().mInverse;
  const std::int64_t maxProduct = e.params().mMaxProdLen;
  // Lower primers are looked at from an upper primer's position up to the longest product
  // only where both lists are in position order (and products do not wrap).
  const bool window = !inverse && inPositionOrder(su.mPrimers) && inPositionOrder(sl.mPrimers);
  HopelessPairs hopeless(e, *su.mPrimers, *sl.mPrimers, inverse);
  const bool floorOn = floorLog != nullptr && hopeless.active() && floorLog->floor > 0;
  if (floorLog != nullptr) floorLog->used = floorOn;
  std::vector<Oligo*> passedOver;
  // The list's own lowest score (when full), and the cut the pass-over compares with: the
  // same, or with a floor at least floor - 1 (a pair passes over when its bound is at most
  // the cut).
  std::int16_t listLowest = 0;
  bool listFull = false;
  std::int16_t lowest = 0;
  bool full = false;
  auto refresh = [&] {
    listFull = hopeless.active() && fullListLowest(e, listLowest);
    full = listFull;
    lowest = listLowest;
    // The floor applies once the list is full, so that each pair passed over because of it
    // has the list's lowest score of its time to be weighed against (`floorPassIsExact`).
    if (floorOn && full) lowest = std::max(lowest, static_cast<std::int16_t>(floorLog->floor - 1));
  };
  // Whether a pair passed over on a bound of `value` was passed over because of the floor.
  auto becauseOfFloor = [&](std::int32_t value) { return floorOn && listFull && value > listLowest; };
  // Both lists are in position order: without the inverse search, the lower primers worth a
  // look for an upper primer start at its position and end where the product would exceed
  // the longest product (a lower primer of no letters makes a product as long as the distance
  // between the two starts). Those outside fail the gates and would not be tested anyway.
  Node* firstLower = headOf(sl.mPrimers);
  std::uint64_t firstLowerIndex = 0;
  std::uint64_t upperIndex = 0;
  // The pairs passed over because of the floor matter only to the entries of the same upper
  // position that reach the floor, all made while the upper primers of that position are
  // enumerated (one after the other): they are kept for the proof only then.
  std::vector<FloorLog::Ghost> groupGhosts;
  bool groupReachedFloor = false;
  std::int32_t groupPos = 0;
  auto endGroup = [&] {
    if (groupReachedFloor) floorLog->ghosts.insert(floorLog->ghosts.end(), groupGhosts.begin(), groupGhosts.end());
    groupGhosts.clear();
    groupReachedFloor = false;
  };
  for (Node* u = headOf(su.mPrimers); u != nullptr; u = u->mNext, ++upperIndex) {
    if (e.interrupted()) return false;
    Oligo* U = u->mElement;
    if (floorOn && (upperIndex == 0 || U->mPos != groupPos)) {
      endGroup();
      groupPos = U->mPos;
    }
    if (window)
      while (firstLower != nullptr && firstLower->mElement->mPos < U->mPos) {
        firstLower = firstLower->mNext;
        ++firstLowerIndex;
      }
    refresh();
    // No lower primer can pair with this one into the list; or it failed tests left for
    // later (it is not one of the strand's primers). Before those tests are run, the lower
    // primers it would pair with are looked at one by one (no pair to test, nothing to do);
    // once its own hairpin and self-dimer tests are run, a lower primer's are run as well, and
    // its false priming search waits until one pair still has a place.
    auto anyHopefulPair = [&] {
      for (Node* l = firstLower; l != nullptr; l = l->mNext) {
        Oligo* L = l->mElement;
        if (std::int64_t{L->mPos} - U->mPos > maxProduct) break;
        const std::int32_t length = gatedLength(e, U, L, false);
        if (L->mDeferred == Oligo::kFailed || pairScoreBound(U->mScore, L->mScore) <= lowest || length <= 0 ||
            !inRegion(e, U, L))
          continue;
        if (U->mDeferred == Oligo::kPending) return true;
        if (!narrowDeferredTests(e, *L, false) || pairScoreBound(U->mScore, L->mScore) <= lowest) continue;
        // Before the upper primer's false priming search, the pair's terms (the loops' where
        // they are found already).
        if (U->mDeferred != Oligo::kSitesPending || pairScoreOfTerms(e, *U, *L, length, LoopTerm::kIfFound) > lowest)
          return true;
      }
      return false;
    };
    auto worthTesting = [&] {
      if (!full) return true;
      return pairScoreBound(U->mScore, hopeless.bestLowerScore(U->mPos, maxProduct)) > lowest &&
             (U->mDeferred == Oligo::kSettled || anyHopefulPair());
    };
    // The costly tests in two steps, the false priming and homology searches last, each only
    // while a pair may still be worth testing. An upper primer passed over with a floor counts
    // as passing over every pair it makes.
    bool hopelessAfterNarrowing = false;
    if (!worthTesting() || !narrowDeferredTests(e, *U, true) || (hopelessAfterNarrowing = !worthTesting()) ||
        !settleDeferredTests(e, *U, true)) {
      if (floorOn && listFull && (hopelessAfterNarrowing || U->mDeferred != Oligo::kFailed))
        groupGhosts.push_back({timeOf(upperIndex, firstLowerIndex), U, nullptr, firstLower, listLowest});
      progress.step();
      continue;
    }
    // Whether a pair passed over stops the lower primers matters only when a pair after it is
    // tested, so those pairs wait (`passedOver`) until one is.
    passedOver.clear();
    std::uint64_t lowerIndex = window ? firstLowerIndex : 0;
    for (Node* l = window ? firstLower : headOf(sl.mPrimers); l != nullptr; l = l->mNext, ++lowerIndex) {
      if (e.interrupted()) return false;
      if (window && std::int64_t{l->mElement->mPos} - U->mPos > maxProduct) break;
      ps.mStopInner = false;
      ps.mTupleFailure = TupleFailure::kNone;
      const std::int32_t length = gatedLength(e, u->mElement, l->mElement, inverse);
      if (length > 0 && inRegion(e, u->mElement, l->mElement)) {
        Oligo* L = l->mElement;
        // Each step may show that the pair cannot enter: the bound of the primer scores; the
        // lower primer's hairpin and self-dimer tests left for later; before its false priming
        // search, the pair's every term (its loops' included); once its score is known, every
        // term but the loops' (which the pair test weighs first). `decided`: the bound that
        // decided.
        std::int32_t decided = 0;
        auto boundTooLow = [&] {
          decided = pairScoreBound(U->mScore, L->mScore);
          return full && decided <= lowest;
        };
        bool cannotEnter = boundTooLow();
        if (!cannotEnter) {
          if (!narrowDeferredTests(e, *L, false)) continue;
          cannotEnter = boundTooLow();
          if (!cannotEnter && full && L->mDeferred == Oligo::kSitesPending) {
            decided = pairScoreOfTerms(e, *U, *L, length, LoopTerm::kWeighed);
            cannotEnter = decided <= lowest;
          }
        }
        if (!cannotEnter) {
          if (!settleDeferredTests(e, *L, false)) continue;
          cannotEnter = boundTooLow();
          if (!cannotEnter && full) {
            decided = pairScoreOfTerms(e, *U, *L, length, LoopTerm::kLeftOut);
            cannotEnter = decided <= lowest;
          }
        }
        if (cannotEnter) {
          if (becauseOfFloor(decided))
            groupGhosts.push_back({timeOf(upperIndex, lowerIndex), U, L, nullptr, listLowest});
          passedOver.push_back(L);
          continue;
        }
        // A pair is tested: the pairs passed over before it may have stopped the lower primers.
        if (hopeless.passedOverStops(e, U->mPos, passedOver)) {
          ps.mStopInner = true;
          break;
        }
        passedOver.clear();
        const std::size_t admitted = floorLog != nullptr ? floorLog->admissions.size() : 0;
        pairTest(e, U, L, length);
        if (floorLog != nullptr && floorLog->admissions.size() > admitted) {
          floorLog->admissions.back().time = timeOf(upperIndex, lowerIndex);
          if (floorOn && floorLog->admissions.back().score >= floorLog->floor) groupReachedFloor = true;
        }
        refresh();
      }
      if (ps.mStopInner) break;
    }
    progress.step();
  }
  if (floorOn) endGroup();
  return true;
}

// A floor for the plain search: the score of the list's last entry as the full enumeration
// would leave it, found best first. Pairs are ranked by a bound on their score and the pair of
// the highest bound is taken one step further each time: its primers' hairpin and self-dimer
// tests (which may lower their scores), then their false priming and homology searches and
// every term but the template loops', then the loops' (its score). The wanted-th best score of
// a product is final once no bound left is above it. So mostly the pairs that a search with
// that floor must test anyway have their costly tests run, and the pass with the floor finds
// them done. The pairs are not all listed: each upper primer stands for the run of lower
// primers it makes products with, bounded by the best of their scores, and a run yields its
// best pair and splits around it when it comes to the top. 0 when fewer products score. A
// guess all the same: where the list keeps fewer of the best products (pairs the pass never
// reaches), the floor lies above its last score, the proof fails and the search runs again;
// where the steps run out, it lies below.
std::int16_t estimateFloor(SearchExpert& e) {
  const PairSearchCache& cache = e.pairSearchCache();
  if (cache.mForcedFloor > 0) return cache.mForcedFloor;
  const std::int32_t wanted = e.params().mMaxPair;
  if (wanted < 1) return 0;
  std::vector<Oligo*> lowers;  // in position order
  for (const Node* n = headOf(e.strand(false).mPrimers); n != nullptr; n = n->mNext) lowers.push_back(n->mElement);
  if (lowers.empty()) return 0;
  // The lower primers' scores as they stand (scores only fall from here on, so these stay
  // bounds), and a tree of the place of the best one (the first of the highest) in every
  // aligned run of 2^k of them.
  const auto count = static_cast<std::uint32_t>(lowers.size());
  std::vector<float> lowerScore(count + 1, -std::numeric_limits<float>::infinity());  // [count]: none
  std::vector<std::int32_t> lowerPos(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const float s = lowers[i]->mScore;
    if (s == s) lowerScore[i] = s;
    lowerPos[i] = lowers[i]->mPos;
  }
  auto better = [&](std::uint32_t a, std::uint32_t b) {
    return lowerScore[b] > lowerScore[a] || (lowerScore[b] == lowerScore[a] && b < a) ? b : a;
  };
  const std::uint32_t leaves = std::bit_ceil(count);
  std::vector<std::uint32_t> tree(2 * std::size_t{leaves}, count);
  for (std::uint32_t i = 0; i < count; ++i) tree[leaves + i] = i;
  for (std::uint32_t k = leaves - 1; k >= 1; --k) tree[k] = better(tree[2 * k], tree[2 * k + 1]);
  auto bestIn = [&](std::uint32_t a, std::uint32_t b) {  // a <= b, both included
    std::uint32_t found = count;
    for (std::uint32_t l = a + leaves, r = b + leaves + 1; l < r; l >>= 1, r >>= 1) {
      if (l & 1u) found = better(found, tree[l++]);
      if (r & 1u) found = better(found, tree[--r]);
    }
    return found;
  };

  const std::int64_t maxProduct = e.params().mMaxProdLen;
  enum Step : std::uint8_t { kRun, kNarrow, kSettle, kLoops };
  struct Candidate {
    Oligo* upper;
    std::uint32_t order;  // when it was made, which breaks ties
    std::uint32_t lower;  // its place in `lowers`; for a run, the place of its best
    std::uint32_t from;   // a run's places from .. to, both included
    std::uint32_t to;
    std::int16_t bound;
    Step step;
  };
  auto below = [](const Candidate& a, const Candidate& b) {
    return a.bound != b.bound ? a.bound < b.bound : a.order > b.order;
  };
  std::vector<Candidate> heap;
  const OwnedList<Oligo*>& upperList = e.strand(true).mPrimers;
  heap.reserve(upperList ? static_cast<std::size_t>(upperList->count()) * 3 / 2 : 0);
  std::uint32_t order = 0;
  bool heapified = false;  // the runs of the upper primers are all in before it is made a heap
  auto push = [&](const Candidate& c) {
    heap.push_back(c);
    heap.back().order = order++;
    if (heapified) std::push_heap(heap.begin(), heap.end(), below);
  };
  auto pushRun = [&](Oligo* U, std::uint32_t from, std::uint32_t to, std::uint32_t m) {
    const std::int16_t bound = pairScoreBound(U->mScore, lowerScore[m]);
    if (bound > 0) push({U, 0, m, from, to, bound, kRun});
  };
  auto pushPart = [&](Oligo* U, std::uint32_t from, std::uint32_t to) {
    if (from <= to) pushRun(U, from, to, bestIn(from, to));
  };
  // Each upper primer's run; while the upper primers come in position order, the runs slide
  // along the lower ones and their best come from a queue of falling scores (the first of
  // equal ones kept), else from the tree.
  std::vector<std::uint32_t> falling;
  std::size_t fallingFront = 0;
  std::uint32_t queued = 0;  // the lower primers before this one have been queued
  std::int64_t lastPos = INT64_MIN;
  std::uint32_t slideFirst = 0, slideEnd = 0;  // the sliding run's places
  for (const Node* n = headOf(upperList); n != nullptr; n = n->mNext) {
    Oligo* U = n->mElement;
    if (U->mDeferred == Oligo::kFailed) continue;
    if (U->mPos < lastPos) {
      const auto first = static_cast<std::uint32_t>(
          std::lower_bound(lowerPos.begin(), lowerPos.end(), std::int64_t{U->mPos}) - lowerPos.begin());
      const auto end = static_cast<std::uint32_t>(
          std::upper_bound(lowerPos.begin() + first, lowerPos.end(), std::int64_t{U->mPos} + maxProduct) -
          lowerPos.begin());
      if (first < end) pushPart(U, first, end - 1);
      continue;
    }
    lastPos = U->mPos;
    while (slideFirst < count && lowerPos[slideFirst] < lastPos) ++slideFirst;
    slideEnd = std::max(slideEnd, slideFirst);
    while (slideEnd < count && lowerPos[slideEnd] <= lastPos + maxProduct) ++slideEnd;
    const std::uint32_t first = slideFirst, end = slideEnd;
    if (first >= end) continue;
    for (; queued < end; ++queued) {
      while (falling.size() > fallingFront && lowerScore[falling.back()] < lowerScore[queued]) falling.pop_back();
      falling.push_back(queued);
      fallingFront = std::min(fallingFront, falling.size() - 1);
    }
    while (falling[fallingFront] < first) ++fallingFront;
    pushRun(U, first, end - 1, falling[fallingFront]);
  }
  std::make_heap(heap.begin(), heap.end(), below);
  heapified = true;
  // Per product (upper position and product end), its best score so far.
  std::unordered_map<std::uint64_t, std::int16_t> exact;
  std::int16_t known = 0;  // the wanted-th of them, 0 while fewer
  auto settleKnown = [&] {
    if (exact.size() < static_cast<std::size_t>(wanted)) return;
    std::vector<std::int16_t> scores;
    scores.reserve(exact.size());
    for (const auto& entry : exact) scores.push_back(entry.second);
    std::nth_element(scores.begin(), scores.begin() + (wanted - 1), scores.end(), std::greater<>());
    known = scores[static_cast<std::size_t>(wanted - 1)];
  };
  // Where the best bounds keep falling short of the scores (loops that stop most pairs, say),
  // the steps are limited, which bounds the time and the heap: the wanted-th score found so far
  // is then the floor (at most the list's last score, only a lower floor), or there is none.
  const std::size_t stepsAllowed = 2 * heap.size() + 256 * static_cast<std::size_t>(wanted);
  std::size_t steps = 0;
  while (!heap.empty() && !e.interrupted() && ++steps <= stepsAllowed) {
    std::pop_heap(heap.begin(), heap.end(), below);
    Candidate c = heap.back();
    heap.pop_back();
    if (known > 0 && c.bound <= known) break;
    Oligo* U = c.upper;
    if (U->mDeferred == Oligo::kFailed) continue;
    if (c.step == kRun) {
      // The upper primer's score may have fallen since: then the run waits its turn again.
      const std::int16_t bound = pairScoreBound(U->mScore, lowerScore[c.lower]);
      if (bound < c.bound) {
        c.bound = bound;
        if (bound > 0) push(c);
        continue;
      }
      Oligo* L = lowers[c.lower];
      if (L->mDeferred != Oligo::kFailed && gatedLength(e, U, L, false) > 0 && inRegion(e, U, L))
        push({U, 0, c.lower, 0, 0, pairScoreBound(U->mScore, L->mScore), kNarrow});
      if (c.lower > c.from) pushPart(U, c.from, c.lower - 1);
      pushPart(U, c.lower + 1, c.to);
      continue;
    }
    Oligo* L = lowers[c.lower];
    std::int16_t next = 0;
    switch (c.step) {
      case kNarrow:
        if (narrowDeferredTests(e, *U, true) && narrowDeferredTests(e, *L, false))
          next = pairScoreBound(U->mScore, L->mScore);
        c.step = kSettle;
        break;
      case kSettle:
        if (settleDeferredTests(e, *U, true) && settleDeferredTests(e, *L, false))
          next = pairScoreOfTerms(e, *U, *L, gatedLength(e, U, L, false), LoopTerm::kLeftOut);
        c.step = kLoops;
        break;
      default: {
        const std::int16_t score = pairScoreOfTerms(e, *U, *L, gatedLength(e, U, L, false), LoopTerm::kWeighed);
        if (score > 0) {
          std::int16_t& kept = exact.try_emplace(productKey(U, L), score).first->second;
          kept = std::max(kept, score);
          settleKnown();
        }
        continue;
      }
    }
    if (next <= 0) continue;
    c.bound = std::min(c.bound, next);
    push(c);
  }
  return known;
}

// Whether the list of a plain search with a floor is the list of the full enumeration.
//
// The full enumeration hands the list every pair the floor's pass handed it, and perhaps some
// of the pairs passed over because of the floor, whose scores lie below the floor; nothing
// else (a pair passed over on the list's own lowest score changes nothing, and the full
// enumeration's lowest score is at least as high at every step: the list's scores are the
// best of each product's best scores). Call "high" the pairs and entries scoring at least
// the floor. A pair below the floor never removes a high entry (the lowest entry leaves) and
// never replaces one; so the high entries, their scores and the removals among them are the
// same in both enumerations, and when the floor's list ends full of high entries (its lowest
// score at least the floor), the final list is those entries in both. Only their order may
// differ: an entry that became high by
// a high pair replacing a lower entry of the same product keeps that entry's place, which
// may have been made by any of the product's lower pairs (or passed-over ones) since the
// product was last high. So each high entry has a range of possible places; where two
// entries tie (in the final list, or as the lowest when one is removed), their ranges must
// not overlap. This replays the log as the list does, checks all that, and checks that the
// replay ends with the engine's list.
bool floorPassIsExact(SearchExpert& e, const FloorLog& log) {
  if (!log.used) return true;  // nothing was passed over because of the floor
  const std::size_t wanted = static_cast<std::size_t>(std::max(e.params().mMaxPair, 0));
  struct Entry {
    std::uint64_t key;
    const Oligo* upper;
    const Oligo* lower;
    std::int16_t score;
    std::uint64_t place;        // the time of the admission that made it
    std::uint64_t earliest = 0;  // high entries: the earliest place it may have
    std::uint64_t latest = 0;    // and the latest
  };
  // Replays the admissions as the list takes them; `onHigh(entry, admission)` when an entry
  // reaches `high`, `onRemove(list, removed)` before a removal. Answers the final list.
  auto replay = [&](std::int32_t high, auto&& onHigh, auto&& onRemove) {
    std::vector<Entry> list;
    for (const PairAdmission& a : log.admissions) {
      const std::uint64_t key = productKey(a.upper, a.lower);
      auto same = std::find_if(list.begin(), list.end(), [&](const Entry& x) { return x.key == key; });
      if (same != list.end()) {
        if (a.score <= same->score) continue;
        const bool wasHigh = same->score >= high;
        same->upper = a.upper;
        same->lower = a.lower;
        same->score = a.score;
        if (!wasHigh && a.score >= high) onHigh(*same, a);
        continue;
      }
      list.push_back({key, a.upper, a.lower, a.score, a.time});
      if (a.score >= high) onHigh(list.back(), a);
      if (list.size() > wanted) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < list.size(); ++i)
          if (list[i].score <= list[worst].score) worst = i;
        onRemove(list, worst);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(worst));
      }
    }
    return list;
  };
  const auto none = [](auto&&...) {};
  const std::vector<Entry> first = replay(INT32_MAX, none, none);
  if (first.size() != wanted || wanted == 0) return false;
  // The replay must end with the engine's list.
  {
    std::size_t i = 0;
    for (const auto* n = e.sets() ? e.sets()->head() : nullptr; n != nullptr; n = n->mNext, ++i) {
      const Pair* pair = asPair(n->mElement);
      if (pair == nullptr || i >= first.size() || pair->mUpper != first[i].upper || pair->mLower != first[i].lower ||
          pair->mScore != first[i].score)
        return false;
    }
    if (i != first.size()) return false;
  }
  std::int16_t F = first.front().score;
  for (const Entry& x : first) F = std::min(F, x.score);
  if (F < log.floor) return false;
  const std::int16_t high = log.floor;

  // Since when each product may have had a lower entry: its lower admissions and passed-over
  // pairs, each product's since its high entry last left.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> lowSince;  // (key, time), in time order
  for (const PairAdmission& a : log.admissions)
    if (a.score < high) lowSince.emplace_back(productKey(a.upper, a.lower), a.time);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> highLeft;  // (key, time of removal)
  auto lastLeft = [&](std::uint64_t key, std::uint64_t before) {
    std::uint64_t t = 0;
    bool any = false;
    for (const auto& [k, when] : highLeft)
      if (k == key && when < before) t = std::max(t, when), any = true;
    return std::make_pair(any, t);
  };
  bool exact = true;
  auto overlap = [](const Entry& a, const Entry& b) { return !(a.latest < b.earliest || b.latest < a.earliest); };
  // A pair passed over because of the floor may have reached the full enumeration's list
  // unless its primers fail their tests, its test rejects it, or its score is at most the
  // lowest of the floor's full list then (the full enumeration's is at least as high, so the
  // pair would have been removed at once or not replaced its product's entry). Its primers'
  // tests are run here when needed.
  const std::int64_t maxProduct = e.params().mMaxProdLen;
  auto mayHaveEntered = [&](const FloorLog::Ghost& g, Oligo* L) {
    Oligo* U = g.upper;
    const std::int32_t length = gatedLength(e, U, L, false);
    if (length <= 0 || !inRegion(e, U, L)) return false;
    // Each step's bound first: a pair whose bound is at most that lowest score could not enter.
    auto hopeful = [&] { return pairScoreBound(U->mScore, L->mScore) > g.listLowest; };
    if (!narrowDeferredTests(e, *U, true) || !narrowDeferredTests(e, *L, false) || !hopeful()) return false;
    if (!settleDeferredTests(e, *U, true) || !hopeful()) return false;
    if (!settleDeferredTests(e, *L, false) || !hopeful()) return false;
    if (pairScoreOfTerms(e, *U, *L, length, LoopTerm::kLeftOut) <= g.listLowest) return false;
    const std::int16_t score = pairScoreOfTerms(e, *U, *L, length, LoopTerm::kWeighed);
    return score >= 0 && score > g.listLowest;
  };
  // The ghosts are in time order, so in order of their upper primers' positions.
  auto firstGhostAt = [&](std::int32_t pos) {
    return std::lower_bound(log.ghosts.begin(), log.ghosts.end(), pos,
                            [](const FloorLog::Ghost& g, std::int32_t p) { return g.upper->mPos < p; });
  };
  auto onHigh = [&](Entry& x, const PairAdmission& a) {
    // Since when: after the product's high entry last left (if it did), before this pair.
    const std::pair<bool, std::uint64_t> lastLeave = lastLeft(x.key, a.time);
    std::uint64_t earliest = std::min(x.place, a.time);
    auto after = [&](std::uint64_t t) { return (!lastLeave.first || t > lastLeave.second) && t < a.time; };
    for (const auto& [k, t] : lowSince)
      if (k == x.key && after(t)) earliest = std::min(earliest, t);
    const auto pos = static_cast<std::int32_t>(x.key >> 32);
    for (auto g = firstGhostAt(pos); g != log.ghosts.end() && g->upper->mPos == pos; ++g) {
      if (g->lower != nullptr) {
        if (productKey(g->upper, g->lower) == x.key && after(g->time) &&
            mayHaveEntered(*g, g->lower))
          earliest = std::min(earliest, g->time);
        continue;
      }
      std::uint64_t t = g->time;
      for (const Node* l = g->firstLower; l != nullptr; l = l->mNext, ++t) {
        Oligo* L = l->mElement;
        if (std::int64_t{L->mPos} - pos > maxProduct) break;
        if (productKey(g->upper, L) == x.key && after(t) && mayHaveEntered(*g, L))
          earliest = std::min(earliest, t);
      }
    }
    x.earliest = earliest;
    x.latest = a.time;
  };
  auto onRemove = [&](const std::vector<Entry>& list, std::size_t worst) {
    const Entry& out = list[worst];
    if (out.score < high) return;
    highLeft.emplace_back(out.key, list.back().place);
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j)
        if (list[i].score == out.score && list[j].score == out.score && overlap(list[i], list[j])) exact = false;
  };
  const std::vector<Entry> last = replay(high, onHigh, onRemove);
  for (std::size_t i = 0; i < last.size(); ++i)
    for (std::size_t j = i + 1; j < last.size(); ++j)
      if (last[i].score == last[j].score && overlap(last[i], last[j])) exact = false;
  return exact;
}

void plainPairs(SearchExpert& e, ProgressSink* sink) {
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  if (!su.mPrimers || !sl.mPrimers) return;
  e.pairSearch().mLongestOligo = std::max(su.mParams.mMaxOligoLength, sl.mParams.mMaxOligoLength);
  // The plain search reads no test's answer; without rules that take entries out of the
  // list, an admission can only append (and remove the worst).
  const SearchParameters& p = e.params();
  PairSearchCache& cache = e.pairSearchCache();
  cache.mResultsUnused = admissionsOnlyAppend(p);
  cache.mFloorOutcome = PairSearchCache::FloorOutcome::kNone;
  cache.mFloor = 0;
  // A caller that reads only the list may have the pairs below a floor passed over as well;
  // the list is kept when proven to be the full enumeration's, else enumerated again. Only
  // where the false priming or homology searches were left for later: what the floor saves is
  // mostly those searches of primers that only pairs below it need (without them, a long
  // template's list reaches its last scores early on its own, and the floor's estimate and
  // proof cost more than it saves).
  const bool searchesLeft = e.deferCostlyTests() && (e.subsearchOn(Subsearch::FalsePrimingOligos) ||
                                                     e.subsearchOn(Subsearch::HomologousProbes));
  if (cache.usable() && cache.mSkipHopeless && cache.mUseFloor && (searchesLeft || cache.mForcedFloor > 0) &&
      cache.mResultsUnused && !p.mInverse && pairTermsNeverRaise(p) && e.sets() && e.sets()->count() == 0 &&
      inPositionOrder(sl.mPrimers)) {  // the estimate reads the lower primers in position order
    FloorLog log;
    log.floor = estimateFloor(e);
    cache.mFloor = log.floor;
    if (log.floor > 0) {
      cache.mAdmissions = &log.admissions;
      const bool whole = plainPass(e, sink, &log);
      cache.mAdmissions = nullptr;
      if (!whole) return;
      if (floorPassIsExact(e, log)) {
        cache.mFloorOutcome = PairSearchCache::FloorOutcome::kKept;
        return;
      }
      cache.mFloorOutcome = PairSearchCache::FloorOutcome::kRepeated;
      e.sets().reset(new List<Set*>());
      if (e.penaltyLog().enabled()) e.penaltyLog().clear();
      cache.mMinKnown = false;
    }
  }
  plainPass(e, sink, nullptr);
}

void partnerSearch(SearchExpert& e, ProgressSink* sink, bool savedIsUpper) {
  const OwnedList<Oligo*>& candidates = e.strand(!savedIsUpper).mPrimers;
  if (!candidates) return;
  PairSearchState& ps = e.pairSearch();
  const SavedOligoInfo& saved = ps.mSavedOligo;
  PairProgress progress(e, sink, candidates->count());
  const bool inverse = e.params().mInverse;
  for (Node* k = candidates->head(); k != nullptr; k = k->mNext) {
    if (e.interrupted()) return;
    ps.mStopInner = false;
    const Oligo* K = k->mElement;
    const std::int32_t length =
        savedIsUpper ? gatedLength(e, saved.mPos, saved.length(), K->mPos, K->mLength, inverse)
                     : gatedLength(e, K->mPos, K->mLength, saved.mPos, saved.length(), inverse);
    if (length > 0) savedPartnerTest(e, k->mElement, savedIsUpper, length);
    progress.step();
    if (ps.mStopInner) return;
  }
}

// The primer pairs of the triple searches: every upper primer with every lower primer, the
// per-pair working members reset. `test` gets the pair and its gated product length (0 when
// the orientation or the gates fail) and answers true to leave the lower primers of this
// upper one at once. One progress step follows each pair; mStopInner set by a test leaves
// the lower primers after it. False when an interrupt ended the enumeration.
template <typename Test>
bool forEachPrimerPair(SearchExpert& e, PairProgress& progress, Test test) {
  PairSearchState& ps = e.pairSearch();
  // (Without the work tables every pair is visited, as the reference for the tests.)
  const bool window = primerWindow(e);
  const std::int64_t maxProduct = window ? e.params().mMaxProdLen : INT64_MAX;
  const std::int64_t lowers = countOf(e.strand(false).mPrimers);
  // With both lists in position order. A lower primer before the upper one fails the
  // orientation, and one starting more than the longest product after it (and every later
  // one) fails the product limits: their tests do nothing, so only their progress steps and
  // the reset of the per-pair members are made for them, in bulk.
  auto passOver = [&](std::int64_t items) {
    if (items <= 0) return;
    ps.mTupleFailure = TupleFailure::kNone;
    ps.mPairDimerPenalty = -1.0f;
    progress.skip(items);
  };
  Node* firstLower = headOf(e.strand(false).mPrimers);
  std::int64_t firstIndex = 0;
  for (Node* u = headOf(e.strand(true).mPrimers); u != nullptr; u = u->mNext) {
    if (e.interrupted()) return false;
    ps.mStopInner = false;
    const Oligo* U = u->mElement;
    while (window && firstLower != nullptr && firstLower->mElement->mPos < U->mPos) {
      firstLower = firstLower->mNext;
      ++firstIndex;
    }
    passOver(firstIndex);
    std::int64_t index = firstIndex;
    bool left = false;
    for (Node* l = firstLower; l != nullptr; l = l->mNext, ++index) {
      if (e.interrupted()) return false;
      if (std::int64_t{l->mElement->mPos} - U->mPos > maxProduct) break;
      ps.mTupleFailure = TupleFailure::kNone;
      ps.mPairDimerPenalty = -1.0f;
      if (test(u->mElement, l->mElement, gatedLength(e, u->mElement, l->mElement, false))) {
        left = true;
        break;
      }
      progress.step();
      if (ps.mStopInner) {
        left = true;
        break;
      }
    }
    if (!left) {
      if (e.interrupted()) return false;
      passOver(lowers - index);
    }
  }
  return !e.interrupted();
}

std::int64_t primerPairCount(const SearchExpert& e) {
  return std::int64_t{countOf(e.strand(false).mPrimers)} * countOf(e.strand(true).mPrimers);
}

void probeTriples(SearchExpert& e, ProgressSink* sink, bool arms) {
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  if (!su.mPrimers || !sl.mPrimers || (!su.mProbes && !sl.mProbes)) {
    PairProgress(e, sink, 0).finish();
    return;
  }
  PairSearchState& ps = e.pairSearch();
  PairProgress progress(e, sink, primerPairCount(e));
  const SearchParameters& p = e.params();
  e.pairSearchCache().mResultsUnused = admissionsOnlyAppend(p);
  const auto a5 = arms ? static_cast<std::int32_t>(p.m5BeaconProbe.size()) : 0;
  const auto a3 = arms ? static_cast<std::int32_t>(p.m3BeaconProbe.size()) : 0;
  // Each probe list as an array. One in position order is read from the first probe that can
  // follow the upper primer (the earlier ones fail the fit) to the first at or after the lower
  // primer (no later one fits); one in another order is read whole.
  struct Probes {
    std::vector<Oligo*> items;
    bool ordered = true;
    std::size_t from = 0;  // the first probe that can follow the current upper primer
    // With the work tables and both primer lists in position order as well: the dimer checks
    // of each probe with the current upper primer (valid where the stamp is the upper
    // primer's number), and with each lower primer met, over the probes that can lie
    // between it and an upper primer of the window (from `first` on).
    struct UpperCell {
      std::uint32_t stamp = 0;
      DimerCell cell;
    };
    std::vector<UpperCell> withUpper;
  } probes[2];
  struct LowerCells {
    std::size_t first[2] = {0, 0};
    std::vector<DimerCell> cells[2];
  };
  const bool window = primerWindow(e);  // as the enumeration below has it
  const std::int64_t maxProduct = p.mMaxProdLen;
  for (bool upperList : {true, false}) {
    Probes& list = probes[upperList ? 0 : 1];
    for (Node* q = headOf(upperList ? su.mProbes : sl.mProbes); q != nullptr; q = q->mNext)
      list.items.push_back(q->mElement);
    list.ordered = inPositionOrder(upperList ? su.mProbes : sl.mProbes);
    if (window && list.ordered) list.withUpper.resize(list.items.size());
  }
  // The first probe of a list at or after a position.
  auto firstAt = [](const Probes& list, std::int64_t position) {
    return static_cast<std::size_t>(
        std::partition_point(list.items.begin(), list.items.end(),
                             [position](const Oligo* P) { return P->mPos < position; }) -
        list.items.begin());
  };
  std::unordered_map<const Oligo*, LowerCells> lowerCells;
  std::deque<const Oligo*> lowersMet;  // in the order their cells were made
  // For a caller that reads only the results (`PairSearchCache::mSkipHopeless`), with both
  // probe lists in position order: once the list is full, a triple whose score cannot rise
  // above its lowest changes nothing but one thing: the first triple of a primer pair that
  // passes the probe window weighs the template loops, and a loop more stable than the limit
  // inside the product stops the upper primer (the loops' stop does not depend on the probe,
  // so it is found from the loops indexed by first letter, and such a triple is not tested).
  // A hopeless triple is not tested; a primer pair all of whose triples are hopeless (by the
  // best probe score among those it reads, kept as it grows with the lower primers of one
  // upper) reads no probe unless such a loop lies in its product.
  HopelessPairs hopeless(e, *su.mPrimers, *sl.mPrimers, false);
  const TripleWindow tripleWindow(e);
  const bool skipHopeless = window && hopeless.active() && tripleTermsNeverRaise(p) && probes[0].ordered &&
                            probes[1].ordered && e.pairSearchCache().mLazyLoops == nullptr;
  std::size_t readTo[2] = {0, 0};  // the probes from `from` to these have been read for the current upper primer
  float bestRead = -std::numeric_limits<float>::infinity();
  std::uint32_t upperNumber = 0;
  const Oligo* currentUpper = nullptr;
  const bool finished = forEachPrimerPair(e, progress, [&](Oligo* U, Oligo* L, std::int32_t length) {
    if (U != currentUpper) {
      currentUpper = U;
      ++upperNumber;
      for (bool upperList : {true, false}) {
        Probes& list = probes[upperList ? 0 : 1];
        if (list.ordered) list.from = firstAt(list, std::int64_t{U->mPos} + U->mLength + (upperList ? a5 : a3));
        readTo[upperList ? 0 : 1] = list.from;
      }
      bestRead = -std::numeric_limits<float>::infinity();
      // A lower primer before this upper primer pairs with no later one.
      if (window) {
        while (!lowersMet.empty() && lowersMet.front()->mPos < U->mPos) {
          lowerCells.erase(lowersMet.front());
          lowersMet.pop_front();
        }
      }
    }
    bool stop = length == 0;
    std::int16_t lowest = 0;
    bool pairStops = false;
    const bool listFull = skipHopeless && !stop && inRegion(e, U, L) && fullListLowest(e, lowest);
    if (listFull) {
      // The probes read for this pair: from `from` to the first at or after the lower primer.
      for (int k = 0; k < 2; ++k) {
        const std::vector<Oligo*>& items = probes[k].items;
        for (; readTo[k] < items.size() && items[readTo[k]]->mPos < L->mPos; ++readTo[k]) {
          const float score = items[readTo[k]]->mScore;
          if (score == score && score > bestRead) bestRead = score;
        }
      }
      pairStops = hopeless.stopsInside(U->mPos, std::int64_t{L->mPos} + L->mLength - 1);
      // Without a stopping loop a pair of hopeless triples needs no probe read; with one, the
      // loop below finds the triple that stops it.
      if (!pairStops && tripleScoreBound(U->mScore, L->mScore, bestRead) <= lowest) return false;
    }
    DimerCell primers;  // the primer pair's own check, the same for every probe
    LoopCell loops;     // and its template loop term
    LowerCells* withLower = nullptr;
    if (window && !stop) {
      auto [it, made] = lowerCells.try_emplace(L);
      withLower = &it->second;
      if (made) {
        lowersMet.push_back(L);
        for (int k = 0; k < 2; ++k) {
          if (probes[k].withUpper.empty()) continue;
          withLower->first[k] = firstAt(probes[k], std::int64_t{L->mPos} - maxProduct);
          withLower->cells[k].resize(firstAt(probes[k], L->mPos) - withLower->first[k]);
        }
      }
    }
    for (bool upperList : {true, false}) {
      const int k = upperList ? 0 : 1;
      Probes& list = probes[k];
      const std::int32_t nearArm = upperList ? a5 : a3;
      const std::int32_t farArm = upperList ? a3 : a5;
      for (std::size_t i = list.from; i < list.items.size() && !stop; ++i) {
        if (e.interrupted()) return false;
        Oligo* P = list.items[i];
        if (list.ordered && P->mPos >= L->mPos) break;
        const bool fits = std::int64_t{P->mPos} - nearArm >= std::int64_t{U->mPos} + U->mLength &&
                          std::int64_t{P->mPos} + P->mLength + farArm < L->mPos;
        if (!fits || !inRegion(e, U, L)) continue;
        if (listFull) {
          if (!tripleWindow.fits(*U, *L, *P)) continue;  // the test rejects it at once
          if (pairStops) {
            ps.mStopInner = stop = true;  // the test would weigh the loops and stop
            break;
          }
          if (tripleScoreBound(U->mScore, L->mScore, P->mScore) <= lowest) continue;
        }
        TripleCells cells;
        if (withLower != nullptr) {
          cells.primers = &primers;
          cells.loops = &loops;
          if (!list.withUpper.empty()) {
            Probes::UpperCell& withUpper = list.withUpper[i];
            if (withUpper.stamp != upperNumber) withUpper = {upperNumber, DimerCell()};
            cells.upperProbe = &withUpper.cell;
            const std::size_t at = i - withLower->first[k];
            if (i >= withLower->first[k] && at < withLower->cells[k].size()) cells.lowerProbe = &withLower->cells[k][at];
          }
        }
        probeTripleTest(e, U, L, upperList ? P : nullptr, upperList ? nullptr : P, length, cells);
        stop = ps.mStopInner || ps.mTupleFailure == TupleFailure::kPrimerPair;
      }
    }
    return false;
  });
  if (finished) progress.finish();
}

void pairsAroundSavedProbe(SearchExpert& e, ProgressSink* sink) {
  if (!e.strand(true).mPrimers || !e.strand(false).mPrimers) {
    PairProgress(e, sink, 0).finish();
    return;
  }
  const SavedOligoInfo& probe = e.pairSearch().mSavedOligo;
  const std::int64_t s = probe.mPos;
  const std::int64_t ls = probe.length();
  PairProgress progress(e, sink, primerPairCount(e));
  const bool finished = forEachPrimerPair(e, progress, [&](Oligo* U, Oligo* L, std::int32_t length) {
    if (length == 0) return false;
    if (s < std::int64_t{U->mPos} + U->mLength) return true;  // the probe overlaps this upper primer
    if (s + ls < L->mPos) savedProbeTest(e, U, L, length);
    return false;
  });
  if (finished) progress.finish();
}

void probesBetweenSelectedPrimers(SearchExpert& e, ProgressSink* sink) {
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  PairProgress progress(e, sink, 0);
  if (!su.mProbes && !sl.mProbes) {
    progress.finish();
    return;
  }
  PairSearchState& ps = e.pairSearch();
  const std::int32_t length = productLength(e, nullptr, nullptr);
  ps.mStopInner = false;
  ps.mTupleFailure = TupleFailure::kNone;
  ps.mPairDimerPenalty = -1.0f;
  const std::int64_t after = std::int64_t{ps.mSelectedUpper.mPos} + ps.mSelectedUpper.length();
  const std::int64_t before = ps.mSelectedLower.mPos;
  bool stop = false;
  for (bool upperList : {true, false}) {
    for (Node* q = headOf(upperList ? su.mProbes : sl.mProbes); q != nullptr && !stop; q = q->mNext) {
      if (e.interrupted()) return;
      Oligo* P = q->mElement;
      if (P->mPos >= after && std::int64_t{P->mPos} + P->mLength < before) {
        selectedPrimersProbeTest(e, P, upperList, length);
        stop = ps.mStopInner || ps.mTupleFailure == TupleFailure::kPrimerPair;
      }
    }
  }
  progress.finish();
}

void nestedPrimers(SearchExpert& e, ProgressSink* sink) {
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  if (!su.mPrimers || !sl.mPrimers) return;
  PairSearchState& ps = e.pairSearch();
  PairProgress progress(e, sink, std::int64_t{countOf(sl.mPrimers)} * countOf(su.mPrimers));
  e.pairSearchCache().mResultsUnused = admissionsOnlyAppend(e.params());
  const std::int32_t base = (su.mParams.mMaxOligoLength + sl.mParams.mMaxOligoLength) / 2;
  // As for the triples: the outer lower primers before the upper one or beyond the longest
  // product only take their progress steps and per-pair resets, in bulk.
  const bool window = primerWindow(e);
  const std::int64_t maxProduct = window ? e.params().mMaxProdLen : INT64_MAX;
  const std::int64_t lowers = countOf(sl.mPrimers);
  auto passOver = [&](std::int64_t items) {
    if (items <= 0) return;
    ps.mTupleFailure = TupleFailure::kNone;
    ps.mPairDimerPenalty = -1.0f;
    progress.skip(items);
  };
  // With the work tables: the outer upper primer's check with each lower primer as an inner
  // one, by the lower primer's place in its list (valid where the stamp is the upper
  // primer's number).
  struct StampedCell {
    std::uint32_t stamp = 0;
    DimerCell cell;
  };
  std::vector<StampedCell> upperWithLower;
  if (e.pairSearchCache().usable()) upperWithLower.resize(static_cast<std::size_t>(lowers));
  // For a caller that reads only the results (`PairSearchCache::mSkipHopeless`): once the
  // list is full, a quadruple whose score cannot rise above its lowest changes nothing but
  // where the enumeration leaves its loops. Of those exits only one reaches beyond the outer
  // pair: a template loop inside the outer product stops the upper primer, and the first
  // quadruple the outer pair tests settles it (the loop step comes first, and it is the same
  // for all its quadruples). So an outer pair all of whose quadruples are hopeless tests only
  // its first; an inner upper primer all of whose quadruples are hopeless tests none (until
  // a quadruple enters the list nothing changes, so a later quadruple of the pair that is
  // tested settles the stop as the first would have; when none is, the pair was hopeless
  // from the start). The best inner primer scores are those of the loops' windows, as the
  // loops walk them.
  const PairSearchCache& cache = e.pairSearchCache();
  const bool skipHopeless =
      cache.usable() && cache.mSkipHopeless && cache.mResultsUnused && nestedTermsNeverRaise(e.params());
  struct InnerBest {
    std::int32_t maxGap = -1;  // the window the entry holds (-1: none yet)
    bool any = false;          // a primer lies in it
    float score = -std::numeric_limits<float>::infinity();  // its highest score (scores that are not numbers left out)
  };
  // The inner primers a loop walks from `first` on (to the next by `step`): those of a
  // negative gap skipped, up to the first whose gap passes maxGap.
  auto windowBest = [](const Node* first, auto step, auto gapOf, std::int32_t maxGap) {
    InnerBest best;
    best.maxGap = maxGap;
    for (const Node* n = first; n != nullptr; n = step(n)) {
      const std::int64_t gap = gapOf(*n->mElement);
      if (gap < 0) continue;
      if (gap > maxGap) break;
      best.any = true;
      const float score = n->mElement->mScore;
      if (score == score && score > best.score) best.score = score;
    }
    return best;
  };
  std::vector<InnerBest> innerLowerBest;
  if (skipHopeless) innerLowerBest.resize(static_cast<std::size_t>(lowers));
  auto innerLowersOf = [&](const Node* l, std::int64_t index, std::int32_t maxGap) -> const InnerBest& {
    InnerBest& best = innerLowerBest[static_cast<std::size_t>(index)];
    const Oligo* L = l->mElement;
    if (best.maxGap != maxGap)
      best = windowBest(
          l->mPrev, [](const Node* n) { return n->mPrev; },
          [L](const Oligo& L2) { return std::int64_t{L->mPos} - (std::int64_t{L2.mPos} + L2.mLength) - 1; }, maxGap);
    return best;
  };
  InnerBest innerUpperBest;
  std::uint32_t upperNumber = 0;
  Node* firstLower = headOf(sl.mPrimers);
  std::int64_t firstIndex = 0;
  for (Node* u = headOf(su.mPrimers); u != nullptr; u = u->mNext) {
    if (e.interrupted()) return;
    ps.mStopInner = false;
    ++upperNumber;
    Oligo* U = u->mElement;
    innerUpperBest.maxGap = -1;
    while (window && firstLower != nullptr && firstLower->mElement->mPos < U->mPos) {
      firstLower = firstLower->mNext;
      ++firstIndex;
    }
    passOver(firstIndex);
    std::int64_t index = firstIndex;
    Node* l = firstLower;
    for (; l != nullptr && !ps.mStopInner; l = l->mNext, ++index) {
      if (e.interrupted()) return;
      if (std::int64_t{l->mElement->mPos} - U->mPos > maxProduct) break;
      Oligo* L = l->mElement;
      ps.mTupleFailure = TupleFailure::kNone;
      ps.mPairDimerPenalty = -1.0f;
      const std::int32_t length = gatedLength(e, U, L, false);
      if (length > 0) {
        const std::int32_t maxGap = std::max(static_cast<std::int32_t>(length * 0.05), base);
        // With the work tables: the outer pair's dimer check and loop term for all its inner
        // pairs, and the inner upper primer's checks with the outer ones for all inner lower
        // primers. No cell of the search's table is held here, so it may start afresh.
        DimerCell primers;
        LoopCell loops;
        QuadrupleCells cells;
        if (e.pairSearchCache().usable()) {
          prepareNestedDimers(e);
          cells.primers = &primers;
          cells.loops = &loops;
        }
        const bool pairInRegion = inRegion(e, U, L);  // the same for all its quadruples
        bool hopelessPair = false;
        std::int16_t lowest = 0;
        const InnerBest* lowerBest = nullptr;
        if (skipHopeless) {
          lowerBest = &innerLowersOf(l, index, maxGap);
          if (innerUpperBest.maxGap != maxGap)
            innerUpperBest = windowBest(
                u->mNext, [](const Node* n) { return n->mNext; },
                [U](const Oligo& U2) { return std::int64_t{U2.mPos} - (std::int64_t{U->mPos} + U->mLength) - 1; }, maxGap);
          // Without an inner primer on either side, or outside the selected region, the outer
          // pair tests nothing.
          if (!lowerBest->any || !innerUpperBest.any || !pairInRegion) {
            progress.step();
            continue;
          }
          hopelessPair = fullListLowest(e, lowest) &&
                         quadrupleScoreBound(U->mScore, L->mScore, innerUpperBest.score, lowerBest->score) <= lowest;
        }
        bool leaveInnerUppers = false;
        for (Node* u2 = u->mNext; u2 != nullptr && !ps.mStopInner && !leaveInnerUppers; u2 = u2->mNext) {
          if (e.interrupted()) return;
          Oligo* U2 = u2->mElement;
          ps.mTupleFailure = TupleFailure::kNone;
          ps.mUpperInnerDimerPenalty = ps.mLowerInnerDimerPenalty = -1.0f;
          const std::int64_t g1 = std::int64_t{U2->mPos} - (std::int64_t{U->mPos} + U->mLength) - 1;
          if (g1 < 0) continue;
          if (g1 > maxGap) break;
          cells.upperInner = cells.lowerInner = nullptr;  // looked up when first needed
          if (!hopelessPair && skipHopeless && fullListLowest(e, lowest) &&
              quadrupleScoreBound(U->mScore, L->mScore, U2->mScore, lowerBest->score) <= lowest)
            continue;
          std::int64_t index2 = index;  // the place of L2 in the lower list
          for (Node* l2 = l->mPrev; l2 != nullptr; l2 = l2->mPrev) {
            if (e.interrupted()) return;
            --index2;
            Oligo* L2 = l2->mElement;
            const std::int64_t g2 = std::int64_t{L->mPos} - (std::int64_t{L2->mPos} + L2->mLength) - 1;
            if (g2 < 0) continue;
            if (g2 > maxGap) break;
            if (cells.primers != nullptr) {
              if (cells.upperInner == nullptr) {
                cells.upperInner = nestedDimerCell(e, U, true, U2, true);
                cells.lowerInner = nestedDimerCell(e, L, false, U2, true);
              }
              StampedCell& withLower = upperWithLower[static_cast<std::size_t>(index2)];
              if (withLower.stamp != upperNumber) withLower = {upperNumber, DimerCell()};
              cells.upperInnerLower = &withLower.cell;
            }
            if (!pairInRegion) continue;
            nestedTest(e, U, L, U2, L2, length, productLength(e, U2, L2), cells);
            if (ps.mStopInner) break;
            const int f = ps.mTupleFailure;
            if (f == TupleFailure::kPrimerPair || f == TupleFailure::kOuterUpperInnerUpper ||
                f == TupleFailure::kOuterLowerInnerUpper)
              break;
            if (hopelessPair) {
              leaveInnerUppers = true;
              break;
            }
          }
          if (ps.mTupleFailure == TupleFailure::kPrimerPair) break;
        }
      }
      progress.step();
    }
    if (!ps.mStopInner) {
      if (e.interrupted()) return;
      passOver(lowers - index);
    }
  }
}

// ---- cover modes ----

// Merges two lists by position, taking the earlier list's next oligo only when its position
// is strictly smaller (ties go to the current list).
struct MergedCursor {
  Node* earlier;
  Node* current;
  // The next oligo and whether it came from the earlier list; false at the end.
  bool next(Oligo*& o, bool& fromEarlier) {
    if (earlier == nullptr && current == nullptr) return false;
    fromEarlier = current == nullptr || (earlier != nullptr && earlier->mElement->mPos < current->mElement->mPos);
    Node*& from = fromEarlier ? earlier : current;
    o = from->mElement;
    from = from->mNext;
    return true;
  }
};

float coveredPerMille(const SearchExpert& e, std::int64_t total) {
  const auto& covered = e.coverState().mCovered;
  if (!covered || total <= 0) return 0.0f;
  return static_cast<float>(covered->totalLength()) / static_cast<float>(total) * 1000.0f;
}

std::int64_t selectedTotal(const SearchExpert& e) {
  const auto& r = e.selectedRegion();
  return r ? Region::totalLength(r->data(), static_cast<std::int32_t>(r->size())) : 0;
}

bool coverListsPresent(const SearchExpert& e) {
  const StrandState& su = e.strand(true);
  const StrandState& sl = e.strand(false);
  return (su.mPrimers && (sl.mEarlierPrimers || sl.mPrimers)) || (sl.mPrimers && (su.mEarlierPrimers || su.mPrimers));
}

void overlappingCover(SearchExpert& e, ProgressSink* sink) {
  CoverState& cover = e.coverState();
  const std::int64_t total = selectedTotal(e);
  if (cover.mCovered) {
    updateUncovered(e);
    updateSearchRegions(e);
  } else {
    cover.mCovered.emplace();
  }
  if (!coverListsPresent(e)) return;
  PairProgress progress(e, sink, 0);
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  MergedCursor uppers{headOf(su.mEarlierPrimers), headOf(su.mPrimers)};
  Oligo* U = nullptr;
  bool upperEarlier = false;
  while (uppers.next(U, upperEarlier)) {
    if (e.interrupted()) return;
    MergedCursor lowers{upperEarlier ? nullptr : headOf(sl.mEarlierPrimers), headOf(sl.mPrimers)};
    Oligo* L = nullptr;
    bool lowerEarlier = false;
    while (lowers.next(L, lowerEarlier)) {
      if (e.interrupted()) return;
      if (L->mPos < U->mPos) continue;
      const std::int32_t length = gatedLength(e, U, L, false);
      if (length > 0 && inRegion(e, U, L)) pairTest(e, U, L, length);
    }
    progress.at(coveredPerMille(e, total));
  }
}

// One gap of the gap cover: products chained from `start` towards `end`; advances start.
void coverGap(SearchExpert& e, std::int32_t& start, std::int32_t end, PairProgress& progress, std::int64_t total) {
  if (!coverListsPresent(e)) return;
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  const std::int32_t gap = e.params().mGap;
  Node* earlierU = headOf(su.mEarlierPrimers);
  Node* currentU = headOf(su.mPrimers);
  while (!e.interrupted()) {
    // The next upper primer: the first at or after start in each list, when near enough.
    auto firstFrom = [&](Node*& n) -> Node* {
      while (n != nullptr && n->mElement->mPos < start) n = n->mNext;
      return (n != nullptr && std::int64_t{n->mElement->mPos} - start <= gap) ? n : nullptr;
    };
    Node* a = firstFrom(earlierU);
    Node* b = firstFrom(currentU);
    if (a == nullptr && b == nullptr) return;
    const bool upperEarlier = b == nullptr || (a != nullptr && a->mElement->mPos < b->mElement->mPos);
    Oligo* U = upperEarlier ? a->mElement : b->mElement;
    (upperEarlier ? earlierU : currentU) = (upperEarlier ? a : b)->mNext;

    // Its lower primers, from the start of each lower list.
    Node* earlierL = upperEarlier ? nullptr : headOf(sl.mEarlierPrimers);
    Node* currentL = headOf(sl.mPrimers);
    while (!e.interrupted()) {
      auto offered = [&](Node*& n) -> Node* {
        while (n != nullptr && n->mElement->mPos <= U->mPos) n = n->mNext;
        if (n == nullptr) return nullptr;
        if (std::int64_t{n->mElement->mPos} + n->mElement->mLength > end) {
          n = nullptr;  // passed over: every later lower primer ends later still
          return nullptr;
        }
        return n;
      };
      Node* x = offered(earlierL);
      Node* y = offered(currentL);
      if (x == nullptr && y == nullptr) break;
      const bool lowerEarlier = y == nullptr || (x != nullptr && x->mElement->mPos < y->mElement->mPos);
      Oligo* L = lowerEarlier ? x->mElement : y->mElement;
      (lowerEarlier ? earlierL : currentL) = (lowerEarlier ? x : y)->mNext;
      const std::int32_t length = productLength(e.sequenceLength(), U->mPos, U->mLength, L->mPos, L->mLength);
      const SearchParameters& p = e.params();
      if (length >= p.mMinProdLen && length <= p.mMaxProdLen && std::int64_t{length} - U->mLength - L->mLength >= 1 &&
          pairTest(e, U, L, length))
        start = L->mPos + L->mLength;
    }
    progress.at(coveredPerMille(e, total));
  }
}

void gapCover(SearchExpert& e, ProgressSink* sink) {
  CoverState& cover = e.coverState();
  const std::int64_t total = selectedTotal(e);
  if (!cover.mCovered) cover.mCovered.emplace();
  else updateSearchRegions(e);
  if (!cover.mGaps) cover.mGaps = e.selectedRegion() ? *e.selectedRegion() : std::vector<std::int32_t>{};
  PairProgress progress(e, sink, 0);
  progress.at(coveredPerMille(e, total));
  std::vector<std::int32_t>& gaps = *cover.mGaps;
  std::size_t i = 0;
  while (i + 1 < gaps.size() && !e.interrupted()) {
    std::int32_t start = gaps[i];
    coverGap(e, start, gaps[i + 1], progress, total);
    gaps[i] = start;
    if (std::int64_t{gaps[i + 1]} - gaps[i] > e.params().mGap) i += 2;
    else gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(i), gaps.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    progress.at(coveredPerMille(e, total));
  }
}

}  // namespace

bool pairInSelectedRegion(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll) {
  if (!e.params().mUseSelReg) return true;
  const auto& region = e.selectedRegion();
  if (!region || region->empty()) return false;
  const std::int32_t* r = region->data();
  const auto n = static_cast<int>(region->size());
  if (std::int64_t{u} <= std::int64_t{l} + ll - 1) {
    if (std::int64_t{u} + lu - 1 >= l) return false;
    return spanInRanges(r, n, u, l - u + ll);
  }
  return spanInRanges(r, n, 0, l + ll) && spanInRanges(r, n, u, e.sequenceLength() - u);
}

void readSavedOligo(SearchExpert& e, SavedOligoInfo& target, std::string text, std::int32_t start,
                    std::int16_t score, bool upper) {
  target.mSequence = std::move(text);
  target.mPos = start;
  target.mScore = score;
  const SearchParameters& p = e.params();
  const auto n = static_cast<std::int32_t>(target.mSequence.size());
  if (!p.mPenalize) {
    const TargetDuplexResult d = oligoTargetDuplex(target.mSequence.data(), e.sequence(), e.sequenceLength(), start, n,
                                                   p.mDegrC, p.mLnConc, p.mLogSaltConc, upper, e.rna());
    target.mTm = d.found ? roundHalfAway(d.Tm * 10.0f) * 0.1f : 0.0f;
    return;
  }
  // The stretch of the template the saved oligo sits on, its own letters where it leaves the
  // template.
  std::string stretch(target.mSequence);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int64_t at = upper ? std::int64_t{start} + i : std::int64_t{start} + n - 1 - i;
    if (at < 0 || at >= e.sequenceLength()) continue;
    const char c = e.sequence()[at];
    stretch[static_cast<std::size_t>(i)] = upper ? c : complementBase(c, e.rna());
  }
  target.mPE = static_cast<std::uint16_t>(pairPECalculator(e).actualPE(target.mSequence.data(), stretch.data(), '-'));
}

namespace {

// Oligos whose costly tests were left for later (SearchExpert::deferCostlyTests): only the
// plain enumeration runs them pair by pair; every other one takes the lists as they are, so
// the tests are run first and the oligos that fail them leave the lists.
void settleLists(SearchExpert& e) {
  for (bool upper : {true, false}) {
    StrandState& st = e.strand(upper);
    for (OwnedList<Oligo*>* list : {&st.mPrimers, &st.mProbes, &st.mEarlierPrimers}) {
      if (!*list) continue;
      std::vector<Oligo*> failed;
      for (Node* n = (*list)->head(); n != nullptr; n = n->mNext)
        if (!settleDeferredTests(e, *n->mElement, upper)) failed.push_back(n->mElement);
      for (Oligo* o : failed) {
        (*list)->remove(o);
        e.dropOligo(o);
      }
    }
  }
}

}  // namespace

void runPairSearch(SearchExpert& e, ProgressSink* sink) {
  const SearchParameters& p = e.params();
  PairSearchState& ps = e.pairSearch();
  // The work tables live for this search only.
  struct CacheScope {
    PairSearchCache& cache;
    ~CacheScope() { cache.close(); }
  } scope{e.pairSearchCache()};
  scope.cache.open(e.sequence(), e.sequenceLength(), e.templateStructure().templateLoops());
  if ((p.mNoOverlappingOligos || p.mAllowOnlyOne) && !p.mCover) ps.mDisplaced.reset(new List<TIndexedElement*>());
  if (!(p.mCover && e.sets())) e.sets().reset(new List<Set*>());
  const std::int8_t m = p.mSearchMethod;
  if (!isMethod(m, Method::CompatiblePairs) || p.mCover) {
    // Results kept from earlier calls (cover mode) name oligos the settling may drop.
    e.pinNamedOligos();
    settleLists(e);
    e.unpinOligos();
  }
  if (isMethod(m, Method::CompatiblePairs)) {
    if (!p.mCover) plainPairs(e, sink);
    else if (p.mOverlappingProducts) overlappingCover(e, sink);
    else gapCover(e, sink);
  } else if (isMethod(m, Method::NestedPrimers)) {
    nestedPrimers(e, sink);
  } else if (isMethod(m, Method::CompatibleWithForward)) {
    partnerSearch(e, sink, true);
  } else if (isMethod(m, Method::CompatibleWithReverse)) {
    partnerSearch(e, sink, false);
  } else if (isMethod(m, Method::TaqMan)) {
    probeTriples(e, sink, false);
  } else if (isMethod(m, Method::TaqManCompatibleWithUpper) || isMethod(m, Method::TaqManCompatibleWithLower)) {
    pairsAroundSavedProbe(e, sink);
  } else if (isMethod(m, Method::TaqManCompatibleWithSelectedPrimers)) {
    probesBetweenSelectedPrimers(e, sink);
  } else {
    probeTriples(e, sink, true);
  }
  deleteDisplaced(e);
}

std::unique_ptr<LazyTemplateLoops> prepareTemplateLoops(SearchExpert& e, bool onDemand) {
  if (!e.subsearchOn(Subsearch::HighSecondaryStructureRegions)) return nullptr;
  if (!onDemand) {
    scanTemplateLoops(e);
    return nullptr;
  }
  auto lazy = templateLoopsOnDemand(e);
  e.pairSearchCache().mLazyLoops = lazy.get();
  return lazy;
}

bool pairSearchSucceeded(const SearchExpert& e) {
  if (!e.sets() || e.sets()->count() == 0) return false;
  const SearchParameters& p = e.params();
  if (!p.mCover) return true;
  const auto& covered = e.coverState().mCovered;
  const auto& selected = e.selectedRegion();
  if (!covered || !selected) return false;
  const auto n = static_cast<std::int32_t>(selected->size());
  if (p.mOverlappingProducts) return covered->sameIntervals(selected->data(), n);
  return covered->coversWithGaps(selected->data(), n, p.mGap);
}

}  // namespace tavrel
