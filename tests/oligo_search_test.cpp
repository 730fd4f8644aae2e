// The oligo search: retention rules, the drivers of every method on a real template, select
// and re-examination modes, background limits and interrupts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "pairs/pair_search.h"
#include "search/oligo_scoring.h"
#include "search/oligo_tests.h"
#include "search/oligo_search.h"
#include "search/search_settings.h"
#include "example_engine.h"

namespace tavrel {
namespace {

// An engine over the first `length` letters of the example template, set up with the tool's
// defaults changed by `change`.
struct Engine : test_support::ExampleEngine {
  using ExampleEngine::ExampleEngine;
  std::vector<Oligo*> list(bool upper, bool probes) {
    std::vector<Oligo*> v;
    const auto& l = probes ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers;
    if (l)
      for (auto* n = l->head(); n != nullptr; n = n->mNext) v.push_back(n->mElement);
    return v;
  }
};

Oligo* oligo(std::int32_t pos, int length, float score) {
  auto* o = new Oligo();
  o->mPos = pos;
  o->mLength = static_cast<std::uint8_t>(length);
  o->mScore = score;
  return o;
}

std::vector<std::int32_t> positions(List<Oligo*>& l) {
  std::vector<std::int32_t> v;
  for (auto* n = l.head(); n != nullptr; n = n->mNext) v.push_back(n->mElement->mPos);
  return v;
}

TEST(OligoSearch, KeepNonOverlapping) {
  List<Oligo*> l;
  l.append(oligo(10, 20, 500));
  l.append(oligo(25, 20, 600));
  l.append(oligo(31, 20, 550));
  keepNonOverlapping(l);
  EXPECT_EQ(positions(l), (std::vector<std::int32_t>{25}));
  l.clear();
  // A replaced oligo lets an earlier one that no longer overlaps come back.
  l.append(oligo(0, 10, 300));   // kept
  l.append(oligo(10, 10, 200));  // kept, then replaced
  l.append(oligo(15, 10, 400));  // replaces [10, 19]
  l.append(oligo(30, 5, 100));   // kept
  keepNonOverlapping(l);
  EXPECT_EQ(positions(l), (std::vector<std::int32_t>{0, 15, 30}));
  l.clear();
}

TEST(OligoSearch, RemoveWorstKeepsTheIntegerPartOfTheRunningMinimum) {
  List<Oligo*> l;
  l.append(oligo(1, 20, 5.75f));
  l.append(oligo(2, 20, 9.0f));
  l.append(oligo(3, 20, 5.5f));  // 5.5 > 5 = trunc(5.75): not a candidate
  l.append(oligo(4, 20, 5.0f));  // 5.0 <= 5: the later one goes
  l.append(oligo(5, 20, 5.9f));
  removeWorst(l);
  EXPECT_EQ(positions(l), (std::vector<std::int32_t>{1, 2, 3, 5}));
  removeWorst(l);  // now 5.75 is the first candidate and 5.5 does not reach its integer part
  EXPECT_EQ(positions(l), (std::vector<std::int32_t>{2, 3, 5}));
  l.clear();
}

TEST(OligoSearch, SequencingKeepsOneOligoPerStart) {
  Engine e(300, Method::Sequencing);
  e.setUp();
  List<Oligo*> l;
  admitCandidate(e.engine, l, oligo(5, 18, 400));
  admitCandidate(e.engine, l, oligo(5, 19, 400));  // a tie: the first length found stays
  EXPECT_EQ(l.tail()->mElement->mLength, 18);
  admitCandidate(e.engine, l, oligo(5, 20, 450));
  EXPECT_EQ(l.count(), 1);
  EXPECT_EQ(l.tail()->mElement->mLength, 20);
  admitCandidate(e.engine, l, oligo(6, 18, 10));
  EXPECT_EQ(l.count(), 2);
  l.clear();
}

TEST(OligoSearch, PrimerSearchOnBothStrandsKeepsOnlyPassingOligos) {
  Engine e;
  e.setUp();
  for (bool upper : {true, false}) {
    EXPECT_TRUE(searchForOligonucleotides(e.engine, upper, nullptr, nullptr, nullptr));
    const auto found = e.list(upper, false);
    ASSERT_FALSE(found.empty());
    std::int32_t previous = -1;
    for (const Oligo* o : found) {
      EXPECT_GE(o->mLength, 18);
      EXPECT_LE(o->mLength, 25);
      EXPECT_GE(o->mTm, 57.0f);
      EXPECT_LE(o->mTm, 63.0f);
      EXPECT_GT(o->mScore, 0.0f);
      EXPECT_LE(o->mScore, 1000.0f);
      EXPECT_EQ(o->mScore, std::round(o->mScore));
      EXPECT_GE(o->mPos, previous);
      previous = o->mPos;
    }
    EXPECT_GE(e.engine.strand(upper).mFound, static_cast<std::int32_t>(found.size()));
  }
  EXPECT_TRUE(e.engine.success(true));
}

TEST(OligoSearch, ReexaminationDropsWhatNoLongerPasses) {
  Engine e;
  e.setUp();
  searchForOligonucleotides(e.engine, true, nullptr, nullptr, nullptr);
  const auto before = e.list(true, false);
  ASSERT_GT(before.size(), 3u);
  // Narrow the Tm band and re-examine: the survivors are exactly those inside the new band.
  std::vector<std::int32_t> expected;
  for (const Oligo* o : before)
    if (o->mTm >= 59.0f && o->mTm <= 61.0f) expected.push_back(o->mPos * 1000 + o->mLength);
  e.settings.strand.mTmRange = 1.0f;
  e.settings.params.mSelectMode = false;
  e.setUp();
  searchForOligonucleotides(e.engine, true, nullptr, nullptr, nullptr);
  std::vector<std::int32_t> after;
  for (const Oligo* o : e.list(true, false)) after.push_back(o->mPos * 1000 + o->mLength);
  EXPECT_EQ(after, expected);
}

TEST(OligoSearch, BackgroundHybridizationKeepsTheBestProbes) {
  Engine all(1500, Method::Hybridization);
  all.setUp();
  searchForOligonucleotides(all.engine, true, nullptr, nullptr, nullptr);
  std::vector<float> scores;
  for (const Oligo* o : all.list(true, true)) scores.push_back(o->mScore);
  ASSERT_GT(scores.size(), 10u);
  std::sort(scores.rbegin(), scores.rend());

  Engine limited(1500, Method::Hybridization);
  limited.settings.params.mInBackground = true;
  limited.settings.params.mNumOfResultsPerFile = 10;
  limited.settings.params.mBatchOligoTm = limited.settings.targetTm;
  limited.setUp();
  EXPECT_TRUE(searchForOligonucleotides(limited.engine, true, nullptr, nullptr, nullptr));
  const auto kept = limited.list(true, true);
  ASSERT_EQ(kept.size(), 10u);
  for (const Oligo* o : kept) EXPECT_GE(o->mScore, scores[10]);
  EXPECT_TRUE(limited.list(true, false).empty());
}

TEST(OligoSearch, TaqManFillsBothListsAndNeedsAProbe) {
  Engine e(1200, Method::TaqMan);
  e.setUp();
  const bool found = searchForOligonucleotides(e.engine, true, nullptr, nullptr, nullptr);
  const auto primers = e.list(true, false);
  const auto probes = e.list(true, true);
  EXPECT_FALSE(primers.empty());
  EXPECT_EQ(found, !probes.empty());
  // Probes need room for a primer on either side.
  for (const Oligo* o : probes) {
    EXPECT_GE(o->mPos, 18);
    EXPECT_LE(o->mPos + o->mLength, 1199 - 18);
  }
  // No probe fits a window too short for a primer on either side.
  Engine tight(50, Method::TaqMan);
  tight.setUp();
  EXPECT_FALSE(searchForOligonucleotides(tight.engine, true, nullptr, nullptr, nullptr));
}

TEST(OligoSearch, AShortWindowFindsNothingAndAnInterruptStopsAtOnce) {
  Engine e;
  e.setUp();
  e.engine.setSearchRanges(true, 100, 110);  // shorter than the shortest oligo
  EXPECT_FALSE(searchForOligonucleotides(e.engine, true, nullptr, nullptr, nullptr));
  EXPECT_EQ(e.engine.strand(true).mPrimers->count(), 0);
  e.engine.setSearchRanges(true, 0, 1499);
  e.engine.interrupt(interruptBit(Interrupt::Search));
  EXPECT_FALSE(searchForOligonucleotides(e.engine, true, nullptr, nullptr, nullptr));
  EXPECT_EQ(e.engine.strand(true).mFound, 0);
}

// Cover mode keeps the pair search's results from call to call while the oligo searches run
// again (a new scan replaces the lists, a re-examination drops what no longer passes): the
// oligos the results name must stay as they were, and the next pair search must be able to
// read them. Under AddressSanitizer a freed one fails at once.
TEST(OligoSearch, CoverModeResultsKeepTheirOligosAcrossSearches) {
  struct Case {
    Method method;
    bool select;  // the second round scans afresh (else it re-examines the lists)
  };
  for (const Case c : {Case{Method::TaqMan, true}, Case{Method::TaqMan, false}, Case{Method::CompatiblePairs, false}}) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.select);
    Engine e(300, c.method);
    e.settings.params.mCover = true;
    e.settings.strand.mMinOligoLength = 20;  // short lists: cover mode keeps every result
    e.settings.strand.mMaxOligoLength = 21;
    e.setUp();
    for (bool upper : {true, false}) searchForOligonucleotides(e.engine, upper, nullptr, nullptr, nullptr);
    runPairSearch(e.engine, nullptr);
    ASSERT_TRUE(e.engine.sets());
    ASSERT_GT(e.engine.sets()->count(), 0);
    // Where each named oligo lies (a re-examination may change scores, never places).
    auto named = [&] {
      std::map<const Oligo*, std::pair<std::int32_t, int>> places;
      for (auto* n = e.engine.sets()->head(); n != nullptr; n = n->mNext) {
        std::vector<const Oligo*> slots;
        if (const Pair* p = asPair(n->mElement)) slots = {p->mUpper, p->mLower};
        if (const Tuple* t = asTuple(n->mElement)) slots = {t->mUpper, t->mLower, t->mUpperProbe, t->mLowerProbe};
        for (const Oligo* o : slots)
          if (o != nullptr) places[o] = {o->mPos, o->mLength};
      }
      return places;
    };
    const auto before = named();
    const std::int32_t results = e.engine.sets()->count();

