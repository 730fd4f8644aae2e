// The pair search's shortcuts against the literal computation: the dimer search through the
// 3' ends against findDimers, and whole pair searches with the work tables on and off
// (results, scores, GC, counters), for the enumerations and settings that take each path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/nucleotides.h"
#include "pairs/pair_search.h"
#include "search/oligo_search.h"
#include "search/oligo_tests.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"
#include "template/lazy_template_loops.h"
#include "template/template_structure.h"

namespace tavrel {
namespace {

std::string reverseComplement(std::string text) {
  reverseComplementInPlace(text.data(), static_cast<int>(text.size()), false);
  return text;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameSlot(const DimerSlot& fast, const DimerSlot& literal, const std::string& what) {
  EXPECT_EQ(fast.length, literal.length) << what;
  if (literal.empty() || fast.empty()) return;
  EXPECT_EQ(fast.topPos, literal.topPos) << what;
  EXPECT_EQ(fast.bottomPos, literal.bottomPos) << what;
  EXPECT_EQ(fast.pairs, literal.pairs) << what;
  EXPECT_TRUE(sameBits(fast.h, literal.h) && sameBits(fast.s, literal.s) && sameBits(fast.dG, literal.dG)) << what;
}

std::string randomText(std::mt19937& rng, int length, const std::string& alphabet) {
  std::string t(static_cast<std::size_t>(length), 'A');
  for (char& c : t) c = alphabet[rng() % alphabet.size()];
  return t;
}

TEST(EndDimers, SlotsAAndBAreThoseOfFindDimers) {
  std::mt19937 rng(20261215);
  const std::vector<std::string> alphabets = {"ACGT", "GC", "AT", "ACGTNRYKMSWBDHV", "ACGTTTTT"};
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string& alphabet = alphabets[static_cast<std::size_t>(round) % alphabets.size()];
    const int l1 = 2 + static_cast<int>(rng() % (round % 10 == 0 ? 80 : 30));
    const int l2 = 2 + static_cast<int>(rng() % (round % 10 == 0 ? 80 : 30));
    std::string top = randomText(rng, l1, alphabet);
    std::string bottom = randomText(rng, l2, alphabet);
    if (round % 7 == 0) bottom = reverseComplement(top.substr(0, static_cast<std::size_t>(std::min(l1, l2))));
    const float temperature = round % 3 == 0 ? 25.0f : round % 3 == 1 ? 37.0f : 60.0f;
    const bool rna = round % 50 == 0;
    DimerPair literal, fast;
    literal.top = fast.top = top.c_str();
    literal.bottom = fast.bottom = bottom.c_str();
    literal.topLength = fast.topLength = static_cast<std::int16_t>(top.size());
    literal.bottomLength = fast.bottomLength = static_cast<std::int16_t>(bottom.size());
    findDimers(literal, temperature, false, false, rna);
    findEndDimers(fast, temperature, rna);
    const std::string what = top + " / " + bottom;
    expectSameSlot(fast.slotA, literal.slotA, "slot A " + what);
    expectSameSlot(fast.slotB, literal.slotB, "slot B " + what);
    EXPECT_TRUE(fast.slotC.empty());
    found += !literal.slotA.empty() + !literal.slotB.empty();
  }
  EXPECT_GT(found, 2000);
}

// ---- whole pair searches ----

const std::string& exampleTemplate() {
  static const std::string t = [] {
    std::ifstream in(std::string(TAVREL_EXAMPLES_DIR) + "/NC_005816.fa");
    std::stringstream text;
    text << in.rdbuf();
    return FastaReader::parseSequences(text.str()).at(0);
  }();
  return t;
}

// Every progress report, in order.
struct RecordingSink : ProgressSink {
  std::vector<std::string> calls;
  void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) override {
    calls.push_back(std::to_string(stage) + ":" + std::to_string(value) + ":" + std::to_string(extra));
  }
};

struct Outcome {
  std::vector<std::string> progress;
  std::vector<std::string> results;  // one line per result, in list order
  std::int32_t pairTests = 0;
  std::vector<std::int32_t> setTestCounts;
  PairSearchCache::FloorOutcome floorOutcome = PairSearchCache::FloorOutcome::kNone;
  std::int16_t floor = 0;  // the floor the plain search used
};

// How the plain searches with a floor ended, over the whole test program.
int gFloorKept = 0;
int gFloorRepeated = 0;

std::string describe(const Oligo* o) {
  if (o == nullptr) return "-";
  return std::to_string(o->mPos) + "+" + std::to_string(o->mLength);
}

// Sets the engine up over its template with the settings: both strands' limits and the
// multiplex parameters.
void setUpEngine(SearchExpert& engine, const SearchSettings& settings) {
  const std::int32_t n = engine.sequenceLength();
  SearchSetup setup = makeSearchSetup(settings, n);
  addTemplateGraphs(setup, engine.sequence(), n, false);
  engine.setup(setup, true);
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);
}

// A list oligo made by hand (Tm 60).
Oligo* handMadeOligo(std::int32_t pos, int length, float score = 900) {
  auto* o = new Oligo();
  o->mPos = pos;
  o->mLength = static_cast<std::uint8_t>(length);
  o->mScore = score;
  o->mTm = 60;
  return o;
}

