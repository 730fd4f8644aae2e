// The single-oligo tests of the search engine: the strand battery, the dual battery of the
// TaqMan search, the single-oligo evaluation and the measures behind them.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "graphs/graph_descr_initializer.h"
#include "search/oligo_tests.h"
#include "search/search_settings.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::randomSequence;
using testing::reverseComplement;

float tenths(float v) { return roundHalfAway(10.0f * v) / 10.0f; }

// The internal stability graph of a template: per pentamer start, its stability at 25 C in
// tenths of kcal/mol (positive = stable), as the application hands it over.
std::vector<std::int16_t> stabilityGraph(const std::string& t) {
  std::vector<std::int16_t> values(t.size() - 4);
  GraphDescrInitializer g(t.data(), false);
  g.mValues = values.data();
  g.mSequenceLength = static_cast<std::int32_t>(t.size());
  g.mPositionCount = static_cast<std::int32_t>(values.size());
  g.mWindow = 5;
  g.mTemperature = 25.0f;
  g.stabilityGraph();
  return values;
}

// An engine over one template with only the named sub-searches on. `adjust` may change the
// setup before the engine takes it.
struct Bench {
  std::string templ;
  SearchSettings settings = defaultSearchSettings();
  std::unique_ptr<SearchExpert> engine;

  explicit Bench(std::string t) : templ(std::move(t)) { settings.subsearches.fill(false); }

  SearchExpert& build(std::initializer_list<Subsearch> on, const std::function<void(SearchSetup&)>& adjust = {}) {
    for (Subsearch s : on) settings.subsearches[static_cast<std::size_t>(s)] = true;
    const auto n = static_cast<std::int32_t>(templ.size());
    SearchSetup setup = makeSearchSetup(settings, n);
    setup.internalStability = stabilityGraph(templ);
    if (adjust) adjust(setup);
    engine = std::make_unique<SearchExpert>(templ.data(), n, false);
    engine->setup(setup, true);
    engine->setAdjustableParams(true, settings.strand);
    engine->setAdjustableParams(false, settings.strand);
    engine->setMplxParams(settings.mplx, settings.maxProdLen);
    return *engine;
  }
  int hits(bool upper, Subsearch s) const {
    return engine->strand(upper).mSubsearchHits[static_cast<std::size_t>(subsearchIndex(s))];
  }
};

// A template with a few placed features; the rest is random.
struct Layout {
  static constexpr int kHairpin = 40;   // TTAGCCGCGAAAACGCGGCAT: one stable hairpin
  static constexpr int kRunA = 100;     // AAAAAA
  static constexpr int kPlain = 150;    // a 21-mer for the plain cases
  static inline const std::string kHairpinText = "TTAGCCGCGAAAACGCGGCAT";
  static std::string make() {
    std::string t = randomSequence(260, 11u);
    t.replace(kHairpin, kHairpinText.size(), kHairpinText);
    t.replace(kRunA, 6, "AAAAAA");
    return t;
  }
};

// ---- measures ----

TEST(OligoMeasures, RunsRepeatsAndRepeatedStretches) {
  struct Case {
    const char* letters;
    std::int32_t run, di, repeat;
  };
  const Case cases[] = {
      {"AAAAA", 4, 1, 4},       // a run of five counts four; AA repeats once after itself
      {"ACACAC", 0, 2, 4},      // AC twice after itself; ACAC at 0 and 2
      {"ACGTACG", 0, 0, 3},     // ACG at 0 and 4
      {"ACGT", 0, 0, 0},
      {"AACAA", 1, 0, 2},
      {"GATTACA", 1, 0, 1},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::int32_t>(std::string(c.letters).size());
    EXPECT_EQ(mononucleotideRun(c.letters, n), c.run) << c.letters;
    EXPECT_EQ(dinucleotideRepeats(c.letters, n), c.di) << c.letters;
    EXPECT_EQ(longestRepeat(c.letters, n), c.repeat) << c.letters;
  }
}

// The runs and dinucleotide repeats come from bit masks of equal letters for up to 64
// comparisons and from a letter-by-letter scan beyond: both give what the plain scans below
// give, on random letters of 2, 3 and 4 kinds (long runs and repeats), every length up to 90.
TEST(OligoMeasures, RunsAndRepeatsAreThoseOfLetterByLetterScans) {
  auto monoScan = [](const std::string& l) {
    std::int32_t run = 0, best = 0;
    for (std::size_t i = 0; i + 1 < l.size(); ++i) best = std::max(best, run = l[i] == l[i + 1] ? run + 1 : 0);
    return best;
  };
  auto diScan = [](const std::string& l) {
    const auto n = static_cast<std::int32_t>(l.size());
    std::int32_t run = 0, best = 0;
    for (std::int32_t j = n - 1; j >= 2; --j) {
      run = l[static_cast<std::size_t>(j)] == l[static_cast<std::size_t>(j - 2)] ? run + 1 : 0;
      if (j + 1 < n) best = std::max(best, run / 2);
    }
    return best;
  };
  std::mt19937 rng(11);
  for (int kinds = 2; kinds <= 4; ++kinds) {
    for (std::int32_t n = 0; n <= 90; ++n) {
      for (int trial = 0; trial < 20; ++trial) {
        std::string l;
        for (std::int32_t i = 0; i < n; ++i) l.push_back("ACGT"[rng() % static_cast<unsigned>(kinds)]);
        if (trial == 0) l = std::string(static_cast<std::size_t>(n), 'A');
        if (trial == 1) for (std::int32_t i = 0; i < n; ++i) l[static_cast<std::size_t>(i)] = "AC"[i % 2];
        EXPECT_EQ(mononucleotideRun(l.data(), n), monoScan(l)) << l;
        EXPECT_EQ(dinucleotideRepeats(l.data(), n), diScan(l)) << l;
      }
    }
  }
}

// ---- the strand battery ----

