#include "pairs/set_admission.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chem/nucleotides.h"
#include "pairs/pair_search_state.h"

namespace tavrel {

namespace {

// ---- the fields every result has, whether pair or tuple ----

Oligo* upperOf(const Set* s) {
  if (auto* p = asPair(s)) return p->mUpper;
  if (auto* t = asTuple(s)) return t->mUpper;
  return nullptr;
}

Oligo* lowerOf(const Set* s) {
  if (auto* p = asPair(s)) return p->mLower;
  if (auto* t = asTuple(s)) return t->mLower;
  return nullptr;
}

std::int16_t scoreOf(const Set* s) {
  if (auto* p = asPair(s)) return p->mScore;
  if (auto* t = asTuple(s)) return t->mScore;
  return 0;
}

// Where a result's primers lie: the upper primer's position, the lower primer's position and
// the product's end (one past its last letter). A missing primer is the saved oligo that the
// result was built with: the saved oligo when one side is missing, the two selected primers
// when both are.
struct Span {
  std::int32_t u = 0;
  std::int32_t lowerPos = 0;
  std::int32_t end = 0;
};

Span spanOf(const SearchExpert& e, const Set* s) {
  const PairSearchState& st = e.pairSearch();
  const Oligo* up = upperOf(s);
  const Oligo* lo = lowerOf(s);
  Span span;
  if (up != nullptr) span.u = up->mPos;
  else span.u = lo != nullptr ? st.mSavedOligo.mPos : st.mSelectedUpper.mPos;
  if (lo != nullptr) {
    span.lowerPos = lo->mPos;
    span.end = lo->mPos + lo->mLength;
  } else {
    const SavedOligoInfo& saved = up != nullptr ? st.mSavedOligo : st.mSelectedLower;
    span.lowerPos = saved.mPos;
    span.end = saved.mPos + saved.length();
  }
  return span;
}

bool stretchesOverlap(const Oligo* a, const Oligo* b) {
  return a != nullptr && b != nullptr && a->mPos < b->mPos + b->mLength && b->mPos < a->mPos + a->mLength;
}

// Whether the new result n and the entry x share primer sites that the caller keeps apart.
// Triples and quadruples are compared by their (outer) primers.
bool overlappingOligoConflict(const SearchExpert& e, const Set* n, const Set* x) {
  const Oligo* xu = upperOf(x);
  const Oligo* xl = lowerOf(x);
  const Oligo* nu = upperOf(n);
  const Oligo* nl = lowerOf(n);
  if (xu == nullptr) return stretchesOverlap(nl, xl);
  if (xl == nullptr) return stretchesOverlap(nu, xu);
  if (e.params().mNoOverlappingOligos) return stretchesOverlap(nu, xu) || stretchesOverlap(nl, xl);
  return stretchesOverlap(nu, xu) && stretchesOverlap(nl, xl);
}

List<Set*>& setsOf(SearchExpert& e) {
  if (!e.sets()) e.sets().reset(new List<Set*>());
  return *e.sets();
}

// More entries than the limit allows (a negative limit counts as 0, so that removing the
// worst entry until the list is within it ends).
bool overLimit(SearchExpert& e) {
  return e.sets() && e.sets()->count() > std::max<std::int32_t>(e.params().mMaxPair, 0);
}

// A list of results in ascending score order: a new one goes before the first of strictly
// higher score.
void insertByScore(List<Set*>& list, Set* s) {
  list.insertSorted(s, [](Set* a, Set* b) { return scoreOf(a) - scoreOf(b); });
}

// Puts an entry back into the result list before the first entry with a larger upper
// position, or the same upper position and a larger lower-primer position.
void insertByPosition(SearchExpert& e, Set* s) {
  const Span a = spanOf(e, s);
  setsOf(e).insertSorted(s, [&](Set*, Set* other) {
    const Span b = spanOf(e, other);
    return (a.u < b.u || (a.u == b.u && a.lowerPos < b.lowerPos)) ? -1 : 1;
  });
}

// ---- the rules ----

// Overlapping oligos outside cover mode: the new result is refused when an entry in conflict
// with it scores as well or better; otherwise every conflicting entry leaves the list, into
// the displaced list `d` (or deleted without one). Answers whether n is refused.
bool overlapConflict(SearchExpert& e, const Set* n, List<Set*>* d) {
  std::vector<Set*> losers;
  List<Set*>& sets = setsOf(e);
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    if (!overlappingOligoConflict(e, n, x)) continue;
    if (scoreOf(n) <= scoreOf(x)) return true;
    losers.push_back(x);
  }
  for (Set* x : losers) {
    sets.remove(x);
    if (d != nullptr) insertByScore(*d, x);
    else delete x;
  }
  return false;
}

// Overlapping oligos in cover mode: any conflict refuses; nothing leaves.
bool overlapConflictCover(SearchExpert& e, const Set* n) {
  for (auto* node = setsOf(e).head(); node != nullptr; node = node->mNext)
    if (overlappingOligoConflict(e, n, node->mElement)) return true;
  return false;
}

// Multiple products: the first entry whose product contains n's, lies inside n's, or (after
// an entry holding n's upper primer, or with both ends within the longest oligo length of
// n's ends) holds n's upper primer. A better n takes its place; otherwise n is refused.
bool multiProductConflict(SearchExpert& e, const Set* n, List<Set*>* d) {
  const Span ns = spanOf(e, n);
  const std::int64_t nn = ns.u, f = ns.end;
  const std::int64_t longest = e.pairSearch().mLongestOligo;
  bool previousHeld = false;
  List<Set*>& sets = setsOf(e);
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    const Span xs = spanOf(e, x);
    const std::int64_t u = xs.u, end = xs.end;
    const bool holdsUpper = u <= nn && nn <= end;
    const bool conflict = (u <= nn && f <= end) || (u >= nn && end <= f) ||
                          (holdsUpper && (previousHeld || (std::llabs(nn - u) < longest && std::llabs(f - end) < longest)));
    previousHeld = holdsUpper;
    if (!conflict) continue;
    if (scoreOf(n) > scoreOf(x)) {
      sets.remove(x);
      if (d != nullptr) insertByScore(*d, x);
      else delete x;
      return false;
    }
    return true;
  }
  return false;
}

