// The oligo search gives the same oligos, bit for bit, whichever way the false-priming finders
// find their word hits: the literal scan of the template, the replay of its k-mer index, or
// the finder's own choice between them (the default); whether or not the strands share their
// false-priming or homology values (the memos); and whichever of a candidate's two texts (its
// site letters, their reverse complement) is searched first. Every method that uses the
// finders, on a real template, on a random one with ambiguous letters and planted repeats and
// on a low-complexity one, with the passes over other files, limited to the strand ranges or
// not (the same range for both strands and sites limited to a selected region, where the memo
// still applies), in select mode and in re-examination.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/oligo_search.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"

namespace tavrel {
namespace {

std::string exampleLetters(std::size_t from, std::size_t count) {
  std::ifstream in(std::string(TAVREL_EXAMPLES_DIR) + "/NC_005816.fa");
  std::stringstream text;
  text << in.rdbuf();
  return FastaReader::parseSequences(text.str()).at(0).substr(from, count);
}

// Random letters with an ambiguous one now and then, and copies (some reverse-complemented
// by hand, some with a changed letter) of earlier stretches, so that oligos have false sites.
std::string repetitiveLetters(std::size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < length) {
    if (s.size() > 60 && rng() % 5 == 0) {
      const std::size_t from = rng() % (s.size() - 30), n = 12 + rng() % 18;
      std::string copy = s.substr(from, n);
      if (rng() % 2) {
        std::string rc;
        for (auto c = copy.rbegin(); c != copy.rend(); ++c)
          rc.push_back(*c == 'A' ? 'T' : *c == 'C' ? 'G' : *c == 'G' ? 'C' : *c == 'T' ? 'A' : 'N');
        copy = rc;
      }
      if (rng() % 2) copy[rng() % copy.size()] = "ACGT"[rng() % 4];
      s += copy;
    } else {
      s.push_back(rng() % 97 == 0 ? "NRYKS"[rng() % 5] : "ACGT"[rng() % 4]);
    }
  }
  s.resize(length);
  return s;
}

struct Case {
  const char* name;
  Method method;
  bool homology;        // homologous probes instead of false priming
  bool withinRange;     // the finders see only the strand's range
  bool otherFiles;      // a pass over other files follows
  bool sharedRange = false;  // both strands in one range, sites limited to a selected region
};

// Everything the search leaves for one strand: the oligos of both lists with the bits of their
// floats, the examined count and the sub-search counters.
struct Snapshot {
  std::vector<std::uint32_t> values;
  int lowered = 0;  // oligos whose false-priming (homology) share lost some of its weight
  bool memoUsed = false;  // the strands shared false-priming values
  bool operator==(const Snapshot& o) const { return values == o.values && lowered == o.lowered; }
};

Snapshot snapshot(const SearchExpert& e, bool upper) {
  Snapshot s;
  const StrandState& st = e.strand(upper);
  for (const OwnedList<Oligo*>* list : {&st.mPrimers, &st.mProbes}) {
    s.values.push_back(*list ? static_cast<std::uint32_t>((*list)->count()) : 0xFFFFFFFFu);
    if (!*list) continue;
    for (auto* n = (*list)->head(); n != nullptr; n = n->mNext) {
      const Oligo* o = n->mElement;
      if (o->auxFloat() > 0.0f && o->auxFloat() < 100.0f) ++s.lowered;
      s.values.insert(s.values.end(), {static_cast<std::uint32_t>(o->mPos), o->mLength, std::bit_cast<std::uint32_t>(o->mTm),
                                       std::bit_cast<std::uint32_t>(o->mScore), static_cast<std::uint32_t>(o->auxInt())});
    }
  }
  s.values.push_back(static_cast<std::uint32_t>(st.mFound));
  for (std::int32_t h : st.mSubsearchHits) s.values.push_back(static_cast<std::uint32_t>(h));
  for (std::int32_t v : st.mOtherFileStats) s.values.push_back(static_cast<std::uint32_t>(v));
  return s;
}

// Both strands searched in select mode, then re-examined with a narrower Tm band; the
// snapshots after each.
// `memo`: the strands share false-priming values and search a candidate's reverse complement
// first; off, they search the site letters first and the finders also compute every band
// afresh (no reuse of alignment rows between overlapping candidates).
std::vector<Snapshot> search(const std::string& letters, const Case& c, HFPSExpert::ScanMode mode, bool memo) {
  SearchSettings settings = defaultSearchSettings();
  settings.method = c.method;
  settings.subsearches[static_cast<std::size_t>(c.homology ? Subsearch::HomologousProbes : Subsearch::FalsePrimingOligos)] =
      true;
  settings.subsearches[static_cast<std::size_t>(Subsearch::ContinueInOtherFiles)] = c.otherFiles;
  settings.strand.mFPEff = 200;  // low enough that some candidates fail
  settings.strand.mHomology = 60;
  settings.params.mWithinRange = c.withinRange || c.sharedRange;
  settings.params.mUseSelReg = c.sharedRange;
  settings.params.m5BeaconProbe = "CGCGAT";
  settings.params.m3BeaconProbe = "ATCGCG";
  const auto length = static_cast<std::int32_t>(letters.size());
  SearchExpert engine(letters.data(), length, false);
  SearchSetup setup = makeSearchSetup(settings, length);
  if (c.withinRange) {
    setup.params.mStartU = 40;
    setup.params.mEndU = length - 100;
    setup.params.mStartL = 100;
    setup.params.mEndL = length - 1;
  }
  if (c.sharedRange) {
    setup.params.mStartU = setup.params.mStartL = 30;
    setup.params.mEndU = setup.params.mEndL = length - 30;
    setup.selectedRegion = std::vector<std::int32_t>{30, length / 2, length / 2 + 40, length - 30};
  }
  addTemplateGraphs(setup, letters.data(), length, false);
  engine.setSiteSearchMode(mode, memo);
  engine.setup(setup, true);
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);

