/*
 * Keeps a running progress value and hands it to the reporter, forcing a report at the start, on
 * jumps and at the end, and leaving single items to the reporter's period.
 */
#include "search/search_progress.h"

#include <algorithm>

namespace tavrel {

SearchProgress::SearchProgress(ProgressSink* sink, const std::atomic<std::int32_t>* interrupt, std::int32_t stage)
    : mReporter(sink, interrupt, stage, 1), mInterrupt(interrupt) {}

void SearchProgress::start() {
  mProgress = 0.0f;
  mReporter.report(0.0f, 0, true);
}

void SearchProgress::beginPhase(std::int32_t items) {
  // With 250 items each adds 4 at weight 1, with a report period of 2; zero or negative items give
  // step 0, so item() leaves the progress unchanged.
  mStep = items > 0 ? 1000.0f / static_cast<float>(items) : 0.0f;
  mReporter.setStep(std::max(items / 100, 1));
}

void SearchProgress::item(std::int32_t results) {
  if (interrupted()) return;
  mProgress += mWeight * mStep;
  mReporter.report(mProgress, results, false);
}

void SearchProgress::jumpTo(float progress, std::int32_t results) {
  mProgress = std::min(progress, 1000.0f);
  mReporter.report(mProgress, results, true);
}

void SearchProgress::finish(std::int32_t results) {
  if (interrupted()) return;
  mProgress = 1000.0f;
  mReporter.report(mProgress, results, true);
}

}  // namespace tavrel
