// The template-loop penalty of a product: which loops inside it count when they overlap, and
// the stop flag of a loop below the limit, through the walk over every loop and through the
// pair search's index of loops by position (the two must agree case by case).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pairs/candidate_tests.h"
#include "pairs/pair_search_cache.h"
#include "search/search_expert.h"
#include "search/search_settings.h"
#include "template/template_structure.h"

namespace tavrel {
namespace {

TemplateLoop loopAt(std::int32_t pos, std::int32_t cpos, float dG) {
  TemplateLoop r;
  r.pos = pos;
  r.cpos = cpos;
  r.len = static_cast<std::int16_t>(cpos - pos + 1);
  r.bp = 6;
  r.dG = dG;
  return r;
}

struct LoopCase {
  const char* what;
  std::vector<TemplateLoop> loops;
  float excessDG;  // the sum of (OK dG - dG) over the loops that count
  bool stop;
};

TEST(TemplateLoopPenalty, OverlappingLoopsCountByTheirStability) {
  const std::vector<LoopCase> cases = {
      {"one loop in the product", {loopAt(200, 230, -8.0f)}, 2.0f, false},
      {"a loop outside the product", {loopAt(500, 530, -8.0f)}, 0.0f, false},
      {"a loop above the OK dG", {loopAt(200, 230, -5.0f)}, 0.0f, false},
      {"the same centre: the more stable stays", {loopAt(200, 230, -8.0f), loopAt(205, 225, -9.0f)}, 3.0f, false},
      {"the same centre, the later one less stable", {loopAt(200, 230, -9.0f), loopAt(205, 225, -8.0f)}, 3.0f, false},
      {"more than 2 kcal/mol apart: the earlier drops", {loopAt(200, 230, -7.0f), loopAt(210, 240, -9.5f)}, 3.5f,
       false},
      {"more than 2 kcal/mol apart: the later drops", {loopAt(200, 230, -9.5f), loopAt(210, 240, -7.0f)}, 3.5f,
       false},
      {"within 2 kcal/mol: both count", {loopAt(200, 230, -7.0f), loopAt(210, 240, -8.0f)}, 3.0f, false},
      {"apart: both count", {loopAt(150, 170, -7.0f), loopAt(300, 330, -9.5f)}, 4.5f, false},
      {"below the limit: stop", {loopAt(200, 230, -11.0f)}, 5.0f, true},
  };
  const std::string letters(1000, 'A');
  SearchSettings settings = defaultSearchSettings();
  std::vector<std::vector<std::size_t>> countedByWalk;
  for (const bool indexed : {false, true}) {
    for (std::size_t n = 0; n < cases.size(); ++n) {
      const LoopCase& c = cases[n];
      SCOPED_TRACE(std::string(c.what) + (indexed ? ", indexed" : ", walk"));
      SearchExpert e;
      e.attachTemplate(letters.data(), static_cast<std::int32_t>(letters.size()), false);
      SearchSetup setup = makeSearchSetup(settings, static_cast<std::int32_t>(letters.size()));
      e.setup(setup, true);
      e.setMplxParams(settings.mplx, settings.maxProdLen);
      e.templateStructure().replaceTemplateLoops(c.loops);
      if (indexed) {
        e.pairSearchCache().open(letters.data(), static_cast<std::int32_t>(letters.size()),
                                 e.templateStructure().templateLoops());
        ASSERT_TRUE(e.pairSearchCache().usable());
      }
      bool stop = false;  // do not stop at the first loop below the limit
      std::vector<std::size_t> counted;
      const float penalty = templateLoopPenalty(e, 100, 20, 400, 20, stop, &counted);
      const SearchParameters& p = e.params();
      EXPECT_FLOAT_EQ(penalty, c.excessDG * p.mPenalty_TemplateLoopDG);
      EXPECT_EQ(stop, c.stop);
      // The loops that added to the penalty: the same through either walk.
      EXPECT_EQ(counted.empty(), c.excessDG == 0.0f);
      if (!indexed) countedByWalk.push_back(counted);
      else EXPECT_EQ(counted, countedByWalk[n]);
      for (const TemplateLoop& r : e.templateStructure().templateLoops()) EXPECT_EQ(r.mark, 0u);
    }
  }
}

}  // namespace
}  // namespace tavrel
