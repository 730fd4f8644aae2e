// libFuzzer target over the core: dimers, hairpins, the graph curves, priming efficiency,
// the false priming finder and its site queries, the pattern search, the oligo search, the
// restriction searches (DNA and protein), the oligo-template duplex, the diagonal search,
// stability terms and Tm, on letters drawn from the nucleotide codes or on raw bytes, with
// conditions drawn from typical and extreme values (infinities and NaN included) and
// lengths beyond the tool's caps. Some cases also check two ways of computing the same
// thing against each other (the restriction index against the literal scan, the diagonal
// search against the recursion) and abort when they differ. Built and run by
// scripts/fuzz.sh under ASan and UBSan. The pair search runs too, on random oligo lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/pattern_search.h"
#include "chem/stability.h"
#include "chem/target_duplex.h"
#include "graphs/graph_descr_initializer.h"
#include "pairs/pair_search.h"
#include "priming/hfps_expert.h"
#include "priming/pe_calculator.h"
#include "restriction/restr_sites_in_prot_search_expert.h"
#include "restriction/restr_sites_search_expert.h"
#include "search/oligo_measures.h"
#include "search/oligo_search.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"
#include "template/lazy_template_loops.h"
#include "template/template_structure.h"
#include "util/bit_array.h"

using namespace tavrel;

static std::string letters(const uint8_t* d, size_t n, bool raw) {
  static const char alphabet[] = "ACGTACGTACGTACGTUNRYMKSWBDHVIXZ-*";
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(raw ? static_cast<char>(d[i]) : alphabet[d[i] % (sizeof alphabet - 1)]);
  return s;
}

// Bytes taken one at a time from the front of the input (0 once it is used up).
struct Bytes {
  const uint8_t* d;
  size_t n;
  uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *d++;
  }
  int below(int k) {
    if (k > 256) return ((next() << 8) | next()) % k;  // two bytes for the long lengths
    return next() % k;
  }
  bool flag() { return next() & 1; }
  // A value of a small table of typical and extreme ones.
  float pick(std::initializer_list<float> values) { return values.begin()[below(static_cast<int>(values.size()))]; }
  std::string text(size_t most, bool raw) {
    static const char codes[] = "ACGTACGTACGTUNRYMKSWBDHV";
    std::string t;
    for (size_t k = below(static_cast<int>(most) + 1); k > 0 && n > 0; --k)
      t.push_back(raw ? static_cast<char>(next()) : codes[next() % (sizeof codes - 1)]);
    return t;
  }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// A condition: typical, extreme or not a number at all.
float condition(Bytes& in) {
  return in.pick({-273.15f, -50.0f, 0.0f, 25.0f, 37.0f, 61.5f, 150.0f, 1e6f, 1e38f, -1e38f, kInf, -kInf,
                  std::nanf(""), 1e-30f, -300.0f, -40.0f});
}

// A position or length: small, near an end of the sequence, or at the ends of the int range.
std::int32_t position(Bytes& in, std::int32_t size) {
  switch (in.below(6)) {
    case 0: return kIntMax;
    case 1: return kIntMin;
    case 2: return size - in.below(4);
    case 3: return -in.below(4);
    default: return in.below(std::max(1, size + 2));
  }
}

// Collects what a restriction search reports.
struct Recorder : RestrictionListener {
  std::vector<std::int32_t> sites;
  bool storeResults(std::int32_t enzyme, const std::int32_t* positions, std::int32_t count) override {
    sites.push_back(-1 - enzyme);
    sites.insert(sites.end(), positions, positions + count);
    return true;
  }
  bool updateProgress(std::int32_t percent, std::int32_t total, bool limit) override {
    sites.push_back(percent * 4 + (limit ? 1 : 0));
    sites.push_back(total);
    return true;
  }
};

// Progress that sometimes interrupts the search after a number of reports.
struct InterruptingSink : ProgressSink {
  SearchExpert* engine = nullptr;
  int left = -1;
  void updateProgress(std::int32_t, std::int32_t, std::int32_t) override {
    if (left > 0 && --left == 0) engine->interrupt(1);
  }
};

