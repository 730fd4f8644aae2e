// The penalty terms behind a combination's score, by name.
//
// The scorers of hand-made combinations and the candidate tests of the pair search subtract
// capped penalty terms from the mean of the oligo scores. A `PenaltyBreakdown` collects the
// terms that lowered a score, in the order they were subtracted, so that a front end can
// show why a combination scores what it does; it never takes part in the arithmetic.
//
// `PenaltyLog` is the engine's record of the breakdowns of the combinations that the pair
// search stored in its result list, keyed by their oligos, so that each result's terms can
// be looked up. It is off by default (the pair search then records nothing); a front end
// that wants the terms turns it on before the search.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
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
  // One of the names above (a static string).
  const char* name = "";
  float value = 0.0f;
};

// The terms of one breakdown, in the order they were first noted. The scorers use the ten
// names above and note a name twice only to add to it, so the list never holds more than
// ten; it lives inline, so that a test can fill one per scored combination without
// allocating.
class PenaltyTermList {
 public:
  static constexpr std::size_t kCapacity = 10;

  bool empty() const { return mCount == 0; }
  std::size_t size() const { return mCount; }
  const PenaltyTerm* begin() const { return mItems.data(); }
  const PenaltyTerm* end() const { return mItems.data() + mCount; }
  PenaltyTerm* begin() { return mItems.data(); }
  PenaltyTerm* end() { return mItems.data() + mCount; }
  const PenaltyTerm& back() const { return mItems[mCount - 1]; }
  // Appends a term; a name beyond the capacity (none of the names above) is added to the
  // last term instead, so that the total stays the score's.
  void push_back(const PenaltyTerm& t) {
    if (mCount < kCapacity) {
      mItems[mCount++] = t;
    } else {
      mItems[kCapacity - 1].value += t.value;
    }
  }

 private:
  std::array<PenaltyTerm, kCapacity> mItems{};
  std::size_t mCount = 0;
};

struct PenaltyBreakdown {
  // The score before any term: the mean of the oligo scores (probes weighted as scored).
  float start = 0.0f;
  // The terms that lowered the score; a name given twice (two gaps, two primers against a
  // probe) adds to its first entry.
  PenaltyTermList terms;
  // Why a scorer answered 0 without weighing the terms ("" when it did not): overlapping
  // oligos, oligos in the wrong order, a method without probes, ...
  std::string cutOff;

  // Records a term when it lowered the score (value above 0).
  void add(const char* name, float value) {
    if (!(value > 0.0f)) return;
    for (PenaltyTerm& t : terms) {
      if (t.name == name || std::strcmp(t.name, name) == 0) {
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
  // Keeps the breakdown of a scored combination (the latest one for the same oligos wins;
  // the same oligos always score the same). Appended: a search records far more
  // combinations than it looks up.
  void record(const Key& key, const PenaltyBreakdown& b) {
    if (mEnabled) mEntries.push_back({key, b});
  }
  // The breakdown of a result, or null.
  const PenaltyBreakdown* find(const Key& key) const {
    for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it)
      if (it->key == key) return &it->terms;
    return nullptr;
  }
  // Whether the log has grown enough to drop the combinations that are no result.
  bool wantsPruning() const { return mEntries.size() >= mPruneAt; }
  // Keeps the latest entry of each key that `keep` accepts, dropping the rest; the next
  // pruning comes when the log has doubled.
  template <typename Keep>
  void retain(Keep&& keep) {
    std::set<Key> seen;
    std::size_t kept = mEntries.size();
    for (std::size_t i = mEntries.size(); i-- > 0;) {
      if (!keep(mEntries[i].key) || !seen.insert(mEntries[i].key).second) continue;
      if (--kept != i) mEntries[kept] = std::move(mEntries[i]);
    }
    mEntries.erase(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(kept));
    mPruneAt = 2 * mEntries.size() + kFirstPrune;
  }

 private:
  struct Entry {
    Key key;
    PenaltyBreakdown terms;
  };
  static constexpr std::size_t kFirstPrune = 4096;
  bool mEnabled = false;
  std::vector<Entry> mEntries;
  std::size_t mPruneAt = kFirstPrune;
};

}  // namespace tavrel
