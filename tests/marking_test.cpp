// Use marks, nested sorting, the background result limit, the exported counters and the
// covered-region bookkeeping of the cover mode.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "template/alignment_arrays.h"
#include "template/cover_regions.h"
#include "template/marking.h"
#include "template/search_statistics.h"

namespace tavrel {
namespace {

constexpr std::int32_t kStale = 77;  // a mark left over from earlier work

// An engine over 1000 letters, set up (without the full setup) for a method; the caller may
// change the parameters first.
struct Engine {
  std::string letters = std::string(1000, 'A');
  SearchSetup in;
  SearchExpert engine;
  explicit Engine(Method method = Method::CompatiblePairs) {
    in.params.mSearchMethod = methodCode(method);
    in.params.mStartU = in.params.mStartL = 0;
    in.params.mEndU = in.params.mEndL = 999;
  }
  void setUp() {
    engine.attachTemplate(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    engine.setup(in, false);
  }

  // A new oligo at `pos` with a stale mark, appended to one of the strand's lists.
  Oligo* add(OwnedList<Oligo*>& list, std::int32_t pos, float score = 500.0f) {
    if (!list) list.reset(new List<Oligo*>());
    auto* o = new Oligo(pos, 20);
    o->mScore = score;
    o->mTm = 60.0f;
    o->setAuxInt(kStale);
    list->append(o);
    return o;
  }
  Oligo* primer(bool upper, std::int32_t pos, float score = 500.0f) { return add(engine.strand(upper).mPrimers, pos, score); }
  Oligo* probe(bool upper, std::int32_t pos, float score = 500.0f) { return add(engine.strand(upper).mProbes, pos, score); }

  Tuple* tuple(Oligo* u, Oligo* l, Oligo* pu, Oligo* pl) {
    auto* t = new Tuple();
    t->mUpper = u;
    t->mLower = l;
    t->mUpperProbe = pu;
    t->mLowerProbe = pl;
    appendSet(t);
    return t;
  }
  Pair* pair(Oligo* u, Oligo* l) {
    auto* p = new Pair();
    p->mUpper = u;
    p->mLower = l;
    appendSet(p);
    return p;
  }
  void appendSet(Set* s) {
    if (!engine.sets()) engine.sets().reset(new List<Set*>());
    engine.sets()->append(s);
  }

  std::vector<Oligo*> list(bool upper, bool probes) {
    std::vector<Oligo*> v;
    const auto& l = probes ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers;
    if (l)
      for (auto* n = l->head(); n != nullptr; n = n->mNext) v.push_back(n->mElement);
    return v;
  }
};

std::int32_t markOf(const Oligo* o) { return o->auxInt(); }

TEST(Marking, WithoutResultsEveryMarkIsZero) {
  Engine e;
  e.setUp();
  Oligo* all[] = {e.primer(true, 10), e.primer(false, 300), e.probe(true, 100), e.probe(false, 200),
                  e.add(e.engine.strand(true).mEarlierPrimers, 5), e.add(e.engine.strand(false).mEarlierPrimers, 400)};
  markUsedOligos(e.engine);  // no set list at all
  for (const Oligo* o : all) EXPECT_EQ(markOf(o), 0);
  for (Oligo* o : all) o->setAuxInt(kStale);
  e.engine.sets().reset(new List<Set*>());
  markUsedOligos(e.engine);  // an empty set list
  for (const Oligo* o : all) EXPECT_EQ(markOf(o), 0);
}

TEST(Marking, MembersMarkedByMethod) {
  const struct {
    Method method;
    bool probesMarked;
  } cases[] = {
      {Method::CompatiblePairs, false},
      {Method::CompatibleWithForward, false},
      {Method::Sequencing, false},
      {Method::TaqMan, true},
      {Method::TaqManCompatibleWithUpper, true},
      {Method::TaqManCompatibleWithLower, true},
      {Method::TaqManCompatibleWithSelectedPrimers, true},
      {Method::Beacons, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kMethodNames[static_cast<std::size_t>(c.method)]);
    Engine e(c.method);
    e.setUp();
    Oligo* u = e.primer(true, 10);
    Oligo* unusedU = e.primer(true, 20);
    Oligo* l = e.primer(false, 300);
    Oligo* pu = e.probe(true, 100);
    Oligo* pl = e.probe(false, 200);
    Oligo* unusedProbe = e.probe(false, 210);
    e.tuple(u, l, pu, nullptr);
    e.tuple(u, l, nullptr, pl);
    markUsedOligos(e.engine);
    EXPECT_EQ(markOf(u), 1);
    EXPECT_EQ(markOf(l), 1);
    EXPECT_EQ(markOf(unusedU), 0);
    EXPECT_EQ(markOf(unusedProbe), 0);
    EXPECT_EQ(markOf(pu), c.probesMarked ? 1 : 0);
    EXPECT_EQ(markOf(pl), c.probesMarked ? 1 : 0);
  }
}

TEST(Marking, PairsOfThePartnerSearchMarkTheirOnePrimer) {
  Engine e(Method::CompatibleWithForward);
  e.setUp();
  Oligo* l = e.primer(false, 300);
  Oligo* other = e.primer(false, 320);
  e.pair(nullptr, l);
  markUsedOligos(e.engine);
  EXPECT_EQ(markOf(l), 1);
  EXPECT_EQ(markOf(other), 0);
}

TEST(Marking, MembersOutsideTheListsAreLeftAlone) {
  Engine e(Method::TaqMan);
  e.setUp();
  Oligo foreign(50, 20);
  foreign.setAuxInt(kStale);
  Oligo* u = e.primer(true, 10);
  e.tuple(u, &foreign, &foreign, nullptr);
  markUsedOligos(e.engine);
  EXPECT_EQ(markOf(u), 1);
  EXPECT_EQ(markOf(&foreign), kStale);
}

// Results S2 = (B, E | F, G) and S1 = (A, C | B, D): B is the outer upper primer of S2 and
// the inner upper primer of S1.
struct NestedResults {
  Engine e{Method::NestedPrimers};
  Oligo *A, *B, *F, *C, *D, *E, *G;
  Tuple *s1, *s2;
  explicit NestedResults(bool consensus = false) {
    if (consensus) {
      e.in.params.mSubsearches.assign(static_cast<std::size_t>(numberOfSubsearches()), 0);
      e.in.params.setSubsearch(Subsearch::ConsensusPrimers, true);
    }
    e.setUp();
    A = e.primer(true, 10);
    B = e.primer(true, 40);
    F = e.primer(true, 70);
    C = e.primer(false, 500);
    D = e.primer(false, 470);
    E = e.primer(false, 450);
    G = e.primer(false, 420);
  }
};

TEST(Marking, NestedPrimerUsedInBothRolesIsCopied) {
  NestedResults n;
  n.s2 = n.e.tuple(n.B, n.E, n.F, n.G);
  n.s1 = n.e.tuple(n.A, n.C, n.B, n.D);
  markUsedOligos(n.e.engine);

  // Outer primers stay, inner ones move to the probe lists; B exists twice.
  EXPECT_EQ(n.e.list(true, false), (std::vector<Oligo*>{n.A, n.B}));
  EXPECT_EQ(n.e.list(false, false), (std::vector<Oligo*>{n.C, n.E}));
  const std::vector<Oligo*> probesU = n.e.list(true, true);
  ASSERT_EQ(probesU.size(), 2u);
  Oligo* copy = probesU[0];
  EXPECT_EQ(probesU[1], n.F);
  EXPECT_EQ(n.e.list(false, true), (std::vector<Oligo*>{n.G, n.D}));

  EXPECT_NE(copy, n.B);
  EXPECT_EQ(copy->mPos, n.B->mPos);
  EXPECT_EQ(copy->mLength, n.B->mLength);
  EXPECT_EQ(copy->mScore, n.B->mScore);
  EXPECT_EQ(copy->mTm, n.B->mTm);
  EXPECT_EQ(dynamic_cast<ConsensusOligo*>(copy), nullptr);

  EXPECT_EQ(n.s1->mUpperProbe, copy);
  EXPECT_EQ(n.s2->mUpper, n.B);
  for (const Oligo* o : std::vector<const Oligo*>{n.A, n.B, n.F, n.C, n.D, n.E, n.G, copy}) EXPECT_EQ(markOf(o), 1);
}

TEST(Marking, NestedInnerRoleMetFirstIsCopiedThere) {
  // The same results in the other order: B is met as an inner primer first.
  NestedResults n;
  n.s1 = n.e.tuple(n.A, n.C, n.B, n.D);
  n.s2 = n.e.tuple(n.B, n.E, n.F, n.G);
  markUsedOligos(n.e.engine);
  const std::vector<Oligo*> probesU = n.e.list(true, true);
  ASSERT_EQ(probesU.size(), 2u);
  EXPECT_EQ(n.s1->mUpperProbe, probesU[0]);
  EXPECT_EQ(probesU[1], n.F);
  EXPECT_EQ(n.e.list(true, false), (std::vector<Oligo*>{n.A, n.B}));
  EXPECT_EQ(n.e.list(false, true), (std::vector<Oligo*>{n.D, n.G}));
  EXPECT_EQ(markOf(probesU[0]), 1);
  EXPECT_EQ(markOf(n.B), 1);
}

TEST(Marking, NestedLowerPrimerInBothRoles) {
  NestedResults n;
  // E is the outer lower primer of the first result and the inner lower of the second.
  n.s2 = n.e.tuple(n.B, n.E, n.F, n.G);
  n.s1 = n.e.tuple(n.A, n.C, nullptr, n.E);
  markUsedOligos(n.e.engine);
  const std::vector<Oligo*> probesL = n.e.list(false, true);
  ASSERT_EQ(probesL.size(), 2u);
  Oligo* copy = probesL[0];  // made when the first result is met
  EXPECT_NE(copy, n.E);
  EXPECT_EQ(copy->mPos, n.E->mPos);
  EXPECT_EQ(probesL[1], n.G);
  EXPECT_EQ(n.s1->mLowerProbe, copy);
  EXPECT_EQ(n.e.list(false, false), (std::vector<Oligo*>{n.C, n.D, n.E}));
  EXPECT_EQ(markOf(n.D), 0);
}

TEST(Marking, NestedConsensusCopyCarriesItsAlignments) {
  NestedResults n(true);
  ASSERT_TRUE(n.e.engine.consensus());
  // Replace B by a consensus oligo with one alignment.
  auto* b = new ConsensusOligo(40, 20);
  b->mScore = 700.0f;
  b->mAlignments = new List<TAlignment*>();
  auto* a = new TAlignment();
  a->mOligoText = "ACGT";
  a->mSiteText = "TGCA";
  b->mAlignments->append(a);
  n.e.engine.strand(true).mPrimers->append(b);
  n.e.tuple(b, n.E, n.F, n.G);
  Tuple* s1 = n.e.tuple(n.A, n.C, b, n.D);
  markUsedOligos(n.e.engine);
  auto* copy = dynamic_cast<ConsensusOligo*>(s1->mUpperProbe);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, b);
  EXPECT_EQ(copy->mScore, 700.0f);
  ASSERT_NE(copy->mAlignments, nullptr);
  ASSERT_NE(copy->mAlignments, b->mAlignments);
  ASSERT_EQ(copy->mAlignments->count(), 1);
  EXPECT_NE(copy->mAlignments->head()->mElement, a);
  EXPECT_EQ(copy->mAlignments->head()->mElement->mSiteText, "TGCA");
}

TEST(Marking, NestedInnerPrimerOutsideThePrimerListStaysPut) {
  // An inner primer that already sits in the probe list is not appended a second time.
  NestedResults n;
  Oligo* inner = n.e.probe(true, 60);
  n.e.tuple(n.A, n.C, inner, nullptr);
  markUsedOligos(n.e.engine);
  EXPECT_EQ(n.e.list(true, true), (std::vector<Oligo*>{inner}));
  EXPECT_EQ(markOf(inner), 1);
}

// ---- best results ----

std::vector<float> scores(const std::vector<Oligo*>& v) {
  std::vector<float> s;
  for (const Oligo* o : v) s.push_back(o->mScore);
  return s;
}

TEST(BestResults, KeepsTheBestOverAllListsFirstOfEqualScores) {
  Engine e;
  e.in.params.mNumOfResultsPerFile = 2;
  e.setUp();
  Oligo* first5 = e.primer(true, 10, 5.0f);
  e.primer(true, 20, 9.0f);
  e.primer(true, 30, 5.0f);
  retainBestResults(e.engine);
  EXPECT_EQ(scores(e.list(true, false)), (std::vector<float>{5.0f, 9.0f}));
  EXPECT_EQ(e.list(true, false)[0], first5);

  // The walk runs over upper primers, lower primers, upper probes and lower probes.
  Engine f;
  f.in.params.mNumOfResultsPerFile = 3;
  f.setUp();
  f.primer(true, 10, 400.0f);
  f.primer(false, 300, 100.0f);
  f.primer(false, 310, 800.0f);
  f.probe(true, 100, 100.0f);  // equal to the lower primer's score: the later one goes
  f.probe(false, 200, 600.0f);
  retainBestResults(f.engine);
  EXPECT_EQ(scores(f.list(true, false)), (std::vector<float>{400.0f}));
  EXPECT_EQ(scores(f.list(false, false)), (std::vector<float>{800.0f}));
  EXPECT_TRUE(f.list(true, true).empty());
  EXPECT_EQ(scores(f.list(false, true)), (std::vector<float>{600.0f}));
}

TEST(BestResults, LimitZeroDeletesEverythingAndNothingPointsAtDeletedOligos) {
  Engine e(Method::TaqMan);
  e.in.params.mNumOfResultsPerFile = 2;
  e.setUp();
  Oligo* u = e.primer(true, 10, 900.0f);
  Oligo* l = e.primer(false, 300, 800.0f);
  Oligo* p = e.probe(true, 100, 100.0f);
  e.tuple(u, l, nullptr, nullptr);  // kept
  e.tuple(u, l, p, nullptr);        // uses the deleted probe: goes with it
  e.engine.dbExport().reset(new List<TDBExport*>());
  e.engine.dbExport()->append(new TDBExport{7, u});
  e.engine.dbExport()->append(new TDBExport{8, p});
  retainBestResults(e.engine);
  EXPECT_EQ(e.list(true, true).size(), 0u);
  ASSERT_EQ(e.engine.sets()->count(), 1);
  EXPECT_EQ(asTuple(e.engine.sets()->head()->mElement)->mUpperProbe, nullptr);
  EXPECT_EQ(e.engine.dbExport()->head()->mElement->mOligo, u);
  EXPECT_EQ(e.engine.dbExport()->tail()->mElement->mOligo, nullptr);
  markUsedOligos(e.engine);  // safe on what is left
  EXPECT_EQ(markOf(u), 1);

  Engine z;
  z.in.params.mNumOfResultsPerFile = 0;
  z.setUp();
  retainBestResults(z.engine);  // no lists at all
  z.primer(true, 10);
  z.probe(false, 10);
  retainBestResults(z.engine);
  EXPECT_TRUE(z.list(true, false).empty());
  EXPECT_TRUE(z.list(false, true).empty());
}

// ---- statistics ----

TEST(Statistics, PerFileStatisticsSummedOverBothStrands) {
  using V = std::vector<std::int32_t>;
  const struct {
    V upper, lower;
    std::optional<V> expected;
  } cases[] = {
      {{4, 1, 3, 1}, {2, 0, 2, 0}, V{6, 1, 5, 1}},
      {{}, {2, 0, 2, 0}, V{2, 0, 2, 0}},
      {{4, 1}, {}, V{4, 1}},
      {{}, {}, std::nullopt},
      {{4, 1}, {2, 0, 2, 0}, V{6, 1, 2, 0}},  // a longer lower array lengthens the sums
      {{4, 1, 7, 7}, {2, 0}, V{6, 1, 7, 7}},
  };
  for (FileStatistics kind : {FileStatistics::OtherFiles, FileStatistics::ConsensusPrimers,
                              FileStatistics::ConsensusProbes}) {
    for (const auto& c : cases) {
      Engine e;
      e.setUp();
      fileStatistics(e.engine.strand(true), kind) = c.upper;
      fileStatistics(e.engine.strand(false), kind) = c.lower;
      EXPECT_EQ(summedFileStatistics(e.engine, kind), c.expected);
      // The upper strand's array keeps the sums when both strands had one.
      if (!c.upper.empty() && !c.lower.empty()) {
        EXPECT_EQ(fileStatistics(e.engine.strand(true), kind), *c.expected);
      }
      EXPECT_EQ(fileStatistics(e.engine.strand(false), kind), c.lower);
    }
  }
}

TEST(Statistics, CountersHaveTheCallersLength) {
  Engine e(Method::TaqMan);
  e.setUp();
  const auto n = static_cast<std::size_t>(numberOfSubsearches());
  e.engine.strand(true).mSubsearchHits = {5, 6, 7};  // shorter than the codes say
  std::vector<std::int32_t> hits = subsearchHitsForExport(e.engine, true);
  ASSERT_EQ(hits.size(), n);
  EXPECT_EQ(hits[0], 5);
  EXPECT_EQ(hits[2], 7);
  EXPECT_EQ(hits[n - 1], 0);
  e.engine.strand(false).mSubsearchHits.assign(n + 5, 9);  // longer
  EXPECT_EQ(subsearchHitsForExport(e.engine, false), std::vector<std::int32_t>(n, 9));

  e.engine.setTestCounts() = {1, 2, 3, 4};
  EXPECT_EQ(setTestCountsForExport(e.engine), (std::vector<std::int32_t>{1, 2, 3, 4}));
  e.engine.setTestCounts().clear();  // methods without set tests keep no counters
  EXPECT_EQ(setTestCountsForExport(e.engine),
            std::vector<std::int32_t>(static_cast<std::size_t>(numberOfSetTests()), 0));
}

// ---- covered regions ----

std::optional<std::vector<std::int32_t>> uncovered(const SearchExpert& e) {
  const auto& u = e.coverState().mUncovered;
  return u ? std::optional(u->intervals()) : std::nullopt;
}

Region regionOf(std::vector<std::int32_t> flat) {
  return Region(flat.data(), static_cast<std::int32_t>(flat.size()));
}

TEST(CoverRegions, UncoveredIsTheSelectedRegionLessTheCovered) {
  using V = std::vector<std::int32_t>;
  const struct {
    V selected;
    std::optional<V> covered;
    std::optional<V> expected;
  } cases[] = {
      {{0, 99}, V{0, 99}, std::nullopt},  // all covered
      {{0, 99}, V{0, 49}, V{50, 99}},
      {{0, 99}, std::nullopt, V{0, 99}},  // nothing covered yet
      {{0, 99}, V{}, V{0, 99}},
      {{0, 99}, V{10, 19, 30, 39}, V{0, 9, 20, 29, 40, 99}},
      {{0, 49, 60, 99}, V{0, 99}, V{}},  // covered beyond the selection, not equal to it
      {{}, V{}, std::nullopt},
      {{}, std::nullopt, V{}},
  };
  for (const auto& c : cases) {
    Engine e;
    e.in.selectedRegion = c.selected;
    e.setUp();
    CoverState& cover = e.engine.coverState();
    cover.mUncovered = regionOf({1, 2});  // replaced on every update
    if (c.covered) cover.mCovered = regionOf(*c.covered);
    updateUncovered(e.engine);
    EXPECT_EQ(uncovered(e.engine), c.expected);
  }
}

TEST(CoverRegions, SearchRegionsReachIntoTheStretchesLeft) {
  using V = std::vector<std::int32_t>;
  auto regions = [](bool overlapping, std::optional<V> uncoveredList, std::optional<V> gaps) {
    Engine e;
    e.in.params.mOverlappingProducts = overlapping;
    e.setUp();
    e.engine.params().mMaxProdLen = 300;
    CoverState& cover = e.engine.coverState();
    if (uncoveredList) cover.mUncovered = regionOf(*uncoveredList);
    cover.mGaps = gaps;
    updateSearchRegions(e.engine);
    return std::pair{*e.engine.strand(true).mSearchRegion, *e.engine.strand(false).mSearchRegion};
  };
  // The worked example: [500, 600] with maximum product 300 in a window 0 .. 999.
  EXPECT_EQ(regions(true, V{500, 600}, std::nullopt), std::pair(V{201, 600}, V{500, 899}));
  // Without overlapping products the gaps are the source, not the uncovered region.
  EXPECT_EQ(regions(false, V{0, 10}, V{500, 600}), std::pair(V{201, 600}, V{500, 899}));
  // Clipped to the strand windows; stretches whose reach overlaps are merged.
  EXPECT_EQ(regions(true, V{100, 150, 400, 450, 900, 990}, std::nullopt),
            std::pair(V{0, 450, 601, 990}, V{100, 749, 900, 999}));
  // Nothing left to cover: empty search regions, not absent ones.
  EXPECT_EQ(regions(true, std::nullopt, V{500, 600}), std::pair(V{}, V{}));
  EXPECT_EQ(regions(false, V{500, 600}, std::nullopt), std::pair(V{}, V{}));
}

TEST(CoverRegions, ExtremeValuesDoNotOverflow) {
  Engine e;
  e.in.params.mOverlappingProducts = true;
  e.setUp();
  e.engine.params().mMaxProdLen = std::numeric_limits<std::int32_t>::max();
  e.engine.setSearchRanges(true, std::numeric_limits<std::int32_t>::min(), 0);
  e.engine.setSearchRanges(false, 0, std::numeric_limits<std::int32_t>::max());
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const std::int32_t small = std::numeric_limits<std::int32_t>::min();
  e.engine.coverState().mUncovered = regionOf({small, small + 1, big - 1, big});
  updateSearchRegions(e.engine);
  // Upper: max(a - maxProdLen + 1, window start); lower: min(b + maxProdLen - 1, window end),
  // computed without wrapping.
  EXPECT_EQ(*e.engine.strand(true).mSearchRegion, (std::vector<std::int32_t>{small, small + 1, 0, big}));
  EXPECT_EQ(*e.engine.strand(false).mSearchRegion, (std::vector<std::int32_t>{small, -1, big - 1, big}));
}

}  // namespace
}  // namespace tavrel