// The hairpins and self-dimers the tool reads back from the scan's records for the listed
// oligos are those the searches give alone.
void checkRecordedStructures(SearchExpert& engine) {
  auto measures = [&]() {
    std::vector<double> values;
    for (bool upper : {true, false})
      for (bool probe : {false, true})
        if (const auto& list = probe ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers)
          for (auto* n = list->head(); n != nullptr; n = n->mNext)
            for (const OligoMeasure& m : measureOligo(engine, *n->mElement, upper, probe)) values.push_back(m.value);
    return values;
  };
  const std::vector<double> recorded = measures();
  engine.structureRecords().setEnabled(false);
  const std::vector<double> searched = measures();
  if (recorded.size() != searched.size()) std::abort();
  for (std::size_t i = 0; i < recorded.size(); ++i)
    if (!(recorded[i] == searched[i] || (std::isnan(recorded[i]) && std::isnan(searched[i])))) std::abort();
}

// The oligo search: a random template (nucleotide codes, or raw bytes), the tool's defaults
// changed at random within the ranges of the settings file, every method and sub-search,
// random stems, constraints, windows and search regions, readers of other files and
// alignments; both strands in select mode, then a re-examination of what was found.
void oligoSearch(Bytes in, bool raw) {
  SearchSettings s = defaultSearchSettings();
  s.method = static_cast<Method>(in.below(kMethodCount));
  for (bool& on : s.subsearches) on = in.below(3) == 0;
  AdjustableParams& a = s.strand;
  a.mMinOligoLength = 1 + in.below(in.flag() ? 255 : 30);
  a.mMaxOligoLength = std::min(255, a.mMinOligoLength + in.below(in.flag() ? 255 : 12));
  a.mFPEff = static_cast<int32_t>(in.pick({-10, 0, 100, 250, 600, 5000}));
  a.mConsensusEff = static_cast<int32_t>(in.pick({-10, 0, 300, 600}));
  a.mHomology = in.below(101);
  a.mConsensusHomology = in.below(101);
  a.mMSeqRepeats = in.below(8);
  a.mDSeqRepeats = in.below(6);
  a.mMaxLenOfRepeatedSequence = in.below(12);
  a.mFrqThreshold = static_cast<int32_t>(in.pick({-5, 0, 10, 1000}));
  a.mMaxNumberOfGBases = in.below(101);
  a.m3DimLim = in.pick({-1e30f, -20, -6, 0, 5});
  a.mDimLim = in.pick({-1e30f, -20, -10, 0, 5});
  a.m3LoopLim = in.pick({-1e30f, -10, -3, 0});
  a.mLoopLim = in.pick({-1e30f, -10, -4.5f, 0});
  a.mGCClamp = in.pick({-1e30f, -12, -6, 0, 3});
  a.m3Stability = in.pick({-30, -7, 0});
  a.m3StabilityRange = in.pick({0, 2, 50});
  a.m5Stability = in.pick({-30, -8, 0});
  a.m5StabilityRange = in.pick({0, 3, 50});
  a.mSiRNAStability = in.pick({-40, -15, 0});
  a.mSiRNAStabilityRange = in.pick({0, 5, 100});
  a.mTmRange = in.pick({0, 3, 10, 200, 1e30f});
  SearchParameters& p = s.params;
  p.mMaxDegeneracy = static_cast<int32_t>(in.pick({1, 4, 256, 1e9f}));
  p.mDegrC = in.pick({-50, 0, 37, 150});
  p.mOK_Degeneracy = in.below(300);
  p.mPenalty_OligoLength = in.pick({0, 10, 1e6f});
  p.mScore_OligoTm = static_cast<int16_t>(in.pick({-32768, 0, 200, 32767}));
  p.mPenalty_OligoTm = in.pick({-40, 0, 40, 1e30f});
  p.mScore_Dimer = static_cast<int16_t>(in.pick({-100, 0, 50, 32767}));
  p.mScore_FPE = static_cast<int16_t>(in.pick({-100, 0, 100, 32767}));
  p.mPenalty_FPE = in.pick({-1, 0, 1, 1e30f});
  p.mNoOverlappingOligos = in.flag();
  p.mCover = in.below(4) == 0;
  p.mWithinRange = in.flag();
  p.mUseSelReg = in.flag();
  p.mInBackground = in.below(4) == 0;
  p.mNumOfResultsPerFile = in.below(20);
  p.mSearchUpper = in.below(4) != 0;
  p.mSearchLower = in.below(4) != 0;
  s.na = in.pick({0, 10, 50, 1000});
  s.mg = in.pick({0, 1.5f, 100});
  if (s.na <= 0 && s.mg <= 0) s.na = 50;
  s.oligoConc = in.pick({1e-3f, 250, 1e9f});
  s.targetTm = in.pick({-50, 20, 60, 150});
  s.mplx.mPrimerProbeDiff = in.pick({-10, 0, 8, 100});
  s.mplx.mPrimerProbeDiffRange = in.pick({0, 2, 100});
#define TAVREL_FUZZ_CONSTRAINT(flag, five, three) \
  p.flag = in.below(3) == 0;                      \
  p.five = in.text(p.flag ? 4 : 0, false);        \
  p.three = in.text(p.flag ? 4 : 0, false);
  TAVREL_CONSTRAINTS(TAVREL_FUZZ_CONSTRAINT)
#undef TAVREL_FUZZ_CONSTRAINT
  p.m5BeaconProbe = in.text(8, false);
  p.m3BeaconProbe = in.text(8, false);

  // Readers of other files and of a consensus alignment, over small sequences.
  auto files = [&]() {
    std::vector<std::vector<std::string>> f(static_cast<size_t>(in.below(3)));
    for (auto& file : f)
      for (int k = in.below(3); k > 0; --k) file.push_back(in.text(40, raw && in.flag()));
    return f;
  };
  const int32_t chunk = 4 + in.below(40);
  std::unique_ptr<FastaReader> other = in.flag() ? FastaReader::fromSequences(files(), chunk, in.below(chunk)) : nullptr;
  std::unique_ptr<FastaReader> alignment =
      in.flag() ? FastaReader::fromSequences(files(), chunk, in.below(chunk)) : nullptr;

  const int windowStart = in.below(12) - 4, windowEnd = in.below(12);
  std::vector<int32_t> region;
  for (int k = in.below(4); k > 0; --k) region.push_back(in.below(60) - 5);
  // Long oligos, or false-priming searches, on a long repetitive template are legitimate but
  // slow (every word of every candidate meets every letter): keep such runs short.
  const bool finders = s.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] ||
                       s.subsearches[static_cast<std::size_t>(Subsearch::HomologousProbes)];
  const std::string templ = in.text(a.mMaxOligoLength > 40 ? 60 : finders ? 100 : std::min<size_t>(in.n, 400), raw);
  const auto length = static_cast<int32_t>(templ.size());

  SearchExpert engine(templ.data(), length, false);
  SearchSetup setup = makeSearchSetup(s, length);
  setup.params.mStartU = windowStart;
  setup.params.mStartL = windowStart + 1;
  setup.params.mEndU = length - 1 - windowEnd;
  setup.params.mEndL = length + 2 - windowEnd;
  addTemplateGraphs(setup, templ.data(), length, false);
  if (!region.empty()) setup.selectedRegion = region;
  engine.setup(setup, true);
  engine.setAdjustableParams(true, s.strand);
  engine.setAdjustableParams(false, s.strand);
  engine.setMplxParams(s.mplx, s.maxProdLen);
  if (region.size() >= 2 && (region[0] & 1)) engine.setSearchRegion(region);

  InterruptingSink sink;
  sink.engine = &engine;
  sink.left = (windowEnd & 1) ? 1 + windowStart + 4 : -1;
  const bool records = in.flag();
  engine.structureRecords().setEnabled(records);
  for (bool upper : {true, false}) searchForOligonucleotides(engine, upper, &sink, other.get(), alignment.get());
  if (records) checkRecordedStructures(engine);
  // Re-examination with narrower limits.
  engine.reset();
  engine.params().mSelectMode = false;
  a.mTmRange /= 2;
  a.mMaxOligoLength = std::max(a.mMinOligoLength, a.mMaxOligoLength - 1);
  engine.setAdjustableParams(true, s.strand);
  engine.setAdjustableParams(false, s.strand);
  for (bool upper : {true, false}) searchForOligonucleotides(engine, upper, nullptr, other.get(), alignment.get());
}

