/*
 * Collects the oligos of one strand: candidates from a window of the template are tested, scored
 * and kept in the strand's primer and probe lists. In select mode a scratch record steps through
 * starts and lengths, and what passes goes through copyOf, admitCandidate and addResult into a
 * fresh list; otherwise the existing records are tested again in place. TaqMan and beacon searches
 * work on both lists, the other methods on the one resultList picks. Scores stay raw sums until
 * the passes over other files and consensus are done, and are normalized last. An interruption
 * noticed before that step leaves partial lists with raw scores.
 */
#include "search/oligo_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "search/oligo_scoring.h"
#include "search/oligo_tests.h"
#include "search/other_file_passes.h"

namespace tavrel {

namespace {

// A copy of a candidate as a new record of its own kind; the copy takes over the scratch's
// alignment list.
Oligo* copyOf(Oligo& scratch) {
  // The dynamic type of the scratch decides the type of the copy, so a consensus search gets
  // consensus records although the scan handles plain Oligo references.
  if (auto* consensus = dynamic_cast<ConsensusOligo*>(&scratch)) {
    auto* copy = new ConsensusOligo();
    copy->mPos = consensus->mPos;
    copy->mTm = consensus->mTm;
    copy->mScore = consensus->mScore;
    copy->mLength = consensus->mLength;
    copy->mDeferred = consensus->mDeferred;
    copy->setAuxInt(consensus->auxInt());
    copy->mAlignments = consensus->mAlignments;
    // The list has one holder at a time: the scratch gives it up here, so testing the next
    // candidate with the same scratch cannot touch the copy's alignments.
    consensus->mAlignments = nullptr;
    return copy;
  }
  auto* copy = new Oligo();
  copy->mPos = scratch.mPos;
  copy->mTm = scratch.mTm;
  copy->mScore = scratch.mScore;
  copy->mLength = scratch.mLength;
  copy->mDeferred = scratch.mDeferred;
  copy->setAuxInt(scratch.auxInt());
  return copy;
}

// One record serves a whole scan, so rejected candidates cost no allocation. Its type follows the
// engine's consensus setting and is passed on by copyOf.
std::unique_ptr<Oligo> newScratch(const SearchExpert& e) {
  return std::unique_ptr<Oligo>(e.consensus() ? new ConsensusOligo() : new Oligo());
}

bool overlaps(const Oligo* a, const Oligo* b) {
  // Ends are exclusive, so touching oligos do not overlap: start 10 with length 20 ends at 30, and
  // an oligo starting at 30 is free of it. The sums are 64-bit so that they cannot overflow.
  const std::int64_t aEnd = std::int64_t{a->mPos} + a->mLength;
  const std::int64_t bEnd = std::int64_t{b->mPos} + b->mLength;
  return !(aEnd <= b->mPos || bEnd <= a->mPos);
}

// A list that has not been created counts as empty.
std::int32_t countOf(const OwnedList<Oligo*>& list) { return list ? list->count() : 0; }

// Where the scan of a strand runs: the first start and the last letter, inside the template.
struct Scan {
  std::int32_t first = 0;
  std::int32_t last = -1;
};

Scan scanLimits(const SearchExpert& e, bool upper) {
  const StrandState& st = e.strand(upper);
  Scan scan;
  scan.first = std::max(st.mStart, 0);
  scan.last = std::min(st.mEnd, e.sequenceLength() - 1);
  if (st.mSearchRegion && !st.mSearchRegion->empty()) {
    const auto& r = *st.mSearchRegion;
    scan.first = std::max(scan.first, r.front());
    // The region's values are used as starts, so the scan has to reach the last letter of the
    // longest oligo at the last start: start 500 with a maximum length of 25 gives 524.
    const std::int64_t reach = std::int64_t{r.back()} + st.mParams.mMaxOligoLength - 1;
    scan.last = static_cast<std::int32_t>(std::min<std::int64_t>(scan.last, reach));
  }
  return scan;
}

// Items of the main phase: window end - shortest length - window start.
std::int32_t scanItems(const SearchExpert& e, bool upper) {
  const StrandState& st = e.strand(upper);
  // Used for progress only. The difference is taken in 64 bits, and a window shorter than the
  // shortest oligo gives 0 instead of a negative count.
  const std::int64_t n = std::int64_t{st.mEnd} - st.mParams.mMinOligoLength - st.mStart;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

// The earlier primers of cover mode hold an oligo of this start and length. `cursor` walks
// the list (in oligo order) along with the scan, which meets candidates in the same order.
bool inEarlierList(List<Oligo*>::Node*& cursor, std::int32_t pos, std::int32_t length) {
  // The cursor moves forward only, which makes the lookups of a whole scan one walk of the list.
  // It needs queries in ascending start, then length. With (100,20) and (100,22) in the list,
  // asking for (100,21) passes the first, stops at the second and answers false; asking for
  // (100,22) next answers true from the same place.
  while (cursor != nullptr) {
    const Oligo* o = cursor->mElement;
    if (o->mPos > pos || (o->mPos == pos && o->mLength >= length)) break;
    cursor = cursor->mNext;
  }
  return cursor != nullptr && cursor->mElement->mPos == pos && cursor->mElement->mLength == length;
}

// Cover mode: this round's primers join the earlier ones, in oligo order.
void keepEarlierPrimers(StrandState& st) {
  if (!st.mPrimers) return;
  // On the first round there is nothing to merge with, so the whole list changes hands.
  if (!st.mEarlierPrimers) {
    st.mEarlierPrimers = std::move(st.mPrimers);
    return;
  }
  for (auto* node = st.mPrimers->head(); node != nullptr; node = node->mNext)
    st.mEarlierPrimers->insertSorted(node->mElement, [](Oligo* a, Oligo* b) { return oligoOrder(a, b); });
  // The records now belong to the earlier list: free the nodes only.
  delete st.mPrimers.release();
}

void scanStrand(SearchExpert& e, bool upper, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  // Must come before the result list is dropped below, or the primers of the previous round would
  // be lost instead of joining the earlier ones.
  if (e.params().mCover) keepEarlierPrimers(st);
  OwnedList<Oligo*>& results = resultList(e, upper);
  e.dropOligos(results);
  results.reset(new List<Oligo*>());
  // Only the primer list has an earlier counterpart, so a search whose results go to the probe
  // list skips the check.
  const bool checkEarlier = e.params().mCover && &results == &st.mPrimers && st.mEarlierPrimers;
  List<Oligo*>::Node* earlier = checkEarlier ? st.mEarlierPrimers->head() : nullptr;

  std::unique_ptr<Oligo> scratch = newScratch(e);
  const Scan scan = scanLimits(e, upper);
  std::int32_t examined = 0;
  // The last start still leaves room for the shortest oligo: with last letter 99 and a minimum of
  // 18 it is 82, covering 82 to 99.
  for (std::int64_t s = scan.first; s <= std::int64_t{scan.last} - P.mMinOligoLength + 1; ++s) {
    if (e.interrupted()) break;
    for (std::int32_t n = P.mMinOligoLength; n <= P.mMaxOligoLength && s + n - 1 <= scan.last; ++n) {
      const auto start = static_cast<std::int32_t>(s);
      // A candidate outside the region is skipped without ending the start, since a longer one at
      // the same start is judged by itself.
      if (!e.isInSearchRegion(start, n, upper)) continue;
      scratch->mPos = start;
      // The record keeps its length in eight bits, so the maximum length must not exceed 255.
      scratch->mLength = static_cast<std::uint8_t>(n);
      scratch->mScore = 0.0f;
      if (checkEarlier && inEarlierList(earlier, start, n)) continue;
      ++examined;
      const int r = testOligoOnStrand(e, *scratch, upper);
      // A negative result ends this start, so no longer oligo is tried there; 0 rejects this
      // length only.
      if (r < 0) break;
      if (r > 0) admitCandidate(e, *results, copyOf(*scratch));
    }
    progress.item(results->count());
  }
  // Adds the number of candidates tested, not the number kept. Primers skipped because an earlier
  // round holds them are not counted.
  st.mFound += examined;
}

void reexamineList(SearchExpert& e, bool upper, List<Oligo*>& list, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  const Scan scan = scanLimits(e, upper);
  std::unique_ptr<List<Oligo*>::ListIterator> it(list.iterator());
  while (it->hasNext()) {
    // Stopping here leaves the remaining records in the list untested.
    if (e.interrupted()) break;
    Oligo* o = it->next();
    const std::int64_t end = std::int64_t{o->mPos} + o->mLength - 1;
    // The limits may have changed since the oligo was made, so window, lengths and region are
    // checked before the costlier test. An oligo that fails here is dropped without being counted
    // in mFound.
    bool keep = o->mPos >= scan.first && end <= scan.last && o->mLength >= P.mMinOligoLength &&
                o->mLength <= P.mMaxOligoLength && e.isInSearchRegion(o->mPos, o->mLength, upper);
    if (keep) {
      ++st.mFound;
      keep = testOligoOnStrand(e, *o, upper) >= 1;
    }
    if (!keep) {
      // Unlinking comes first: removeCurrent frees the node and leaves the record, which is then
      // given to the engine. The cursor already holds the following node, so the loop goes on
      // undisturbed.
      it->removeCurrent();
      e.dropOligo(o);
    }
    progress.item(list.count());
  }
}

// The passes over other files and consensus alignments of one list, then the final scores.
void otherFilesPhase(SearchExpert& e, bool upper, List<Oligo*>& list, bool probes, Reader* reader,
                     SearchProgress& progress) {
  if (!list.head()) return;
  if (reader != nullptr) otherFilePass(e, list, upper, probes, true, *reader, &progress);
  // Adds the value held in auxFloat to the raw score, before the caller normalizes.
  for (auto* node = list.head(); node != nullptr; node = node->mNext) node->mElement->mScore += node->mElement->auxFloat();
}

// addResult asks this before it cuts a list down: while such a pass is enabled, the scores seen
// during the scan are not yet final.
bool anyOtherFilesPass(const SearchParameters& p) {
  return p.subsearchOn(Subsearch::ContinueInOtherFiles) || p.subsearchOn(Subsearch::ConsensusPrimers) ||
         p.subsearchOn(Subsearch::ConsensusProbes);
}

void generalDriver(SearchExpert& e, bool upper, SearchProgress& progress, Reader* readerA, Reader* readerB) {
  const SearchParameters& p = e.params();
  const float maximum = e.maxAttainableScore();
  progress.start();
  // Shares of the progress range. With both kinds of pass enabled the scan gets 0.6 - 0.2 = 0.4,
  // the two passes 0.2 apiece and the final scoring 0.2, which adds up to 1.
  float weight = 0.8f;
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles)) weight = 0.6f;
  if (p.subsearchOn(Subsearch::ConsensusPrimers) || p.subsearchOn(Subsearch::ConsensusProbes)) weight -= 0.2f;
  progress.setWeight(weight);

