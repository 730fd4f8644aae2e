// The penalty terms behind a combination's score, by name.
//
// The scorers of hand-made combinations and the candidate tests of the pair search subtract
// capped penalty terms from the mean of the oligo scores. A `PenaltyBreakdown` collects the
// terms that lowered a score, in the order they were subtracted, so that a front end can
// show why a combination scores what it does; it never takes part in the arithmetic.
//
// `PenaltyLog` is the engine's record of the breakdowns of the combinations that the pair
// search scored, keyed by their oligos, so that each result's terms can be looked up. It is off by default (the pair search then records
// nothing); a front end that wants the terms turns it on before the search.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tavrel {

class Oligo;

// Names of the terms.
namespace PenaltyName {
inline constexpr const char* kTemplateLoops = "template_loops";
inline constexpr const char* kDimers = "dimers";
inline constexpr const char* kGCLow = "GC_low";
inline constexpr const char* kGCHigh = "GC_high";
inline constexpr const char* kTmDiff = "Tm_difference";
inline constexpr const char* kPEDiff = "PE_difference";
inline constexpr const char* kProductSize = "product_size";
inline constexpr const char* kGap = "gap";
inline constexpr const char* kPrimerProbeTm = "primer_probe_Tm";
inline constexpr const char* kLoopPrimersTm = "loop_primers_Tm";
}  // namespace PenaltyName

struct PenaltyTerm {
  std::string name;
  float value = 0.0f;
};

struct PenaltyBreakdown {
  // The score before any term: the mean of the oligo scores (probes weighted as scored).
  float start = 0.0f;
  // The terms that lowered the score; a name given twice (two gaps, two primers against a
  // probe) adds to its first entry.
  std::vector<PenaltyTerm> terms;
  // Why a scorer answered 0 without weighing the terms ("" when it did not): overlapping
  // oligos, oligos in the wrong order, a method without probes, ...
  std::string cutOff;

  // Records a term when it lowered the score (value above 0).
  void add(const char* name, float value) {
    if (!(value > 0.0f)) return;
    for (PenaltyTerm& t : terms) {
      if (t.name == name) {
        t.value += value;
        return;
      }
    }
    terms.push_back({name, value});
  }
  float total() const {
    float sum = 0.0f;
    for (const PenaltyTerm& t : terms) sum += t.value;
    return sum;
  }
};

// Adds `value` to `b` when there is a breakdown to fill, and returns the value unchanged, so
// that a subtraction can be written `score -= noted(b, name, term)`.
inline float noted(PenaltyBreakdown* b, const char* name, float value) {
  if (b != nullptr) b->add(name, value);
  return value;
}

class PenaltyLog {
 public:
  // A result's oligos: upper primer, lower primer, upper probe (or inner upper primer),
  // lower probe (or inner lower primer); null where the result has none.
  using Key = std::array<const Oligo*, 4>;

  bool enabled() const { return mEnabled; }
  void enable(bool on) {
    mEnabled = on;
    if (!on) clear();
  }
  void clear() {
    mEntries.clear();
    mPruneAt = kFirstPrune;
  }
  std::size_t size() const { return mEntries.size(); }
  // Keeps the breakdown of a scored combination (the latest one for the same oligos wins;
  // the same oligos always score the same).
  void record(const Key& key, const PenaltyBreakdown& b) {
    if (mEnabled) mEntries[key] = b;
  }
  // The breakdown of a result, or null.
  const PenaltyBreakdown* find(const Key& key) const {
    const auto it = mEntries.find(key);
    return it == mEntries.end() ? nullptr : &it->second;
  }
  // Whether the log has grown enough to drop the combinations that are no result.
  bool wantsPruning() const { return mEntries.size() >= mPruneAt; }
  // Keeps only the entries whose key `keep` accepts; the next pruning comes when the log has
  // doubled.
  template <typename Keep>
  void retain(Keep&& keep) {
    for (auto it = mEntries.begin(); it != mEntries.end();)
      it = keep(it->first) ? std::next(it) : mEntries.erase(it);
    mPruneAt = 2 * mEntries.size() + kFirstPrune;
  }

 private:
  static constexpr std::size_t kFirstPrune = 4096;
  bool mEnabled = false;
  std::map<Key, PenaltyBreakdown> mEntries;
  std::size_t mPruneAt = kFirstPrune;
};

}  // namespace tavrel