// Progress of a pair search that interrupts it at a report and checks that no candidate
// test runs after that: every loop tests the interrupt before its next item.
struct PairInterruptingSink : ProgressSink {
  SearchExpert* engine = nullptr;
  int left = -1;
  std::int32_t testsAtInterrupt = -1;
  void updateProgress(std::int32_t, std::int32_t, std::int32_t) override {
    if (left > 0 && --left == 0) {
      engine->interrupt(1);
      testsAtInterrupt = engine->pairTests();
    }
  }
};

// A random oligo list in position order (positions may leave the template), of fewer than
// `most` oligos.
OwnedList<Oligo*> randomOligos(Bytes& in, int32_t length, int most = 24) {
  if (in.below(6) == 0) return nullptr;
  OwnedList<Oligo*> list(new List<Oligo*>());
  int32_t pos = in.below(8) - 4;
  for (int k = in.below(most); k > 0; --k) {
    auto* o = new Oligo();
    pos += in.below(in.flag() ? 4 : 40);
    o->mPos = std::min(pos, length + 4);
    o->mLength = static_cast<uint8_t>(1 + in.below(in.flag() ? 30 : 255));
    o->mTm = in.pick({0, 50, 57, 60, 63, 68, 1e30f});
    o->mScore = in.pick({-100, 0, 500, 900, 1000, 1e30f});
    o->setAuxFloat(in.pick({0, 55, 65}));
    list->append(o);
  }
  return list;
}