  OwnedList<Oligo*>& results = resultList(e, upper);
  // The address of the list tells the role, so this follows whatever resultList decides.
  const bool probes = &results == &e.strand(upper).mProbes;
  if (p.mSelectMode) {
    progress.beginPhase(scanItems(e, upper));
    scanStrand(e, upper, progress);
  } else {
    // Without a list there is nothing to test again; the function leaves without reporting a
    // finish.
    if (!results) return;
    progress.beginPhase(results->count());
    reexamineList(e, upper, *results, progress);
  }
  List<Oligo*>& list = *results;

  progress.setWeight(0.2f);
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles) && !e.interrupted()) {
    const float before = progress.progress();
    otherFilesPhase(e, upper, list, probes, readerA, progress);
    // Moves progress to the end of the pass's share (0.2 of 1000), also when there was no reader
    // or the list was empty and the pass reported nothing.
    progress.jumpTo(before + 200.0f, list.count());
  }
  if ((p.subsearchOn(Subsearch::ConsensusPrimers) || p.subsearchOn(Subsearch::ConsensusProbes)) && !e.interrupted()) {
    const float before = progress.progress();
    if (readerB != nullptr)
      consensusPass(e, list, upper, p.subsearchOn(Subsearch::ConsensusPrimers), true, *readerB, &progress);
    progress.jumpTo(before + 200.0f, list.count());
  }
  // The scores are still raw sums at this point and must not be compared with normalized ones.
  if (e.interrupted()) return;

  progress.beginPhase(list.count());
  for (auto* node = list.head(); node != nullptr; node = node->mNext) {
    // Normalizing has to follow the passes, which work on raw sums. A raw 45 with a maximum of 60
    // becomes 750.
    node->mElement->mScore = normalizedScore(node->mElement->mScore, maximum);
    progress.item(list.count());
  }
  // Runs on normalized scores, so two overlapping oligos whose raw sums round to the same value
  // count as equal and the earlier one stays.
  if (p.mNoOverlappingOligos && keepsOneOligoPerStart(p.mSearchMethod)) keepNonOverlapping(list, &e);
  if (p.mInBackground && keepsOneOligoPerStart(p.mSearchMethod) && list.count() > p.mNumOfResultsPerFile) {
    auto limited = std::make_unique<List<Oligo*>>();
    std::vector<Oligo*> all;
    for (auto* node = list.head(); node != nullptr; node = node->mNext) all.push_back(node->mElement);
    // The records move to the new list: the old one frees its nodes only.
    delete results.release();
    for (Oligo* o : all) addResult(e, *limited, o);
    results.reset(limited.release());
  }
  // Reads the count through `results`, because the list that `list` refers to may have been
  // deleted just above.
  progress.finish(results->count());
}