// Searches both strands and runs the pair search with the work tables on or off.
// `floor`: below 0 none; 0 the floor taken from promising pairs; above 0 that floor.
Outcome designWith(const std::string& letters, SearchSettings settings, bool tables,
                   const std::string& savedForward = "", bool skipHopeless = false, bool defer = false,
                   int floor = -1, const std::function<void(SearchExpert&)>& beforePairs = {}) {
  SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
  setUpEngine(engine, settings);
  engine.pairSearchCache().mEnabled = tables;
  engine.pairSearchCache().mSkipHopeless = skipHopeless;
  engine.pairSearchCache().mUseFloor = floor >= 0;
  engine.pairSearchCache().mForcedFloor = static_cast<std::int16_t>(std::max(floor, 0));
  engine.deferCostlyTests() = defer;
  if (!savedForward.empty()) readSavedOligo(engine, engine.pairSearch().mSavedOligo, savedForward, 40, 900, true);
  // Leaving the costly tests for later, the loops are found on demand too, as the tool does.
  const std::unique_ptr<LazyTemplateLoops> lazy = prepareTemplateLoops(engine, defer);
  searchForOligonucleotides(engine, true, nullptr, nullptr, nullptr);
  searchForOligonucleotides(engine, false, nullptr, nullptr, nullptr);
  if (beforePairs) beforePairs(engine);
  RecordingSink sink;
  runPairSearch(engine, &sink);

  Outcome out;
  out.progress = std::move(sink.calls);
  if (engine.sets()) {
    for (auto* node = engine.sets()->head(); node != nullptr; node = node->mNext) {
      std::ostringstream line;
      if (const Pair* p = asPair(node->mElement)) {
        line << "pair " << describe(p->mUpper) << " " << describe(p->mLower) << " " << p->mScore << " " << p->mGC;
      } else if (const Tuple* t = asTuple(node->mElement)) {
        line << "tuple " << describe(t->mUpper) << " " << describe(t->mLower) << " " << describe(t->mUpperProbe) << " "
             << describe(t->mLowerProbe) << " " << t->mScore << " " << t->mGC << " " << t->mInnerGC;
      }
      out.results.push_back(line.str());
    }
  }
  out.pairTests = engine.pairTests();
  out.setTestCounts = engine.setTestCounts();
  out.floorOutcome = engine.pairSearchCache().mFloorOutcome;
  out.floor = engine.pairSearchCache().mFloor;
  gFloorKept += out.floorOutcome == PairSearchCache::FloorOutcome::kKept;
  gFloorRepeated += out.floorOutcome == PairSearchCache::FloorOutcome::kRepeated;
  return out;
}

// The lowest score of a full result list, or 0.
int lowestOfFullList(const Outcome& o, std::int32_t wanted) {
  if (static_cast<std::int32_t>(o.results.size()) < wanted) return 0;
  int lowest = INT32_MAX;
  for (const std::string& line : o.results) {
    std::istringstream in(line);
    std::string kind, upper, lower;
    int score = 0;
    in >> kind >> upper >> lower >> score;
    lowest = std::min(lowest, score);
  }
  return lowest == INT32_MAX ? 0 : lowest;
}

// The work tables change nothing at all; passing over hopeless pairs changes only the test
// counters (it returns how many tests it saved); leaving the oligos' costly tests for later
// also changes the progress values (the strands' lists hold the oligos that failed them).
std::int32_t expectSameDesign(const std::string& letters, const SearchSettings& settings, const std::string& what,
                              const std::string& savedForward = "") {
  const Outcome literal = designWith(letters, settings, false, savedForward);
  const Outcome fast = designWith(letters, settings, true, savedForward);
  EXPECT_EQ(fast.results, literal.results) << what;
  EXPECT_EQ(fast.progress, literal.progress) << what;
  EXPECT_FALSE(literal.progress.empty()) << what;
  EXPECT_EQ(fast.pairTests, literal.pairTests) << what;
  EXPECT_EQ(fast.setTestCounts, literal.setTestCounts) << what;
  EXPECT_GT(literal.pairTests, 0) << what << ": nothing was tested";
  const Outcome skipping = designWith(letters, settings, true, savedForward, true);
  EXPECT_EQ(skipping.results, literal.results) << what << " (hopeless pairs passed over)";
  EXPECT_EQ(skipping.progress, literal.progress) << what << " (hopeless pairs passed over)";
  const Outcome deferring = designWith(letters, settings, true, savedForward, true, true);
  EXPECT_EQ(deferring.results, literal.results) << what << " (costly oligo tests and loops left for later)";
  // The tool's way: with a floor taken from promising pairs; and floors just above the list's
  // last score (no list can prove itself), at it and below it (pairs passed over because of
  // the floor tie with those kept).
  std::vector<int> floors = {0};
  if (const int lowest = lowestOfFullList(literal, settings.params.mMaxPair); lowest > 3)
    floors.insert(floors.end(), {lowest + 1, lowest, lowest - 1, lowest - 3});
  for (int floor : floors) {
    const Outcome floored = designWith(letters, settings, true, savedForward, true, true, floor);
    EXPECT_EQ(floored.results, literal.results) << what << " (floor " << floor << ")";
  }
  return literal.pairTests - skipping.pairTests;
}

SearchSettings baseSettings(Method method) {
  SearchSettings s = defaultSearchSettings();
  s.method = method;
  s.strand.mMaxOligoLength = 21;
  s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = true;
  s.params.mMaxPair = 5;
  return s;
}

// Three results where only the Tm limits and the template loops weigh: most primers score
// alike and most pairs tie.
void tiedSettings(SearchSettings& s) {
  s.params.mMaxPair = 3;
  s.subsearches.fill(false);
  s.subsearches[static_cast<std::size_t>(Subsearch::TmLimits)] = true;
  s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = true;
}

void oneResult(SearchSettings& s) { s.params.mMaxPair = 1; }

TEST(PairSearchCache, PlainPairsAreThoseOfTheLiteralTests) {
  const std::string letters = exampleTemplate().substr(0, 700);
  {
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    expectSameDesign(letters, s, "defaults, template loops, 5 results");
    s.params.mMaxPair = 1;
    expectSameDesign(letters, s, "one result");
    s.params.mMaxPair = 200;
    expectSameDesign(letters, s, "a list that never fills");
  }
  {
    // Strict dimer limit, every loop in a product penalised, a narrow loop window.
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    s.mplx.mTemplateLoopDGLim = -3.0f;
    s.mplx.m3DimLim = -2.0f;
    s.params.mOK_TemplateLoopDG = 0.0f;
    s.params.mTemplateWindowSize = 3;
    expectSameDesign(letters, s, "strict loops and dimers");
  }
  {
    // Rules that take entries out of the list: no admission is skipped.
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    s.params.mNoMultProducts = true;
    s.params.mNoOverlappingOligos = true;
    expectSameDesign(letters, s, "multiplex rules");
  }
  {
    // Products through the template's end: the loop penalty walks every loop.
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    s.params.mInverse = true;
    expectSameDesign(letters.substr(0, 400), s, "inverse");
  }
}