// The pair search: random oligo lists and saved oligos over a random template, the
// admission rules, cover modes and pair terms switched at random, every method; cover mode
// over several rounds (the later ones after oligo searches, as the caller alternates them).
void pairSearch(Bytes in) {
  SearchSettings s = defaultSearchSettings();
  s.method = static_cast<Method>(in.below(kMethodCount));
  s.subsearches[static_cast<std::size_t>(Subsearch::HighSecondaryStructureRegions)] = in.flag();
  SearchParameters& p = s.params;
  p.mCover = in.below(3) == 0;
  p.mOverlappingProducts = in.flag();
  p.mNoOverlappingOligos = in.flag();
  p.mAllowOnlyOne = in.flag();
  p.mNoMultProducts = in.flag();
  p.mInverse = in.below(4) == 0;
  p.mUseSelReg = in.flag();
  p.mPenalize = in.below(4) == 0;
  p.mPenalizeTm = in.flag();
  p.mMaxPair = static_cast<int32_t>(in.pick({-1, 0, 1, 3, 50}));
  p.mGap = static_cast<int32_t>(in.pick({-5, 0, 20, 50, 1000}));
  p.mTemplateWindowSize = static_cast<int32_t>(in.pick({-1, 0, 3, 50, 1e6f}));
  p.mGCContent = in.pick({0, 0.5f, 50});
  s.minProdLen = static_cast<int32_t>(in.pick({-10, 0, 20, 100}));
  s.maxProdLen = s.minProdLen + static_cast<int32_t>(in.pick({0, 40, 300, 1e6f}));
  s.mplx.m3DimLim = in.pick({-1e30f, -6, 0, 5});
  s.mplx.mTemplateLoopDGLim = in.pick({-1e30f, -10, -2, 0});
  s.mplx.mPrimerProbeDiff = in.pick({-10, 0, 8});
  s.mplx.mPrimerProbeDiffRange = in.pick({0, 2, 100});
  s.mplx.mLoopPrimersDiff = in.pick({0, 5});
  s.mplx.mLoopPrimersDiffRange = in.pick({0, 2, 100});
  p.m5BeaconProbe = in.text(6, false);
  p.m3BeaconProbe = in.text(6, false);
  std::vector<int32_t> region;
  for (int k = in.below(4); k > 0; --k) region.push_back(in.below(300) - 5);
  const std::string saved = in.text(30, false), selectedUpper = in.text(30, false), selectedLower = in.text(30, false);
  const int32_t savedPos = in.below(300) - 10, upperPos = in.below(300) - 10, lowerPos = in.below(300) - 10;
  const int interruptAfter = in.flag() ? 1 + in.below(6) : -1;
  // As the tool designs: hopeless pairs passed over, oligo tests and template loops left for
  // later.
  const bool asTheTool = in.flag();
  const std::string templ = in.text(std::min<size_t>(in.n, 300), false);
  const auto length = static_cast<int32_t>(templ.size());

  SearchExpert engine(templ.data(), length, false);
  SearchSetup setup = makeSearchSetup(s, length);
  addTemplateGraphs(setup, templ.data(), length, false);
  if (!region.empty()) setup.selectedRegion = region;
  engine.setup(setup, true);
  engine.setAdjustableParams(true, s.strand);
  engine.setAdjustableParams(false, s.strand);
  engine.setMplxParams(s.mplx, s.maxProdLen);
  PairSearchState& ps = engine.pairSearch();
  readSavedOligo(engine, ps.mSavedOligo, saved, savedPos, static_cast<int16_t>(in.below(1001)), in.flag());
  readSavedOligo(engine, ps.mSelectedUpper, selectedUpper, upperPos, 900, true);
  readSavedOligo(engine, ps.mSelectedLower, selectedLower, lowerPos, 800, false);
  engine.pairSearchCache().mSkipHopeless = asTheTool;
  engine.pairSearchCache().mUseFloor = asTheTool;
  // Sometimes a floor of the fuzzer's choice instead of the estimated one (whatever was left
  // for later), so that lists are proven or enumerated again.
  if (asTheTool && in.flag()) engine.pairSearchCache().mForcedFloor = static_cast<std::int16_t>(in.below(1001) + 1);
  engine.deferCostlyTests() = asTheTool;
  const std::unique_ptr<LazyTemplateLoops> lazy = prepareTemplateLoops(engine, asTheTool);
  // The nested search tries every outer pair with every inner one: shorter lists keep a
  // sanitized unit within the time limit.
  const int most = s.method == Method::NestedPrimers ? 5 : 24;
  for (bool upper : {true, false}) {
    StrandState& st = engine.strand(upper);
    st.mPrimers = randomOligos(in, length, most);
    st.mProbes = randomOligos(in, length, most);
    if (p.mCover) st.mEarlierPrimers = randomOligos(in, length, most);
    if (asTheTool && st.mPrimers)
      for (auto* n = st.mPrimers->head(); n != nullptr; n = n->mNext)
        if (in.flag()) n->mElement->mDeferred = Oligo::kPending;
  }

  // The later rounds search the template for their lists, over windows of at most 120
  // letters, 80 where the search combines primer pairs with probes (results are not limited
  // in cover mode, and every admission walks the results: the triples of a whole template's
  // lists would keep a sanitized unit for minutes, and those of 120 letters came within a few
  // seconds of the time limit); the nested search (every outer pair with every inner one) has
  // one round.
  const bool triples = s.method == Method::TaqMan || s.method == Method::Beacons || s.method == Method::Sequencing ||
                       s.method == Method::Hybridization || s.method == Method::SiRNA;
  const int64_t window = triples ? 80 : 120;
  const int rounds = p.mCover && s.method != Method::NestedPrimers ? 3 : 1;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0)
      for (bool upper : {true, false}) {
        const StrandState& st = engine.strand(upper);
        const int64_t end = std::min<int64_t>(st.mEnd, int64_t{st.mStart} + window - 1);
        engine.setSearchRanges(upper, st.mStart, static_cast<int32_t>(end));
        searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);
      }
    PairInterruptingSink sink;
    sink.engine = &engine;
    sink.left = round == rounds - 1 ? interruptAfter : -1;
    runPairSearch(engine, &sink);
    pairSearchSucceeded(engine);
    if (sink.testsAtInterrupt >= 0 && engine.pairTests() != sink.testsAtInterrupt) std::abort();
  }
}