// ---- TaqMan and beacons ----

// The roles of a start: the primer role needs the start inside the strand's window, the
// probe role room for a primer on either side of the whole span.
struct Roles {
  int primer = 0;
  int probe = 0;
};

Roles rolesAtStart(const SearchExpert& e, bool upper, std::int32_t s) {
  const StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  Roles roles;
  roles.primer = (s >= st.mStart && s <= st.mEnd) ? 1 : 0;
  // The upper window's start counts for both strands, since the primer in front of the probe is an
  // upper-strand one. With that window starting at 100 and a shortest oligo of 18, a probe may
  // start at 118 or later.
  roles.probe = (std::int64_t{s} >= std::int64_t{e.strand(true).mStart} + P.mMinOligoLength) ? 1 : 0;
  return roles;
}

// The roles still alive for length n: each ends for the rest of the start once it fails.
void narrowRoles(const SearchExpert& e, bool upper, std::int32_t s, std::int32_t n, Roles& roles) {
  const StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  // Both conditions can only get worse as n grows, so a role cleared here need not be looked at
  // again for this start. With the lower window ending at 900 and a shortest oligo of 18, a probe
  // needs s + n of at most 882.
  if (std::int64_t{s} + n - 1 > st.mEnd || n > P.mMaxOligoLength) roles.primer = 0;
  if (std::int64_t{s} + n > std::int64_t{e.strand(false).mEnd} - P.mMinOligoLength) roles.probe = 0;
}

