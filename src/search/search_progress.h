// Progress of the oligo and pair searches on the 0..1000 scale.
//
// A search reports 0 at its start and 1000 at its end (unless interrupted). In between it
// runs phases over N items: each item adds weight x step to the progress, step = 1000 / N,
// and every N / 100 items (at least 1) a report goes out with the number of results so far.
// Phases that end with a jump (the passes over other files) set the progress directly and
// force a report. Nothing is reported while an interrupt is pending; the stage code of
// every report is the strand flag (0 upper, 1 lower) or the search's own code.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "util/progress.h"

namespace tavrel {

class SearchProgress {
 public:
  // `sink` may be null: then nothing is reported, but the bookkeeping runs the same.
  SearchProgress(ProgressSink* sink, const std::atomic<std::int32_t>* interrupt, std::int32_t stage);

  // Progress 0, one report (stage, 0, 0).
  void start();
  // A phase over `items` items: step = 1000 / items, a report every items / 100 items.
  void beginPhase(std::int32_t items);
  void setWeight(float weight) { mWeight = weight; }
  float weight() const { return mWeight; }
  void setStep(float step) { mStep = step; }
  float step() const { return mStep; }
  // One item done: unless interrupted, progress += weight x step, and a report when the
  // counter reaches its period.
  void item(std::int32_t results);
  float progress() const { return mProgress; }
  // Sets the progress without a report.
  void setProgress(float progress) { mProgress = std::min(progress, 1000.0f); }
  // Sets the progress and reports it at once (unless interrupted).
  void jumpTo(float progress, std::int32_t results);
  // Progress 1000 and a report, unless interrupted.
  void finish(std::int32_t results);

 private:
  bool interrupted() const { return mInterrupt != nullptr && mInterrupt->load(std::memory_order_relaxed) != 0; }
  ProgressReporter mReporter;
  const std::atomic<std::int32_t>* mInterrupt;
  float mProgress = 0.0f;
  float mStep = 0.0f;
  float mWeight = 1.0f;
};

}  // namespace tavrel