// Of two entries x and p that meet each other and the new product n, the one to drop: the
// entry that reaches farther beyond n stays; otherwise the lower score goes (x on a tie).
Set* chooseRedundant(SearchExpert& e, const Set* n, Set* x, Set* p) {
  const Span ns = spanOf(e, n), xs = spanOf(e, x), ps = spanOf(e, p);
  if (xs.u < ns.u && ps.u > xs.u) return p;
  if (ps.u < ns.u && xs.u > ps.u) return x;
  if (xs.end - 1 > ns.end - 1 && ps.end < xs.end) return p;
  if (ps.end - 1 > ns.end - 1 && xs.end < ps.end) return x;
  return scoreOf(p) < scoreOf(x) ? p : x;
}

// Two products meet unless one starts beyond the other's end (products that touch meet).
bool spansMeet(const Span& s, const Span& t) { return !(s.u > t.end || s.end < t.u); }

// Cover mode with overlapping products: entries inside n's product go; of the entries that
// meet n, the redundant ones go.
void pruneOverlappingProducts(SearchExpert& e, const Set* n) {
  const Span ns = spanOf(e, n);
  List<Set*>& sets = setsOf(e);
  Set* reference = nullptr;
  for (auto* node = sets.head(); node != nullptr;) {
    auto* next = node->mNext;
    Set* x = node->mElement;
    const Span xs = spanOf(e, x);
    if (ns.u <= xs.u && xs.end <= ns.end) {
      sets.remove(x);
      delete x;
    } else if (!spansMeet(xs, ns)) {
      // elsewhere on the template
    } else if (reference == nullptr) {
      reference = x;
    } else if (spansMeet(xs, spanOf(e, reference))) {
      Set* drop = chooseRedundant(e, n, x, reference);
      // The survivor is the reference for the entries that follow.
      if (drop == reference) reference = x;
      sets.remove(drop);
      delete drop;
    }
    node = next;
  }
}

// Cover mode without overlapping products: the first entry whose product lies inside n's.
void removeNestedProduct(SearchExpert& e, const Set* n) {
  const Span ns = spanOf(e, n);
  List<Set*>& sets = setsOf(e);
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    const Span xs = spanOf(e, x);
    if (xs.u >= ns.u && xs.end <= ns.end) {
      sets.remove(x);
      delete x;
      return;
    }
  }
}