// The span of a TaqMan or beacon scan: from the upper window's start to the lower window's
// end, inside the template.
Scan dualLimits(const SearchExpert& e) {
  Scan scan;
  scan.first = std::max(e.strand(true).mStart, 0);
  scan.last = std::min(e.strand(false).mEnd, e.sequenceLength() - 1);
  return scan;
}

// The scan of the TaqMan and beacon searches: both lists of the strand are replaced by new
// empty ones, and every start and length of the span is offered to `test` with the roles
// still alive (each ends for the rest of its start once it fails) in the scratch candidate.
// `test` tests the roles, admits what passes, counts the candidates it examined and answers
// true to end the start.
template <typename Test>
void scanBothRoles(SearchExpert& e, bool upper, SearchProgress& progress, Test test) {
  StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  // Unlike scanStrand, this replaces both lists whatever the method's result list is. Earlier
  // records go through the engine before the empty lists take their place.
  e.dropOligos(st.mPrimers);
  e.dropOligos(st.mProbes);
  st.mPrimers.reset(new List<Oligo*>());
  st.mProbes.reset(new List<Oligo*>());
  std::unique_ptr<Oligo> scratch = newScratch(e);
  const Scan scan = dualLimits(e);
  std::int32_t examined = 0;
  for (std::int64_t s64 = scan.first; s64 <= std::int64_t{scan.last} - P.mMinOligoLength + 1; ++s64) {
    if (e.interrupted()) break;
    const auto s = static_cast<std::int32_t>(s64);
    // Roles start afresh here and are then handed to `test` by reference, so a role that `test`
    // clears stays cleared for the longer lengths of this start.
    Roles roles = rolesAtStart(e, upper, s);
    for (std::int32_t n = P.mMinOligoLength; n <= P.mMaxOligoLength && s64 + n - 1 <= scan.last; ++n) {
      narrowRoles(e, upper, s, n, roles);
      // Ends the start, while the region check below skips a single length: lost roles do not come
      // back, but a longer oligo may still be in the region.
      if (roles.primer <= 0 && roles.probe <= 0) break;
      if (!e.isInSearchRegion(s, n, upper)) continue;
      scratch->mPos = s;
      scratch->mLength = static_cast<std::uint8_t>(n);
      scratch->mScore = 0.0f;
      if (test(*scratch, roles, examined)) break;
    }
    progress.item(st.mPrimers->count() + st.mProbes->count());
  }
  st.mFound += examined;
}