TEST(StrandBattery, LengthTermAndTmWithNothingOn) {
  Bench b(Layout::make());
  SearchExpert& e = b.build({});
  const SearchParameters& p = e.params();
  // Lengths 18..25: middle 21; 10 points per letter off the middle, never below 0.
  for (auto [len, expected] : {std::pair{21, 50.0f}, {23, 30.0f}, {18, 20.0f}, {27, 0.0f}}) {
    for (bool upper : {true, false}) {
      Oligo o(Layout::kPlain, static_cast<std::uint8_t>(len));
      ASSERT_EQ(testOligoOnStrand(e, o, upper), 1);
      EXPECT_FLOAT_EQ(o.mScore, expected) << len;
      EXPECT_FLOAT_EQ(o.mTm, tenths(oligoTmWithDangling(b.templ.data(), static_cast<int>(b.templ.size()),
                                                        Layout::kPlain, len, p.mLnConc, p.mLogSaltConc, upper, false)));
    }
  }
}

TEST(StrandBattery, CandidatesOutsideTheTemplateAreRejected) {
  Bench b(Layout::make());
  SearchExpert& e = b.build({Subsearch::GCClamp, Subsearch::HairpinFreeOligos, Subsearch::DuplexFreeOligos});
  const auto n = static_cast<std::int32_t>(b.templ.size());
  Oligo past(n - 10, 20), before(-1, 20), empty(5, 0);
  EXPECT_EQ(testOligoOnStrand(e, past, true), -1);
  EXPECT_EQ(testOligoOnStrand(e, before, false), -1);
  EXPECT_EQ(testOligoOnStrand(e, empty, true), 0);
  Oligo last(n - 20, 20);
  EXPECT_GE(testOligoOnStrand(e, last, true), 0);  // the very end is inside
}

TEST(StrandBattery, SiRNAStabilityNeedsFourteenLetters) {
  Bench b(Layout::make());
  b.settings.strand.mSiRNAStability = 0.0f;
  b.settings.strand.mSiRNAStabilityRange = 100.0f;  // any energy is inside the band
  SearchExpert& e = b.build({Subsearch::SiRNAStability});
  const SearchParameters& p = e.params();
  Oligo thirteen(Layout::kPlain, 13);
  EXPECT_EQ(testOligoOnStrand(e, thirteen, true), 0);
  EXPECT_EQ(testOligoOnStrand(e, thirteen, false), 0);
  EXPECT_EQ(b.hits(true, Subsearch::SiRNAStability), 0);

  // Oligo letters 3 to 14: site letters pos+2.. for an upper oligo, the last 14 but two for a
  // lower one. Weight: 100 - |dG - (-15)| x 10, with dG at 37 C rounded to tenths.
  const int len = 21, pos = Layout::kPlain;
  for (bool upper : {true, false}) {
    Oligo o(pos, len);
    ASSERT_EQ(testOligoOnStrand(e, o, upper), 1);
    const float g = tenths(oligoDG(b.templ.data(), upper ? pos + 2 : pos + len - 14, 12, p.mDegrC, false, false));
    const float w = std::max(100.0f - std::fabs(g - -15.0f) * 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f + w) << upper;
  }
  EXPECT_EQ(b.hits(true, Subsearch::SiRNAStability), 1);
  EXPECT_EQ(b.hits(false, Subsearch::SiRNAStability), 1);
}

TEST(StrandBattery, SequenceConstraintCodesDependOnTheEnd) {
  // Site ACGT...; the upper oligo reads the site, the lower one its reverse complement.
  std::string t = randomSequence(120, 3u);
  const std::string site = "ACGTTGCAGTCAGGATCCATG";  // 21 letters; lower oligo CATGGATCC...ACGT
  t.replace(50, site.size(), site);
  struct Case {
    bool upper;
    std::string five, three;
    int expected;
  };
  const Case cases[] = {
      {true, "G", "", -1},     // upper 5' end A: no longer candidate at this start can pass
      {false, "G", "", 0},     // lower 5' end C (the far end of the site)
      {true, "", "C", 0},      // upper 3' end G
      {false, "", "C", -1},    // lower 3' end T sits at the start position
      {true, "AC", "ATG", 1},  // both ends match
      {false, "CATG", "ACGT", 1},
      {true, "N", "S", 1},     // degenerate constraint letters
      {true, std::string(22, 'N'), "", 0},  // longer than the oligo
      {false, "", std::string(22, 'N'), 0},
  };
  for (const Case& c : cases) {
    Bench b(t);
    b.settings.params.mConstrUpperOligo = b.settings.params.mConstrLowerOligo = true;
    b.settings.params.m5UpperOligo = b.settings.params.m5LowerOligo = c.five;
    b.settings.params.m3UpperOligo = b.settings.params.m3LowerOligo = c.three;
    SearchExpert& e = b.build({Subsearch::SequenceConstraints});
    Oligo o(50, static_cast<std::uint8_t>(site.size()));
    EXPECT_EQ(testOligoOnStrand(e, o, c.upper), c.expected) << c.upper << " '" << c.five << "' '" << c.three << "'";
  }
}

TEST(StrandBattery, SelectedPrimersProbesUseTheTaqManTexts) {
  Bench b(Layout::make());
  b.settings.method = Method::TaqManCompatibleWithSelectedPrimers;
  b.settings.params.mConstrTaqManProbe = b.settings.params.mConstrUpperOligo = true;
  b.settings.params.m5TaqManProbe = std::string(1, complementBase(b.templ[Layout::kPlain], false));
  b.settings.params.m5UpperOligo = std::string(1, b.templ[Layout::kPlain]);
  SearchExpert& e = b.build({Subsearch::SequenceConstraints});
  Oligo o(Layout::kPlain, 21);
  EXPECT_EQ(testOligoOnStrand(e, o, true), -1);
}

TEST(StrandBattery, RepeatsRejectLongerCandidatesExceptForBeacons) {
  // A site holding AAAAAA (run 5) with the limit 4.
  for (auto [method, expected] : {std::pair{Method::CompatiblePairs, -1}, {Method::Beacons, 0}}) {
    Bench b(Layout::make());
    b.settings.method = method;
    SearchExpert& e = b.build({Subsearch::MonoDiNucleotideRepeats});
    Oligo o(Layout::kRunA - 5, 20);
    EXPECT_EQ(testOligoOnStrand(e, o, true), expected);
    EXPECT_EQ(testOligoOnStrand(e, o, false), expected);
    EXPECT_EQ(b.hits(true, Subsearch::MonoDiNucleotideRepeats), 0);
  }
  for (auto [method, expected] : {std::pair{Method::Sequencing, -1}, {Method::Beacons, 0}}) {
    Bench b(Layout::make());
    b.settings.method = method;
    b.settings.strand.mMaxLenOfRepeatedSequence = 4;  // AAAAAA repeats AAAAA
    SearchExpert& e = b.build({Subsearch::SequenceRepeats});
    Oligo o(Layout::kRunA - 5, 20);
    EXPECT_EQ(testOligoOnStrand(e, o, true), expected);
  }
}