// The restriction searches: a DNA sequence with a few sites, a region or not, linear or
// circular, a limit or not; the literal scan must report exactly what the index reports.
void restrictionSearch(Bytes& in, bool raw) {
  std::vector<std::string> sites;
  for (int k = 1 + in.below(4); k > 0; --k) sites.push_back(in.text(in.flag() ? 8 : 130, raw && in.flag()));
  RestrSearchSettings settings;
  settings.mEntireSequence = in.flag();
  settings.mLinear = in.flag();
  settings.mLimit = in.below(3) == 0;
  settings.mMaxSites = static_cast<std::int32_t>(in.below(20)) - 2;
  const std::string text = in.text(in.n, raw);
  const auto length = static_cast<std::int32_t>(text.size());
  settings.mStart = position(in, length);
  settings.mEnd = position(in, length);
  Recorder indexed, literal;
  RestrSitesSearchExpert a(text.data(), length, sites, settings);
  RestrSitesSearchExpert b(text.data(), length, sites, settings);
  b.setLiteralScan(true);
  for (int pass = 0; pass < 2; ++pass) {
    a.search(indexed);
    b.search(literal);
  }
  if (indexed.sites != literal.sites) std::abort();
  const std::int32_t windows = a.windowCount(1);
  if (windows < 0 || windows > std::max(length, 0)) std::abort();
}

