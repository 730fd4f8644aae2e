// What the tool prints for each oligo of a search: the false priming and homology values read
// back from the values the search kept are those a search of the finder gives, and the
// hairpins and self-dimers read back from the scan's records those the searches give alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "search/oligo_measures.h"
#include "search/oligo_search.h"
#include "search/search_settings.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

// Random letters with copies of earlier stretches, some reverse-complemented and some with a
// changed letter, so that oligos meet false sites of every strength.
std::string lettersWithCopies(std::size_t length, unsigned seed) {
  // The generator is seeded by the caller, so a given length and seed give the same letters on
  // every run and a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s = testing::randomSequence(80, rng);
  // The 80 letters above keep the subtraction below from wrapping. With 80 letters a copy starts
  // at 0 to 49 and has 10 to 29 letters, so it ends at 77 at the latest and is not cut short.
  while (s.size() < length) {
    if (rng() % 4 == 0) {
      std::string copy = s.substr(rng() % (s.size() - 30), 10 + rng() % 20);
      if (rng() % 2) copy = testing::reverseComplement(copy);
      // The new letter is drawn from all four, so one draw in four can put back the letter that
      // was there.
      if (rng() % 2) copy[rng() % copy.size()] = "ACGT"[rng() % 4];
      s += copy;
    } else {
      s += testing::randomSequence(1 + rng() % 40, rng);
    }
  }
  // The last stretch can overshoot by up to 39 letters; the cut gives the exact length.
  s.resize(length);
  return s;
}

// Picks one value by name from what measureOligo reports. The same call serves both passes of the
// test below: inside a memo scope it gives the value read back, outside it the searched one.
double siteMeasure(SearchExpert& e, bool homology, const Oligo& o, bool upper, bool probe) {
  for (const OligoMeasure& m : measureOligo(e, o, upper, probe))
    if (std::strcmp(m.name, homology ? "homology_percent" : "false_priming_PE") == 0) return m.value;
  // ADD_FAILURE, unlike the ASSERT macros, can be used in a function that returns a value. The
  // test goes on with -1.
  ADD_FAILURE() << "no such measure";
  return -1.0;
}

struct Case {
  const char* name;
  Method method;
  bool homology;        // homologous probes instead of false priming
  bool selectedRegion;  // sites limited to a selected region: the kept values are not the measure
  std::int32_t limit;   // mFPEff or mHomology: low, most candidates are rejected on a value known
                        // only to lie above it
};