TEST(StrandBattery, RepeatWeightsAreAddedSeparately) {
  // ATATATAT: no run, AT three times after itself, ATATAT at 0 and 2 (6 letters).
  std::string t = randomSequence(100, 5u);
  t.replace(40, 8, "ATATATAT");
  Bench b(t);
  b.settings.strand.mDSeqRepeats = 3;
  b.settings.strand.mMaxLenOfRepeatedSequence = 6;
  SearchExpert& e = b.build({Subsearch::MonoDiNucleotideRepeats, Subsearch::SequenceRepeats});
  Oligo o(40, 8);  // length 8: length term 50 - 13 x 10 < 0
  ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
  // Mono: 0 <= 3 -> 50; di: 50 - (3 - 2) x 15 = 35; repeat: 50 - (6 - 4) x 10 = 30.
  EXPECT_FLOAT_EQ(o.mScore, 50.0f + 35.0f + 30.0f);
  EXPECT_EQ(b.hits(true, Subsearch::MonoDiNucleotideRepeats), 1);  // once for both tests
  EXPECT_EQ(b.hits(true, Subsearch::SequenceRepeats), 1);
}

TEST(StrandBattery, AmbiguousBases) {
  std::string t = randomSequence(100, 8u);
  t[45] = 'N';
  t[46] = 'R';  // degeneracy 8 for a site covering both
  {
    // The template is not degenerate: the full weight, whatever the letters.
    Bench b(t);
    SearchExpert& e = b.build({Subsearch::AmbiguousBases});
    Oligo o(40, 21);
    ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f + 50.0f);
    EXPECT_EQ(b.hits(true, Subsearch::AmbiguousBases), 1);
  }
  auto degenerate = [](SearchSetup& s) { s.degenerate = true; };
  {
    // Excess form: 50 - (8 - 1) x 10 = -20, floored at 0.
    Bench b(t);
    SearchExpert& e = b.build({Subsearch::AmbiguousBases}, degenerate);
    Oligo o(40, 21), plain(60, 21);
    ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f);
    ASSERT_EQ(testOligoOnStrand(e, plain, false), 1);
    EXPECT_FLOAT_EQ(plain.mScore, 100.0f);
  }
  {
    Bench b(t);
    b.settings.params.mOK_Degeneracy = 4;
    b.settings.params.mMaxDegeneracy = 8;
    SearchExpert& e = b.build({Subsearch::AmbiguousBases}, degenerate);
    Oligo o(40, 21);
    ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f + 10.0f);  // 50 - (8 - 4) x 10
    b.engine->params().mMaxDegeneracy = 7;
    EXPECT_EQ(testOligoOnStrand(e, o, true), -2);
  }
}

TEST(StrandBattery, GBasesCountTheOligoLetters) {
  // Site with 10 G and 2 C in 21 letters: the upper oligo is 47 % G, the lower one 9 %.
  std::string t = randomSequence(100, 9u);
  const std::string site = "GGAGGTGGAGGTGGACTACTA";
  t.replace(30, site.size(), site);
  Bench b(t);
  SearchExpert& e = b.build({Subsearch::GBases});
  Oligo upper(30, 21), lower(30, 21);
  ASSERT_EQ(testOligoOnStrand(e, upper, true), 1);
  EXPECT_FLOAT_EQ(upper.mScore, 50.0f + (50.0f - 7.0f * 2.0f));  // 47 % against 40 %, 2 per %
  ASSERT_EQ(testOligoOnStrand(e, lower, false), 1);
  EXPECT_FLOAT_EQ(lower.mScore, 50.0f + 50.0f);
  b.engine->strand(true).mParams.mMaxNumberOfGBases = 46;
  EXPECT_EQ(testOligoOnStrand(e, upper, true), 0);
}

TEST(StrandBattery, StabilityTestsReadTheGraph) {
  Bench b(Layout::make());
  b.settings.strand.m3StabilityRange = 20.0f;  // wide bands: only the weights matter here
  b.settings.strand.m5StabilityRange = 20.0f;
  b.settings.strand.mGCClamp = 0.0f;
  SearchExpert& e = b.build({Subsearch::GCClamp, Subsearch::ThreeEndStability, Subsearch::FiveEndStability});
  const std::vector<std::int16_t> graph = stabilityGraph(b.templ);
  const int pos = Layout::kPlain, len = 21;
  float m = 0.0f;
  for (int i = pos; i <= pos + len - 5; ++i) m = std::max(m, static_cast<float>(graph[static_cast<std::size_t>(i)]));
  const float G = m / -10.0f;
  const float clamp = std::max(G > -7.0f ? 50.0f - (G - -7.0f) * 10.0f : 50.0f, 0.0f);
  for (bool upper : {true, false}) {
    const float right = graph[static_cast<std::size_t>(pos + len - 5)] / -10.0f;
    const float left = graph[static_cast<std::size_t>(pos)] / -10.0f;
    const float s3 = upper ? right : left, s5 = upper ? left : right;
    const float w3 = std::max(100.0f - std::fabs(s3 - -7.0f) * 25.0f, 0.0f);
    const float w5 = std::max(50.0f - std::fabs(s5 - -8.0f) * 10.0f, 0.0f);
    Oligo o(pos, len);
    ASSERT_EQ(testOligoOnStrand(e, o, upper), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f + clamp + w3 + w5) << upper;
  }
  // A clamp limit below the most stable pentamer rejects.
  b.engine->strand(true).mParams.mGCClamp = G - 0.2f;
  Oligo o(pos, len);
  EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
}