    // A narrower Tm band, so that the second round drops oligos the results name.
    e.settings.strand.mTmRange = 0.5f;
    e.settings.params.mSelectMode = c.select;
    e.setUp();
    for (bool upper : {true, false}) searchForOligonucleotides(e.engine, upper, nullptr, nullptr, nullptr);
    ASSERT_EQ(e.engine.sets()->count(), results);
    EXPECT_EQ(named(), before);
    EXPECT_GT(e.engine.keptOligoCount(), 0u);  // some named oligo left the lists
    runPairSearch(e.engine, nullptr);
    EXPECT_GE(e.engine.sets()->count(), results);
    // Once the results are released, the next search frees what they kept.
    e.engine.params().mCover = false;
    e.engine.cleanup();
    e.engine.pinNamedOligos();
    e.engine.unpinOligos();
    EXPECT_EQ(e.engine.keptOligoCount(), 0u);
  }
}

TEST(OligoScoring, OptimalOligoScoresAThousandWithOnlyTmLimits) {
  Engine e;
  e.settings.subsearches.fill(false);
  e.settings.subsearches[static_cast<int>(Subsearch::TmLimits)] = true;
  e.setUp();
  // An oligo of the middle length (21) of the template; the search aims at its own Tm.
  std::string text = e.letters.substr(200, 21);
  const SearchParameters& p = e.engine.params();
  const TargetDuplexResult d = oligoTargetDuplex(text.data(), e.letters.data(), static_cast<int>(e.letters.size()),
                                                 200, 21, p.mDegrC, p.mLnConc, p.mLogSaltConc, true, false);
  ASSERT_TRUE(d.found);
  e.settings.targetTm = roundHalfAway(10.0f * d.Tm) / 10.0f;
  e.setUp();
  EXPECT_EQ(oligoScore(e.engine, text.data(), 21, 200, true, true, nullptr, nullptr), 1000.0f);
  // One letter longer costs the length penalty (and the Tm moves off the target).
  std::string longer = e.letters.substr(200, 22);
  EXPECT_LT(oligoScore(e.engine, longer.data(), 22, 200, true, true, nullptr, nullptr), 1000.0f);
}