// Measures the same items twice, first with the kept values in reach and then without, and wants
// equal results. The counts at the end make sure the interesting kinds of item really occurred.
TEST(OligoMeasures, FalsePrimingAndHomologyReadBackAreTheSearchedValues) {
  const Case cases[] = {
      {"primers", Method::CompatiblePairs, false, false, 200},
      {"TaqMan", Method::TaqMan, false, false, 200},
      {"primers, sites in a selected region", Method::CompatiblePairs, false, true, 200},
      {"primers, a low limit", Method::CompatiblePairs, false, false, 60},
      {"hybridization probes", Method::Hybridization, true, false, 60},
      {"hybridization probes, sites in a selected region", Method::Hybridization, true, true, 60},
      {"hybridization probes, a low limit", Method::Hybridization, true, false, 40},
  };
  const std::string letters = lettersWithCopies(700, 3);
  const auto length = static_cast<std::int32_t>(letters.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSettings settings = defaultSearchSettings();
    settings.method = c.method;
    // The homology flag picks the subsearch here, the limit and penalty threshold below, and later
    // the memo, the oligo lists and the measure's name. These have to agree, or the test would
    // compare values the search never kept.
    settings.subsearches[static_cast<std::size_t>(c.homology ? Subsearch::HomologousProbes : Subsearch::FalsePrimingOligos)] =
        true;
    (c.homology ? settings.strand.mHomology : settings.strand.mFPEff) = c.limit;
    const std::int32_t noPenalty = c.homology ? settings.params.mOK_Homology : settings.params.mOK_FPE;
    settings.params.mWithinRange = c.selectedRegion;
    settings.params.mUseSelReg = c.selectedRegion;
    SearchExpert engine(letters.data(), length, false);
    SearchSetup setup = makeSearchSetup(settings, length);
    // Pairs of inclusive ends: for 700 letters 0 to 350 and 400 to 699, which leaves out the 49
    // letters between.
    if (c.selectedRegion) setup.selectedRegion = std::vector<std::int32_t>{0, length / 2, length / 2 + 50, length - 1};
    addTemplateGraphs(setup, letters.data(), length, false);
    engine.setup(setup, true);
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
    for (bool upper : {true, false}) searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);

    // The listed oligos, and every candidate of the first starts, most of them rejected (their
    // kept values may stand above the limit for any value there).
    struct Item {
      // Held by value, so that copies of listed oligos and candidates made up here fit in one
      // vector.
      Oligo oligo;
      bool upper, probe;
    };
    std::vector<Item> items;
    // (A TaqMan probe's false priming is not measured: only the primers.)
    for (bool upper : {true, false})
      if (const auto& list = c.homology ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers)
        for (auto* n = list->head(); n != nullptr; n = n->mNext) items.push_back({*n->mElement, upper, c.homology});
    // Taken before the candidates are added: an index below this count means a listed oligo, which
    // the penalty count further down relies on.
    const std::size_t listed = items.size();
    ASSERT_GT(listed, 10u);
    // 120 starts, 8 lengths and 2 strands add 1920 items, whether or not the search accepted them.
    for (std::int32_t pos = 0; pos < 120; ++pos)
      for (std::int32_t n = 18; n <= 25; ++n)
        for (bool upper : {true, false}) {
          Oligo o;
          o.mPos = pos;
          o.mLength = static_cast<std::uint8_t>(n);
          items.push_back({o, upper, c.homology});
        }

    std::vector<double> readBack, aboveLimit;
    int kept = 0;
    {
      // The enclosing braces matter: the scope has to end before the second pass, or that pass
      // would compare read-back values with themselves.
      SiteValueMemo& memo = engine.valueMemo(c.homology);
      const SiteValueMemo::Scope scope(memo, engine);
      for (const Item& it : items) {
        // One value is pushed for each item, found in the memo or not, so that readBack[i] belongs
        // to items[i].
        readBack.push_back(siteMeasure(engine, c.homology, it.oligo, it.upper, it.probe));
        std::int16_t own = 0, reverse = 0;
        if (memo.findForStrand(it.oligo.mPos, it.oligo.mLength, it.upper, own, reverse)) {
          ++kept;
          if (own > memo.rejectAbove() || reverse > memo.rejectAbove()) aboveLimit.push_back(readBack.back());
        }
      }
    }
    // Without the scope every value comes from a search of the finder.
    int penalised = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      const double searched = siteMeasure(engine, c.homology, it.oligo, it.upper, it.probe);
      // Compared exactly, without a tolerance.
      EXPECT_EQ(readBack[i], searched) << (it.upper ? "upper " : "lower ") << it.oligo.mPos << "+" << int{it.oligo.mLength};
      if (i < listed && searched > noPenalty) ++penalised;
    }
    if (!c.selectedRegion) {
      EXPECT_GT(kept, static_cast<int>(listed)) << "the search should keep the values of its candidates";
      EXPECT_FALSE(aboveLimit.empty()) << "some candidates should have been rejected on a value above the limit";
    }
    // With a limit at or below the threshold no accepted value could lie between the two, so the
    // count would prove nothing.
    if (c.limit > noPenalty) {
      EXPECT_GT(penalised, 0) << "some listed oligos should have a value between no penalty and the limit";
    }
  }
}