TEST(StrandBattery, MissingGraphsReadAsZero) {
  // No stability graph, and one far shorter than the template: the pentamers it does not
  // cover count 0, which the clamp and the end bands reject.
  for (std::size_t size : {std::size_t{0}, std::size_t{10}}) {
    Bench b(Layout::make());
    SearchExpert& e = b.build({Subsearch::GCClamp}, [&](SearchSetup& s) { s.internalStability->resize(size); });
    Oligo o(Layout::kPlain, 21);
    EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
    Bench c(Layout::make());
    SearchExpert& f = c.build({Subsearch::ThreeEndStability}, [&](SearchSetup& s) { s.internalStability->resize(size); });
    EXPECT_EQ(testOligoOnStrand(f, o, false), 0);
  }
}

TEST(StrandBattery, FrequentOligos) {
  // Frequency graph of 8-mers: value i at template index i.
  const std::string t = Layout::make();
  std::vector<std::int16_t> frq(t.size() - 7);
  for (std::size_t i = 0; i < frq.size(); ++i) frq[i] = static_cast<std::int16_t>(i);
  auto withFrequencies = [&](SearchSetup& s) {
    s.frequencies = frq;
    s.frequencyOligoLength = 8;
  };
  {
    // Shorter than k: no k-mer, full weight even with a threshold of 0.
    Bench b(t);
    b.settings.strand.mFrqThreshold = 0;
    SearchExpert& e = b.build({Subsearch::FrequentOligos}, withFrequencies);
    Oligo o(20, 7);
    ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f);  // length term 0, frequency weight 50
  }
  {
    // Length 10, k 8: three k-mers. Upper: indices 22, 21, 20 (the 3' end inward); lower:
    // 20, 21, 22. F = (1.4 a + 1.2 b + 1.0 c) / 3.
    Bench b(t);
    b.settings.strand.mFrqThreshold = 100;
    SearchExpert& e = b.build({Subsearch::FrequentOligos}, withFrequencies);
    const float Fu = (1.4f * 22 + 1.2f * 21 + 1.0f * 20) / 3.0f;
    const float Fl = (1.4f * 20 + 1.2f * 21 + 1.0f * 22) / 3.0f;
    Oligo u(20, 10), l(20, 10);
    ASSERT_EQ(testOligoOnStrand(e, u, true), 1);
    EXPECT_FLOAT_EQ(u.mScore, 50.0f - (Fu - 5.0f) * 1.0f);
    ASSERT_EQ(testOligoOnStrand(e, l, false), 1);
    EXPECT_FLOAT_EQ(l.mScore, 50.0f - (Fl - 5.0f) * 1.0f);
    // Five k-mers from length 12 on; the graph ends early for a candidate at the end.
    b.engine->strand(true).mParams.mFrqThreshold = 20;
    Oligo longer(20, 12);  // (1.4 x 24 + 1.2 x 23 + 22 + 0.8 x 21 + 0.6 x 20) / 5 = 22.4
    EXPECT_EQ(testOligoOnStrand(e, longer, true), 0);
    const auto n = static_cast<std::int32_t>(t.size());
    Oligo atEnd(n - 12, 12);
    EXPECT_EQ(testOligoOnStrand(e, atEnd, false), 0);  // graph values up to 252: still too frequent
  }
}

TEST(StrandBattery, HairpinAtTheLimitPasses) {
  const std::string& h = Layout::kHairpinText;
  Bench b(Layout::make());
  SearchExpert& e = b.build({Subsearch::HairpinFreeOligos});
  const SearchParameters& p = e.params();
  HairpinStore store(false);
  ASSERT_EQ(findHairpins(store, h.data(), static_cast<std::int16_t>(h.size()), p.mDegrC,
                         hairpinLoopScale(p.mSaltConc), false, false, true, true, false),
            1);
  ASSERT_GT(store[0].span, 0);
  ASSERT_EQ(store[1].span, 0);  // not at the 3' end
  const float dG = store[0].dG;
  ASSERT_LT(dG, -3.0f);

  StrandSearchParams& P = b.engine->strand(true).mParams;
  P.mLoopLim = dG;
  Oligo o(Layout::kHairpin, static_cast<std::uint8_t>(h.size()));
  ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
  // 50 + 100, less (-3.0 - dG) x 10 for the hairpin below -3.0 (dG rounded to tenths).
  EXPECT_FLOAT_EQ(o.mScore, 50.0f + (150.0f - (-3.0f - tenths(dG)) * 10.0f));
  EXPECT_EQ(b.hits(true, Subsearch::HairpinFreeOligos), 1);
  P.mLoopLim = std::nextafter(dG, 0.0f);
  EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
  EXPECT_EQ(b.hits(true, Subsearch::HairpinFreeOligos), 1);
}

TEST(StrandBattery, LowSaltFormsNoHairpins) {
  // At 20 mM Na+ without Mg2+ the loop scale falls below zero; it is held at a tiny positive
  // value where loops cost too much to form, so the hairpin oligo keeps the full weight.
  Bench b(Layout::make());
  b.settings.na = 20.0f;
  b.settings.mg = 0.0f;
  SearchExpert& e = b.build({Subsearch::HairpinFreeOligos});
  ASSERT_LE((std::log10(e.params().mSaltConc) - 2.0) * 3.3 + 1.0, 0.0);
  Oligo o(Layout::kHairpin, static_cast<std::uint8_t>(Layout::kHairpinText.size()));
  ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
  EXPECT_FLOAT_EQ(o.mScore, 50.0f + 150.0f);
}

TEST(StrandBattery, SelfDimersUseTheOligoLetters) {
  // A palindromic 3' end: GAATTC pairs with itself.
  std::string t = randomSequence(100, 21u);
  const std::string site = "TTGCAGTCACAGGAATTC";
  t.replace(30, site.size(), site);
  Bench b(t);
  SearchExpert& e = b.build({Subsearch::DuplexFreeOligos});
  const SearchParameters& p = e.params();
  for (bool upper : {true, false}) {
    const std::string letters = upper ? site : reverseComplement(site);
    DimerPair pair;
    pair.top = pair.bottom = letters.data();
    pair.topLength = pair.bottomLength = static_cast<std::int16_t>(letters.size());
    findDimers(pair, p.mDegrC, true, false, false);
    float w = 100.0f;
    if (!pair.slotA.empty() && tenths(pair.slotA.dG) < -5.0f) w -= (-5.0f - tenths(pair.slotA.dG)) * 20.0f;
    w += 50.0f;
    if (!pair.slotC.empty() && tenths(pair.slotC.dG) < -8.0f) w -= (-8.0f - tenths(pair.slotC.dG)) * 10.0f;
    b.engine->strand(upper).mParams.m3DimLim = -100.0f;
    b.engine->strand(upper).mParams.mDimLim = -100.0f;
    Oligo o(30, static_cast<std::uint8_t>(site.size()));
    ASSERT_EQ(testOligoOnStrand(e, o, upper), 1);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f - 30.0f + std::max(w, 0.0f)) << upper;
    if (upper) {
      ASSERT_FALSE(pair.slotA.empty());
      b.engine->strand(true).mParams.m3DimLim = std::nextafter(pair.slotA.dG, 0.0f);
      EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
    }
  }
}

