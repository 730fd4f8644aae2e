// Template loops found on demand: the same records in the same order as the scan of the whole
// template, and the same template-loop penalty and stop flag for every product, whichever
// chunks of windows happened to be found before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chem/nucleotides.h"
#include "example_engine.h"
#include "pairs/candidate_tests.h"
#include "pairs/pair_search_cache.h"
#include "template/lazy_template_loops.h"
#include "template/template_structure.h"

namespace tavrel {
namespace {

using test_support::exampleTemplate;

std::string reverseComplement(std::string text) {
  reverseComplementInPlace(text.data(), static_cast<int>(text.size()), false);
  return text;
}

// Random letters with stretches that fold back on themselves; with `junction`, one hairpin
// whose arms sit at the template's end and at its start (found only by windows through the
// end, folded back over the start).
std::string foldingTemplate(std::mt19937& rng, int length, bool junction) {
  std::string t(static_cast<std::size_t>(length), 'A');
  for (char& c : t) c = "ACGT"[rng() % 4];
  for (int k = 0; k < length / 60; ++k) {
    const std::size_t at = rng() % static_cast<std::size_t>(std::max(1, length - 30));
    if (at + 26 > t.size()) continue;
    t.replace(at + 14, 10, reverseComplement(t.substr(at, 10)));
  }
  if (junction && length >= 40) {
    const std::string arm = "GCGCAGGCCG";
    t.replace(t.size() - 14, 10, arm);
    t.replace(2, 10, reverseComplement(arm));
  }
  return t;
}

struct Conditions {
  std::int32_t window;
  float okDG;
  bool rna;
};

std::string describe(const TemplateLoop& r) {
  std::string s = std::to_string(r.pos) + "," + std::to_string(r.cpos) + "," + std::to_string(r.len) + "," +
                  std::to_string(r.bp) + ",";
  std::uint32_t dG, tm;
  std::memcpy(&dG, &r.dG, sizeof dG);
  std::memcpy(&tm, &r.Tm, sizeof tm);
  return s + std::to_string(dG) + "," + std::to_string(tm);
}

// An engine set up over `letters` with the conditions, its loops from the whole scan.
struct ScannedEngine {
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  ScannedEngine(const std::string& letters, const Conditions& c, bool scan) {
    settings.params.mTemplateWindowSize = c.window;
    settings.params.mOK_TemplateLoopDG = c.okDG;
    settings.params.mPenalty_TemplateLoopDG = 7.0f;
    settings.mplx.mTemplateLoopDGLim = c.okDG - 4.0f;
    const auto n = static_cast<std::int32_t>(letters.size());
    engine.attachTemplate(letters.data(), n, c.rna);
    SearchSetup setup = makeSearchSetup(settings, n);
    engine.setup(setup, true);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
    if (scan) scanTemplateLoops(engine);
  }
};

std::vector<std::string> described(std::span<const TemplateLoop> loops) {
  std::vector<std::string> out;
  for (const TemplateLoop& r : loops) out.push_back(describe(r));
  return out;
}

TEST(LazyTemplateLoops, AllRecordsAreThoseOfTheScanInItsOrder) {
  std::mt19937 rng(41);
  struct Case {
    std::string letters;
    Conditions c;
  };
  std::vector<Case> cases;
  const std::string plasmid = exampleTemplate().substr(0, 3000);
  for (std::int32_t w : {1, 7, 50, 200, 300}) cases.push_back({plasmid, {w, -6.0f, false}});
  cases.push_back({plasmid, {50, 0.0f, true}});
  for (int length : {1, 5, 49, 50, 51, 127, 128, 129, 300, 1100})
    for (bool junction : {false, true}) cases.push_back({foldingTemplate(rng, length, junction), {50, -2.0f, false}});
  cases.push_back({foldingTemplate(rng, 2000, true), {150, -2.0f, false}});
  int folded = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE("length " + std::to_string(k.letters.size()) + ", window " + std::to_string(k.c.window));
    const ScannedEngine scanned(k.letters, k.c, true);
    const std::vector<std::string> expected = described(scanned.engine.templateStructure().templateLoops());
    const auto fresh = templateLoopsOnDemand(scanned.engine);
    EXPECT_EQ(described(fresh->all()), expected);
    folded += fresh->foldsOverStart();
    // Chunks found out of order first, from products here and there.
    const auto scattered = templateLoopsOnDemand(scanned.engine);
    std::vector<LazyTemplateLoops::Entry> entries;
    const auto n = static_cast<std::int64_t>(k.letters.size());
    for (std::int64_t at : {n / 2, n - 1, std::int64_t{0}, n / 3}) scattered->inside(at, std::min(n - 1, at + 60), entries);
    EXPECT_EQ(described(scattered->all()), expected);
  }
  EXPECT_GT(folded, 3) << "no template folded a record back over its start";
}

// The penalty and the stop flag of random products through loops found on demand, a new
// finder for each template so that the chunks come in the products' order, against the walk
// over the whole scan's list.
TEST(LazyTemplateLoops, PenaltiesAndStopsAreThoseOfTheWholeScan) {
  std::mt19937 rng(43);
  int stops = 0, counted = 0;
  for (int round = 0; round < 8; ++round) {
    const bool junction = round % 2 == 0;
    const std::string letters = round < 2 ? exampleTemplate().substr(static_cast<std::size_t>(round) * 2000, 1500)
                                          : foldingTemplate(rng, 600 + 300 * round, junction);
    // Small comparison windows make the distance of two loops in the list matter.
    const Conditions c{round % 3 == 0 ? 7 : round % 3 == 1 ? 20 : 50, round < 2 ? -4.0f : -1.0f, false};
    SCOPED_TRACE("round " + std::to_string(round));
    ScannedEngine whole(letters, c, true);
    ScannedEngine onDemand(letters, c, false);
    const auto lazy = templateLoopsOnDemand(onDemand.engine);
    onDemand.engine.pairSearchCache().mLazyLoops = lazy.get();
    const auto n = static_cast<std::int32_t>(letters.size());
    for (int product = 0; product < 400; ++product) {
      const std::int32_t u = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n - 60));
      const std::int32_t lu = 1 + static_cast<std::int32_t>(rng() % 25);
      const std::int32_t span = 40 + static_cast<std::int32_t>(rng() % 400);
      const std::int32_t ll = 1 + static_cast<std::int32_t>(rng() % 25);
      const std::int32_t l = std::min(n - ll, u + span);
      if (l <= u) continue;
      for (bool stopAtFirst : {false, true}) {
        bool stopWhole = stopAtFirst, stopLazy = stopAtFirst;
        const float a = templateLoopPenalty(whole.engine, u, lu, l, ll, stopWhole);
        const float b = templateLoopPenalty(onDemand.engine, u, lu, l, ll, stopLazy);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << u << ".." << l + ll - 1 << ": " << a << " / " << b;
        ASSERT_EQ(stopWhole, stopLazy) << u << ".." << l + ll - 1;
        stops += stopWhole;
        counted += a > 0.0f;
      }
    }
  }
  EXPECT_GT(stops, 50);
  EXPECT_GT(counted, 500);
}

}  // namespace
}  // namespace tavrel