// Passing over pairs that cannot enter the full list: ties at the list's lowest score (the
// later of equal lowest entries leaves), duplicates of an entry's upper position and product
// end, loops that stop an upper primer's lower ones inside pairs passed over, and weights
// that could raise a score (nothing may be passed over then).
TEST(PairSearchCache, HopelessPairsPassedOverLeaveTheListAsItIs) {
  const int kept = gFloorKept, repeated = gFloorRepeated;
  struct BothOutcomes {
    int kept, repeated;
    ~BothOutcomes() {
      // The floor's lists were kept in some cases and enumerated again in others.
      EXPECT_GT(gFloorKept, kept);
      EXPECT_GT(gFloorRepeated, repeated);
    }
  } bothOutcomes{kept, repeated};
  const std::string letters = exampleTemplate().substr(2000, 1300);
  SearchSettings s = baseSettings(Method::CompatiblePairs);
  s.params.mMaxPair = 10;
  EXPECT_GT(expectSameDesign(letters, s, "defaults, 10 results"), 0) << "nothing was passed over";
  s.params.mMaxPair = 1;
  expectSameDesign(letters, s, "one result");
  {
    // Loops stopping most upper primers' lower ones; every loop in a product penalised.
    SearchSettings t = s;
    t.params.mMaxPair = 4;
    t.mplx.mTemplateLoopDGLim = -7.0f;
    t.params.mOK_TemplateLoopDG = 0.0f;
    EXPECT_GT(expectSameDesign(letters, t, "stopping loops"), 0);
  }
  {
    SearchSettings t = s;
    tiedSettings(t);
    t.strand.mMaxOligoLength = 19;
    EXPECT_GT(expectSameDesign(letters.substr(0, 700), t, "ties"), 0);
  }
  {
    // False priming in the template, left for later with the other costly tests; limits that
    // make those tests reject many primers, among them some of the best scored before them.
    SearchSettings t = s;
    t.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
    EXPECT_GT(expectSameDesign(letters.substr(0, 1000), t, "false priming"), 0);
    t.strand.mFPEff = 120;
    t.strand.mLoopLim = -1.5f;
    t.strand.m3LoopLim = -1.0f;
    t.strand.m3DimLim = -4.0f;
    t.strand.mDimLim = -6.0f;
    EXPECT_GT(expectSameDesign(letters.substr(0, 1000), t, "strict costly tests"), 0);
    // Every template loop in a product weighs: the loops decide before the false priming.
    t = s;
    t.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
    t.params.mOK_TemplateLoopDG = 0.0f;
    t.params.mMaxPair = 3;
    EXPECT_GT(expectSameDesign(letters.substr(0, 1000), t, "false priming, every loop weighs"), 0);
  }
  {
    // A negative weight lets a term raise a score: every pair is tested.
    SearchSettings t = s;
    t.params.mPenalty_TmDiff = -5.0f;
    EXPECT_EQ(expectSameDesign(letters.substr(0, 700), t, "negative weight"), 0);
    t = s;
    t.params.mMaxPenalty_TemplateGCMin = -1;
    EXPECT_EQ(expectSameDesign(letters.substr(0, 700), t, "negative cap"), 0);
  }
}

// The floor found best first is the full list's last score itself where the pass reaches every
// pair that may score (no loop stops lower primers): with false priming and the loops left for
// later, with strict costly tests that reject many of the best-scored primers, with one result
// and with many. (Whether the list then proves itself depends on its ties.)
TEST(PairSearchCache, TheFloorFoundBestFirstIsTheListsLastScore) {
  const std::string letters = exampleTemplate().substr(2000, 1000);
  SearchSettings s = baseSettings(Method::CompatiblePairs);
  s.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
  SearchSettings strict = s;
  strict.strand.mFPEff = 120;
  strict.strand.mLoopLim = -1.5f;
  strict.strand.m3DimLim = -4.0f;
  for (const auto& [settings, wanted] : {std::pair{s, 10}, std::pair{s, 1}, std::pair{s, 40}, std::pair{strict, 10}}) {
    SearchSettings t = settings;
    t.params.mMaxPair = wanted;
    const std::string what = std::to_string(wanted) + (&settings == &strict ? " results, strict" : " results");
    const Outcome literal = designWith(letters, t, false);
    const int lowest = lowestOfFullList(literal, wanted);
    ASSERT_GT(lowest, 0) << what;
    const Outcome floored = designWith(letters, t, true, "", true, true, 0);
    EXPECT_EQ(floored.floor, lowest) << what;
    EXPECT_EQ(floored.results, literal.results) << what;
  }
}

// The floor does not depend on the order of the upper primers: their runs of partners slide
// along the lower primers while the upper ones come in position order, and are looked up
// otherwise. Upper primers in reverse order give the floor of the list in position order.
TEST(PairSearchCache, TheFloorDoesNotDependOnTheUpperPrimersOrder) {
  const std::string letters = exampleTemplate().substr(2000, 1000);
  SearchSettings s = baseSettings(Method::CompatiblePairs);
  s.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
  s.params.mMaxPair = 10;
  auto reverseUppers = [](SearchExpert& engine) {
    auto& uppers = engine.strand(true).mPrimers;
    ASSERT_TRUE(uppers && uppers->count() > 2);
    auto turned = std::make_unique<List<Oligo*>>();
    for (auto* node = uppers->tail(); node != nullptr; node = node->mPrev) turned->append(node->mElement);
    delete uppers.release();  // its nodes only: the oligos move to the turned list
    uppers.reset(turned.release());
  };
  const std::int16_t floors[2] = {designWith(letters, s, true, "", true, true, 0).floor,
                                  designWith(letters, s, true, "", true, true, 0, reverseUppers).floor};
  EXPECT_GT(floors[0], 0);
  EXPECT_EQ(floors[1], floors[0]);
}