void scanTaqMan(SearchExpert& e, bool upper, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  scanBothRoles(e, upper, progress, [&](Oligo& candidate, Roles& roles, std::int32_t& examined) {
    // Counted per role and before the test, which may clear roles: a candidate tried as primer and
    // as probe adds 2.
    examined += (roles.primer > 0) + (roles.probe > 0);
    float primerTm = 0.0f, probeTm = 0.0f;
    const int r = testOligoDual(e, candidate, upper, roles.primer, roles.probe, primerTm, probeTm);
    if (r < 0) return true;
    if (r == 0) return false;
    // The flags are read again after the test, so a candidate that passed in one role goes into
    // that list alone.
    if (roles.primer > 0) {
      Oligo* copy = copyOf(candidate);
      // Each role gets its own copy because its own term is added to the score; adding it to the
      // shared candidate would carry the primer's term into the probe's score.
      copy->mScore += primerTm;
      admitCandidate(e, *st.mPrimers, copy);
    }
    if (roles.probe > 0) {
      Oligo* copy = copyOf(candidate);
      copy->mScore += probeTm;
      admitCandidate(e, *st.mProbes, copy);
    }
    return false;
  });
}

// A beacon probe at the candidate's place, tested as a stem-loop: a new record when it
// passes, with the duplex Tm, the stem Tm in mAux and the beacon score.
int beaconProbeAt(SearchExpert& e, bool upper, const Oligo& candidate, Oligo*& made) {
  // Receives the start of the whole text, stem included, and serves the test only. For a probe at
  // 200 with a stem of 6 letters in front the text starts at 194, while the record made below
  // keeps 200 and the length without stems.
  std::int32_t position = 0;
  const std::string text = beaconText(e, candidate, upper, position);
  float tm = 0.0f, stemTm = 0.0f, score = 0.0f;
  const int r = testBeaconProbe(e, text.data(), position, static_cast<std::int32_t>(text.size()), upper, tm, stemTm, score);
  // Stays null unless the test passes; otherwise the caller owns the new record.
  made = nullptr;
  if (r > 0) {
    made = e.consensus() ? new ConsensusOligo() : new Oligo();
    made->mPos = candidate.mPos;
    made->mLength = candidate.mLength;
    made->mTm = tm;
    made->setAuxFloat(stemTm);
    made->mScore = score;
  }
  return r;
}

void scanBeacons(SearchExpert& e, bool upper, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  scanBothRoles(e, upper, progress, [&](Oligo& candidate, Roles& roles, std::int32_t& examined) {
    if (roles.primer > 0) {
      ++examined;
      const int r = testOligoOnStrand(e, candidate, upper);
      if (r == -2) return true;  // ambiguous bases: no longer candidate at this start in either role
      // Any other negative result ends the primer role alone. The probe is judged together with
      // its stems, so longer lengths may still be tried for it.
      if (r < 0) roles.primer = 0;
      if (r > 0) admitCandidate(e, *st.mPrimers, copyOf(candidate));
    }
    if (roles.probe > 0) {
      ++examined;
      Oligo* probe = nullptr;
      if (beaconProbeAt(e, upper, candidate, probe) < 0) roles.probe = 0;
      // The record is new and not a copy of the scratch, so it goes straight into the list, which
      // takes it over.
      if (probe != nullptr) admitCandidate(e, *st.mProbes, probe);
    }
    return roles.primer <= 0 && roles.probe <= 0;
  });
}

