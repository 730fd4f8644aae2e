// Scores of hand-made pairs, triples and quadruples, and the penalty terms behind the scores
// of the pair search's results.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "chem/nucleotides.h"
#include "pairs/candidate_tests.h"
#include "pairs/combination_scoring.h"
#include "pairs/pair_search.h"
#include "search/oligo_export.h"
#include "search/oligo_search.h"
#include "search/search_settings.h"
#include "template/template_structure.h"
#include "example_engine.h"

namespace tavrel {
namespace {

struct Engine : test_support::ExampleEngine {
  using ExampleEngine::ExampleEngine;
  // An oligo of the template site: upper-strand letters, or the reverse complement.
  std::string site(std::int32_t pos, std::int32_t length, bool upper) const {
    return oligoLetters(letters.data(), static_cast<std::int32_t>(letters.size()), false, pos, length, upper);
  }
  void searchAll() {
    if (engine.subsearchOn(Subsearch::HighSecondaryStructureRegions)) scanTemplateLoops(engine);
    searchForOligonucleotides(engine, true, nullptr, nullptr, nullptr);
    searchForOligonucleotides(engine, false, nullptr, nullptr, nullptr);
    runPairSearch(engine, nullptr);
  }
};

// Oligos with their texts kept alive beside the views.
struct Oligos {
  std::deque<std::string> texts;
  ScoredOligo make(std::string text, std::int32_t pos, std::int16_t score) {
    texts.push_back(std::move(text));
    return ScoredOligo{texts.back(), pos, score};
  }
};

TEST(CombinationScoring, OverlappingPrimersScoreZeroInEveryScorer) {
  Engine x(1500, Method::TaqMan);
  x.setUp();
  Oligos o;
  const ScoredOligo u = o.make(x.site(100, 20, true), 100, 800);
  const ScoredOligo overlapping = o.make(x.site(115, 20, false), 115, 800);  // shares 5 letters
  const ScoredOligo touching = o.make(x.site(120, 20, false), 120, 800);     // no letter between
  const ScoredOligo probe = o.make(x.site(130, 24, true), 130, 800);
  PenaltyBreakdown b;
  EXPECT_EQ(pairScore(x.engine, u, overlapping, &b), 0.0f);
  EXPECT_EQ(b.cutOff, "the primers overlap");
  EXPECT_GT(pairScore(x.engine, u, touching), 0.0f);
  EXPECT_EQ(tripleScore(x.engine, u, overlapping, probe, true), 0.0f);
  const ScoredOligo l = o.make(x.site(400, 20, false), 400, 800);
  const ScoredOligo innerUpper = o.make(x.site(110, 20, true), 110, 800);  // overlaps the outer upper
  const ScoredOligo innerLower = o.make(x.site(350, 20, false), 350, 800);
  EXPECT_EQ(quadrupleScore(x.engine, u, l, innerUpper, innerLower), 0.0f);
  EXPECT_EQ(quadrupleScore(x.engine, u, l, o.make(x.site(200, 20, true), 200, 800), o.make(x.site(190, 20, false), 190, 800)),
            0.0f);  // the inner pair overlaps
}

TEST(CombinationScoring, ScoreIsTheMeanLessItsTermsRoundedHalfAway) {
  Engine x;
  x.settings.params.mPenalize = true;  // with the Tm form, the Tm difference is penalised
  x.settings.params.mPenalizeTm = true;
  x.setUp();
  Oligos o;
  // 800 and 701: a mean of 750.5 before any term.
  const ScoredOligo u = o.make(x.site(100, 20, true), 100, 800);
  const ScoredOligo l = o.make(x.site(300, 22, false), 300, 701);
  PenaltyBreakdown b;
  const float score = pairScore(x.engine, u, l, &b);
  EXPECT_EQ(b.start, 750.5f);
  EXPECT_TRUE(b.cutOff.empty());
  EXPECT_EQ(score, roundHalfAway(b.start - b.total()));
  for (const PenaltyTerm& t : b.terms) EXPECT_GT(t.value, 0.0f) << t.name;
  // Without terms the half rounds away from zero.
  if (b.terms.empty()) {
    EXPECT_EQ(score, 751.0f);
  }
  // The breakdown is only a record: the score is the same without one.
  EXPECT_EQ(pairScore(x.engine, u, l), score);
  // The Tm term uses the Tm of each text on its site.
  const float tmU = scoredOligoTm(x.engine, u, true), tmL = scoredOligoTm(x.engine, l, false);
  EXPECT_GT(tmU, 40.0f);
  EXPECT_GT(tmL, 40.0f);
  const float tmTerm = tmDiffPenalty(x.engine.params(), tmU, tmL);
  float recorded = 0.0f;
  for (const PenaltyTerm& t : b.terms)
    if (std::string_view(t.name) == PenaltyName::kTmDiff) recorded = t.value;
  EXPECT_EQ(recorded, tmTerm);
}

TEST(CombinationScoring, LargeDimerPenaltyStopsAtZeroBeforeLaterTerms) {
  Engine x;
  x.settings.params.mMaxPenalty_3Dimer_Pairs = 1000;
  x.settings.params.mOK_TemplateGCMax = 0.0f;  // every product would also pay a GC term
  x.setUp();
  Oligos o;
  // Two primers whose 3' ends pair with each other over eight letters.
  const ScoredOligo u = o.make("ACGTTAGCAGCGCGCGCG", 100, 60);
  const ScoredOligo l = o.make("TTGACCAACGCGCGCGCG", 400, 60);
  PenaltyBreakdown b;
  EXPECT_EQ(pairScore(x.engine, u, l, &b), 0.0f);
  ASSERT_FALSE(b.terms.empty());
  EXPECT_STREQ(b.terms.back().name, PenaltyName::kDimers);
  EXPECT_GT(b.terms.back().value, 60.0f);
  // The same primers with high scores go on to the GC stage.
  PenaltyBreakdown high;
  EXPECT_GE(pairScore(x.engine, {u.text, u.pos, 30000}, {l.text, l.pos, 30000}, &high), 0.0f);
  ASSERT_GE(high.terms.size(), 2u);
  EXPECT_STREQ(high.terms.back().name, PenaltyName::kGCHigh);
}

TEST(CombinationScoring, TripleFollowsTheSearchMethod) {
  struct Case {
    Method method;
    enum { Pair, Zero, Own } expect;
  };
  const Case cases[] = {
      {Method::CompatiblePairs, Case::Pair},  {Method::CompatibleWithForward, Case::Pair},
      {Method::CompatibleWithReverse, Case::Pair}, {Method::NestedPrimers, Case::Zero},
      {Method::Sequencing, Case::Zero},       {Method::Hybridization, Case::Zero},
      {Method::TaqMan, Case::Own},            {Method::TaqManCompatibleWithSelectedPrimers, Case::Own},
  };
  for (const Case& c : cases) {
    Engine x(1500, c.method);
    x.setUp();
    Oligos o;
    const ScoredOligo u = o.make(x.site(100, 20, true), 100, 700);
    const ScoredOligo l = o.make(x.site(300, 20, false), 300, 700);
    // A probe far from the primers' score, so that ignoring it shows.
    const ScoredOligo probe = o.make(x.site(180, 25, false), 180, 100);
    const float pair = pairScore(x.engine, u, l);
    const float triple = tripleScore(x.engine, u, l, probe, false);
    SCOPED_TRACE(static_cast<int>(c.method));
    ASSERT_GT(pair, 0.0f);
    if (c.expect == Case::Pair) {
      EXPECT_EQ(triple, pair);
    }
    if (c.expect == Case::Zero) {
      EXPECT_EQ(triple, 0.0f);
    }
    if (c.expect == Case::Own) {
      EXPECT_LT(triple, pair);
    }
  }
}

TEST(CombinationScoring, ProbeMayTouchEitherPrimerButNotOverlapIt) {
  Engine x(1500, Method::TaqMan);
  x.setUp();
  Oligos o;
  const ScoredOligo u = o.make(x.site(100, 20, true), 100, 900);
  const ScoredOligo l = o.make(x.site(200, 20, false), 200, 900);
  struct Case {
    std::int32_t pos, length;
    bool scores;
  };
  const Case cases[] = {
      {120, 24, true},   // starts right after the upper primer
      {176, 24, true},   // ends right before the lower primer
      {119, 24, false},  // shares a letter with the upper primer
      {177, 24, false},  // shares a letter with the lower primer
  };
  for (const Case& c : cases) {
    const ScoredOligo probe = o.make(x.site(c.pos, c.length, true), c.pos, 900);
    PenaltyBreakdown b;
    const float score = tripleScore(x.engine, u, l, probe, true, &b);
    EXPECT_EQ(score > 0.0f, c.scores) << c.pos;
    if (!c.scores) {
      EXPECT_EQ(b.cutOff, "the probe does not lie between the primers");
    }
  }
}

TEST(CombinationScoring, QuadruplesInTheWrongOrderScoreZero) {
  Engine x(1500, Method::NestedPrimers);
  x.setUp();
  Oligos o;
  auto up = [&](std::int32_t pos) { return o.make(x.site(pos, 20, true), pos, 800); };
  auto down = [&](std::int32_t pos) { return o.make(x.site(pos, 20, false), pos, 800); };
  const ScoredOligo u = up(100), l = down(500), u2 = up(140), l2 = down(450);
  EXPECT_GT(quadrupleScore(x.engine, u, l, u2, l2), 0.0f);
  struct Case {
    const char* what;
    ScoredOligo u, l, u2, l2;
  };
  const Case cases[] = {
      {"outer lower before outer upper", down(500), up(100), u2, l2},
      {"inner upper before outer upper", u2, l, u, l2},
      {"inner upper after outer lower", u, l, up(520), l2},
      {"inner lower after outer lower", u, l, u2, down(560)},
      {"inner lower overlaps outer lower", u, l, u2, down(490)},
  };
  for (const Case& c : cases) {
    PenaltyBreakdown b;
    EXPECT_EQ(quadrupleScore(x.engine, c.u, c.l, c.u2, c.l2, &b), 0.0f) << c.what;
    EXPECT_FALSE(b.cutOff.empty()) << c.what;
    EXPECT_TRUE(b.terms.empty()) << c.what;
  }
}

// The natives hand over any position: far outside the template nothing is read there and
// nothing overflows.
TEST(CombinationScoring, PositionsFarOutsideTheTemplate) {
  Engine x(400, Method::TaqMan);
  x.settings.params.mPenalize = true;
  x.setUp();
  scanTemplateLoops(x.engine);
  Oligos o;
  const std::int32_t far[] = {INT32_MIN, -1000, -5, 395, 100000, INT32_MAX - 10, INT32_MAX};
  for (std::int32_t a : far) {
    for (std::int32_t b : far) {
      const ScoredOligo u = o.make("ACGTACGTACGTACGTACGT", a, 800);
      const ScoredOligo l = o.make("TTGCATGCAAGTCCGATCGA", b, 800);
      const ScoredOligo p = o.make("GGATCCAAGCTTGCATGCCTGCAG", a / 2 + b / 2, 800);
      const float pair = pairScore(x.engine, u, l);
      EXPECT_GE(pair, 0.0f);
      EXPECT_LE(pair, 800.0f);
      EXPECT_GE(tripleScore(x.engine, u, l, p, true), 0.0f);
      EXPECT_GE(quadrupleScore(x.engine, u, l, p, l), 0.0f);
    }
  }
}

TEST(CombinationScoring, LeavesResultsAndCountersAloneAndNeverRejectsForALoop) {
  Engine x(1000, Method::CompatiblePairs);
  x.settings.strand.mMinOligoLength = 20;
  x.settings.strand.mMaxOligoLength = 22;
  x.setUp();
  x.searchAll();
  ASSERT_TRUE(x.engine.sets());
  const std::int32_t count = x.engine.sets()->count();
  ASSERT_GT(count, 0);
  const std::int32_t tests = x.engine.pairTests();
  const std::vector<std::int32_t> setTests = x.engine.setTestCounts();
  const std::int32_t upperPrimers = x.engine.strand(true).mPrimers->count();
  const auto loops = x.engine.templateStructure().templateLoops();
  ASSERT_FALSE(loops.empty());

  // Every loop counts, none rejects: a limit no loop passes leaves the scorers unchanged
  // but for the terms themselves.
  x.engine.mplxParams().mTemplateLoopDGLim = 100.0f;
  Oligos o;
  const ScoredOligo u = o.make(x.site(10, 20, true), 10, 900);
  const ScoredOligo l = o.make(x.site(950, 20, false), 950, 900);
  PenaltyBreakdown b;
  EXPECT_GT(pairScore(x.engine, u, l, &b), 0.0f);
  ASSERT_FALSE(b.terms.empty());
  EXPECT_STREQ(b.terms.begin()->name, PenaltyName::kTemplateLoops);
  tripleScore(x.engine, u, l, o.make(x.site(500, 24, true), 500, 900), true);
  quadrupleScore(x.engine, u, l, o.make(x.site(50, 20, true), 50, 900), o.make(x.site(900, 20, false), 900, 900));

  EXPECT_EQ(x.engine.sets()->count(), count);
  EXPECT_EQ(x.engine.pairTests(), tests);
  EXPECT_EQ(x.engine.setTestCounts(), setTests);
  EXPECT_EQ(x.engine.strand(true).mPrimers->count(), upperPrimers);
  EXPECT_FALSE(x.engine.pairSearch().mStopInner);
}

// The terms the pair search records for its results add up to their scores: results
// admitted, results written over in place by a better combination of the same primers (the
// admission answers false for those), and with the rules that keep oligos apart and a short
// list.
TEST(PenaltyLog, AdmittedResultsCarryTheTermsOfTheirScores) {
  for (Method method : {Method::CompatiblePairs, Method::TaqMan, Method::NestedPrimers})
  for (bool apart : {false, true}) {
    SCOPED_TRACE(static_cast<int>(method));
    SCOPED_TRACE(apart);
    Engine x(method == Method::NestedPrimers ? 600 : 1000, method);
    x.settings.params.mPenalize = true;
    x.settings.params.mPenalizeTm = true;
    if (apart) {
      x.settings.params.mNoOverlappingOligos = true;
      x.settings.params.mAllowOnlyOne = true;
      x.settings.params.mMaxPair = 5;
    }
    x.settings.strand.mMinOligoLength = 20;
    x.settings.strand.mMaxOligoLength = 22;
    // Short lists keep the nested search quick.
    x.settings.strand.mTmRange = method == Method::NestedPrimers ? 0.3f : 1.0f;
    if (method == Method::NestedPrimers) x.settings.maxProdLen = 400;
    x.setUp();
    x.engine.penaltyLog().enable(true);
    x.searchAll();
    ASSERT_TRUE(x.engine.sets());
    int checked = 0;
    for (auto* node = x.engine.sets()->head(); node != nullptr; node = node->mNext) {
      const Oligo *u = nullptr, *l = nullptr, *pu = nullptr, *pl = nullptr;
      std::int16_t score = 0;
      if (const Pair* pair = asPair(node->mElement)) {
        u = pair->mUpper, l = pair->mLower, score = pair->mScore;
      } else if (const Tuple* tuple = asTuple(node->mElement)) {
        u = tuple->mUpper, l = tuple->mLower, pu = tuple->mUpperProbe, pl = tuple->mLowerProbe, score = tuple->mScore;
      }
      const PenaltyBreakdown* b = x.engine.penaltyLog().find({u, l, pu, pl});
      ASSERT_NE(b, nullptr);
      const float rest = b->start - b->total();
      if (score > 0) {
        EXPECT_NEAR(rest, score, 0.5f + 1e-3f);
      }
      else EXPECT_LE(rest, 0.5f);
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
  // Off by default: nothing is kept.
  Engine quiet;
  quiet.settings.strand.mMinOligoLength = 20;
  quiet.settings.strand.mMaxOligoLength = 22;
  quiet.setUp();
  quiet.searchAll();
  ASSERT_TRUE(quiet.engine.sets());
  const auto* first = asPair(quiet.engine.sets()->head()->mElement);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(quiet.engine.penaltyLog().find({first->mUpper, first->mLower, nullptr, nullptr}), nullptr);
}

// The log keeps the latest breakdown of each combination, and a pruning keeps exactly the
// combinations asked for, however often it runs.
TEST(PenaltyLog, PruningKeepsTheLatestTermsOfTheCombinationsAsked) {
  std::vector<Oligo> oligos(64);
  auto key = [&](int i) { return PenaltyLog::Key{&oligos[i % 64], &oligos[(i / 64) % 64], nullptr, nullptr}; };
  auto terms = [](float start) {
    PenaltyBreakdown b;
    b.start = start;
    b.add(PenaltyName::kGap, 1.0f);
    return b;
  };
  PenaltyLog log;
  log.record(key(0), terms(1.0f));
  EXPECT_EQ(log.find(key(0)), nullptr);  // off: nothing kept
  log.enable(true);
  int prunings = 0;
  for (int i = 0; i < 40000; ++i) {
    log.record(key(i % 4000), terms(static_cast<float>(i)));
    if (log.wantsPruning()) {
      ++prunings;
      log.retain([&](const PenaltyLog::Key& k) { return k[0] == &oligos[0] || k[0] == &oligos[1]; });
    }
  }
  EXPECT_GE(prunings, 3);
  for (int k : {0, 1, 64, 65, 3905}) {
    const PenaltyBreakdown* b = log.find(key(k));
    ASSERT_NE(b, nullptr) << k;
    EXPECT_EQ(b->start, static_cast<float>(36000 + k)) << k;  // the last of its ten records
    ASSERT_EQ(b->terms.size(), 1u);
    EXPECT_STREQ(b->terms.begin()->name, PenaltyName::kGap);
  }
  log.retain([](const PenaltyLog::Key&) { return false; });
  EXPECT_EQ(log.find(key(0)), nullptr);
  EXPECT_FALSE(log.wantsPruning());
}

// A name noted twice adds to its first entry; a term that did not lower the score is left out.
TEST(PenaltyLog, ABreakdownAddsRepeatedNamesAndSkipsTermsThatDoNotLower) {
  PenaltyBreakdown b;
  b.add(PenaltyName::kGap, 2.0f);
  b.add(PenaltyName::kDimers, 0.0f);
  b.add(PenaltyName::kPrimerProbeTm, 1.5f);
  b.add(std::string(PenaltyName::kGap).c_str(), 0.5f);  // the same name at another address
  b.add(PenaltyName::kPrimerProbeTm, -1.0f);
  ASSERT_EQ(b.terms.size(), 2u);
  EXPECT_STREQ(b.terms.begin()->name, PenaltyName::kGap);
  EXPECT_EQ(b.terms.begin()->value, 2.5f);
  EXPECT_STREQ(b.terms.back().name, PenaltyName::kPrimerProbeTm);
  EXPECT_EQ(b.total(), 4.0f);
}

}  // namespace
}  // namespace tavrel