// A floor's list is kept only where the pairs passed over because of it cannot have changed
// it, its order among equal scores included: stretches where most primers and pairs score
// alike (only the Tm limits weigh, or a few tests), lists of 2 to 6, every floor from well
// below the list's last score to just above it.
TEST(PairSearchCache, AFloorsListIsKeptOnlyWhereItIsTheFullEnumerations) {
  const std::string example = exampleTemplate();
  std::mt19937 rng(5);
  for (int trial = 0; trial < 40; ++trial) {
    const std::string letters = example.substr(rng() % (example.size() - 800), 500 + rng() % 300);
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    s.params.mMaxPair = 2 + static_cast<std::int32_t>(rng() % 5);
    s.subsearches.fill(false);
    s.subsearches[static_cast<std::size_t>(Subsearch::TmLimits)] = true;
    if (trial % 2) s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = true;
    if (trial % 3 == 0) s.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
    s.strand.mMaxOligoLength = 18 + static_cast<std::int32_t>(rng() % 3);
    s.params.mMaxProdLen = 120 + static_cast<std::int32_t>(rng() % 200);
    const std::string what = "trial " + std::to_string(trial);
    const Outcome literal = designWith(letters, s, false);
    const int lowest = lowestOfFullList(literal, s.params.mMaxPair);
    if (lowest < 20) continue;
    for (int floor = lowest - 12; floor <= lowest + 1; ++floor) {
      const Outcome floored = designWith(letters, s, true, "", true, true, floor);
      ASSERT_EQ(floored.results, literal.results) << what << " (floor " << floor << ")";
    }
  }
}

TEST(PairSearchCache, TriplesQuadruplesAndPartnersAreThoseOfTheLiteralTests) {
  // Few primers (18 or 19 letters) on a short stretch: every outer pair meets many inner ones.
  const std::string letters = exampleTemplate().substr(1000, 220);
  SearchSettings nested = baseSettings(Method::NestedPrimers);
  nested.strand.mMaxOligoLength = 19;
  nested.minProdLen = 80;
  nested.maxProdLen = 180;
  expectSameDesign(letters, nested, "nested");
  SearchSettings taqman = baseSettings(Method::TaqMan);
  taqman.mplx.mPrimerProbeDiffRange = 6.0f;
  taqman.strand.mMaxOligoLength = 19;
  taqman.minProdLen = 80;
  taqman.maxProdLen = 180;
  expectSameDesign(letters, taqman, "taqman");
  // Beacons: the probe lists are read from the first probe past the upper primer and its arm.
  SearchSettings beacons = baseSettings(Method::Beacons);
  beacons.minProdLen = 80;
  beacons.maxProdLen = 180;
  beacons.params.mConstrBeaconProbe = true;
  beacons.params.m5BeaconProbe = "CGCGAT";
  beacons.params.m3BeaconProbe = "ATCGCGCG";
  beacons.mplx.mLoopPrimersDiffRange = 30.0f;
  expectSameDesign(exampleTemplate().substr(1230, 200), beacons, "beacons");
  expectSameDesign(exampleTemplate().substr(1000, 600), baseSettings(Method::CompatibleWithForward), "partners",
                   exampleTemplate().substr(1040, 20));
}

// Random letters with two stretches that fold back on themselves (an arm of 10 letters and its
// reverse complement 4 letters on), from letter 120 to 120 + span: their template loops lie
// inside some products and not in others.
std::string foldingTemplate(unsigned seed, int length, unsigned span) {
  std::mt19937 rng(seed);
  std::string letters = randomText(rng, length, "ACGT");
  for (int k = 0; k < 2; ++k) {
    const std::size_t at = 120 + rng() % span;
    letters.replace(at + 14, 10, reverseComplement(letters.substr(at, 10)));
  }
  return letters;
}

// A case of the pass-over of hopeless combinations: the settings are `base` as `change` leaves
// them; `saves` says whether some tests must be saved (otherwise none may be).
struct PassOverCase {
  std::string what;
  std::string letters;
  SearchSettings base;
  std::function<void(SearchSettings&)> change;
  bool saves;
};

// The pass-over gives the results and progress reports of the literal tests (with `deferring`,
// also when the costly oligo tests and the template loops are left for later, as the tool
// does).
void expectPassOverChangesNothing(const PassOverCase& c, bool deferring) {
  SearchSettings s = c.base;
  c.change(s);
  const Outcome literal = designWith(c.letters, s, false);
  EXPECT_GT(literal.pairTests, 0) << c.what << ": nothing was tested";
  const Outcome skipping = designWith(c.letters, s, true, "", true);
  EXPECT_EQ(skipping.results, literal.results) << c.what;
  EXPECT_EQ(skipping.progress, literal.progress) << c.what;
  if (deferring) {
    const Outcome deferred = designWith(c.letters, s, true, "", true, true);
    EXPECT_EQ(deferred.results, literal.results) << c.what << " (costly oligo tests and loops left for later)";
  }
  const std::int32_t saved = literal.pairTests - skipping.pairTests;
  if (c.saves) EXPECT_GT(saved, 0) << c.what << ": nothing was passed over";
  else EXPECT_EQ(saved, 0) << c.what;
}

// Passing over quadruples of the nested search that cannot enter the full list: the first
// quadruple of an outer pair still decides whether a template loop stops its upper primer
// (random templates with stretches that fold back on themselves, so that the loops stop some
// outer pairs after the list has filled), and a hopeless quadruple still makes the dimer
// checks that leave its inner lower primers (strict dimer limits). Ties, one result and a gap
// weight or cap that could raise a score (no outer pair or inner upper primer may be passed
// over then, and the test counts show that the loops were left where the full tests leave
// them) are the other cases. (The floors of `expectSameDesign` are the plain search's;
// the work tables alone are compared with the literal tests elsewhere.)
TEST(PairSearchCache, HopelessQuadruplesPassedOverLeaveTheListAsItIs) {
  const std::string example = exampleTemplate().substr(1000, 230);
  SearchSettings nested = baseSettings(Method::NestedPrimers);
  nested.strand.mMaxOligoLength = 19;
  nested.minProdLen = 80;
  nested.maxProdLen = 180;
  auto foldingLoops = [](SearchSettings& s) { s.mplx.mTemplateLoopDGLim = -8.0f; };
  const std::vector<PassOverCase> cases = {
      {"defaults, 5 results", example, nested, [](SearchSettings&) {}, true},
      {"one result", example, nested, oneResult, true},
      {"loops stop most upper primers", example, nested,
       [](SearchSettings& s) {
         s.mplx.mTemplateLoopDGLim = -4.0f;
         s.params.mOK_TemplateLoopDG = 0.0f;
       },
       true},
      {"folding stretches, seed 0", foldingTemplate(0, 260, 100), nested, foldingLoops, true},
      {"folding stretches, seed 1", foldingTemplate(1, 260, 100), nested, foldingLoops, true},
      {"folding stretches, seed 5", foldingTemplate(5, 260, 100), nested, foldingLoops, true},
      {"strict dimer checks", example, nested, [](SearchSettings& s) { s.mplx.m3DimLim = -2.0f; }, true},
      {"stricter dimer checks, 2 results", example, nested,
       [](SearchSettings& s) {
         s.mplx.m3DimLim = -1.0f;
         s.params.mMaxPair = 2;
       },
       true},
      {"ties", example, nested, tiedSettings, true},
      {"negative gap weight", example, nested, [](SearchSettings& s) { s.params.mPenalty_PrimersGap = -1.0f; }, false},
      {"negative gap cap", example, nested, [](SearchSettings& s) { s.params.mMaxPenalty_PrimersGap = -1; }, false},
  };
  for (const PassOverCase& c : cases) expectPassOverChangesNothing(c, true);
}

