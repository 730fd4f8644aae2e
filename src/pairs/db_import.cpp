/*
 * Gives imported oligos their final scores, then scores the combinations that name them, writing
 * into the engine's own records. The strand lists must go through rescoreImportedList first,
 * because importedMember copies each oligo's current mScore into the text, position and score
 * record that the scorers read. scoreImportedSets walks the result list, leaves out combinations
 * with deleted members, and hands the rest to a CombinationScorer, so the loop itself knows
 * nothing about how a score is reached.
 */
#include "pairs/db_import.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "chem/nucleotides.h"
#include "pairs/candidate_tests.h"
#include "pairs/combination_scoring.h"
#include "search/oligo_export.h"
#include "search/oligo_scoring.h"
#include "search/other_file_passes.h"

namespace tavrel {
namespace {

constexpr std::int32_t kReportEvery = 10;  // combinations per progress report
constexpr float kSetsProgressStart = 700.0f;
constexpr float kSetsProgressSpan = 300.0f;

// Drops the fraction, so 87.9 gives 87 and -3.7 gives -3. NaN and out-of-range values are dealt
// with before the cast, since converting them to an integer type is undefined in C++.
std::int16_t truncatedShort(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

bool anyPassOn(const SearchExpert& e) {
  return e.subsearchOn(Subsearch::ContinueInOtherFiles) || e.subsearchOn(Subsearch::ConsensusPrimers) ||
         e.subsearchOn(Subsearch::ConsensusProbes);
}

// The oligos held by the strand lists.
std::unordered_set<const Oligo*> listedOligos(SearchExpert& e) {
  // Holds addresses only. A pointer taken from a combination can be looked up here without reading
  // the oligo behind it, which may already be deleted.
  std::unordered_set<const Oligo*> live;
  for (bool upper : {true, false}) {
    StrandState& st = e.strand(upper);
    for (const List<Oligo*>* list : {st.mPrimers.get(), st.mProbes.get(), st.mEarlierPrimers.get()}) {
      if (list == nullptr) continue;
      for (auto* node = list->head(); node != nullptr; node = node->mNext) live.insert(node->mElement);
    }
  }
  return live;
}

// The returned record views m.text instead of copying it, so the member must outlive the scorer
// call.
ScoredOligo scored(const ImportedMember& m) { return ScoredOligo{m.text, m.pos, m.score}; }

class HandMadeScorer : public CombinationScorer {
 public:
  float pair(SearchExpert& e, const ImportedMember& u, const ImportedMember& l) const override {
    return pairScore(e, scored(u), scored(l));
  }
  float triple(SearchExpert& e, const ImportedMember& u, const ImportedMember& l, const ImportedMember& p,
               bool probeIsUpper) const override {
    return tripleScore(e, scored(u), scored(l), scored(p), probeIsUpper);
  }
  float quadruple(SearchExpert& e, const ImportedMember& u, const ImportedMember& l, const ImportedMember& u2,
                  const ImportedMember& l2) const override {
    return quadrupleScore(e, scored(u), scored(l), scored(u2), scored(l2));
  }
};

}  // namespace

float importPassWeight(const SearchExpert& e) {
  const bool consensus = e.subsearchOn(Subsearch::ConsensusPrimers) || e.subsearchOn(Subsearch::ConsensusProbes);
  // The conditional operator binds more loosely than &&, so the whole conjunction is the test: the
  // other-file pass alone, or a consensus pass alone, gives 0.01.
  return e.subsearchOn(Subsearch::ContinueInOtherFiles) && consensus ? 0.005f : 0.01f;
}

void rescoreImportedList(SearchExpert& e, List<Oligo*>* list, bool upper, bool probes, Reader* otherFiles,
                         Reader* consensus, SearchProgress* progress) {
  if (list == nullptr || list->count() == 0) return;
  if (probes && isMethod(e.params().mSearchMethod, Method::Beacons)) return;
  // With no pass to run, the deferred share in the aux float is added here. A score of 40 with a
  // share of 10 and a maximum of 100 becomes 500. The share is not cleared afterwards, so a second
  // call would add it again and rescale a score that is already per mille.
  if (!anyPassOn(e)) {
    const float maximum = e.maxAttainableScore();
    for (auto* node = list->head(); node != nullptr; node = node->mNext) {
      Oligo* o = node->mElement;
      o->mScore = normalizedScore(o->mScore + o->auxFloat(), maximum);
    }
    return;
  }
  rescoreList(e, list, upper, probes, otherFiles, consensus, progress);
}

ImportedMember importedMember(const SearchExpert& e, const Oligo& o, bool upper, bool probe) {
  ImportedMember m;
  m.text = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, o.mLength, upper);
  m.pos = o.mPos;
  m.score = truncatedShort(o.mScore);
  const SearchParameters& p = e.params();
  if (probe && isMethod(p.mSearchMethod, Method::Beacons)) {
    m.text = p.m5BeaconProbe + m.text + p.m3BeaconProbe;
    // The position counts along the upper strand, where a lower-strand text runs backwards and its
    // 3' end lies lowest. With a 6-letter stem on that side, a probe at 100 is scored from 94, and
    // one at 2 from -4, so the result may lie before the template. The signed 64-bit subtraction
    // keeps the unsigned stem size from wrapping it.
    const std::size_t before = upper ? p.m5BeaconProbe.size() : p.m3BeaconProbe.size();
    m.pos = static_cast<std::int32_t>(std::int64_t{o.mPos} - static_cast<std::int64_t>(before));
  }
  return m;
}

std::int16_t importedProductGC(const SearchExpert& e, const Oligo& upper, const Oligo& lower) {
  const std::int32_t length = productLength(e, &upper, &lower);
  // Also guards the division below.
  if (length <= 0) return 0;
  const std::int32_t count = productGCCount(e, upper.mPos, upper.mLength, lower.mPos, lower.mLength);
  // For example, 55 GC letters in a product of 120 give 458.33, stored as 458, which is 45.8
  // percent.
  const float gc = roundHalfAway(static_cast<float>(count) * 1000.0f / static_cast<float>(length));
  return static_cast<std::int16_t>(std::clamp(gc, -32768.0f, 32767.0f));
}

void scoreImportedSets(SearchExpert& e, const CombinationScorer& scorer, ProgressSink* sink) {
  OwnedList<Set*>& sets = e.sets();
  if (!sets || sets->count() == 0) return;
  const char kind = e.oligoType();
  if (kind != 'P' && kind != 'T' && kind != 'Q') return;
  // Taken once for the whole loop, so no oligo may be added to or removed from the strand lists
  // while the combinations are being scored.
  const std::unordered_set<const Oligo*> live = listedOligos(e);
  // A null member does not count as gone, so a missing probe does not by itself keep a combination
  // from being scored.
  auto gone = [&](const Oligo* o) { return o != nullptr && live.count(o) == 0; };

  std::int32_t counter = 0;
  float value = kSetsProgressStart;
  const float step = kSetsProgressSpan / static_cast<float>(sets->count());

  for (auto* node = sets->head(); node != nullptr; node = node->mNext) {
    Set* set = node->mElement;
    Pair* pair = asPair(set);
    Tuple* tuple = asTuple(set);
    Oligo* U = pair ? pair->mUpper : tuple ? tuple->mUpper : nullptr;
    Oligo* L = pair ? pair->mLower : tuple ? tuple->mLower : nullptr;
    Oligo* UP = tuple ? tuple->mUpperProbe : nullptr;
    Oligo* LP = tuple ? tuple->mLowerProbe : nullptr;
    // This must be settled before any member is dereferenced below. A combination that fails keeps
    // its old score and GC but still counts towards progress.
    const bool scorable = U != nullptr && L != nullptr && !gone(U) && !gone(L) && !gone(UP) && !gone(LP);

    if (scorable) {
      const ImportedMember upper = importedMember(e, *U, true, false);
      const ImportedMember lower = importedMember(e, *L, false, false);
      const std::int16_t gc = importedProductGC(e, *U, *L);
      if (kind == 'P') {
        if (pair) {
          pair->mGC = gc;
          pair->mScore = truncatedShort(scorer.pair(e, upper, lower));
        } else {
          // Under kind 'P' a tuple is scored on its outer primers alone. Its probes add nothing to
          // the score, though a deleted one has already ruled the tuple out above.
          tuple->mGC = gc;
          tuple->mScore = truncatedShort(scorer.pair(e, upper, lower));
        }
      } else if (tuple != nullptr && kind == 'T') {
        tuple->mGC = gc;
        if (UP != nullptr || LP != nullptr) {
          const bool probeUpper = UP != nullptr;
          const ImportedMember probe = importedMember(e, probeUpper ? *UP : *LP, probeUpper, true);
          tuple->mScore = truncatedShort(scorer.triple(e, upper, lower, probe, probeUpper));
        } else {
          tuple->mScore = 0;
        }
      } else if (tuple != nullptr && kind == 'Q') {
        tuple->mGC = gc;
        if (UP != nullptr && LP != nullptr) {
          tuple->mInnerGC = importedProductGC(e, *UP, *LP);
          // The inner primers sit in the probe slots but are passed as primers, so they never get
          // beacon stems.
          tuple->mScore = truncatedShort(scorer.quadruple(e, upper, lower, importedMember(e, *UP, true, false),
                                                          importedMember(e, *LP, false, false)));
        } else {
          tuple->mInnerGC = 0;
          tuple->mScore = 0;
        }
      }
    }

    // With 25 combinations the step is 12, so reports come at 820 and 940, and the last five add
    // to the value without being reported. An interruption stops the reports but not the scoring.
    if (sink != nullptr && !e.interrupted()) {
      ++counter;
      value += step;
      if (counter == kReportEvery) {
        sink->updateProgress(0, static_cast<std::int32_t>(value + 0.5f), 0);
        counter = 0;
      }
    }
  }
}

const CombinationScorer& importScorer() {
  // The scorer has no state, so one shared instance serves all callers and the returned reference
  // stays valid.
  static const HandMadeScorer scorer;
  return scorer;
}

}  // namespace tavrel