TEST(StrandBattery, DeferredShareAndCounters) {
  const std::string t = Layout::make();
  {
    // Other files: the deferred share starts at the false-priming weight and stays out of
    // the score until the passes over the other files have lowered it.
    Bench b(t);
    SearchExpert& e = b.build({Subsearch::ContinueInOtherFiles, Subsearch::MonoDiNucleotideRepeats});
    Oligo o(Layout::kPlain, 21);
    ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
    EXPECT_FLOAT_EQ(o.auxFloat(), 100.0f);
    EXPECT_FLOAT_EQ(o.mScore, 50.0f + 100.0f);
    EXPECT_FLOAT_EQ(deferredStartDual(e), 100.0f);
  }
  {
    // A probe method starts with the homology weight.
    Bench b(t);
    b.settings.method = Method::Hybridization;
    b.settings.params.mScore_Homology = 70;
    SearchExpert& e = b.build({Subsearch::ContinueInOtherFiles});
    EXPECT_FLOAT_EQ(deferredStart(e), 70.0f);
    EXPECT_FLOAT_EQ(deferredStartDual(e), 100.0f);
  }
  {
    Bench b(t);
    SearchExpert& e = b.build({});
    EXPECT_FLOAT_EQ(deferredStart(e), 0.0f);
  }
  {
    // Counters: every passing test once; the failing test and those after it not at all.
    Bench b(t);
    SearchExpert& e = b.build({Subsearch::AmbiguousBases, Subsearch::GBases, Subsearch::MonoDiNucleotideRepeats,
                               Subsearch::SequenceRepeats});
    Oligo plain(Layout::kPlain, 21), run(Layout::kRunA - 5, 20);
    ASSERT_EQ(testOligoOnStrand(e, plain, true), 1);
    ASSERT_EQ(testOligoOnStrand(e, run, true), -1);
    for (Subsearch s : {Subsearch::AmbiguousBases, Subsearch::GBases}) EXPECT_EQ(b.hits(true, s), 2);
    EXPECT_EQ(b.hits(true, Subsearch::MonoDiNucleotideRepeats), 1);
    EXPECT_EQ(b.hits(true, Subsearch::SequenceRepeats), 1);
    EXPECT_EQ(b.hits(false, Subsearch::AmbiguousBases), 0);
  }
}

TEST(StrandBattery, TmTestAgainstTheTarget) {
  Bench b(Layout::make());
  SearchExpert& first = b.build({});
  Oligo probe(Layout::kPlain, 21);
  ASSERT_EQ(testOligoOnStrand(first, probe, true), 1);
  const float tm = probe.mTm;

  Bench c(Layout::make());
  c.settings.targetTm = tm + 1.0f;  // one degree off: 200 - 1 x 40
  SearchExpert& e = c.build({Subsearch::TmLimits});
  Oligo o(Layout::kPlain, 21);
  ASSERT_EQ(testOligoOnStrand(e, o, true), 1);
  EXPECT_FLOAT_EQ(o.mScore, 50.0f + (200.0f - std::fabs(tm - (tm + 1.0f)) * 40.0f));
  EXPECT_EQ(c.hits(true, Subsearch::TmLimits), 1);
  c.engine->strand(true).mParams.mTmMax = tm - 0.1f;
  o.mTm = 0.0f;
  EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
  EXPECT_FLOAT_EQ(o.mTm, tm);  // stored whether or not it passes
}

// ---- the dual battery ----

struct DualBench {
  Bench b{Layout::make()};
  float tm = 0.0f;
  // The plain 21-mer's Tm decides the target: primer band [target - 3, target + 3], probe
  // band [target + 8 - 5, target + 8 + 5].
  SearchExpert& build(float targetOffset, std::initializer_list<Subsearch> on) {
    Bench first(Layout::make());
    SearchExpert& e0 = first.build({});
    Oligo o(Layout::kPlain, 21);
    testOligoOnStrand(e0, o, true);
    tm = o.mTm;
    b.settings.method = Method::TaqMan;
    b.settings.targetTm = tm + targetOffset;
    return b.build(on);
  }
};

TEST(DualBattery, TmBandsPerRole) {
  struct Case {
    float targetOffset;  // target = Tm + offset
    int primer, probe;   // roles after the test
    int result;
  };
  const Case cases[] = {
      {0.0f, 1, 0, 1},    // only the primer band holds the Tm
      {-8.0f, 0, 1, 1},   // only the probe band
      {-4.0f, 0, 1, 1},   // probe band [Tm - 1, Tm + 9]
      {-20.0f, 0, 0, 0},  // neither
  };
  for (const Case& c : cases) {
    DualBench d;
    SearchExpert& e = d.build(c.targetOffset, {Subsearch::TmLimits});
    const float target = e.params().mTargetTm;
    Oligo o(Layout::kPlain, 21);
    int asPrimer = 1, asProbe = 1;
    float primerTm = -1.0f, probeTm = -1.0f;
    EXPECT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), c.result) << c.targetOffset;
    EXPECT_EQ(asPrimer, c.primer);
    EXPECT_EQ(asProbe, c.probe);
    const float wPrimer = std::max(200.0f - std::fabs(d.tm - target) * 40.0f, 0.0f);
    const float wProbe = std::max(200.0f - std::fabs(d.tm - target - 8.0f) * 40.0f, 0.0f);
    EXPECT_FLOAT_EQ(primerTm, c.primer > 0 ? wPrimer : 0.0f);
    EXPECT_FLOAT_EQ(probeTm, c.probe > 0 ? wProbe : 0.0f);
    if (c.result > 0) {
      EXPECT_FLOAT_EQ(o.mTm, d.tm);
      // The Tm terms stay out of the score; the length term counts while the primer role
      // lives at the start.
      EXPECT_FLOAT_EQ(o.mScore, 50.0f);
      EXPECT_EQ(d.b.hits(true, Subsearch::TmLimits), 1);
    }
  }
  // A dead primer role at the start: no length term.
  DualBench d;
  SearchExpert& e = d.build(-8.0f, {Subsearch::TmLimits});
  Oligo o(Layout::kPlain, 21);
  int asPrimer = 0, asProbe = 1;
  float primerTm = 0.0f, probeTm = 0.0f;
  ASSERT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), 1);
  EXPECT_FLOAT_EQ(o.mScore, 0.0f);
}