// Whether an existing oligo still lies where its role may: a primer inside the strand's
// window, a probe with room for a primer on either side.
bool inRoleWindow(const SearchExpert& e, bool upper, const Oligo& o, bool primer) {
  // Uses the same two functions as the scan, so testing again applies the same windows as
  // selecting.
  Roles roles = rolesAtStart(e, upper, o.mPos);
  narrowRoles(e, upper, o.mPos, o.mLength, roles);
  const StrandSearchParams& P = e.strand(upper).mParams;
  const bool lengthOk = o.mLength >= P.mMinOligoLength && o.mLength <= P.mMaxOligoLength;
  // The strand windows are not clipped to the template here, hence the separate check of both
  // ends.
  return lengthOk && (primer ? roles.primer > 0 : roles.probe > 0) && o.mPos >= 0 &&
         std::int64_t{o.mPos} + o.mLength <= e.sequenceLength();
}

void reexamineTaqMan(SearchExpert& e, bool upper, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  for (bool primer : {true, false}) {
    OwnedList<Oligo*>& list = primer ? st.mPrimers : st.mProbes;
    if (!list) continue;
    std::unique_ptr<List<Oligo*>::ListIterator> it(list->iterator());
    while (it->hasNext()) {
      if (e.interrupted()) return;
      Oligo* o = it->next();
      bool keep = inRoleWindow(e, upper, *o, primer) && e.isInSearchRegion(o->mPos, o->mLength, upper);
      if (keep) {
        ++st.mFound;
        // The record is tested in the role of its list only. The test may clear that flag while
        // passing overall, so both the result and the flag decide.
        int asPrimer = primer ? 1 : 0, asProbe = primer ? 0 : 1;
        float primerTm = 0.0f, probeTm = 0.0f;
        keep = testOligoDual(e, *o, upper, asPrimer, asProbe, primerTm, probeTm) >= 1 && (primer ? asPrimer : asProbe) > 0;
        if (keep) o->mScore += primer ? primerTm : probeTm;
      }
      if (!keep) {
        it->removeCurrent();
        e.dropOligo(o);
      }
      progress.item(countOf(st.mPrimers) + countOf(st.mProbes));
    }
  }
}

void reexamineBeacons(SearchExpert& e, bool upper, SearchProgress& progress) {
  StrandState& st = e.strand(upper);
  // Beacon primers are tested like ordinary oligos; only the probes need the stem-loop test below.
  if (st.mPrimers) reexamineList(e, upper, *st.mPrimers, progress);
  if (!st.mProbes) return;
  std::unique_ptr<List<Oligo*>::ListIterator> it(st.mProbes->iterator());
  while (it->hasNext()) {
    if (e.interrupted()) return;
    Oligo* o = it->next();
    bool keep = inRoleWindow(e, upper, *o, false) && e.isInSearchRegion(o->mPos, o->mLength, upper);
    if (keep) {
      ++st.mFound;
      Oligo* fresh = nullptr;
      keep = beaconProbeAt(e, upper, *o, fresh) > 0 && fresh != nullptr;
      if (keep) {
        // The values are copied into the existing record instead of swapping records, so its place
        // in the list and pointers to it stay valid.
        o->mTm = fresh->mTm;
        o->setAuxFloat(fresh->auxFloat());
        o->mScore = fresh->mScore;
      }
      // The new record was needed for its values only. After a failed test the pointer is null and
      // the delete does nothing.
      delete fresh;
    }
    if (!keep) {
      it->removeCurrent();
      e.dropOligo(o);
    }
    progress.item(countOf(st.mPrimers) + countOf(st.mProbes));
  }
}