void proteinSearch(Bytes& in, bool raw) {
  static const char aminoAcids[] = "ACDEFGHIKLMNPQRSTVWY-XBZJOU*";
  std::vector<std::string> patterns;
  for (int k = 3 * (1 + in.below(3)); k > 0; --k) {
    std::string p;
    for (int l = in.below(8); l > 0; --l) p.push_back(raw ? static_cast<char>(in.next()) : aminoAcids[in.below(sizeof aminoAcids - 1)]);
    patterns.push_back(p);
  }
  RestrProtSearchSettings settings;
  settings.mBlunt = in.flag();
  settings.mOverhang3 = in.flag();
  settings.mOverhang5 = in.flag();
  settings.mOdd = in.flag();
  settings.mLimit = in.flag();
  settings.mMaxSites = in.below(10);
  std::string protein;
  while (in.n > 0) protein.push_back(raw ? static_cast<char>(in.next()) : aminoAcids[in.below(sizeof aminoAcids - 1)]);
  RestrSitesInProtSearchExpert e(protein.data(), static_cast<std::int32_t>(protein.size()), patterns, settings);
  Recorder r;
  e.search(r);
  e.search(r);
}

// The duplex of an oligo with its template site, at any placement.
void targetDuplex(Bytes& in, bool raw, bool rna) {
  const float temperature = condition(in), lnConc = condition(in), saltTerm = condition(in);
  const bool parallel = in.flag();
  const std::string oligo = in.text(in.flag() ? 40 : 3000, raw);
  const std::string templ = in.text(in.n, raw);
  const auto templateLength = static_cast<std::int32_t>(templ.size());
  const std::int32_t at = position(in, templateLength);
  const std::int64_t length = in.flag() ? static_cast<std::int64_t>(oligo.size()) : position(in, 40);
  const TargetSite site = targetSite(templateLength, at, length, parallel);
  if (!site.overlaps) return;
  if (site.oligoStart < 0 || site.templateStart < 0 || site.templateStart + site.templateCount > templateLength ||
      site.oligoCount < 2)
    std::abort();
  if (site.oligoStart + site.oligoCount > static_cast<int>(oligo.size())) return;  // the caller's array is shorter
  std::string o = oligo.substr(static_cast<size_t>(site.oligoStart), static_cast<size_t>(site.oligoCount));
  std::string t = templ.substr(static_cast<size_t>(site.templateStart), static_cast<size_t>(site.templateCount));
  siteDuplex(site, o.c_str(), t.data(), temperature, lnConc, saltTerm, parallel, rna);
}

