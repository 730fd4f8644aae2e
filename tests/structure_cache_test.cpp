// The structure cache of a search: the scan's oligos, scores and counters are those of testing
// every candidate on its own (outside a search the cache is closed and each test searches the
// whole oligo), on real, random, repetitive and RNA templates, with wide length ranges.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chem/hairpin.h"
#include "search/oligo_scoring.h"
#include "search/oligo_search.h"
#include "search/oligo_tests.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

std::string exampleLetters(std::size_t count) {
  std::ifstream in(std::string(TAVREL_EXAMPLES_DIR) + "/NC_005816.fa");
  std::stringstream text;
  text << in.rdbuf();
  return FastaReader::parseSequences(text.str()).at(0).substr(0, count);
}

struct Search {
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  Search(const std::string& letters, bool rna, int minLength, int maxLength, bool tm) {
    settings.strand.mMinOligoLength = minLength;
    settings.strand.mMaxOligoLength = maxLength;
    settings.subsearches[static_cast<std::size_t>(Subsearch::TmLimits)] = tm;
    settings.subsearches[static_cast<std::size_t>(Subsearch::ThreeEndStability)] = false;
    settings.subsearches[static_cast<std::size_t>(Subsearch::GCClamp)] = false;
    settings.strand.mLoopLim = -2.0f;  // rejects some candidates on either structure
    settings.strand.mDimLim = -7.0f;
    // Every hairpin and dimer found lowers the score by its dG, so that the scores tell them
    // all apart.
    SearchParameters& p = settings.params;
    p.mOK_LoopDG = p.mOK_3LoopDG = p.mOK_Dimer = p.mOK_3Dimer = 10.0f;
    p.mPenalty_LoopDG = p.mPenalty_3LoopDG = p.mPenalty_Dimer = p.mPenalty_3Dimer = 1.0f;
    const auto length = static_cast<std::int32_t>(letters.size());
    engine.attachTemplate(letters.data(), length, rna);
    SearchSetup setup = makeSearchSetup(settings, length);
    addTemplateGraphs(setup, letters.data(), length, rna);
    engine.setup(setup, true);
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
  }
};

using Row = std::vector<std::uint32_t>;

Row row(const Oligo& o, float score) {
  return {static_cast<std::uint32_t>(o.mPos), o.mLength, std::bit_cast<std::uint32_t>(o.mTm),
          std::bit_cast<std::uint32_t>(score), static_cast<std::uint32_t>(o.auxInt())};
}

TEST(StructureCache, TheScanFindsWhatEachCandidateAloneGives) {
  struct Case {
    std::string letters;
    bool rna;
    int minLength, maxLength;
    bool tm;
  };
  std::string rnaLetters = exampleLetters(700);
  for (char& c : rnaLetters)
    if (c == 'T') c = 'U';
  const std::vector<Case> cases = {
      {exampleLetters(1200), false, 18, 25, true},   {exampleLetters(900), false, 6, 40, false},
      {testing::foldingLetters(900, 3), false, 10, 34, false}, {testing::foldingLetters(500, 4), false, 2, 64, false},
      {rnaLetters, true, 12, 30, false},
  };
  int structuresRejected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters.substr(0, 30) + " lengths " + std::to_string(c.minLength) + "-" + std::to_string(c.maxLength));
    Search searched(c.letters, c.rna, c.minLength, c.maxLength, c.tm);
    Search alone(c.letters, c.rna, c.minLength, c.maxLength, c.tm);
    const float maximum = alone.engine.maxAttainableScore();
    const auto length = static_cast<std::int32_t>(c.letters.size());
    for (bool upper : {true, false}) {
      searchForOligonucleotides(searched.engine, upper, nullptr, nullptr, nullptr);
      std::vector<Row> expected, found;
      for (auto* n = searched.engine.strand(upper).mPrimers->head(); n != nullptr; n = n->mNext)
        found.push_back(row(*n->mElement, n->mElement->mScore));
      // The scan of every start and length, each candidate tested outside a search.
      Oligo o;
      for (std::int32_t s = 0; s + c.minLength <= length; ++s) {
        for (std::int32_t n = c.minLength; n <= c.maxLength && s + n <= length; ++n) {
          o.mPos = s;
          o.mLength = static_cast<std::uint8_t>(n);
          o.mScore = 0.0f;
          const int r = testOligoOnStrand(alone.engine, o, upper);
          if (r < 0) break;
          if (r > 0) expected.push_back(row(o, normalizedScore(o.mScore, maximum)));
        }
      }
      ASSERT_GT(expected.size(), 50u);
      EXPECT_EQ(found, expected);
      const StrandState& a = searched.engine.strand(upper);
      const StrandState& b = alone.engine.strand(upper);
      EXPECT_EQ(a.mSubsearchHits, b.mSubsearchHits);
      const auto hits = [&](Subsearch x) { return b.mSubsearchHits[static_cast<std::size_t>(subsearchIndex(x))]; };
      structuresRejected += hits(Subsearch::MonoDiNucleotideRepeats) > hits(Subsearch::HairpinFreeOligos);
      structuresRejected += hits(Subsearch::HairpinFreeOligos) > hits(Subsearch::DuplexFreeOligos);
    }
  }
  EXPECT_GT(structuresRejected, 10) << "hairpins and dimers should reject candidates";
}

// The cache folds in findHairpins' outer pairs by end: (0, j) for j = 5 .. length - 2,
// (length - u, length - 1) for u = 5 .. length - 1 (and u = 4 for odd lengths, which holds no
// stem), and the whole-length pair.
TEST(StructureCache, HairpinOuterPairsAreThoseFoldedInByEnd) {
  for (int length = 6; length <= 255; ++length) {
    std::set<std::pair<int, int>> visited, expected;
    forEachHairpinOuterPair(length, [&](int i, int j) { EXPECT_TRUE(visited.insert({i, j}).second); });
    for (int j = 5; j <= length - 2; ++j) expected.insert({0, j});
    for (int u = length % 2 ? 4 : 5; u <= length - 1; ++u) expected.insert({length - u, length - 1});
    expected.insert({0, length - 1});
    EXPECT_EQ(visited, expected) << "length " << length;
  }
}

}  // namespace
}  // namespace tavrel