void taqManDriver(SearchExpert& e, bool upper, SearchProgress& progress, Reader* readerA, Reader* readerB) {
  const SearchParameters& p = e.params();
  const bool beacons = isMethod(p.mSearchMethod, Method::Beacons);
  StrandState& st = e.strand(upper);
  progress.start();
  // For TaqMan with both passes enabled the scan gets 0.5 and the passes 0.25 apiece, which adds
  // up to 1 and matches the jump of 250 below.
  float weight = 1.0f;
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles)) weight = 0.75f;
  if (p.subsearchOn(Subsearch::ConsensusPrimers)) weight -= 0.25f;
  progress.setWeight(weight);
  if (p.mSelectMode) {
    progress.beginPhase(scanItems(e, upper));
    if (beacons) scanBeacons(e, upper, progress);
    else scanTaqMan(e, upper, progress);
  } else {
    const std::int32_t n = countOf(st.mPrimers) + countOf(st.mProbes);
    // With nothing to test again the function leaves without reporting a finish.
    if (n < 1) return;
    progress.beginPhase(n);
    if (beacons) reexamineBeacons(e, upper, progress);
    else reexamineTaqMan(e, upper, progress);
  }

  // The lists the passes treat: the primers for beacons, both lists for TaqMan.
  std::vector<std::pair<List<Oligo*>*, bool>> treated;
  // The pointers are taken after the scan, which replaces both lists; pointers taken earlier would
  // refer to deleted ones.
  if (st.mPrimers) treated.emplace_back(st.mPrimers.get(), false);
  if (!beacons && st.mProbes) treated.emplace_back(st.mProbes.get(), true);
  progress.setWeight(beacons ? 0.5f : 0.25f);
  const float jump = beacons ? 500.0f : 250.0f;
  auto total = [&] { return countOf(st.mPrimers) + countOf(st.mProbes); };
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles) && !e.interrupted()) {
    const float before = progress.progress();
    for (auto& [list, probes] : treated) otherFilesPhase(e, upper, *list, probes, readerA, progress);
    progress.jumpTo(before + jump, total());
  }
  if (p.subsearchOn(Subsearch::ConsensusPrimers) && !e.interrupted()) {
    const float before = progress.progress();
    if (readerB != nullptr)
      for (auto& [list, probes] : treated) consensusPass(e, *list, upper, true, true, *readerB, &progress);
    progress.jumpTo(before + jump, total());
  }
  if (e.interrupted()) return;
  if (st.mPrimers) normalizeScores(*st.mPrimers, e.maxAttainableScore());
  // Beacon probes are scored by a different set of tests than primers, so their scale needs its
  // own maximum.
  if (st.mProbes) normalizeScores(*st.mProbes, beacons ? maxBeaconScore(e) : e.maxAttainableScore());
  progress.finish(total());
}

}  // namespace

// Returns the owning pointer itself, so that callers can replace the list and can tell its role by
// comparing addresses. TaqMan and beacon searches handle both lists directly and do not use it.
OwnedList<Oligo*>& resultList(SearchExpert& e, bool upper) {
  const std::int8_t m = e.params().mSearchMethod;
  StrandState& st = e.strand(upper);
  return usesProbeSide(m) || isMethod(m, Method::TaqManCompatibleWithSelectedPrimers) ? st.mProbes : st.mPrimers;
}

void addResult(SearchExpert& e, List<Oligo*>& list, Oligo* x) {
  list.append(x);
  const SearchParameters& p = e.params();
  // The newcomer is appended before the worst is taken out, so it may be the one that goes: with a
  // limit of 100, the 101st oligo joins and the worst of the 101 leaves. Callers must not use `x`
  // afterwards.
  if (p.mInBackground && keepsOneOligoPerStart(p.mSearchMethod) && !anyOtherFilesPass(p) &&
      list.count() > p.mNumOfResultsPerFile)
    e.dropOligo(takeWorst(list));
}

void admitCandidate(SearchExpert& e, List<Oligo*>& list, Oligo* x) {
  // Looking at the tail is enough because the scans offer candidates in ascending start. Takes
  // over `x` in every case.
  if (keepsOneOligoPerStart(e.params().mSearchMethod) && list.tail() != nullptr &&
      list.tail()->mElement->mPos == x->mPos) {
    Oligo* last = list.tail()->mElement;
    // A tie keeps the oligo already there, which in a scan is the shorter one. At start 100,
    // lengths 18 and 19 with a score of 40 leave the 18; a length of 20 with 42 then replaces it.
    if (x->mScore > last->mScore) {
      list.removeLast();
      e.dropOligo(last);
      addResult(e, list, x);
    } else {
      e.dropOligo(x);
    }
    return;
  }
  addResult(e, list, x);
}

Oligo* takeWorst(List<Oligo*>& list) {
  float m = 32767.0f;
  List<Oligo*>::Node* worst = nullptr;
  for (auto* node = list.head(); node != nullptr; node = node->mNext) {
    const float score = node->mElement->mScore;
    // Of equal whole-number scores the last one is taken. Fractions count only against the
    // truncated minimum: for 50.7, 50.2 the first sets it to 50, 50.2 is not below that, and 50.7
    // is taken.
    if (score <= m) {
      worst = node;
      // The running minimum keeps the integer part only.
      m = std::isfinite(score) ? std::trunc(score) : 0.0f;
    }
  }
  // Happens for an empty list, and when no score compares as at most 32767, as with NaN.
  if (worst == nullptr) return nullptr;
  Oligo* o = worst->mElement;
  list.remove(o);
  return o;
}