// Passing over primer pairs of the triple searches whose triples cannot enter the full list:
// the first triple that passes the probe window still weighs the template loops, and a loop
// more stable than the limit stops the upper primer (random templates with folding stretches,
// so that the loops stop some pairs after the list has filled). TaqMan probes and beacons;
// ties, one result, and each weight or cap of a triple's own terms that could raise a score
// (nothing may be passed over then).
TEST(PairSearchCache, HopelessTriplesPassedOverLeaveTheListAsItIs) {
  const std::string example = exampleTemplate().substr(1000, 300);
  SearchSettings taqman = baseSettings(Method::TaqMan);
  taqman.mplx.mPrimerProbeDiffRange = 6.0f;
  taqman.strand.mMaxOligoLength = 19;
  taqman.minProdLen = 80;
  taqman.maxProdLen = 180;
  // Beacons: the probes are read from the first past the upper primer and its arm.
  const std::string beaconTemplate = exampleTemplate().substr(1230, 200);
  SearchSettings beacons = baseSettings(Method::Beacons);
  beacons.minProdLen = 80;
  beacons.maxProdLen = 180;
  beacons.params.mConstrBeaconProbe = true;
  beacons.params.m5BeaconProbe = "CGCGAT";
  beacons.params.m3BeaconProbe = "ATCGCGCG";
  beacons.mplx.mLoopPrimersDiffRange = 30.0f;
  auto foldingLoops = [](SearchSettings& s) { s.mplx.mTemplateLoopDGLim = -8.0f; };
  auto none = [](SearchSettings&) {};
  std::vector<PassOverCase> cases = {
      {"TaqMan, 5 results", example, taqman, none, true},
      {"TaqMan, one result", example, taqman, oneResult, true},
      {"TaqMan, ties", example, taqman, tiedSettings, true},
      {"beacons, 5 results", beaconTemplate, beacons, none, true},
      {"beacons, one result", beaconTemplate, beacons, oneResult, true},
      {"TaqMan, negative product size weight", example, taqman,
       [](SearchSettings& s) { s.params.mPenalty_PCRProductSize = -1.0f; }, false},
      {"TaqMan, negative primer-probe cap", example, taqman,
       [](SearchSettings& s) { s.params.mMaxPenalty_PrimerProbeDiff = -1; }, false},
      {"TaqMan, negative gap weight", example, taqman, [](SearchSettings& s) { s.params.mPenalty_PrimersGap = -1.0f; },
       false},
      {"beacons, negative loop-primers weight", beaconTemplate, beacons,
       [](SearchSettings& s) { s.params.mPenalty_LoopPrimersDiff = -1.0f; }, false},
  };
  for (unsigned seed : {1u, 2u, 3u, 4u})
    cases.push_back({"TaqMan, folding stretches, seed " + std::to_string(seed), foldingTemplate(seed, 300, 140), taqman,
                     foldingLoops, true});
  for (const PassOverCase& c : cases) expectPassOverChangesNothing(c, false);
}

// The nested search's table of dimer cells: a cell stays where it is until the table is
// prepared again (the enumeration holds cells meanwhile), the table takes no new check once
// three quarters full, keeps its cells as it grows, and starts afresh at its largest size.
TEST(DimerTable, CellsStayInPlaceUntilPreparedAndTheTableNeverOverfills) {
  auto key = [](std::size_t i) { return reinterpret_cast<const void*>((i + 1) * 16); };  // never read
  DimerTable table;
  std::vector<DimerCell*> cells;
  for (std::size_t i = 0; i < 3072; ++i) {  // three quarters of the first size
    DimerCell* c = table.cell(key(i), key(i + 1), static_cast<std::uint8_t>(i % 4));
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(c->state, DimerCell::kUnknown);
    c->penalty = static_cast<float>(i);
    cells.push_back(c);
  }
  EXPECT_EQ(table.cell(key(3072), key(3073), 0), nullptr);
  EXPECT_EQ(table.cell(key(0), key(1), 1), nullptr);  // another form is another check
  for (std::size_t i = 0; i < cells.size(); ++i)
    ASSERT_EQ(table.cell(key(i), key(i + 1), static_cast<std::uint8_t>(i % 4)), cells[i]) << i;
  table.prepare();  // grows
  EXPECT_EQ(table.size(), 3072u);
  for (std::size_t i = 0; i < cells.size(); ++i)
    ASSERT_EQ(table.cell(key(i), key(i + 1), static_cast<std::uint8_t>(i % 4))->penalty, static_cast<float>(i));
  EXPECT_NE(table.cell(key(3072), key(3073), 0), nullptr);
  // Filled to half its largest size, preparing whenever it takes no more: it then starts afresh.
  std::size_t i = 3073;
  while (table.size() <= DimerTable::kMaxSlots / 2) {
    if (table.cell(key(i), key(i + 1), 0) == nullptr) {
      table.prepare();
      continue;
    }
    ++i;
  }
  table.prepare();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.cell(key(0), key(1), 0)->state, DimerCell::kUnknown);
}