// A refused candidate leaves the list as it found it: the entries it displaced go back.
// The list's nodes are freed with it; its entries are back in the result list.
void restoreDisplaced(SearchExpert& e, List<Set*>* d) {
  if (d == nullptr) return;
  for (auto* node = d->head(); node != nullptr; node = node->mNext) insertByPosition(e, node->mElement);
}


// Whether an entry put back would meet the multiple-products rule again (without the
// distance test: any entry meeting it after an entry meeting it blocks it).
bool stillMultiBlocked(SearchExpert& e, const Set* q) {
  if (!e.params().mNoMultProducts || upperOf(q) == nullptr || lowerOf(q) == nullptr) return false;
  const Span qs = spanOf(e, q);
  bool previousMet = false;
  for (auto* node = setsOf(e).head(); node != nullptr; node = node->mNext) {
    const Span xs = spanOf(e, node->mElement);
    const bool meet = (xs.u <= qs.u && qs.u <= xs.end) || (qs.u <= xs.u && xs.u <= qs.end);
    if ((qs.u >= xs.u && qs.end <= xs.end) || (xs.u >= qs.u && xs.end <= qs.end) || (meet && previousMet)) return true;
    previousMet = meet;
  }
  return false;
}

Set* findOverlapBlocker(SearchExpert& e, const Set* q) {
  for (auto* node = setsOf(e).head(); node != nullptr; node = node->mNext)
    if (overlappingOligoConflict(e, q, node->mElement)) return node->mElement;
  return nullptr;
}

// The first waiting record blocked by r, or null.
List<TIndexedElement*>::Node* firstBlockedBy(List<TIndexedElement*>& displaced, const Set* r) {
  for (auto* node = displaced.head(); node != nullptr; node = node->mNext)
    if (node->mElement->mBlocker == r) return node;
  return nullptr;
}

// r has left the result list: every result it was blocking is reconsidered, front to back.
// One still caught by the multiple-products rule is dropped; one without an overlapping
// entry goes back (and, with `enforceLimit`, may push the list over its limit, so that the
// worst goes and releases further records); one with such an entry now waits for it. r is
// never in the list, so no record is ever blocked by r again: taking the first record
// blocked by r each time visits them in order, however the nested releases change the
// displaced list.
void releaseDisplaced(SearchExpert& e, const Set* r, bool enforceLimit) {
  DisplacedList& displaced = e.pairSearch().mDisplaced;
  while (displaced) {
    auto* node = firstBlockedBy(*displaced, r);
    if (node == nullptr) return;
    TIndexedElement* record = node->mElement;
    Set* q = record->mEntry;
    if (stillMultiBlocked(e, q)) {
      displaced->remove(record);
      delete record;
      delete q;
      continue;
    }
    if (Set* blocker = findOverlapBlocker(e, q)) {
      record->mBlocker = blocker;
      continue;
    }
    displaced->remove(record);
    delete record;
    insertByPosition(e, q);
    if (enforceLimit && overLimit(e)) removeWorstSet(e);
  }
}

// The entries n displaced (d) have left the list: the results they were blocking are
// reconsidered, then each waits for n to leave (newest first in the displaced list).
//
// The list's limit is applied after both steps: a result coming back while the entries of d
// are released could otherwise push the list over its limit and make n itself go before
// the entries waiting for n are recorded, leaving them waiting for a result that no longer
// exists. With the limit applied last, every waiting result is blocked by a result in the
// list at all times.
void recordDisplaced(SearchExpert& e, List<Set*>* d, Set* n) {
  DisplacedList& displaced = e.pairSearch().mDisplaced;
  if (d == nullptr || !displaced) return;
  for (auto* node = d->head(); node != nullptr; node = node->mNext)
    if (displaced->count() > 0) releaseDisplaced(e, node->mElement, false);
  for (auto* node = d->head(); node != nullptr; node = node->mNext)
    displaced->insertSorted(new TIndexedElement{node->mElement, n}, [](auto*, auto*) { return -1; });
  if (!e.params().mCover)
    while (overLimit(e)) removeWorstSet(e);
}

// A new empty displaced list for one admission, when the search keeps one.
std::unique_ptr<List<Set*>> startDisplaced(const SearchExpert& e) {
  return e.pairSearch().mDisplaced ? std::make_unique<List<Set*>>() : nullptr;
}