// Deletes the record directly instead of handing it to an engine. On an empty list the delete gets
// null and does nothing.
void removeWorst(List<Oligo*>& list) { delete takeWorst(list); }

void keepNonOverlapping(List<Oligo*>& list, SearchExpert* owner) {
  std::vector<Oligo*> v;
  for (auto* node = list.head(); node != nullptr; node = node->mNext) v.push_back(node->mElement);
  if (v.empty()) return;
  std::vector<bool> kept(v.size(), false);
  // The list must be in order of start. `k` is the kept oligo that the next one is compared with,
  // `pk` the kept one before it; both begin at the first oligo.
  std::size_t k = 0, pk = 0;
  kept[0] = true;
  for (std::size_t c = 1; c < v.size(); ++c) {
    if (!overlaps(v[k], v[c])) {
      kept[c] = true;
      pk = k;
      k = c;
    } else if (v[c]->mScore > v[k]->mScore) {
      kept[k] = false;
      kept[c] = true;
      // Read after `kept[k]` is cleared, because `pk` and `k` are the same oligo until a first gap
      // has been met.
      const bool pkKept = kept[pk];
      // Replacing `k` may free room for an oligo dropped earlier. Given as start-end with
      // exclusive ends: 0-20 is kept, 22-42 lost to the better 25-45, and a still better 44-64 now
      // replaces that one. 22-42 touches neither 0-20 nor 44-64, so it comes back and becomes
      // `pk`.
      for (std::size_t j = pk; j < c; ++j) {
        const bool free = !overlaps(v[j], v[c]) && (!pkKept || !overlaps(v[j], v[pk]));
        if (free) {
          kept[j] = true;
          pk = j;
          break;
        }
      }
      k = c;
    }
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (kept[i]) continue;
    // Unlinked before it is dropped, so the list does not hold a pointer to a deleted record.
    list.remove(v[i]);
    if (owner != nullptr) owner->dropOligo(v[i]);
    else delete v[i];
  }
}

bool searchForOligonucleotides(SearchExpert& e, bool upper, ProgressSink* sink, Reader* readerA, Reader* readerB) {
  SearchProgress progress(sink, e.interruptWord(), upper ? 0 : 1);
  e.pointFinderAtTemplate(upper);
  // The scopes are named objects so that they stay open until the function returns; the tests run
  // by the driver fall within them.
  const StructureCache::Scope structures(e.structureCache(), e.strand(upper).mParams.mMaxOligoLength);
  e.structureCache().setSubsearches(subsearchSnapshot(e));
  // Starts the strand's records under the present conditions, before the first candidate is
  // tested.
  if (e.structureRecords().enabled()) e.structureRecords().begin(upper, e.structureConditions());
  const SiteValueMemo::Scope siteValues(e.siteValueMemo(), e);
  const SiteValueMemo::Scope homologyValues(e.homologyValueMemo(), e);
  // The oligos the results name outlive the lists this search drops them from.
  struct Pins {
    SearchExpert& e;
    explicit Pins(SearchExpert& engine) : e(engine) { e.pinNamedOligos(); }
    // The destructor unpins on every way out. The pins must be set before the driver runs, as the
    // driver drops the old lists.
    ~Pins() { e.unpinOligos(); }
  } pins(e);
  const std::int8_t m = e.params().mSearchMethod;
  if (isMethod(m, Method::TaqMan) || isMethod(m, Method::Beacons)) taqManDriver(e, upper, progress, readerA, readerB);
  else generalDriver(e, upper, progress, readerA, readerB);
  const StrandState& st = e.strand(upper);
  auto nonEmpty = [](const OwnedList<Oligo*>& l) { return l && l->count() > 0; };
  if (isProbeOnlyMethod(m)) return nonEmpty(st.mProbes);
  // These methods need a primer as well as a probe, so one filled list is not a success. The
  // answer looks at the lists alone: an interrupted search that kept something may still return
  // true.
  if (isMethod(m, Method::TaqMan) || isMethod(m, Method::Beacons)) return nonEmpty(st.mPrimers) && nonEmpty(st.mProbes);
  return nonEmpty(st.mPrimers);
}

}  // namespace tavrel