TEST(PairSearchCache, RandomTemplatesWithFoldingStretches) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3; ++round) {
    std::string letters = randomText(rng, 500, "ACGT");
    // Stretches that fold back on themselves make template loops inside the products.
    for (int k = 0; k < 6; ++k) {
      const std::size_t at = rng() % 440;
      const std::string arm = letters.substr(at, 10);
      letters.replace(at + 14, 10, reverseComplement(arm));
    }
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    // Round 0: the folding stretches stop the lower primers of most upper ones.
    s.mplx.mTemplateLoopDGLim = round == 0 ? -11.0f : -30.0f;
    s.params.mOK_TemplateLoopDG = 0.0f;
    s.params.mMaxPair = round == 2 ? 3 : 20;
    expectSameDesign(letters, s, "random template " + std::to_string(round));
    // Triples (once): a primer pair's loop term is weighed once for all its probes.
    if (round > 0) continue;
    SearchSettings taqman = baseSettings(Method::TaqMan);
    taqman.mplx.mTemplateLoopDGLim = s.mplx.mTemplateLoopDGLim;
    taqman.params.mOK_TemplateLoopDG = 0.0f;
    taqman.mplx.mPrimerProbeDiffRange = 6.0f;
    taqman.strand.mMaxOligoLength = 18;
    taqman.minProdLen = 80;
    taqman.maxProdLen = 180;
    expectSameDesign(letters.substr(0, 300), taqman, "random template, TaqMan");
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A lower primer of no letters makes a product as long as the distance between the starts:
// at exactly the longest product it is tested, by every enumeration that passes over lower
// primers beyond the product window.
TEST(PairSearchCache, ProductWindowKeepsAPrimerOfNoLettersAtTheLongestProduct) {
  const std::string letters = exampleTemplate().substr(0, 400);
  for (Method method : {Method::CompatiblePairs, Method::NestedPrimers, Method::TaqMan}) {
    SearchSettings s = defaultSearchSettings();
    s.method = method;
    SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    setUpEngine(engine, s);
    engine.strand(true).mPrimers.reset(new List<Oligo*>());
    engine.strand(true).mPrimers->append(handMadeOligo(10, 20));
    engine.strand(true).mPrimers->append(handMadeOligo(40, 20));
    engine.strand(false).mPrimers.reset(new List<Oligo*>());
    engine.strand(false).mPrimers->append(handMadeOligo(10 + s.maxProdLen - 1, 0));
    engine.strand(false).mPrimers->append(handMadeOligo(10 + s.maxProdLen, 0));
    engine.strand(true).mProbes.reset(new List<Oligo*>());
    engine.strand(true).mProbes->append(handMadeOligo(100, 20));
    runPairSearch(engine, nullptr);
    const std::int32_t tests = engine.pairTests();
    engine.pairSearchCache().mEnabled = false;
    engine.pairTests() = 0;
    runPairSearch(engine, nullptr);
    EXPECT_EQ(tests, engine.pairTests()) << static_cast<int>(method);
    if (method == Method::CompatiblePairs) {
      EXPECT_EQ(tests, 4);
    }
  }
}

// A probe may start right after the upper primer and its near arm (the 5' arm for a probe of
// the upper list, the 3' arm for one of the lower list): the probe lists are read from there
// on, and a probe one letter earlier is not tried.
TEST(PairSearchCache, ProbesAreReadFromRightAfterTheUpperPrimersArm) {
  const std::string letters = exampleTemplate().substr(0, 400);
  SearchSettings s = defaultSearchSettings();
  s.method = Method::Beacons;
  s.params.mConstrBeaconProbe = true;
  s.params.m5BeaconProbe = "CGCGAT";
  s.params.m3BeaconProbe = "ATCGCGCG";
  s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = false;
  s.mplx.m3DimLim = -1000.0f;
  s.minProdLen = 50;
  s.maxProdLen = 300;
  for (bool tables : {true, false}) {
    SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    setUpEngine(engine, s);
    engine.pairSearchCache().mEnabled = tables;
    engine.strand(true).mPrimers.reset(new List<Oligo*>());
    engine.strand(true).mPrimers->append(handMadeOligo(10, 20));
    engine.strand(false).mPrimers.reset(new List<Oligo*>());
    engine.strand(false).mPrimers->append(handMadeOligo(120, 20));
    engine.strand(true).mProbes.reset(new List<Oligo*>());
    engine.strand(true).mProbes->append(handMadeOligo(35, 20));  // one letter into the 5' arm
    engine.strand(true).mProbes->append(handMadeOligo(36, 20));
    engine.strand(false).mProbes.reset(new List<Oligo*>());
    engine.strand(false).mProbes->append(handMadeOligo(37, 20));  // one letter into the 3' arm
    engine.strand(false).mProbes->append(handMadeOligo(38, 20));
    runPairSearch(engine, nullptr);
    EXPECT_EQ(engine.pairTests(), 2) << (tables ? "work tables" : "literal");
  }
}

// The stop fixtures below: one result, products of 100 to 300 letters, no dimer or GC term.
SearchSettings stopFixtureSettings() {
  SearchSettings s = baseSettings(Method::CompatiblePairs);
  s.params.mMaxPair = 1;
  s.minProdLen = 100;
  s.maxProdLen = 300;
  s.params.mPenalty_3Dimer_Pairs = 0.0f;
  s.params.mPenalty_TemplateGCMin = 0.0f;
  s.params.mPenalty_TemplateGCMax = 0.0f;
  return s;
}

// Gives the strands these primers (position, length, score), runs the pair search and
// describes its one result.
std::string onlyPairOf(SearchExpert& engine, const std::vector<std::array<std::int32_t, 3>>& uppers,
                       const std::vector<std::array<std::int32_t, 3>>& lowers, bool withScore) {
  for (bool upper : {true, false}) {
    engine.strand(upper).mPrimers.reset(new List<Oligo*>());
    for (const auto& [pos, length, score] : upper ? uppers : lowers)
      engine.strand(upper).mPrimers->append(handMadeOligo(pos, length, static_cast<float>(score)));
  }
  runPairSearch(engine, nullptr);
  if (!engine.sets() || engine.sets()->count() != 1) return "not one result";
  const Pair* pair = asPair(engine.sets()->head()->mElement);
  if (pair == nullptr) return "not a pair";
  return describe(pair->mUpper) + " " + describe(pair->mLower) + (withScore ? " " + std::to_string(pair->mScore) : "");
}

// A product's entry keeps the place of the pair that made it: when a better pair of the same
// product replaces a pair that a floor passed over, the full enumeration has the entry earlier
// than the floor's list, among entries of equal scores. Pair scores are the means of the
// primer scores here. The upper primers at 100 (22 and 18 letters) and lower primers at 120
// (21 letters: too close for the longer upper primer) and at 200: the pair of the first upper
// primer scores 950, below the floor; the two of the second, 990. The full enumeration lists
// the pair ending at 220 first (it took the place of the first upper primer's pair); with
// a pair of 1000 after them (230 with 260), the one ending at 141 leaves the list of two as the
// later of the two tied ones.
TEST(PairSearchCache, AFloorsListKeepsThePlacesOfProductsPassedOver) {
  const std::string letters = exampleTemplate().substr(0, 400);
  SearchSettings s = stopFixtureSettings();
  s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = false;
  s.params.mMaxPair = 2;
  s.minProdLen = 30;
  s.maxProdLen = 150;
  auto listOf = [&](bool floor, bool third, bool filled, PairSearchCache::FloorOutcome* outcome) {
    SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    setUpEngine(engine, s);
    engine.pairSearchCache().mSkipHopeless = floor;
    engine.pairSearchCache().mUseFloor = floor;
    engine.pairSearchCache().mForcedFloor = 990;
    std::vector<std::array<std::int32_t, 3>> uppers = {{100, 22, 900}, {100, 18, 980}};
    std::vector<std::array<std::int32_t, 3>> lowers = {{120, 21, 1000}, {200, 20, 1000}};
    if (filled) {  // pairs of 800 and 900 fill the list first
      uppers.insert(uppers.begin(), {20, 18, 800});
      lowers.insert(lowers.begin(), {70, 18, 800});
    }
    if (third) {
      uppers.push_back({230, 18, 1000});
      lowers.push_back({260, 20, 1000});
    }
    for (bool upper : {true, false}) {
      engine.strand(upper).mPrimers.reset(new List<Oligo*>());
      for (const auto& [pos, length, score] : upper ? uppers : lowers)
        engine.strand(upper).mPrimers->append(handMadeOligo(pos, length, static_cast<float>(score)));
    }
    runPairSearch(engine, nullptr);
    if (outcome != nullptr) *outcome = engine.pairSearchCache().mFloorOutcome;
    std::vector<std::string> list;
    for (auto* node = engine.sets()->head(); node != nullptr; node = node->mNext)
      if (const Pair* pair = asPair(node->mElement))
        list.push_back(describe(pair->mUpper) + " " + describe(pair->mLower) + " " + std::to_string(pair->mScore));
    return list;
  };
  // The first upper primer's pair is tested and enters the list (a floor applies once the
  // list is full), or, with the list filled first, is passed over because of the floor.
  for (bool third : {false, true})
  for (bool filled : {false, true}) {
    const std::vector<std::string> full = listOf(false, third, filled, nullptr);
    const std::vector<std::string> expected =
        third ? std::vector<std::string>{"100+18 200+20 990", "230+18 260+20 1000"}
              : std::vector<std::string>{"100+18 200+20 990", "100+18 120+21 990"};
    ASSERT_EQ(full, expected) << "the fixture";
    PairSearchCache::FloorOutcome outcome{};
    EXPECT_EQ(listOf(true, third, filled, &outcome), full)
        << (third ? "a removal among ties" : "the final order") << (filled ? ", list filled first" : "");
    EXPECT_EQ(outcome, PairSearchCache::FloorOutcome::kRepeated);
  }
}

// A pair passed over still stops its upper primer's lower primers when a loop more stable than
// the limit lies inside its product: here a later, shorter lower primer whose product ends
// before the loop does would otherwise be tested and enter the list.
TEST(PairSearchCache, APairPassedOverStillStopsItsUpperPrimer) {
  const std::string letters = exampleTemplate().substr(0, 400);
  const SearchSettings s = stopFixtureSettings();
  std::vector<std::string> lists;
  for (bool skip : {false, true}) {
    SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    setUpEngine(engine, s);
    engine.pairSearchCache().mSkipHopeless = skip;
    TemplateLoop loop;
    loop.pos = 60;
    loop.cpos = 232;
    loop.dG = -50.0f;
    engine.templateStructure().replaceTemplateLoops({loop});
    lists.push_back(onlyPairOf(engine, {{10, 20, 850}, {50, 20, 900}},
                               {{120, 20, 850},     // the first result fills the list
                                {210, 25, 100},     // hopeless, its product holds the loop
                                {211, 18, 1000}},   // its product ends before the loop
                               true));
  }
  EXPECT_EQ(lists[0], "10+20 120+20 850");
  EXPECT_EQ(lists[1], lists[0]);
}

// The same with the template's loops found on demand, as the tool finds them: a strong
// hairpin put into the template, the only loop more stable than the limit; the pairs passed
// over wait until a later pair of their upper primer is tested, and the first holding the
// loop stops the lower primers there.
TEST(PairSearchCache, APairPassedOverStillStopsItsUpperPrimerWithLoopsFoundOnDemand) {
  std::string letters = exampleTemplate().substr(0, 700);
  const std::string arm = "GCGCGGCCGC";
  letters.replace(400, 24, arm + "TTTT" + reverseComplement(arm));
  const auto n = static_cast<std::int32_t>(letters.size());
  SearchSettings s = stopFixtureSettings();
  // The hairpin's record: the most stable of the scan; the limit just above it.
  TemplateLoop strongest;
  {
    SearchExpert engine(letters.data(), n, false);
    setUpEngine(engine, s);
    scanTemplateLoops(engine);
    for (const TemplateLoop& r : engine.templateStructure().templateLoops())
      if (r.dG < strongest.dG) strongest = r;
  }
  ASSERT_GE(strongest.pos, 360);
  ASSERT_LE(strongest.cpos, 460);
  s.mplx.mTemplateLoopDGLim = strongest.dG + 0.001f;
  const std::int32_t P = strongest.pos, C = strongest.cpos;

  std::vector<std::string> lists;
  for (bool onDemand : {false, true}) {
    SearchExpert engine(letters.data(), n, false);
    setUpEngine(engine, s);
    const std::unique_ptr<LazyTemplateLoops> lazy = prepareTemplateLoops(engine, onDemand);
    engine.pairSearchCache().mSkipHopeless = onDemand;
    lists.push_back(onlyPairOf(engine, {{P - 200, 20, 850}, {P - 100, 20, 900}},
                               {{P - 90, 20, 850},    // the first result fills the list
                                {C - 20, 25, 100},    // passed over, its product holds the loop
                                {C - 19, 18, 1000}},  // its product ends before the loop
                               false));
  }
  EXPECT_EQ(lists[0], std::to_string(P - 200) + "+20 " + std::to_string(P - 90) + "+20");
  EXPECT_EQ(lists[1], lists[0]);
}

// The oligo search with its costly tests left for later: every oligo of the full battery's
// lists is in the deferred lists at the same place, and settling each deferred oligo gives the
// same Tm and score, or fails exactly those not in the full lists; a pending oligo's score
// is never below its settled one.
TEST(DeferredOligoTests, SettledListsAreThoseOfTheFullBattery) {
  const std::string letters = exampleTemplate().substr(3000, 1200);
  for (int round = 0; round < 3; ++round) {
    SearchSettings s = baseSettings(Method::CompatiblePairs);
    if (round >= 1) {
      s.strand.mLoopLim = -1.5f;
      s.strand.m3LoopLim = -1.0f;
      s.strand.m3DimLim = -4.0f;
      s.strand.mDimLim = -6.0f;
    }
    if (round == 2) {
      s.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = true;
      s.strand.mFPEff = 120;
    }
    std::vector<std::string> lists[2];
    std::size_t failed = 0;
    for (bool defer : {false, true}) {
      SearchExpert engine(letters.data(), static_cast<std::int32_t>(letters.size()), false);
      setUpEngine(engine, s);
      engine.deferCostlyTests() = defer;
      for (bool upper : {true, false}) {
        searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);
        for (auto* n = engine.strand(upper).mPrimers->head(); n != nullptr; n = n->mNext) {
          Oligo& o = *n->mElement;
          const float bound = o.mScore;
          EXPECT_EQ(o.mDeferred, defer ? Oligo::kPending : Oligo::kSettled);
          if (!settleDeferredTests(engine, o, upper)) {
            ++failed;
            continue;
          }
          EXPECT_LE(o.mScore, bound);
          std::ostringstream line;
          line << upper << " " << o.mPos << "+" << int{o.mLength} << " " << o.mTm << " " << o.mScore;
          lists[defer].push_back(line.str());
        }
      }
    }
    EXPECT_EQ(lists[1], lists[0]) << "round " << round;
    EXPECT_GT(lists[0].size(), 50u) << "round " << round;
    if (round >= 1) {
      EXPECT_GT(failed, 50u) << "round " << round << ": the costly tests rejected too few";
    }
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Lists handed over from the application keep its order, which need not be the position
// order of the engine's own lists: every pair and triple is still enumerated. Where no test
// stops an enumeration early (no template loops; for triples, no dimer limit), each
// combination is tested once whatever the order: as many tests as with the same lists in
// position order (and for pairs the same results, the list keeping them all). Otherwise the
// order decides where a stop falls, and the work tables must only change nothing.
TEST(PairSearchCache, ListsOutOfPositionOrderAreEnumeratedWhole) {
  const std::string letters = exampleTemplate().substr(1000, 260);
  auto shuffled = [](std::uint32_t seed) {
    return [seed](SearchExpert& engine) {
      std::mt19937 rng(seed);
      for (bool upper : {true, false}) {
        for (OwnedList<Oligo*>* list : {&engine.strand(upper).mPrimers, &engine.strand(upper).mProbes}) {
          if (!*list) continue;
          std::vector<Oligo*> items;
          for (auto* node = (*list)->head(); node != nullptr; node = node->mNext) items.push_back(node->mElement);
          std::shuffle(items.begin(), items.end(), rng);
          auto turned = std::make_unique<List<Oligo*>>();
          for (Oligo* o : items) turned->append(o);
          delete list->release();  // its nodes only: the oligos move to the shuffled list
          list->reset(turned.release());
        }
      }
    };
  };
  auto sortedLines = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  SearchSettings plain = baseSettings(Method::CompatiblePairs);
  plain.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = false;
  SearchSettings taqman = baseSettings(Method::TaqMan);
  taqman.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = false;
  taqman.mplx.mPrimerProbeDiffRange = 6.0f;
  taqman.mplx.m3DimLim = -1000.0f;
  for (SearchSettings s : {plain, taqman}) {
    s.strand.mMaxOligoLength = 19;
    s.params.mMaxPair = 100000;
    s.minProdLen = 80;
    s.maxProdLen = 200;
    const bool pairs = s.method == Method::CompatiblePairs;
    const std::string what = pairs ? "pairs" : "triples";
    const Outcome inOrder = designWith(letters, s, false);
    ASSERT_GT(inOrder.pairTests, 0) << what;
    for (std::uint32_t seed : {1u, 2u}) {
      const Outcome literal = designWith(letters, s, false, "", false, false, -1, shuffled(seed));
      const Outcome fast = designWith(letters, s, true, "", false, false, -1, shuffled(seed));
      EXPECT_EQ(literal.pairTests, inOrder.pairTests) << what << ", seed " << seed;
      EXPECT_EQ(fast.pairTests, literal.pairTests) << what << ", seed " << seed;
      EXPECT_EQ(fast.results, literal.results) << what << ", seed " << seed;
      if (pairs) {
        EXPECT_EQ(sortedLines(literal.results), sortedLines(inOrder.results)) << what << ", seed " << seed;
      }
    }
  }
  SearchSettings nested = baseSettings(Method::NestedPrimers);
  nested.strand.mMaxOligoLength = 19;
  nested.minProdLen = 80;
  nested.maxProdLen = 180;
  for (std::uint32_t seed : {1u, 2u}) {
    const Outcome literal = designWith(letters.substr(0, 220), nested, false, "", false, false, -1, shuffled(seed));
    const Outcome fast = designWith(letters.substr(0, 220), nested, true, "", false, false, -1, shuffled(seed));
    EXPECT_GT(literal.pairTests, 0);
    EXPECT_EQ(fast.pairTests, literal.pairTests) << "nested, seed " << seed;
    EXPECT_EQ(fast.results, literal.results) << "nested, seed " << seed;
    // Hopeless quadruples passed over: the inner primers' windows are those the loops walk.
    const Outcome skipping = designWith(letters.substr(0, 220), nested, true, "", true, false, -1, shuffled(seed));
    EXPECT_EQ(skipping.results, literal.results) << "nested, seed " << seed << " (hopeless passed over)";
    EXPECT_EQ(skipping.progress, literal.progress) << "nested, seed " << seed << " (hopeless passed over)";
  }
}

}  // namespace
}  // namespace tavrel
