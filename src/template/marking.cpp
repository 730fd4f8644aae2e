#include "template/marking.h"

#include <array>
#include <unordered_set>

#include "search/oligo_search.h"
#include "template/alignment_arrays.h"

namespace tavrel {

namespace {

constexpr std::int32_t kUnused = 0;
constexpr std::int32_t kUsed = 1;
// Nested marking only: used as inner primer (bit 2), and in both roles.
constexpr std::int32_t kInner = 2;
constexpr std::int32_t kBoth = 3;

// The member slots of a result; slots a result kind lacks are null.
struct Slots {
  Oligo** upper = nullptr;
  Oligo** lower = nullptr;
  Oligo** upperProbe = nullptr;
  Oligo** lowerProbe = nullptr;
};

Slots slotsOf(Set* set) {
  if (auto* pair = asPair(set)) return {&pair->mUpper, &pair->mLower, nullptr, nullptr};
  if (auto* tuple = asTuple(set))
    return {&tuple->mUpper, &tuple->mLower, &tuple->mUpperProbe, &tuple->mLowerProbe};
  return {};
}

// The six oligo lists of the engine (any may be null).
std::array<List<Oligo*>*, 6> oligoLists(SearchExpert& e) {
  StrandState& u = e.strand(true);
  StrandState& l = e.strand(false);
  return {u.mPrimers.get(), l.mPrimers.get(), u.mEarlierPrimers.get(),
          l.mEarlierPrimers.get(), u.mProbes.get(), l.mProbes.get()};
}

// The methods whose probes belong to the result as much as the primers: TaqMan and beacons.
bool marksEveryMember(std::int8_t method) { return isTaqManMethod(method) || isMethod(method, Method::Beacons); }

class Marker {
 public:
  explicit Marker(SearchExpert& e) : mEngine(e) {
    for (List<Oligo*>* list : oligoLists(e)) {
      if (list == nullptr) continue;
      for (auto* node = list->head(); node != nullptr; node = node->mNext) mLive.insert(node->mElement);
    }
  }

  void run() {
    for (Oligo* o : mLive) o->setAuxInt(kUnused);
    OwnedList<Set*>& sets = mEngine.sets();
    if (!sets || sets->count() == 0) return;
    const std::int8_t method = mEngine.params().mSearchMethod;
    if (isMethod(method, Method::NestedPrimers)) {
      markNested();
      return;
    }
    const bool every = marksEveryMember(method);
    for (auto* node = sets->head(); node != nullptr; node = node->mNext) {
      const Slots s = slotsOf(node->mElement);
      mark(s.upper, kUsed);
      mark(s.lower, kUsed);
      if (every) {
        mark(s.upperProbe, kUsed);
        mark(s.lowerProbe, kUsed);
      }
    }
  }

 private:
  // The oligo in the slot when the slot exists and holds an oligo of the engine's lists.
  Oligo* liveAt(Oligo** slot) const {
    if (slot == nullptr || *slot == nullptr) return nullptr;
    return mLive.count(*slot) != 0 ? *slot : nullptr;
  }

  void mark(Oligo** slot, std::int32_t value) {
    if (Oligo* o = liveAt(slot)) o->setAuxInt(value);
  }
  void addBit(Oligo** slot, std::int32_t bit) {
    if (Oligo* o = liveAt(slot)) o->setAuxInt(o->auxInt() | bit);
  }
  std::int32_t markOf(Oligo** slot) const {
    Oligo* o = liveAt(slot);
    return o != nullptr ? o->auxInt() : kUnused;
  }

  void markNested() {
    List<Set*>& sets = *mEngine.sets();
    for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
      const Slots s = slotsOf(node->mElement);
      addBit(s.upper, kUsed);
      addBit(s.lower, kUsed);
      addBit(s.upperProbe, kInner);
      addBit(s.lowerProbe, kInner);
    }
    for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
      const Slots s = slotsOf(node->mElement);
      if (markOf(s.upper) == kBoth) splitRoles(*s.upper, true);
      else if (markOf(s.lower) == kBoth) splitRoles(*s.lower, false);
      sortInner(s.upperProbe, true);
      sortInner(s.lowerProbe, false);
    }
  }

