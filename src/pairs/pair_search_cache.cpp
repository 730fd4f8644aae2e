/*
 * Prepares the tables of one search: a running G and C count and a start-ordered loop index, both
 * valid until the next open or close.
 */
#include "pairs/pair_search_cache.h"

#include <algorithm>

namespace tavrel {

void PairSearchCache::open(const char* sequence, std::int32_t length, std::span<const TemplateLoop> loops) {
  close();
  if (!mEnabled) return;
  const std::int32_t n = sequence != nullptr && length > 0 ? length : 0;
  // One extra slot: GCAT gives 0, 1, 2, 2, 2, so letters 1 to 2 hold 2 - 1 = 1.
  mGCBefore.resize(static_cast<std::size_t>(n) + 1);
  std::int32_t count = 0;
  mGCBefore[0] = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = sequence[i];
    count += (c == 'G' || c == 'C') ? 1 : 0;
    mGCBefore[static_cast<std::size_t>(i) + 1] = count;
  }

  // Also true without loops, leaving an empty index.
  mLoopsIndexed = std::all_of(loops.begin(), loops.end(), [](const TemplateLoop& r) { return r.cpos >= r.pos; });
  if (mLoopsIndexed) {
    mLoopsByPos.resize(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) mLoopsByPos[i] = static_cast<std::int32_t>(i);
    std::stable_sort(mLoopsByPos.begin(), mLoopsByPos.end(), [&](std::int32_t a, std::int32_t b) {
      return loops[static_cast<std::size_t>(a)].pos < loops[static_cast<std::size_t>(b)].pos;
    });
  }
  mOpen = true;
}

void PairSearchCache::close() {
  mOpen = false;
  // Keys are oligo addresses, which later oligos may reuse.
  mDimers = {};
  mGCBefore.clear();
  mLoopsIndexed = false;
  mLoopsByPos.clear();
  mInside.clear();
  // Since open() calls close() first, set this only after opening.
  mResultsUnused = false;
  mMinKnown = false;
  mMinScore = 0;
}

}  // namespace tavrel