TEST(OligoScoring, CreateOligoFillsTheListsAndRefusesSitesOutsideTheTemplate) {
  Engine e;
  e.setUp();
  EXPECT_EQ(createOligo(e.engine, 7, 100, 20, true, true, false), 0);
  EXPECT_EQ(createOligo(e.engine, 8, 300, 22, false, false, false), 1);
  EXPECT_EQ(createOligo(e.engine, 9, -1, 20, true, true, false), -1);
  EXPECT_EQ(createOligo(e.engine, 9, 1490, 20, true, true, false), -1);
  ASSERT_EQ(e.list(true, false).size(), 1u);
  ASSERT_EQ(e.list(false, true).size(), 1u);
  const Oligo* made = e.list(true, false)[0];
  EXPECT_EQ(made->mPos, 100);
  EXPECT_GT(made->mTm, 30.0f);
  EXPECT_EQ(e.engine.dbExport()->count(), 2);
  EXPECT_EQ(e.engine.dbExport()->head()->mElement->mId, 7);
  EXPECT_EQ(e.engine.dbExport()->head()->mElement->mOligo, made);
}

TEST(OligoScoring, ABeaconIsScoredOnlyWhenItsStemMeltsWithinTwoDegreesOfTheDuplex) {
  Engine e(600, Method::Beacons);
  e.settings.params.mConstrBeaconProbe = true;
  e.settings.params.m5BeaconProbe = "CGCGATC";
  e.settings.params.m3BeaconProbe = "GATCGCG";
  e.setUp();
  Oligo site;
  site.mPos = 300;
  site.mLength = 22;
  std::int32_t position = 0;
  std::string text = beaconText(e.engine, site, true, position);
  const auto n = static_cast<std::int32_t>(text.size());
  // The duplex Tm moves with the oligo concentration; the stem's does not. Find the
  // concentrations that put the two exactly 2.0 and 2.1 degrees apart.
  bool seen20 = false, seen21 = false;
  for (float lnConc = -380.0f; lnConc < -240.0f && !(seen20 && seen21); lnConc += 0.05f) {
    e.engine.params().mLnConc = lnConc;
    float tm = 0.0f, stemTm = 0.0f, score = 0.0f;
    const int r = testBeaconProbe(e.engine, text.data(), position, n, true, tm, stemTm, score);
    const float gap = std::fabs(stemTm - tm);
    const float scored = scoreBeaconProbe(e.engine, e.engine.strand(true).mParams, text.data(), position, n, true);
    if (std::fabs(gap - 2.0f) < 1e-4f) {
      seen20 = true;
      EXPECT_GE(r, 1) << tm << " " << stemTm;
      EXPECT_GT(scored, 0.0f);
    } else if (std::fabs(gap - 2.1f) < 1e-4f) {
      seen21 = true;
      EXPECT_EQ(r, -1) << tm << " " << stemTm;
      EXPECT_EQ(scored, 0.0f);
    }
  }
  EXPECT_TRUE(seen20);
  EXPECT_TRUE(seen21);
}

}  // namespace
}  // namespace tavrel
