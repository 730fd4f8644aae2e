/*
 * Fills the strand lists from template places, prunes them for export, and turns the result list
 * into rows that name oligos by their index in those lists. Wherever oligos are deleted,
 * forgetOligos also removes the results and clears the export records that point to them,
 * comparing addresses only. Pruning with prepareOligoExport has to come before planResultExport:
 * the indices hold only while the lists stay unchanged, and numbering overwrites the aux int that
 * pruning reads as the mark of a used oligo.
 */
#include "pairs/list_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/stability.h"
#include "pairs/candidate_tests.h"

namespace tavrel {
namespace {

constexpr std::int32_t kLongestOligo = 255;  // lengths are kept in one byte

using OligoSet = std::unordered_set<const Oligo*>;

// The cast drops any fraction, so callers round first. NaN becomes 0 because casting it would be
// undefined.
std::int16_t saturateShort(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

// The member slots of a result; those its kind lacks are null.
std::array<Oligo**, 4> slotsOf(Set* set) {
  // The order is upper, lower, upper probe, lower probe, and planResultExport reads the slots by
  // these positions. For a pair or a tuple the first two are never null themselves, though the
  // oligo pointers they lead to may be.
  if (auto* pair = asPair(set)) return {&pair->mUpper, &pair->mLower, nullptr, nullptr};
  if (auto* tuple = asTuple(set)) return {&tuple->mUpper, &tuple->mLower, &tuple->mUpperProbe, &tuple->mLowerProbe};
  return {nullptr, nullptr, nullptr, nullptr};
}

// Every oligo that some result names (pointers are compared, never read).
OligoSet oligosInResults(SearchExpert& e) {
  OligoSet used;
  if (!e.sets()) return used;
  for (auto* node = e.sets()->head(); node != nullptr; node = node->mNext)
    for (Oligo** slot : slotsOf(node->mElement))
      if (slot != nullptr && *slot != nullptr) used.insert(*slot);
  return used;
}

// Drops the results that name a deleted oligo and clears the export records that name one.
void forgetOligos(SearchExpert& e, const OligoSet& gone) {
  // The oligos in the set may already be freed, as they are when prepareOligoExport calls this. It
  // must then run before new oligos are created, since a new one could reuse an old address and be
  // taken for a deleted one.
  if (gone.empty()) return;
  if (e.sets()) {
    std::unique_ptr<List<Set*>::ListIterator> it(e.sets()->iterator());
    while (it->hasNext()) {
      Set* set = it->next();
      bool usesGone = false;
      for (Oligo** slot : slotsOf(set))
        if (slot != nullptr && *slot != nullptr && gone.count(*slot) != 0) usesGone = true;
      if (!usesGone) continue;
      // The node is unlinked before the result is freed, so the list never holds a dangling
      // pointer.
      it->removeCurrent();
      delete set;
    }
  }
  if (e.dbExport()) {
    // An export record stays in its list with a null oligo, so the number and order of the records
    // do not change.
    for (auto* node = e.dbExport()->head(); node != nullptr; node = node->mNext)
      if (node->mElement->mOligo != nullptr && gone.count(node->mElement->mOligo) != 0) node->mElement->mOligo = nullptr;
  }
}

Oligo* newListOligo(const SearchExpert& e, const OligoPlace& place) {
  Oligo* o = e.consensus() ? new ConsensusOligo() : new Oligo();
  o->mPos = place.pos;
  // The length must have passed placeFits: 256 would wrap to 0 in the single byte.
  o->mLength = static_cast<std::uint8_t>(place.length);
  o->mScore = 0.0f;
  return o;
}

// Folding and importing both sort with this order, so lists built either way can be merged by
// further sorted inserts.
int byOligoOrder(Oligo* a, Oligo* b) { return oligoOrder(a, b); }

// Cover mode: the strand's primers join its earlier primers in oligo order, and the merged
// list becomes the primer list again.
void foldEarlierPrimers(StrandState& st) {
  // Without an earlier list the primer list is already complete and stays as it is.
  if (!st.mEarlierPrimers) return;
  if (st.mPrimers) {
    for (auto* node = st.mPrimers->head(); node != nullptr; node = node->mNext)
      st.mEarlierPrimers->insertSorted(node->mElement, byOligoOrder);
    // The records now belong to the earlier list: free the nodes only.
    delete st.mPrimers.release();
  }
  st.mPrimers = std::move(st.mEarlierPrimers);
}

// Takes the unused oligos (mark 0, named by no result) out of the list and deletes them.
void dropUnused(List<Oligo*>* list, const OligoSet& inResults, OligoSet& deleted) {
  if (list == nullptr) return;
  std::unique_ptr<List<Oligo*>::ListIterator> it(list->iterator());
  while (it->hasNext()) {
    Oligo* o = it->next();
    // Either sign of use is enough to keep an oligo: a nonzero mark, or a result that names it.
    if (o->auxInt() != 0 || inResults.count(o) != 0) continue;
    it->removeCurrent();
    // The address is recorded so that the caller can clear export records afterwards. Oligos named
    // by results never get this far, so pruning costs no results.
    deleted.insert(o);
    delete o;
  }
}

// The Tm of a list oligo read on its strand.
float strandTm(const SearchExpert& e, const Oligo& o, bool upper) {
  const SearchParameters& p = e.params();
  // An upper oligo inside the template is read in place. A lower one, or one reaching past an end,
  // needs its letters built first and is then measured from offset 0 of that text. The sum is
  // taken in 64 bits so that a large position cannot overflow.
  if (upper && e.sequence() != nullptr && o.mPos >= 0 &&
      std::int64_t{o.mPos} + o.mLength <= e.sequenceLength())
    return oligoTm(e.sequence(), o.mPos, o.mLength, p.mLnConc, p.mLogSaltConc, e.rna());
  const std::string letters = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, o.mLength, upper);
  return oligoTm(letters.data(), 0, static_cast<int>(letters.size()), p.mLnConc, p.mLogSaltConc, e.rna());
}

// One of the four lists as the result export reads it: each oligo's index, and its Tm once
// asked for.
class NumberedList {
 public:
  // The index goes into the oligo's aux int and also into a map keyed by address. The map lets
  // indexOf test a pointer from a result without reading it, even when its oligo has been deleted.
  NumberedList(List<Oligo*>* list, bool upper) : mUpper(upper) {
    if (list == nullptr) return;
    std::int32_t i = 0;
    for (auto* node = list->head(); node != nullptr; node = node->mNext, ++i) {
      node->mElement->setAuxInt(i);
      mIndex.emplace(node->mElement, i);
    }
    // NaN marks a Tm not yet computed, so only oligos that appear in an exported row cost a
    // calculation.
    mTm.assign(static_cast<std::size_t>(i), std::nanf(""));
  }
  // -1 for a null oligo; -2 for an oligo this list does not hold.
  std::int32_t indexOf(const Oligo* o) const {
    if (o == nullptr) return -1;
    const auto found = mIndex.find(o);
    return found == mIndex.end() ? -2 : found->second;
  }
  // The index must come from indexOf on this same list and be 0 or more, as -1 or -2 would reach
  // outside the vector.
  float tm(const SearchExpert& e, const Oligo& o, std::int32_t index) {
    float& cached = mTm[static_cast<std::size_t>(index)];
    if (std::isnan(cached)) cached = strandTm(e, o, mUpper);
    return cached;
  }

