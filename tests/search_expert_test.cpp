// The search engine's codes, setup, windows, regions, clean-up and the tool's settings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "search/search_expert.h"
#include "search/search_settings.h"

namespace tavrel {
namespace {

// The engine receives a bare pointer and a length, so these letters must outlive every engine in
// this file. The two literals join into one sequence, and tests place windows as far as index 119,
// so it must not be shortened below 120 letters.
const std::string kTemplate =
    "ATGGCTAGCTAGGATCCGATCGATCGTAGCTAGCTAGGCTAGCTAGCTGATCGATGCATGCATCGATCGTAGCTAGCTAGCTAGCGGCGCGATATAT"
    "GCTAGCTAGCTAGCATCGATCGATCGATGCTAGCTAGCTAGCTGACTGATCGATCGTAGCTAGCTAGCTAGCTAGCATGCATGCAGCTAGCTAGCA";

// Pairs the tool's default settings with an engine over kTemplate. The engine starts without a
// set-up: a test calls setup() for a fresh SearchSetup, edits that, then passes it to
// engine.setup(). Edits to settings must come before setup(), which reads them when called.
struct Engine {
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine{kTemplate.data(), static_cast<std::int32_t>(kTemplate.size()), false};
  SearchSetup setup() { return makeSearchSetup(settings, static_cast<std::int32_t>(kTemplate.size())); }
};

TEST(SearchCodes, DefaultTableSatisfiesTheOrderRelations) {
  const SearchCodeTable& d = defaultSearchCodes();
  EXPECT_TRUE(validSearchCodes(d));
  // methodCode() and the predicates read the stored table, which is shared by the whole process,
  // so the test stores the defaults rather than rely on what ran before.
  storeSearchCodes(d);
  for (Method m : {Method::CompatiblePairs, Method::TaqMan, Method::Beacons})
    EXPECT_TRUE(keepsSetTestCounts(methodCode(m)));
  EXPECT_FALSE(keepsSetTestCounts(methodCode(Method::NestedPrimers)));
  EXPECT_TRUE(isPrimerMethod(methodCode(Method::Sequencing)));
  for (Method m : {Method::Hybridization, Method::SiRNA, Method::TaqManCompatibleWithSelectedPrimers}) {
    EXPECT_TRUE(isProbeOnlyMethod(methodCode(m)));
    EXPECT_TRUE(usesProbeSide(methodCode(m)));
    EXPECT_FALSE(isPrimerMethod(methodCode(m)));
  }
  EXPECT_EQ(oligoTypeOf(methodCode(Method::NestedPrimers)), 'Q');
  EXPECT_EQ(oligoTypeOf(methodCode(Method::Beacons)), 'T');
  EXPECT_EQ(oligoTypeOf(methodCode(Method::TaqManCompatibleWithSelectedPrimers)), 'T');
  EXPECT_EQ(oligoTypeOf(methodCode(Method::Sequencing)), 'P');
}

TEST(SearchCodes, PredicatesFollowTheStoredCodesNotLiterals) {
  SearchCodeTable shifted = defaultSearchCodes();
  // Adding the same offset to every method keeps their relative order, so the table still passes
  // the checks and is stored. Hybridization moves from 9 to 49, and the predicates must follow it
  // there.
  for (auto& m : shifted.methods) m = static_cast<std::int8_t>(m + 40);
  shifted.interrupts[0] = 0x100;
  EXPECT_TRUE(storeSearchCodes(shifted));
  EXPECT_TRUE(isMethod(40 + 9, Method::Hybridization));
  EXPECT_FALSE(isMethod(9, Method::Hybridization));
  EXPECT_TRUE(usesProbeSide(49));
  EXPECT_EQ(interruptBit(Interrupt::Search), 0x100);
  SearchCodeTable broken = defaultSearchCodes();
  // Both codes remain present and distinct after the swap; only their order changes, and that
  // alone must make the table invalid.
  std::swap(broken.methods[static_cast<int>(Method::Sequencing)], broken.methods[static_cast<int>(Method::Hybridization)]);
  EXPECT_FALSE(validSearchCodes(broken));
  // The stored table outlives this test, so without this line later tests would run with the
  // shifted codes.
  storeSearchCodes(defaultSearchCodes());
}

TEST(SearchExpert, SetsUpFromTheToolDefaults) {
  Engine e;
  // The return value tells whether the template holds ambiguous letters; kTemplate has only A, C,
  // G and T.
  const bool degenerate = e.engine.setup(e.setup(), true);
  EXPECT_FALSE(degenerate);
  EXPECT_TRUE(e.engine.isSetUp());
  // The length, Tm and 3' stability limits are applied strand by strand, so each strand needs its
  // own call.
  e.engine.setAdjustableParams(true, e.settings.strand);
  e.engine.setAdjustableParams(false, e.settings.strand);
  const StrandSearchParams& u = e.engine.strand(Strand::Upper).mParams;
  EXPECT_EQ(u.mMinOligoLength, 18);
  EXPECT_EQ(u.mMaxOligoLength, 25);
  EXPECT_FLOAT_EQ(u.mTmMin, 57.0f);
  EXPECT_FLOAT_EQ(u.mTmMax, 63.0f);
  EXPECT_FLOAT_EQ(u.m3StabilityMin, -9.0f);
  EXPECT_FLOAT_EQ(u.m3StabilityMax, -5.0f);
  // Window ends are inclusive, so the default window stops at the last index, one less than the
  // template size.
  EXPECT_EQ(e.engine.strand(Strand::Lower).mEnd, static_cast<std::int32_t>(kTemplate.size()) - 1);
  EXPECT_EQ(e.engine.oligoType(), 'P');
  EXPECT_EQ(e.engine.strand(Strand::Upper).mSubsearchHits.size(), static_cast<std::size_t>(kSubsearchCount));
  EXPECT_EQ(e.engine.setTestCounts().size(), static_cast<std::size_t>(kSetTestCount));
  // Salt: 50 mM Na+ and 1.5 mM Mg2+ give about 205 mM monovalent equivalent.
  EXPECT_NEAR(e.engine.params().mSaltConc, 204.9f, 0.1f);
  // Set-up alone creates no oligos, so there is nothing to report as a success yet.
  EXPECT_FALSE(e.engine.success(true));
  // Weights of the default sub-searches: length 50, degeneracy 50, Tm 200, clamp 50,
  // 3' stability 100, repeats 50 + 50, hairpins 100 + 50, dimers 100 + 50.
  EXPECT_FLOAT_EQ(e.engine.maxAttainableScore(), 850.0f);
}

TEST(SearchExpert, DerivedSwitches) {
  Engine e;
  SearchSetup s = e.setup();
  // The switches set here conflict or need adjusting, and setup() settles them in its own copy of
  // the parameters. With both penalty switches on, only the Tm one survives; a window of 100000
  // shrinks to the template size; the per-file result count and batch Tm become mMaxPair and
  // mTargetTm.
  s.params.mPenalize = true;
  s.params.mPenalizeTm = true;
  s.params.mNoOverlappingOligos = true;
  s.params.mAllowOnlyOne = true;
  s.params.mTemplateWindowSize = 100000;
  s.params.mSearchMethod = methodCode(Method::Sequencing);
  s.params.mInverse = true;
  s.params.mInBackground = true;
  s.params.mNumOfResultsPerFile = 7;
  s.params.mBatchOligoTm = 55.5f;
  e.engine.setup(s, true);
  const SearchParameters& p = e.engine.params();
  EXPECT_TRUE(p.mPenalizeTm);
  EXPECT_FALSE(p.mPenalize);
  EXPECT_FALSE(p.mAllowOnlyOne);
  EXPECT_EQ(p.mTemplateWindowSize, static_cast<std::int32_t>(kTemplate.size()));
  EXPECT_FALSE(p.mInverse);
  EXPECT_EQ(p.mMaxPair, 7);
  EXPECT_FLOAT_EQ(p.mTargetTm, 55.5f);
  EXPECT_TRUE(e.engine.setTestCounts().empty());  // sequencing keeps no set-test counters

  // The setup object still holds the values given above, including mInverse = true. The Tm penalty
  // now falls away because mPenalize is off, while mInverse survives because the method is no
  // longer sequencing.
  s.params.mPenalize = false;
  s.params.mPenalizeTm = true;
  s.params.mSearchMethod = methodCode(Method::CompatibleWithForward);
  s.params.mCover = false;
  e.engine.setup(s, false);
  EXPECT_FALSE(e.engine.params().mPenalizeTm);
  EXPECT_TRUE(e.engine.params().mInverse);
}

TEST(SearchExpert, SelectedRegionFromTheStrandWindows) {
  // Inclusive windows for the upper and lower strand, the strands searched, and the expected
  // region as a flat list of start and end pairs.
  struct Case {
    std::int32_t su, eu, sl, el;
    bool upper, lower;
    std::vector<std::int32_t> region;
  };
  // Overlapping windows merge, so 10-50 and 40-90 give 10-90. Windows that merely touch, 50 and
  // 51, stay apart. The pairs come out in ascending order even when the upper window lies behind
  // the lower one, and a strand that is not searched adds nothing.
  const Case cases[] = {
      {10, 50, 40, 90, true, true, {10, 90}},
      {10, 50, 51, 90, true, true, {10, 50, 51, 90}},
      {60, 90, 10, 50, true, true, {10, 50, 60, 90}},
      {10, 50, 40, 90, true, false, {10, 50}},
      {10, 50, 40, 90, false, true, {40, 90}},
  };
  // Each case needs a new engine, because a region stored by one setup survives the next and would
  // hide the one derived here.
  for (const Case& c : cases) {
    Engine e;
    SearchSetup s = e.setup();
    s.params.mStartU = c.su, s.params.mEndU = c.eu, s.params.mStartL = c.sl, s.params.mEndL = c.el;
    s.params.mSearchUpper = c.upper;
    s.params.mSearchLower = c.lower;
    s.params.mCover = true;
    e.engine.setup(s, true);
    ASSERT_TRUE(e.engine.selectedRegion());
    EXPECT_EQ(*e.engine.selectedRegion(), c.region) << c.su << " " << c.sl;
  }
  // A region stored earlier is kept; a caller's region with an odd count or a reversed
  // interval keeps only its whole, ordered intervals.
  Engine e;
  SearchSetup s = e.setup();
  // Read in pairs: 5-9 is kept, 30-20 is reversed and dropped, 20-20 is a valid interval of one
  // base, and 77 has no partner. The size counts bases with both ends included: 5 + 1 = 6.
  s.selectedRegion = std::vector<std::int32_t>{5, 9, 30, 20, 20, 20, 77};
  e.engine.setup(s, true);
  EXPECT_EQ(*e.engine.selectedRegion(), (std::vector<std::int32_t>{5, 9, 20, 20}));
  EXPECT_EQ(e.engine.selectedRegionSize(), 6);
  // With no region from the caller, mCover would derive one from the windows, but the region
  // already stored takes precedence.
  s.selectedRegion.reset();
  s.params.mCover = true;
  e.engine.setup(s, true);
  EXPECT_EQ(*e.engine.selectedRegion(), (std::vector<std::int32_t>{5, 9, 20, 20}));
}

TEST(SearchExpert, SearchRegionsAndSelectedRegionLimitStarts) {
  Engine e;
  SearchSetup s = e.setup();
  s.params.mUseSelReg = true;
  s.selectedRegion = std::vector<std::int32_t>{10, 40};
  e.engine.setup(s, true);
  // The arguments are a start and a length. Start 10 with length 31 ends at 10 + 31 - 1 = 40, the
  // last selected base; length 32 would end at 41.
  EXPECT_TRUE(e.engine.isInSearchRegion(10, 31, true));
  EXPECT_FALSE(e.engine.isInSearchRegion(10, 32, true));
  EXPECT_FALSE(e.engine.isInSearchRegion(9, 5, false));
  // The search region limits only the start, while the selected region must hold the whole span.
  // Start 12 with length 20 ends at 31, beyond the interval 0-12, yet passes because 12-31 lies
  // within 10-40.
  e.engine.setSearchRegion({0, 12, 30, 35});
  EXPECT_TRUE(e.engine.isInSearchRegion(12, 20, true));
  EXPECT_FALSE(e.engine.isInSearchRegion(13, 20, true));   // start outside the search region
  EXPECT_FALSE(e.engine.isInSearchRegion(5, 10, false));   // span leaves the selected region
  EXPECT_TRUE(e.engine.isInSearchRegion(30, 11, false));
}

TEST(SearchExpert, SetSearchRangesMovesOnlyTheWindows) {
  Engine e;
  SearchSetup s = e.setup();
  s.params.mWithinRange = true;
  s.params.mStartU = 20, s.params.mEndU = 119;
  s.params.setSubsearch(Subsearch::FalsePrimingOligos, true);
  e.engine.setup(s, true);
  // Only mStart and mEnd move. The range kept from setup still defines the false-priming template:
  // 119 - 20 + 1 = 100 letters, beginning at offset 20 of the caller's own buffer, not in a copy.
  e.engine.setSearchRanges(true, 50, 60);
  const StrandState& u = e.engine.strand(Strand::Upper);
  EXPECT_EQ(u.mStart, 50);
  EXPECT_EQ(u.mEnd, 60);
  EXPECT_EQ(u.mRangeStart, 20);
  EXPECT_EQ(u.mRangeEnd, 119);
  ASSERT_TRUE(u.mFalsePriming);
  EXPECT_EQ(u.mFalsePriming->templateLength(), 100);
  EXPECT_EQ(u.mFalsePriming->templateLetters(), kTemplate.data() + 20);
  EXPECT_NE(u.mFalsePriming->peCalculator(), nullptr);
}

TEST(SearchExpert, InterruptKeepsResultsUntilReset) {
  Engine e;
  SearchSetup s = e.setup();
  e.engine.setup(s, true);
  auto& primers = e.engine.strand(Strand::Upper).mPrimers;
  primers.reset(new List<Oligo*>());
  primers->append(new Oligo());
  e.engine.strand(Strand::Upper).mFound = 3;
  // While an interrupt bit is set, cleanup() leaves the primers in place, so results found before
  // the stop can still be used.
  e.engine.interrupt(interruptBit(Interrupt::Search));
  e.engine.cleanup(true);
  EXPECT_TRUE(e.engine.success(true));
  // Clearing the export bit leaves the search bit set, so the engine remains interrupted. Only
  // reset() without an argument clears it here, after which cleanup() discards the primers.
  e.engine.reset(interruptBit(Interrupt::Export));
  EXPECT_TRUE(e.engine.interrupted());
  e.engine.reset();
  e.engine.cleanup(true);
  EXPECT_FALSE(e.engine.success(true));
  EXPECT_EQ(e.engine.strand(Strand::Upper).mFound, 0);
}

TEST(SearchExpert, SuccessFollowsTheMethod) {
  Engine e;
  SearchSetup s = e.setup();
  s.params.mSearchMethod = methodCode(Method::TaqMan);
  e.engine.setup(s, true);
  StrandState& u = e.engine.strand(Strand::Upper);
  u.mPrimers.reset(new List<Oligo*>());
  u.mPrimers->append(new Oligo());
  // TaqMan needs both lists filled, so primers alone are no success.
  EXPECT_FALSE(e.engine.success(true));  // primers without a probe
  u.mProbes.reset(new List<Oligo*>());
  u.mProbes->append(new Oligo());
  EXPECT_TRUE(e.engine.success(true));
  s.params.mSearchMethod = methodCode(Method::Hybridization);
  // Hybridization is a probe-only method: the probes added above are still there after this setup,
  // and they suffice even with the primer list gone.
  e.engine.setup(s, false);
  u.mPrimers.reset();
  EXPECT_TRUE(e.engine.success(true));
}

TEST(SearchExpert, AnEmptyTemplateIsSafe) {
  // A null template overrides the stated length of 100, so the engine reports 0. Range limits and
  // false priming are switched on because both would otherwise work on a part of the letters.
  SearchExpert engine(nullptr, 100, false);
  SearchSettings settings = defaultSearchSettings();
  settings.subsearches[static_cast<int>(Subsearch::FalsePrimingOligos)] = true;
  SearchSetup s = makeSearchSetup(settings, 0);
  s.params.mWithinRange = true;
  engine.setup(s, true);
  EXPECT_EQ(engine.sequenceLength(), 0);
  EXPECT_EQ(engine.params().mTemplateWindowSize, 0);
  EXPECT_EQ(engine.primingSiteFinder().templateLength(), 0);
}

TEST(SearchSettings, RoundTripAndErrors) {
  SearchSettings s = defaultSearchSettings();
  s.strand.mMinOligoLength = 20;
  s.params.mScore_OligoTm = 321;
  s.params.m5UpperOligo = "GC";
  s.subsearches[static_cast<int>(Subsearch::GBases)] = true;
  std::ostringstream out;
  writeSearchSettings(out, s);
  std::istringstream in(out.str());
  const SearchSettings back = readSearchSettings(in, "p.txt");
  std::ostringstream again;
  writeSearchSettings(again, back);
  // Comparing the two texts covers every setting the writer emits, including the score of 321 and
  // the GBases switch, which have no check of their own below.
  EXPECT_EQ(out.str(), again.str());
  EXPECT_EQ(back.strand.mMinOligoLength, 20);
  EXPECT_EQ(back.params.m5UpperOligo, "GC");

  struct Bad {
    std::string text;
    std::string message;
  };
  // Blank and comment lines count towards the reported line number. The limits are also checked
  // against defaults that the text does not mention: MinOligoLength = 30 fails against the default
  // maximum of 25.
  const Bad bad[] = {
      {"MinOligoLength = 18\nMinOligLength = 3\n", "p.txt:2: unknown setting 'MinOligLength'"},
      {"\nMaxOligoLength = -4\n", "p.txt:2: MaxOligoLength: -4 is out of range"},
      {"MaxOligoLength = 256\n", "p.txt:1: MaxOligoLength: 256 is out of range"},
      {"# comment\nMinOligoLength = 30\n", "p.txt:2: MinOligoLength is above MaxOligoLength"},
      {"Score_OligoTm = 40000\n", "p.txt:1: Score_OligoTm: 40000 is out of range"},
      {"TmRange = warm\n", "p.txt:1: TmRange: 'warm' is not a number"},
      {"SRCH_TM_LIMITS = maybe\n", "p.txt:1: SRCH_TM_LIMITS: 'maybe' is not on or off"},
      {"MinProdLen = 500\n", "p.txt:1: MinProdLen is above MaxProdLen"},
      {"just text\n", "p.txt:1: expected 'name = value'"},
  };
  for (const Bad& b : bad) {
    std::istringstream text(b.text);
    try {
      readSearchSettings(text, "p.txt");
      ADD_FAILURE() << b.text;
    } catch (const SettingsError& error) {
      // Only the start of the message is compared, so the reader may add further detail after it.
      EXPECT_EQ(std::string(error.what()).substr(0, b.message.size()), b.message) << error.what();
    }
  }
}

}  // namespace
}  // namespace tavrel