  std::unique_ptr<FastaReader> other;
  if (c.otherFiles)
    other = FastaReader::fromSequences({{repetitiveLetters(500, 11) + letters.substr(200, 200)}, {letters.substr(0, 300)}},
                                       256, 40);
  std::vector<Snapshot> out;
  for (bool upper : {true, false}) {
    searchForOligonucleotides(engine, upper, nullptr, other.get(), nullptr);
    out.push_back(snapshot(engine, upper));
    out.back().memoUsed = engine.valueMemo(c.homology).holdsValues();
  }
  engine.params().mSelectMode = false;
  settings.strand.mTmRange = 1.5f;
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  for (bool upper : {true, false}) {
    searchForOligonucleotides(engine, upper, nullptr, other.get(), nullptr);
    out.push_back(snapshot(engine, upper));
  }
  return out;
}

TEST(OligoSearchScanModes, EveryOligoIsTheSameWithTheLiteralScanTheIndexAndTheDefault) {
  const Case cases[] = {
      {"primers", Method::CompatiblePairs, false, false, false},
      {"primers within range", Method::CompatiblePairs, false, true, false},
      {"primers in one range and a selected region", Method::CompatiblePairs, false, false, false, true},
      {"sequencing with other files", Method::Sequencing, false, false, true},
      {"hybridization probes", Method::Hybridization, true, false, false},
      {"TaqMan", Method::TaqMan, false, false, false},
      {"beacons", Method::Beacons, false, true, true},
  };
  std::string lowComplexity = repetitiveLetters(300, 5);
  for (std::size_t i = 0; i < 300; ++i) lowComplexity.push_back("AAT"[(i * 7 + i / 13) % 3]);
  const std::string templates[] = {exampleLetters(0, 600), repetitiveLetters(600, 7), lowComplexity};
  int lowered[std::size(cases)] = {};
  int memoUsed = 0, homologyMemoUsed = 0;
  for (const std::string& letters : templates) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      // The reference: every candidate searches the finder itself, by the literal scan.
      const std::vector<Snapshot> literal = search(letters, c, HFPSExpert::ScanMode::Literal, false);
      ASSERT_GT(literal.front().values.size(), 20u) << "the search should find oligos";
      for (const Snapshot& s : literal) lowered[i] += s.lowered;
      const std::vector<Snapshot> memo = search(letters, c, HFPSExpert::ScanMode::Literal, true);
      EXPECT_TRUE(memo == literal);
      if (memo[1].memoUsed) ++(c.homology ? homologyMemoUsed : memoUsed);
      EXPECT_TRUE(search(letters, c, HFPSExpert::ScanMode::Auto, true) == literal);
      EXPECT_TRUE(search(letters, c, HFPSExpert::ScanMode::Indexed, false) == literal);
    }
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_GT(lowered[i], 0) << cases[i].name << ": no oligo met a false site";
  EXPECT_GE(memoUsed, 9) << "the strands should share values wherever their finders search one template";
  EXPECT_GE(homologyMemoUsed, 2) << "the strands should share homology values as well";
}

}  // namespace
}  // namespace tavrel