TEST(DualBattery, CountersGrowByTheLiveRoles) {
  DualBench d;
  SearchExpert& e = d.build(0.0f, {Subsearch::GBases, Subsearch::TmLimits, Subsearch::MonoDiNucleotideRepeats});
  Oligo o(Layout::kPlain, 21);
  int asPrimer = 1, asProbe = 1;
  float primerTm = 0.0f, probeTm = 0.0f;
  ASSERT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), 1);
  EXPECT_EQ(d.b.hits(true, Subsearch::GBases), 2);  // both roles alive
  EXPECT_EQ(d.b.hits(true, Subsearch::TmLimits), 1);  // the probe role died in it
  EXPECT_EQ(d.b.hits(true, Subsearch::MonoDiNucleotideRepeats), 1);
}

TEST(DualBattery, ConstraintsPerRole) {
  struct Case {
    bool primerFails, probeFails;
    int primer, probe, result;
  };
  const Case cases[] = {
      {false, false, 1, 1, 1},
      {true, false, -1, 1, 1},   // the upper oligo's 5' mismatch
      {false, true, 1, -1, 1},
      {true, true, -1, -1, -1},  // both dead: the larger code
  };
  for (const Case& c : cases) {
    DualBench d;
    const char first = d.b.templ[Layout::kPlain];
    const std::string match(1, first), mismatch(1, first == 'A' ? 'C' : 'A');
    d.b.settings.params.mConstrUpperOligo = d.b.settings.params.mConstrTaqManProbe = true;
    d.b.settings.params.m5UpperOligo = c.primerFails ? mismatch : match;
    d.b.settings.params.m5TaqManProbe = c.probeFails ? mismatch : match;
    SearchExpert& e = d.build(0.0f, {Subsearch::SequenceConstraints});
    Oligo o(Layout::kPlain, 21);
    int asPrimer = 1, asProbe = 1;
    float primerTm = 0.0f, probeTm = 0.0f;
    EXPECT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), c.result);
    EXPECT_EQ(asPrimer, c.primer);
    EXPECT_EQ(asProbe, c.probe);
  }
  // A 3' mismatch of one role only kills that role for this length (0).
  DualBench d;
  const char last = d.b.templ[Layout::kPlain + 20];
  d.b.settings.params.mConstrTaqManProbe = true;
  d.b.settings.params.m3TaqManProbe = std::string(1, last == 'A' ? 'C' : 'A');
  SearchExpert& e = d.build(0.0f, {Subsearch::SequenceConstraints});
  Oligo o(Layout::kPlain, 21);
  int asPrimer = 1, asProbe = 1;
  float primerTm = 0.0f, probeTm = 0.0f;
  EXPECT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), 1);
  EXPECT_EQ(asProbe, 0);
}

TEST(DualBattery, OtherTestsRejectTheCandidate) {
  DualBench d;
  SearchExpert& e = d.build(0.0f, {Subsearch::MonoDiNucleotideRepeats});
  Oligo o(Layout::kRunA - 5, 20);
  int asPrimer = 1, asProbe = 1;
  float primerTm = 0.0f, probeTm = 0.0f;
  EXPECT_EQ(testOligoDual(e, o, true, asPrimer, asProbe, primerTm, probeTm), -1);
}

// ---- the single-oligo evaluation ----

TEST(EvaluateOligo, MiddleLengthAtTheTargetTmScoresLengthAndTm) {
  const std::string t = Layout::make();
  const int pos = Layout::kPlain, len = 21;  // the middle of 18..25
  for (bool upper : {true, false}) {
    Bench first(t);
    SearchExpert& e0 = first.build({});
    const SearchParameters& p0 = e0.params();
    const std::string letters = upper ? t.substr(pos, len) : reverseComplement(t.substr(pos, len));
    const TargetDuplexResult d = oligoTargetDuplex(letters.data(), t.data(), static_cast<int>(t.size()), pos, len,
                                                   p0.mDegrC, p0.mLnConc, p0.mLogSaltConc, upper, false);
    ASSERT_EQ(d.found, 1);

    Bench b(t);
    b.settings.targetTm = tenths(d.Tm);
    SearchExpert& e = b.build({Subsearch::TmLimits});
    float deferred = -1.0f;
    const float s = evaluateOligo(e, e.strand(upper).mParams, letters.data(), pos, len, upper, true, deferred);
    EXPECT_FLOAT_EQ(s, 50.0f + 200.0f) << upper;
    EXPECT_FLOAT_EQ(s, e.maxAttainableScore());
    EXPECT_FLOAT_EQ(deferred, 0.0f);
  }
}

TEST(EvaluateOligo, TaqManProbesAimAboveTheTarget) {
  const std::string t = Layout::make();
  const int pos = Layout::kPlain, len = 21;
  const std::string letters = t.substr(pos, len);
  Bench first(t);
  SearchExpert& e0 = first.build({});
  const SearchParameters& p0 = e0.params();
  const float tm = tenths(oligoTargetDuplex(letters.data(), t.data(), static_cast<int>(t.size()), pos, len, p0.mDegrC,
                                            p0.mLnConc, p0.mLogSaltConc, true, false)
                              .Tm);
  Bench b(t);
  b.settings.method = Method::TaqMan;
  b.settings.targetTm = tm - 8.0f;  // mPrimerProbeDiff 8
  SearchExpert& e = b.build({Subsearch::TmLimits});
  float deferred = 0.0f;
  const float probe = evaluateOligo(e, e.strand(true).mParams, letters.data(), pos, len, true, false, deferred);
  const float primer = evaluateOligo(e, e.strand(true).mParams, letters.data(), pos, len, true, true, deferred);
  const float target = e.params().mTargetTm;
  EXPECT_FLOAT_EQ(probe, 50.0f + std::max(200.0f - std::fabs(tm - 8.0f - target) * 40.0f, 0.0f));
  EXPECT_FLOAT_EQ(primer, 50.0f);  // 8 degrees off: 200 - 320 < 0
}

