// Progress of the searches: phases, periods, jumps, the end, and silence while interrupted.
#include <gtest/gtest.h>

#include <vector>

#include "search/search_progress.h"

namespace tavrel {
namespace {

struct Recorder : ProgressSink {
  std::vector<std::vector<int>> calls;
  void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) override {
    calls.push_back({stage, value, extra});
  }
};

TEST(SearchProgress, PhasesReportEveryHundredthItemAndEndAtThousand) {
  Recorder r;
  std::atomic<std::int32_t> interrupt{0};
  SearchProgress p(&r, &interrupt, 1);
  p.start();
  p.setWeight(0.8f);
  p.beginPhase(250);  // step 4, a report every 2 items
  for (int i = 0; i < 250; ++i) p.item(i);
  ASSERT_EQ(r.calls.size(), 1u + 125u);
  EXPECT_EQ(r.calls[0], (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(r.calls[1], (std::vector<int>{1, 6, 1}));  // 2 x 0.8 x 4 = 6.4
  EXPECT_EQ(r.calls.back(), (std::vector<int>{1, 800, 249}));
  p.jumpTo(p.progress() + 200.0f, 7);
  EXPECT_EQ(r.calls.back(), (std::vector<int>{1, 1000, 7}));
  p.finish(9);
  EXPECT_EQ(r.calls.back(), (std::vector<int>{1, 1000, 9}));
  // A phase of fewer than 100 items reports after each; no items at all gives no step.
  p.beginPhase(0);
  EXPECT_EQ(p.step(), 0.0f);
}

TEST(SearchProgress, NothingWhileInterrupted) {
  Recorder r;
  std::atomic<std::int32_t> interrupt{0};
  SearchProgress p(&r, &interrupt, 0);
  p.start();
  p.beginPhase(10);
  p.item(1);
  interrupt = 4;
  const float before = p.progress();
  p.item(2);
  p.jumpTo(500.0f, 3);
  p.finish(4);
  EXPECT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(p.progress(), 500.0f);  // jumps are bookkeeping; only the report is withheld
  EXPECT_EQ(before, 100.0f);
  SearchProgress silent(nullptr, &interrupt, 0);  // no listener: bookkeeping only
  silent.beginPhase(4);
  interrupt = 0;
  silent.item(0);
  EXPECT_EQ(silent.progress(), 250.0f);
}

}  // namespace
}  // namespace tavrel