bool isStructureMeasure(const char* name) {
  for (const char* n : {"hairpin_dG", "hairpin3_dG", "dimer_dG", "dimer3_dG"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// A saltConc of 0 leaves the salt of the setup as it is; degrC is set in every case.
struct StructureCase {
  const char* name;
  Method method;
  bool rna;
  int minLength, maxLength;
  float degrC, saltConc;
};

TEST(OligoMeasures, HairpinsAndDimersReadBackAreThoseTheSearchesGiveAlone) {
  const StructureCase cases[] = {
      {"primers, 18 to 25 letters", Method::CompatiblePairs, false, 18, 25, 37.0f, 0.0f},
      {"primers of 2 to 40 letters, RNA", Method::CompatiblePairs, true, 2, 40, 37.0f, 0.0f},
      {"sequencing primers of 5 to 64 letters, warm, much salt", Method::Sequencing, false, 5, 64, 60.0f, 300.0f},
      {"primers at a salt whose loop scale is held at its floor", Method::CompatiblePairs, false, 10, 30, 37.0f, 20.0f},
      {"TaqMan primers and probes", Method::TaqMan, false, 16, 30, 37.0f, 80.0f},
      {"hybridization probes", Method::Hybridization, false, 18, 30, 37.0f, 0.0f},
  };
  for (const StructureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string letters = testing::foldingLetters(900, 11);
    if (c.rna)
      for (char& l : letters)
        if (l == 'T') l = 'U';
    const auto length = static_cast<std::int32_t>(letters.size());
    SearchSettings settings = defaultSearchSettings();
    settings.method = c.method;
    settings.strand.mMinOligoLength = c.minLength;
    settings.strand.mMaxOligoLength = c.maxLength;
    settings.strand.mLoopLim = -2.0f;  // rejects some candidates on either structure
    settings.strand.mDimLim = -7.0f;
    // With these tests off, candidates are not turned away for melting temperature, 3' end or GC
    // clamp, which leaves more of them to the structure limits above.
    for (Subsearch s : {Subsearch::TmLimits, Subsearch::ThreeEndStability, Subsearch::GCClamp})
      settings.subsearches[static_cast<std::size_t>(s)] = false;
    SearchExpert engine(letters.data(), length, c.rna);
    SearchSetup setup = makeSearchSetup(settings, length);
    addTemplateGraphs(setup, letters.data(), length, c.rna);
    engine.setup(setup, true);
    if (c.saltConc > 0.0f) engine.params().mSaltConc = c.saltConc;
    // Temperature and salt must be final before the search: records are looked up by the engine's
    // conditions, and a later change makes the lookup fail, as shown below.
    engine.params().mDegrC = c.degrC;
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
    // Switched on before the search, because the scan fills the records as it runs.
    engine.structureRecords().setEnabled(true);
    for (bool upper : {true, false}) searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);

    struct Item {
      // Points into the engine's own lists, so the engine has to outlive the items.
      const Oligo* oligo;
      bool upper, probe;
    };
    std::vector<Item> items;
    for (bool upper : {true, false})
      for (bool probe : {false, true})
        if (const auto& list = probe ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers)
          for (auto* n = list->head(); n != nullptr; n = n->mNext) items.push_back({n->mElement, upper, probe});
    // Also guards the use of items[0] below.
    ASSERT_GT(items.size(), 20u);

    std::vector<double> readBack;
    std::size_t recorded = 0, folded = 0;
    for (const Item& it : items) {
      // The direct lookup is needed because measureOligo does not tell whether a value came from a
      // record or from a search.
      StructureRecords::Values v;
      if (engine.structureRecords().find(it.upper, it.oligo->mPos, it.oligo->mLength, engine.structureConditions(), v))
        ++recorded;
      // An oligo can add several values, so readBack is flat and is matched by order, not by item
      // index.
      for (const OligoMeasure& m : measureOligo(engine, *it.oligo, it.upper, it.probe))
        if (isStructureMeasure(m.name)) readBack.push_back(m.value);
    }
    EXPECT_EQ(recorded, items.size()) << "every listed oligo passed the structure tests of the scan";

    // Other conditions: the records do not answer.
    const float degrC = engine.params().mDegrC;
    engine.params().mDegrC = degrC + 1.0f;
    StructureRecords::Values v;
    EXPECT_FALSE(engine.structureRecords().find(items[0].upper, items[0].oligo->mPos, items[0].oligo->mLength,
                                                engine.structureConditions(), v));
    // The saved value is put back, since otherwise the second pass would fold at one degree more,
    // for example 38 instead of 37, and the values could differ.
    engine.params().mDegrC = degrC;

    // Without the records every value comes from the searches.
    engine.structureRecords().setEnabled(false);
    std::size_t k = 0;
    for (const Item& it : items)
      for (const OligoMeasure& m : measureOligo(engine, *it.oligo, it.upper, it.probe))
        if (isStructureMeasure(m.name)) {
          // Stops before reading past the end if the second pass yields more values than the
          // first; the check after the loop catches fewer.
          ASSERT_LT(k, readBack.size());
          EXPECT_EQ(readBack[k], m.value) << m.name << (it.upper ? " upper " : " lower ") << it.oligo->mPos << "+"
                                          << int{it.oligo->mLength};
          // Counts values, not oligos: one oligo with a hairpin and a dimer adds at least two.
          if (m.value != 0.0) ++folded;
          ++k;
        }
    EXPECT_EQ(k, readBack.size());
    EXPECT_GT(folded, items.size() / 4) << "many listed oligos should fold";
  }
}

}  // namespace
}  // namespace tavrel
