/*
 * Passes progress values to the sink, filtered by interrupt state and call count.
 */
#include "util/progress.h"

namespace tavrel {

void ProgressReporter::report(float value, std::int32_t extra, bool force) {
  if (mInterrupt != nullptr && mInterrupt->load(std::memory_order_relaxed) != 0) return;
  mLastValue = value;
  // Forced reports leave mCounter as it was.
  if (!force) {
    ++mCounter;
    if (mCounter < mStep) return;
    mCounter = 0;
  }
  // The cast truncates, so 41.5 gives 42.
  if (mSink != nullptr) mSink->updateProgress(mStage, static_cast<std::int32_t>(value + 0.5), extra);
}

}  // namespace tavrel