// Admission of a triple or quadruple (no cover variants).
bool admitTuple(SearchExpert& e, Tuple* n) {
  const SearchParameters& p = e.params();
  std::unique_ptr<Tuple> candidate(n);
  std::unique_ptr<List<Set*>> d = startDisplaced(e);
  if ((p.mNoOverlappingOligos || p.mAllowOnlyOne) && overlapConflict(e, n, d.get())) return false;
  if (p.mNoMultProducts && multiProductConflict(e, n, d.get())) {
    restoreDisplaced(e, d.get());
    return false;
  }
  setsOf(e).append(candidate.release());
  recordDisplaced(e, d.get(), n);
  if (overLimit(e)) removeWorstSet(e);
  return true;
}

bool sameEnd(const Span& s, const Oligo* lower) { return s.end == lower->mPos + lower->mLength; }

// Whether entry x has these primers (a missing one matches any): the same upper position and
// the same product end.
bool samePrimers(const SearchExpert& e, const Set* x, const Oligo* upper, const Oligo* lower) {
  const Span xs = spanOf(e, x);
  if (upper != nullptr && xs.u != upper->mPos) return false;
  return lower == nullptr || sameEnd(xs, lower);
}

void fillTuple(Tuple& t, Oligo* upper, Oligo* lower, Oligo* upperProbe, Oligo* lowerProbe, std::int16_t score,
               float gcPercent) {
  t.mUpper = upper;
  t.mLower = lower;
  t.mUpperProbe = upperProbe;
  t.mLowerProbe = lowerProbe;
  t.mGC = gcTenths(gcPercent);
  t.mScore = score;
}

}  // namespace

std::int16_t gcTenths(float gcPercent) {
  const float v = roundHalfAway(gcPercent * 10.0f);
  if (!(v == v)) return 0;
  return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

bool addPair(SearchExpert& e, Oligo* upper, Oligo* lower, std::int16_t score, float gcPercent) {
  const SearchParameters& p = e.params();
  List<Set*>& sets = setsOf(e);
  e.pairSearch().mStoredInPlace = false;

  // One entry per primer pair: the same upper position and the same product end.
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    if (!samePrimers(e, x, upper, lower)) continue;
    if (score <= scoreOf(x)) return false;
    e.pairSearch().mStoredInPlace = true;
    if (auto* pair = asPair(x)) {
      pair->mUpper = upper;
      pair->mLower = lower;
      pair->mGC = gcTenths(gcPercent);
      pair->mScore = score;
    } else if (auto* tuple = asTuple(x)) {
      fillTuple(*tuple, upper, lower, tuple->mUpperProbe, tuple->mLowerProbe, score, gcPercent);
    }
    return false;
  }

  auto candidate = std::make_unique<Pair>();
  candidate->mUpper = upper;
  candidate->mLower = lower;
  candidate->mScore = score;
  candidate->mGC = gcTenths(gcPercent);
  Pair* n = candidate.get();

  std::unique_ptr<List<Set*>> d;
  if (!p.mCover || p.mOverlappingProducts) {
    d = startDisplaced(e);
    if (p.mNoOverlappingOligos || p.mAllowOnlyOne) {
      const bool refused = p.mCover ? overlapConflictCover(e, n) : overlapConflict(e, n, d.get());
      if (refused) return false;
    }
    if (upper != nullptr && lower != nullptr && p.mNoMultProducts) {
      if (p.mCover) {
        pruneOverlappingProducts(e, n);
      } else if (multiProductConflict(e, n, d.get())) {
        restoreDisplaced(e, d.get());
        return false;
      }
    }
  }
  if (p.mCover && !p.mOverlappingProducts) removeNestedProduct(e, n);

  const Span ns = spanOf(e, n);
  sets.append(candidate.release());
  recordDisplaced(e, d.get(), n);
  if (!p.mCover) {
    if (overLimit(e)) removeWorstSet(e);
  } else {
    auto& covered = e.coverState().mCovered;
    if (!covered) covered.emplace();
    covered->addInterval(ns.u, ns.end - 1);
  }
  return true;
}