  // An inner primer: moved from the primer list to the probe list when used only inside,
  // copied there when also used outside.
  void sortInner(Oligo** slot, bool upper) {
    Oligo* inner = liveAt(slot);
    if (inner == nullptr) return;
    const std::int32_t m = inner->auxInt();
    if (m == kInner) {
      inner->setAuxInt(kUsed);
      StrandState& st = mEngine.strand(upper);
      // Only an oligo that really sits in the strand's primer list is moved; one held by
      // another list stays where its owner keeps it.
      if (st.mPrimers && st.mPrimers->remove(inner)) probeList(upper).append(inner);
    } else if (m == kBoth) {
      splitRoles(inner, upper);
    }
  }

  // An oligo used in both roles: it keeps its outer role (mark 1) and a copy takes over the
  // inner role in every result.
  void splitRoles(Oligo* original, bool upper) {
    original->setAuxInt(kUsed);
    Oligo* copy = copyOf(*original);
    probeList(upper).append(copy);
    mLive.insert(copy);
    for (auto* node = mEngine.sets()->head(); node != nullptr; node = node->mNext) {
      const Slots s = slotsOf(node->mElement);
      Oligo** inner = upper ? s.upperProbe : s.lowerProbe;
      if (inner != nullptr && *inner == original) *inner = copy;
    }
  }

  Oligo* copyOf(const Oligo& o) const {
    Oligo* copy = nullptr;
    if (mEngine.consensus()) {
      auto* c = new ConsensusOligo();
      if (auto* source = dynamic_cast<const ConsensusOligo*>(&o)) c->mAlignments = copyAlignments(source->mAlignments);
      copy = c;
    } else {
      copy = new Oligo();
    }
    copy->mPos = o.mPos;
    copy->mTm = o.mTm;
    copy->mScore = o.mScore;
    copy->mLength = o.mLength;
    copy->mAux = o.mAux;
    return copy;
  }

  List<Oligo*>& probeList(bool upper) {
    OwnedList<Oligo*>& list = mEngine.strand(upper).mProbes;
    if (!list) list.reset(new List<Oligo*>());
    return *list;
  }

  SearchExpert& mEngine;
  std::unordered_set<Oligo*> mLive;
};

}  // namespace

void markUsedOligos(SearchExpert& e) { Marker(e).run(); }

void retainBestResults(SearchExpert& e) {
  StrandState& u = e.strand(true);
  StrandState& l = e.strand(false);
  const std::array<List<Oligo*>*, 4> lists = {u.mPrimers.get(), l.mPrimers.get(), u.mProbes.get(), l.mProbes.get()};
  const std::int32_t limit = e.params().mNumOfResultsPerFile;

  // The best, in a list that does not own them.
  List<Oligo*> best;
  for (List<Oligo*>* list : lists) {
    if (list == nullptr) continue;
    for (auto* node = list->head(); node != nullptr; node = node->mNext) {
      best.append(node->mElement);
      if (best.count() > limit) takeWorst(best);  // `best` only borrows its oligos
    }
  }
  std::unordered_set<const Oligo*> kept;
  for (auto* node = best.head(); node != nullptr; node = node->mNext) kept.insert(node->mElement);

  std::unordered_set<const Oligo*> deleted;
  for (List<Oligo*>* list : lists) {
    if (list == nullptr) continue;
    List<Oligo*>::ListIterator it(list);
    while (it.hasNext()) {
      Oligo* o = it.next();
      if (kept.count(o) != 0) continue;
      it.removeCurrent();
      deleted.insert(o);
      delete o;
    }
  }
  if (deleted.empty()) return;

  // Nothing may keep pointing at a deleted oligo.
  if (OwnedList<Set*>& sets = e.sets()) {
    auto gone = [&](Oligo** slot) { return slot != nullptr && *slot != nullptr && deleted.count(*slot) != 0; };
    List<Set*>::ListIterator it(sets.get());
    while (it.hasNext()) {
      Set* set = it.next();
      const Slots s = slotsOf(set);
      if (gone(s.upper) || gone(s.lower) || gone(s.upperProbe) || gone(s.lowerProbe)) {
        it.removeCurrent();
        delete set;
      }
    }
  }
  if (OwnedList<TDBExport*>& records = e.dbExport()) {
    for (auto* node = records->head(); node != nullptr; node = node->mNext) {
      TDBExport* record = node->mElement;
      if (record != nullptr && deleted.count(record->mOligo) != 0) record->mOligo = nullptr;
    }
  }
}

}  // namespace tavrel