TEST(EvaluateOligo, OnlyConstraintsStopTheEvaluation) {
  const std::string t = Layout::make();
  const std::string run = t.substr(Layout::kRunA - 5, 21);  // fails the repeat limits
  {
    Bench b(t);
    SearchExpert& e = b.build({Subsearch::MonoDiNucleotideRepeats});
    float deferred = 0.0f;
    // Every weight counts although the run fails its limit (4): 50 - (r1 - 3) x 15 and
    // 50 - (r2 - 2) x 15 when above 2.
    const float r1 = static_cast<float>(mononucleotideRun(run.data(), 21));
    const float r2 = static_cast<float>(dinucleotideRepeats(run.data(), 21));
    ASSERT_GT(r1, 4.0f);
    const float expected = 50.0f + (50.0f - (r1 - 3.0f) * 15.0f) + (r2 > 2.0f ? 50.0f - (r2 - 2.0f) * 15.0f : 50.0f);
    EXPECT_FLOAT_EQ(evaluateOligo(e, e.strand(true).mParams, run.data(), Layout::kRunA - 5, 21, true, true, deferred),
                    expected);
  }
  for (auto [method, expected] : {std::pair{Method::CompatiblePairs, 0.0f}, {Method::SiRNA, 50.0f}}) {
    Bench b(t);
    b.settings.method = method;
    b.settings.params.mConstrUpperOligo = true;
    b.settings.params.m5UpperOligo = "GGGG";
    SearchExpert& e = b.build({Subsearch::SequenceConstraints});
    float deferred = 0.0f;
    EXPECT_FLOAT_EQ(evaluateOligo(e, e.strand(true).mParams, run.data(), 0, 21, true, true, deferred), expected);
  }
}

TEST(EvaluateOligo, HairpinsAndDimersOnTheText) {
  const std::string& h = Layout::kHairpinText;
  Bench b(Layout::make());
  SearchExpert& e = b.build({Subsearch::HairpinFreeOligos});
  const SearchParameters& p = e.params();
  HairpinStore store(false);
  findHairpins(store, h.data(), static_cast<std::int16_t>(h.size()), p.mDegrC, hairpinLoopScale(p.mSaltConc), false,
               false, true, true, false);
  float deferred = 0.0f;
  const float s = evaluateOligo(e, e.strand(true).mParams, h.data(), Layout::kHairpin, 21, true, true, deferred);
  EXPECT_FLOAT_EQ(s, 50.0f + (150.0f - (-3.0f - tenths(store[0].dG)) * 10.0f));
}