 private:
  bool mUpper;
  std::unordered_map<const Oligo*, std::int32_t> mIndex;
  std::vector<float> mTm;
};

// The product of two primers, a missing side being the saved oligo (both missing: the two
// selected primers), each at its own position with its text's length.
std::int32_t resultProductLength(const SearchExpert& e, const Oligo* upper, const Oligo* lower) {
  const PairSearchState& ps = e.pairSearch();
  // Each saved side is read only when its own primer is null, so testing the opposite side here
  // tells whether both are missing. With only the upper given, the lower comes from mSavedOligo;
  // with neither, both come from the selected primers.
  const SavedOligoInfo& savedUpper = lower == nullptr ? ps.mSelectedUpper : ps.mSavedOligo;
  const SavedOligoInfo& savedLower = upper == nullptr ? ps.mSelectedLower : ps.mSavedOligo;
  const std::int32_t u = upper ? upper->mPos : savedUpper.mPos;
  const std::int32_t lu = upper ? upper->mLength : savedUpper.length();
  const std::int32_t l = lower ? lower->mPos : savedLower.mPos;
  const std::int32_t ll = lower ? lower->mLength : savedLower.length();
  return productLength(e.sequenceLength(), u, lu, l, ll);
}

std::int16_t annealingTenths(std::int32_t length, float tm1, float tm2, std::int16_t gc, float saltTerm) {
  if (length <= 0) return 0;
  // GC arrives per mille and is passed on as a percentage, so 458 becomes 45.8. A temperature of
  // 61.27 is returned as 613.
  const float ta = optimalAnnealingTemp(length, tm1, tm2, static_cast<float>(gc) * 0.1f, saltTerm);
  return saturateShort(roundHalfAway(10.0f * ta));
}

}  // namespace

bool placeFits(const SearchExpert& e, const OligoPlace& place) {
  // Both ends are checked, the upper one in 64 bits. On a template of 1000, position 980 with
  // length 20 fits and length 21 does not.
  return place.length >= 1 && place.length <= kLongestOligo && place.pos >= 0 &&
         std::int64_t{place.pos} + place.length <= e.sequenceLength();
}

OwnedList<Oligo*>& targetList(SearchExpert& e, bool upper) {
  const std::int8_t m = e.params().mSearchMethod;
  StrandState& st = e.strand(upper);
  // Hybridization and siRNA designs keep their oligos in the probe list, all other methods in the
  // primer list.
  return isMethod(m, Method::Hybridization) || isMethod(m, Method::SiRNA) ? st.mProbes : st.mPrimers;
}

void releaseOligos(SearchExpert& e, List<Oligo*>* list) {
  if (list == nullptr || list->count() == 0) return;
  OligoSet gone;
  for (auto* node = list->head(); node != nullptr; node = node->mNext) gone.insert(node->mElement);
  // Results and export records let go of the oligos while these still exist; only then is the list
  // emptied.
  forgetOligos(e, gone);
  list->clear();
}

// The new list is built in full before the old one is released. A null `places` leaves the strand
// without a list, whereas an empty vector gives it an empty one. Oligos keep the order of
// `places`, unlike in importPlaces, and places that do not fit are skipped silently.
void replaceTargetList(SearchExpert& e, bool upper, const std::vector<OligoPlace>* places) {
  OwnedList<Oligo*> fresh;
  if (places != nullptr) {
    fresh.reset(new List<Oligo*>());
    for (const OligoPlace& place : *places)
      if (placeFits(e, place)) fresh->append(newListOligo(e, place));
  }
  OwnedList<Oligo*>& target = targetList(e, upper);
  releaseOligos(e, target.get());
  target = std::move(fresh);
}

// There is always a first pass, aimed at the probes for hybridization, siRNA and TaqMan probes
// made for selected primers. Nested primers, TaqMan and beacons add a second; all other methods
// have just one.
std::vector<ImportPass> importPasses(std::int8_t m) {
  std::vector<ImportPass> passes;
  const bool probesFirst = isMethod(m, Method::Hybridization) || isMethod(m, Method::SiRNA) ||
                           isMethod(m, Method::TaqManCompatibleWithSelectedPrimers);
  passes.push_back(ImportPass{probesFirst, probesFirst, false});
  if (isMethod(m, Method::NestedPrimers)) passes.push_back(ImportPass{true, false, true});
  else if (isMethod(m, Method::TaqMan) || isMethod(m, Method::Beacons)) passes.push_back(ImportPass{true, true, false});
  return passes;
}

void importPlaces(SearchExpert& e, bool upper, const ImportPass& pass, const std::vector<OligoPlace>& places) {
  StrandState& st = e.strand(upper);
  OwnedList<Oligo*>& list = pass.intoProbes ? st.mProbes : st.mPrimers;
  if (!list) list.reset(new List<Oligo*>());
  else if (!pass.addToList) releaseOligos(e, list.get());
  for (const OligoPlace& place : places)
    if (placeFits(e, place)) list->insertSorted(newListOligo(e, place), byOligoOrder);
}

// For every method refused here, prepareOligoExport leaves the lists unpruned.
bool exportKeepsOnlyUsedOligos(std::int8_t m) { return isPrimerMethod(m) && !isMethod(m, Method::Sequencing); }

void prepareOligoExport(SearchExpert& e, bool upper) {
  StrandState& st = e.strand(upper);
  // Folding comes first so that earlier primers are pruned with the rest, and it happens in cover
  // mode even when the method keeps all its oligos.
  if (e.params().mCover) foldEarlierPrimers(st);
  if (!exportKeepsOnlyUsedOligos(e.params().mSearchMethod)) return;
  // The members of all results are gathered before anything is deleted, which is what protects
  // them in both lists.
  const OligoSet inResults = oligosInResults(e);
  OligoSet deleted;
  dropUnused(st.mPrimers.get(), inResults, deleted);
  dropUnused(st.mProbes.get(), inResults, deleted);
  forgetOligos(e, deleted);
}

const Oligo* bestOligo(const SearchExpert& e, bool upper) {
  const StrandState& st = e.strand(upper);
  const Oligo* best = nullptr;
  for (const List<Oligo*>* list : {st.mPrimers.get(), st.mProbes.get()}) {
    if (list == nullptr) continue;
    for (auto* node = list->head(); node != nullptr; node = node->mNext)
      if (best == nullptr || node->mElement->mScore > best->mScore) best = node->mElement;
  }
  return best;
}

ExportContext exportContext(const SearchExpert& e) {
  const SearchParameters& p = e.params();
  ExportContext c;
  c.sequence = e.sequence();
  c.sequenceLength = e.sequenceLength();
  c.rna = e.rna();
  c.seqStartPos = p.mSeqStartPos;
  c.lnConc = p.mLnConc;
  c.logSaltConc = p.mLogSaltConc;
  c.consensusProbes = e.subsearchOn(Subsearch::ConsensusProbes);
  c.beacon3Stem = p.m3BeaconProbe;
  return c;
}

JavaOligoArgs antisenseOligoArgs(const ExportContext& context, const Oligo& probe) {
  JavaOligoArgs args = javaOligoArgs(context, probe, false, false);
  const std::string letters =
      oligoLetters(context.sequence, context.sequenceLength, context.rna, probe.mPos, probe.mLength, false);
  // The Tm is measured again on the reverse complement and replaces the one in the arguments.
  // Without letters it is 0, and oligoTm is not called on an empty text.
  const float tm = letters.empty() ? 0.0f
                                   : oligoTm(letters.data(), 0, static_cast<int>(letters.size()), context.lnConc,
                                             context.logSaltConc, context.rna);
  args.tm10 = saturateShort(roundHalfAway(tm * 10.0f));
  return args;
}

// Both texts are turned together, so letters that faced each other in texts of equal length still
// do. Each call turns them again, so an oligo must go through this once only. Any strand mark
// other than '+' becomes '+'.
void turnAlignments(ConsensusOligo& oligo, bool rna) {
  if (oligo.mAlignments == nullptr) return;
  for (auto* node = oligo.mAlignments->head(); node != nullptr; node = node->mNext) {
    TAlignment* a = node->mElement;
    if (a == nullptr) continue;
    reverseComplementInPlace(a->mOligoText.data(), static_cast<int>(a->mOligoText.size()), rna);
    reverseComplementInPlace(a->mSiteText.data(), static_cast<int>(a->mSiteText.size()), rna);
    a->mStrand = a->mStrand == '+' ? '-' : '+';
  }
}

ResultClass resultClassOf(char oligoType) {
  if (oligoType == 'Q') return ResultClass::Quadruple;
  if (oligoType == 'T') return ResultClass::Triple;
  return ResultClass::Pair;
}

std::vector<ExportedResult> planResultExport(SearchExpert& e) {
  std::vector<ExportedResult> out;
  StrandState& su = e.strand(true);
  StrandState& sl = e.strand(false);
  // All four lists are numbered before the check for an empty result list, so the oligos carry
  // their indices even when no rows are returned.
  NumberedList upperPrimers(su.mPrimers.get(), true);
  NumberedList lowerPrimers(sl.mPrimers.get(), false);
  NumberedList upperProbes(su.mProbes.get(), true);
  NumberedList lowerProbes(sl.mProbes.get(), false);
  if (!e.sets() || e.sets()->count() == 0) return out;

  const ResultClass kind = resultClassOf(e.oligoType());
  const PairSearchState& ps = e.pairSearch();
  // These stand in for a side whose primer is null. A selected primer with text takes precedence
  // over the saved oligo.
  const float savedUpperTm = ps.mSelectedUpper.hasText() ? ps.mSelectedUpper.mTm : ps.mSavedOligo.mTm;
  const float savedLowerTm = ps.mSelectedLower.hasText() ? ps.mSelectedLower.mTm : ps.mSavedOligo.mTm;
  const float saltTerm = e.params().mLogSaltConc;
  const bool noProbeOnUpper = !isMethod(e.params().mSearchMethod, Method::TaqManCompatibleWithLower);

  out.reserve(static_cast<std::size_t>(e.sets()->count()));
  for (auto* node = e.sets()->head(); node != nullptr; node = node->mNext) {
    const std::array<Oligo**, 4> slots = slotsOf(node->mElement);
    if (slots[0] == nullptr) continue;
    Oligo* U = *slots[0];
    Oligo* L = *slots[1];
    Oligo* UP = slots[2] ? *slots[2] : nullptr;
    Oligo* LP = slots[3] ? *slots[3] : nullptr;
    ExportedResult r;
    r.upper = upperPrimers.indexOf(U);
    r.lower = lowerPrimers.indexOf(L);
    // An index of -1 is allowed and means the side is the saved or selected primer; -2 means the
    // list no longer holds the oligo. Skipped results leave no gap, so a row's number may differ
    // from the result's place in the list.
    if (r.upper < -1 || r.lower < -1) continue;  // a primer that is gone
    if (kind == ResultClass::Triple) {
      if (UP != nullptr) {
        r.probe = upperProbes.indexOf(UP);
        r.probeUpper = true;
      } else if (LP != nullptr) {
        r.probe = lowerProbes.indexOf(LP);
        r.probeUpper = false;
      } else {
        // With no probe on either strand the row still needs a side: upper, except under the
        // TaqMan method compatible with the lower primer.
        r.probeUpper = noProbeOnUpper;
      }
      if (r.probe < -1) continue;
    } else if (kind == ResultClass::Quadruple) {
      r.innerUpper = upperProbes.indexOf(UP);
      r.innerLower = lowerProbes.indexOf(LP);
      if (r.innerUpper < -1 || r.innerLower < -1) continue;
    }

    if (const Pair* pair = asPair(node->mElement)) {
      r.score = pair->mScore;
      r.gc = pair->mGC;
    } else if (const Tuple* tuple = asTuple(node->mElement)) {
      r.score = tuple->mScore;
      r.gc = tuple->mGC;
      r.innerGC = tuple->mInnerGC;
    }
    // A primer that is not null has an index of 0 or more by now, since -2 was turned away above,
    // so the cached lookup stays in range.
    const float upperTm = U != nullptr ? upperPrimers.tm(e, *U, r.upper) : savedUpperTm;
    const float lowerTm = L != nullptr ? lowerPrimers.tm(e, *L, r.lower) : savedLowerTm;
    r.length = resultProductLength(e, U, L);
    r.annealing10 = annealingTenths(r.length, upperTm, lowerTm, r.gc, saltTerm);
    // Inner values need both inner primers; with one missing, the row keeps its default length and
    // annealing temperature.
    if (kind == ResultClass::Quadruple && r.innerUpper >= 0 && r.innerLower >= 0) {
      r.innerLength = productLength(e, UP, LP);
      r.innerAnnealing10 = annealingTenths(r.innerLength, upperProbes.tm(e, *UP, r.innerUpper),
                                           lowerProbes.tm(e, *LP, r.innerLower), r.innerGC, saltTerm);
    }
    // The tuple's inner GC was copied above whatever the kind, so it is cleared for rows that have
    // no inner product.
    if (kind != ResultClass::Quadruple) r.innerGC = 0;
    out.push_back(r);
  }
  return out;
}

}  // namespace tavrel