bool addTriple(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* upperProbe, Oligo* lowerProbe,
               std::int16_t score, float gcPercent) {
  const std::int8_t method = e.params().mSearchMethod;
  const bool probeStrandCounts = isMethod(method, Method::TaqMan) || isMethod(method, Method::Beacons);
  List<Set*>& sets = setsOf(e);
  e.pairSearch().mStoredInPlace = false;
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    if (!samePrimers(e, x, upper, lower)) continue;
    auto* tuple = asTuple(x);
    if (probeStrandCounts) {
      if (upperProbe != nullptr && (tuple == nullptr || tuple->mUpperProbe == nullptr)) continue;
      if (lowerProbe != nullptr && (tuple == nullptr || tuple->mLowerProbe == nullptr)) continue;
    }
    if (score <= scoreOf(x)) return false;
    e.pairSearch().mStoredInPlace = tuple != nullptr;
    if (tuple != nullptr) fillTuple(*tuple, upper, lower, upperProbe, lowerProbe, score, gcPercent);
    return false;
  }
  auto* n = new Tuple();
  fillTuple(*n, upper, lower, upperProbe, lowerProbe, score, gcPercent);
  return admitTuple(e, n);
}

bool addQuadruple(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* innerUpper, Oligo* innerLower,
                  std::int16_t score, float gcPercent, float innerGcPercent) {
  List<Set*>& sets = setsOf(e);
  e.pairSearch().mStoredInPlace = false;
  // One quadruple per outer pair.
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    Set* x = node->mElement;
    if (!samePrimers(e, x, upper, lower)) continue;
    if (score <= scoreOf(x)) return false;
    e.pairSearch().mStoredInPlace = asTuple(x) != nullptr;
    if (auto* tuple = asTuple(x)) {
      fillTuple(*tuple, upper, lower, innerUpper, innerLower, score, gcPercent);
      tuple->mInnerGC = gcTenths(innerGcPercent);
    }
    return false;
  }
  auto* n = new Tuple();
  fillTuple(*n, upper, lower, innerUpper, innerLower, score, gcPercent);
  n->mInnerGC = gcTenths(innerGcPercent);
  return admitTuple(e, n);
}

void removeWorstSet(SearchExpert& e) {
  if (!e.sets() || e.sets()->count() == 0) return;
  Set* worst = nullptr;
  for (auto* node = e.sets()->head(); node != nullptr; node = node->mNext)
    if (worst == nullptr || scoreOf(node->mElement) <= scoreOf(worst)) worst = node->mElement;
  e.sets()->remove(worst);
  if (e.pairSearch().mDisplaced) releaseDisplaced(e, worst, true);
  delete worst;
}

void deleteDisplaced(SearchExpert& e) { e.pairSearch().mDisplaced.reset(); }

bool createAssociation(SearchExpert& e, std::int32_t i1, std::int32_t i2, std::int32_t i3, std::int32_t i4) {
  const OwnedList<TDBExport*>& records = e.dbExport();
  if (!records) return false;
  // The oligo of record i; null when i names no record (or a record without an oligo).
  auto oligoAt = [&](std::int32_t i) -> Oligo* {
    if (i < 0 || i >= records->count()) return nullptr;
    auto* node = records->head();
    for (std::int32_t k = 0; k < i; ++k) node = node->mNext;
    return node->mElement->mOligo;
  };
  Oligo* upper = oligoAt(i1);
  Oligo* lower = oligoAt(i2);
  if (upper == nullptr || lower == nullptr) return false;
  Set* result = nullptr;
  if (e.oligoType() == 'P') {
    auto* pair = new Pair();
    pair->mUpper = upper;
    pair->mLower = lower;
    result = pair;
  } else {
    Oligo* upperProbe = i3 >= 0 ? oligoAt(i3) : nullptr;
    Oligo* lowerProbe = i4 >= 0 ? oligoAt(i4) : nullptr;
    if ((i3 >= 0 && upperProbe == nullptr) || (i4 >= 0 && lowerProbe == nullptr)) return false;
    auto* tuple = new Tuple();
    tuple->mUpper = upper;
    tuple->mLower = lower;
    tuple->mUpperProbe = upperProbe;
    tuple->mLowerProbe = lowerProbe;
    result = tuple;
  }
  setsOf(e).append(result);
  return true;
}

std::int32_t findRecordIndex(SearchExpert& e, std::int32_t id) {
  const OwnedList<TDBExport*>& records = e.dbExport();
  if (!records) return -1;
  std::int32_t index = 0;
  for (auto* node = records->head(); node != nullptr; node = node->mNext, ++index)
    if (node->mElement->mId == id) return index;
  return -1;
}

}  // namespace tavrel
