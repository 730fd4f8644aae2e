// Progress reports of long operations.
//
// The reporter throttles a stream of progress values: a report goes through on every
// `mStep`-th call (or at once when forced) as (stage, value rounded to an integer, extra),
// and nothing is reported once the interrupt word is non-zero. Where the report goes is
// the sink's business: the Java listener through JNI, or the terminal for the tool.
#pragma once

#include <atomic>
#include <cstdint>

namespace tavrel {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) = 0;
};

class ProgressReporter {
 public:
  ProgressReporter(ProgressSink* sink, const std::atomic<std::int32_t>* interrupt,
                   std::int32_t stage = 0, std::int32_t step = 1)
      : mSink(sink), mInterrupt(interrupt), mStage(stage), mStep(step) {}

  void setStage(std::int32_t stage) { mStage = stage; }
  void setStep(std::int32_t step) { mStep = step; }
  float lastValue() const { return mLastValue; }

  void report(float value, std::int32_t extra, bool force);

 private:
  ProgressSink* mSink;
  const std::atomic<std::int32_t>* mInterrupt;
  std::int32_t mStage;
  std::int32_t mCounter = 0;
  std::int32_t mStep;
  float mLastValue = 0.0f;
};

}  // namespace tavrel