TEST(EvaluateOligo, FrequentOligosFromTheTable) {
  // 2-mers: the table holds 10 x code; a 2-mer and its reverse complement average.
  std::vector<std::int16_t> table(16);
  for (int i = 0; i < 16; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(10 * i);
  auto withTable = [&](SearchSetup& s) {
    s.frqTable = table;
    s.frqTableOligoLength = 2;
  };
  Bench b(Layout::make());
  b.settings.method = Method::Beacons;
  SearchExpert& e = b.build({Subsearch::FrequentOligos}, withTable);
  // ACGTTG (length 6 = k + 4: five 2-mers, from the 3' end): TG, TT, GT, CG, AC.
  // TG 14 / CA 4 -> 90; TT 15 / AA 0 -> 75; GT 11 / AC 1 -> 60; CG 6 / CG 6 -> 60;
  // AC 1 / GT 11 -> 60.
  const float F = (1.4f * 90 + 1.2f * 75 + 1.0f * 60 + 0.8f * 60 + 0.6f * 60) / 5.0f;
  float deferred = 0.0f;
  const float s = evaluateOligo(e, e.strand(true).mParams, "ACGTTG", 0, 6, true, true, deferred);
  EXPECT_FLOAT_EQ(s, std::max(50.0f - (F - 5.0f) * 1.0f, 0.0f) + 0.0f);  // length term 0 at 6 letters

  // One k-mer; the mean is rounded half away from zero: AA 3 and TT 0 give 1.5 -> 2.
  table[0] = 3;
  table[15] = 0;
  Bench c(Layout::make());
  c.settings.method = Method::Beacons;
  c.settings.params.mOK_SequenceFrq = 0;
  SearchExpert& f = c.build({Subsearch::FrequentOligos}, withTable);
  const float one = evaluateOligo(f, f.strand(true).mParams, "AA", 0, 2, true, true, deferred);
  EXPECT_FLOAT_EQ(one, 50.0f - 1.4f * 2.0f);
}

TEST(EvaluateOligo, UnusableFrequencyTablesCountZero) {
  struct Case {
    std::int32_t k;
    std::size_t size;
  };
  for (const Case& c : {Case{2, 15}, Case{13, 16}, Case{0, 16}, Case{-3, 16}}) {
    Bench b(Layout::make());
    b.settings.method = Method::Beacons;
    b.settings.params.mScore_OligoLength = 0;
    SearchExpert& e = b.build({Subsearch::FrequentOligos}, [&](SearchSetup& s) {
      s.frqTable = std::vector<std::int16_t>(c.size, 1000);
      s.frqTableOligoLength = c.k;
    });
    float deferred = 0.0f;
    EXPECT_FLOAT_EQ(evaluateOligo(e, e.strand(true).mParams, "ACGTTGCAGT", 0, 10, true, true, deferred), 50.0f)
        << c.k << " " << c.size;
  }
}

TEST(EvaluateOligo, SingleFormsOfTheBeaconScoring) {
  Bench b(Layout::make());
  b.settings.method = Method::Beacons;
  SearchExpert& e = b.build({}, [](SearchSetup& s) { s.degenerate = true; });
  float acc = 0.0f;
  EXPECT_EQ(ambiguousBasesSingle(e, "ACGNNT", 6, acc), 1);  // 16 <= 256
  EXPECT_FLOAT_EQ(acc, 0.0f);                               // 50 - 15 x 10 < 0
  acc = 0.0f;
  EXPECT_EQ(ambiguousBasesSingle(e, "ACGNNNNNT", 9, acc), -1);  // 1024 > 256
  acc = 0.0f;
  EXPECT_EQ(monoRepeatsSingle(e, "AAAAAC", 6, 3, acc), 0);  // beacons: 0
  EXPECT_FLOAT_EQ(acc, 50.0f - 1.0f * 15.0f);
  acc = 0.0f;
  EXPECT_EQ(diRepeatsSingle(e, "ACACAC", 6, 1, acc), 0);
  EXPECT_FLOAT_EQ(acc, 50.0f);
  acc = 0.0f;
  EXPECT_EQ(sequenceRepeatsSingle(e, "ACGTACG", 7, 3, acc), 1);
  EXPECT_FLOAT_EQ(acc, 50.0f);
  // GC clamp: the most stable pentamer at 25 C, rounded to tenths.
  const char* text = "ATATGCGCATAT";
  float g = 0.0f;
  for (int i = 0; i + 5 <= 12; ++i) g = std::min(g, oligoDG(text, i, 5, 25.0f, false, false));
  g = tenths(g);
  acc = 0.0f;
  EXPECT_EQ(gcClampSingle(e, text, 12, g, acc), 1);
  EXPECT_FLOAT_EQ(acc, g > -7.0f ? 50.0f - (g + 7.0f) * 10.0f : 50.0f);
  EXPECT_EQ(gcClampSingle(e, text, 12, g - 0.1f, acc), 0);
}

// ---- false priming in the template ----

TEST(FalsePriming, ASecondCopyOfTheSiteRejects) {
  const std::string site = "GATCCTGACGTTAGCAGTCA";  // 20 letters
  struct Case {
    const char* name;
    bool secondCopy, reversed;
    int expected;
  };
  const Case cases[] = {
      {"one copy", false, false, 1},
      {"second copy", true, false, 0},
      {"second copy on the other strand", true, true, 0},
  };
  for (const Case& c : cases) {
    std::string t = randomSequence(400, 77u);
    t.replace(60, site.size(), site);
    if (c.secondCopy) t.replace(260, site.size(), c.reversed ? reverseComplement(site) : site);
    for (bool upper : {true, false}) {
      Bench b(t);
      SearchExpert& e = b.build({Subsearch::FalsePrimingOligos});
      Oligo o(60, 20);
      EXPECT_EQ(testOligoOnStrand(e, o, upper), c.expected) << c.name << " " << upper;
      EXPECT_GE(o.auxFloat(), 0.0f);
      EXPECT_LE(o.auxFloat(), 100.0f);
      if (c.expected > 0) {
        EXPECT_FLOAT_EQ(o.mScore, 50.0f - 10.0f + o.auxFloat());  // length 20: 50 - 1 x 10
        EXPECT_EQ(b.hits(upper, Subsearch::FalsePrimingOligos), 1);
      } else {
        EXPECT_FLOAT_EQ(o.auxFloat(), 0.0f);  // a perfect second site: 100 - (PE - 150) < 0
      }
      // The single-oligo form on the oligo letters agrees.
      const std::string letters = upper ? site : reverseComplement(site);
      float deferred = 100.0f;
      EXPECT_EQ(falsePrimingSingle(e, letters.data(), 20, upper, *e.strand(upper).mFalsePriming, 250, deferred, false),
                c.expected)
          << c.name << " " << upper;
      if (c.expected > 0) {
        EXPECT_FLOAT_EQ(deferred, o.auxFloat());
      }
      float evaluated = -1.0f;
      evaluateOligo(e, e.strand(upper).mParams, letters.data(), 60, 20, upper, true, evaluated);
      EXPECT_FLOAT_EQ(evaluated, deferred);
    }
  }
}

TEST(FalsePriming, AnotherSequenceUsesItsBestSite) {
  const std::string site = "GATCCTGACGTTAGCAGTCA";
  std::string t = randomSequence(300, 77u);
  t.replace(60, site.size(), site);
  Bench b(t);
  SearchExpert& e = b.build({Subsearch::FalsePrimingOligos});
  // The other sequence holds the site once: its best site is a perfect match.
  std::string other = randomSequence(300, 78u);
  other.replace(100, site.size(), site);
  HFPSExpert finder;
  finder.setRNA(false);
  finder.usePECalculator();
  finder.initHFPSExpert(6);
  finder.borrowTemplate(other.data(), static_cast<std::int32_t>(other.size()));
  Oligo o(60, 20);
  o.setAuxFloat(100.0f);
  EXPECT_EQ(falsePrimingOnStrand(e, o, true, finder, true), 0);
  EXPECT_FLOAT_EQ(o.auxFloat(), 0.0f);
  o.setAuxFloat(100.0f);
  EXPECT_EQ(falsePrimingOnStrand(e, o, true, finder, false), 1);  // as its own template: the second site decides
  float deferred = 100.0f;
  EXPECT_EQ(falsePrimingSingle(e, site.data(), 20, true, finder, 250, deferred, true), 0);
}

TEST(Homology, ASecondCopyOfTheProbeRejects) {
  const std::string site = "GATCCTGACGTTAGCAGTCAAGCT";
  std::string t = randomSequence(400, 79u);
  t.replace(60, site.size(), site);
  t.replace(250, site.size(), site);
  Bench b(t);
  b.settings.method = Method::Hybridization;
  SearchExpert& e = b.build({Subsearch::HomologousProbes});
  Oligo o(60, 24);
  EXPECT_EQ(testOligoOnStrand(e, o, true), 0);
  EXPECT_FLOAT_EQ(o.auxFloat(), 0.0f);  // 100 % homology: 100 - (100 - 50) x 2
  Oligo elsewhere(120, 24);
  EXPECT_EQ(testOligoOnStrand(e, elsewhere, true), 1);
}

}  // namespace
}  // namespace tavrel