// findDuplexOnDiagonal on one diagonal of two strands, every mode, any temperature; on
// diagonals of few runs it must equal the literal recursion bit for bit.
void diagonal(Bytes& in, bool raw, bool rna) {
  const float temperature = in.flag() ? static_cast<float>(in.below(200)) - 50.0f : condition(in);
  const int mode = in.below(3) - 1;
  const bool collect = in.flag();
  const std::string top = in.text(in.flag() ? 30 : 3000, raw);
  const std::string bottom = in.text(in.n, raw);
  const int l1 = static_cast<int>(top.size()), l2 = static_cast<int>(bottom.size());
  if (l1 < 2 || l2 < 2 || l1 > 32767 || l2 > 32767) return;
  const int t = 1 + in.below(l1 + l2 - 3);
  const int p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
  const int p2 = t <= l2 - 1 ? t : l2 - 1;
  const int n = std::min(p2 + 1, l1 - p1);
  if (n < 2) return;
  DimerPair pair;
  pair.top = top.c_str();
  pair.bottom = bottom.c_str();
  pair.topLength = static_cast<std::int16_t>(l1);
  pair.bottomLength = static_cast<std::int16_t>(l2);
  DuplexRecord fast;
  findDuplexOnDiagonal(pair, fast, 0, mode, p1, p2, n, temperature, collect, rna);
  if (n > 26 || !(std::fabs(temperature) < 1e6f)) return;  // the recursion takes 3^runs
  DuplexRecord slow;
  findDuplexOnDiagonalExhaustive(pair, slow, 0, mode, p1, p2, n, temperature, collect, rna);
  if (fast.empty() != slow.empty()) std::abort();
  if (!fast.empty() && (std::memcmp(&fast.dG, &slow.dG, sizeof(float)) != 0 ||
                        std::memcmp(&fast.h, &slow.h, sizeof(float)) != 0 ||
                        std::memcmp(&fast.s, &slow.s, sizeof(float)) != 0 || fast.first != slow.first ||
                        fast.last != slow.last || fast.pairs != slow.pairs))
    std::abort();
}

// Stability terms, salt and concentration terms and Tm, with and without dangling ends.
void stabilityTerms(Bytes& in, bool raw, bool rna) {
  const float na = condition(in), mg = condition(in), conc = condition(in), temperature = condition(in);
  const float salt = calculateSaltConc(na, mg);
  const float lnConc = in.flag() ? calculateLnConc(conc) : condition(in);
  const float saltTerm = in.flag() ? calculateLogSaltConc(salt) : condition(in);
  optimalAnnealingTemp(in.below(5000) - 10, condition(in), condition(in), condition(in), saltTerm);
  const std::string seq = in.text(in.n, raw);
  const int length = static_cast<int>(seq.size());
  if (length == 0) return;
  const int start = in.below(length), count = 1 + in.below(length - start);
  oligoDG(seq.c_str(), start, count, temperature, rna, in.flag());
  oligoTm(seq.c_str(), start, count, lnConc, saltTerm, rna);
  oligoTmWithDangling(seq.c_str(), length, start, count, lnConc, saltTerm, in.flag(), rna);
  if (length >= 5) {
    pentamerStability(seq.c_str(), rna);
    maxPentamerStability(seq.c_str(), 0, length, rna);
    std::vector<std::int16_t> values(static_cast<size_t>(length));
    for (auto& v : values) v = static_cast<std::int16_t>(in.next() * 257 - 32768);
    getGCClamp(values.data(), 0, length);
  }
}

// The false priming finder's site queries after a search, with ranges of any shape.
void primingSiteQueries(Bytes& in, bool raw, bool rna) {
  const std::string oligo = in.text(60, raw);
  std::vector<std::int32_t> ranges;
  for (int k = in.below(7); k > 0; --k) ranges.push_back(position(in, 200));
  const int word = 1 + in.below(12);
  const bool homology = in.flag();
  const char orientation = in.flag() ? '+' : '-';
  const std::string templ = in.text(in.n, raw);
  HFPSExpert e;
  e.adoptTemplate(std::vector<char>(templ.begin(), templ.end()));
  e.setRNA(rna);
  e.initHFPSExpert(word);
  if (oligo.empty()) return;
  if (homology) e.findHomologousSites(oligo.c_str(), static_cast<int>(oligo.size()), orientation);
  else e.findPrimingSites(oligo.c_str(), static_cast<int>(oligo.size()), orientation);
  const int n = static_cast<int>(ranges.size());
  e.bestSiteScore();
  e.secondSiteScore();
  e.bestSiteScoreInRanges(ranges.data(), n);
  e.secondSiteScoreInRanges(ranges.data(), n);
  e.bestSite();
  e.clearSites();
  e.bestSiteScore();
}

void moreEntryPoints(int which, Bytes in, bool raw, bool rna) {
  switch (which) {
    case 7: restrictionSearch(in, raw); break;
    case 8: proteinSearch(in, raw); break;
    case 9: targetDuplex(in, raw, rna); break;
    case 10: diagonal(in, raw, rna); break;
    case 11: stabilityTerms(in, raw, rna); break;
    default: primingSiteQueries(in, raw, rna); break;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t sel = data[0], a = data[1], b = data[2];
  data += 3;
  size -= 3;
  const bool raw = sel & 0x80;
  const bool rna = sel & 0x40;
  const std::string s = letters(data, size, raw);
  if (sel % 13 == 6) {  // the oligo and the pair search read their own settings from the input
    if (a & 1) pairSearch(Bytes{data - 1, size + 1});
    else oligoSearch(Bytes{data - 2, size + 2}, raw);
    return 0;
  }
  if (sel % 13 >= 7) {
    moreEntryPoints(sel % 13, Bytes{data - 2, size + 2}, raw, rna);
    return 0;
  }
  switch (sel % 13) {
    case 0: {  // dimers
      size_t cut = size ? a % (size + 1) : 0;
      std::string top = s.substr(0, std::min<size_t>(cut, 1500)), bottom = s.substr(cut, 1500);
      DimerPair pair;
      pair.top = top.c_str(); pair.bottom = bottom.c_str();
      pair.topLength = static_cast<int16_t>(top.size()); pair.bottomLength = static_cast<int16_t>(bottom.size());
      findDimers(pair, static_cast<float>(b % 80), b & 1, true, rna);
      break;
    }
    case 1: {  // hairpins
      std::string h = s.substr(0, 1500);
      HairpinStore store;
      findHairpins(store, h.c_str(), static_cast<int16_t>(h.size()), 37.0f, (a % 5) * 0.7f - 0.5f, b & 1, true, b & 2, b & 4, rna);
      break;
    }
    case 2: {  // graphs
      if (s.empty()) break;
      int w = 1 + a % std::max<size_t>(1, s.size());
      std::vector<int16_t> values(s.size());
      std::vector<uint16_t> table(1u << 8, static_cast<uint16_t>(b));
      GraphDescrInitializer g(s.c_str(), rna);
      g.mValues = values.data(); g.mSequenceLength = (int)s.size(); g.mWindow = w;
      Bytes in{data, size};
      g.mPositionCount = (int)s.size() - w + 1; g.mTemperature = condition(in); g.mLnConc = condition(in);
      g.mSaltTerm = condition(in);
      g.mDangling = b & 1;
      g.stabilityGraph(); g.dgGraph(); g.tmGraph(); g.gcGraph(); g.degeneracyGraph();
      if (w <= 4) { g.mWindow = w; g.mFrequencyTable = table.data(); g.frequencyGraph(); }
      break;
    }
    case 3: {  // priming efficiency
      std::string o = s.substr(0, s.size() / 2), t = s.substr(s.size() / 2);
      if (t.size() < o.size()) break;
      PECalculator c; initPECalculator(c, rna);
      if (!o.empty()) { c.perfectPE(o.c_str()); c.actualPE(o.c_str(), t.c_str(), (a & 1) ? '+' : '-'); }
      break;
    }
    case 4: {  // false priming sites
      size_t cut = std::min<size_t>(a % 40, s.size());
      std::string o = s.substr(0, cut), t = s.substr(cut);
      HFPSExpert e; e.adoptTemplate(std::vector<char>(t.begin(), t.end())); e.setRNA(rna); e.initHFPSExpert(1 + b % 8);
      if (!o.empty()) { e.findPrimingSites(o.c_str(), (int)o.size(), (a & 1) ? '+' : '-'); e.findHomologousSites(o.c_str(), (int)o.size(), '-'); }
      break;
    }
    case 5: {  // pattern search
      size_t cut = std::min<size_t>(a % 12, s.size());
      std::string p = s.substr(0, cut), t = s.substr(cut);
      BitArray hits((int)t.size());
      searchAlternatives(p, t.c_str(), (int)t.size(), b % 3, b & 4, hits);
      break;
    }
  }
  return 0;
}
