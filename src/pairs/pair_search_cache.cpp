/*
 * Hashes oligo address pairs into a flat table of dimer results, and builds the per-template
 * lookup tables of a pair search. A caller runs prepare while it holds no cell, then takes cells,
 * whose addresses stay put because only prepare and clear move or drop slots. Opening starts by
 * closing, so nothing carries over from an earlier template.
 */
#include "pairs/pair_search_cache.h"

#include <algorithm>

namespace tavrel {

std::size_t DimerTable::indexOf(const void* a, const void* b, std::uint8_t forms) const {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  std::uint64_t h = (x * 0x9E3779B97F4A7C15ull) ^ ((y * 0xC2B2AE3D27D4EB4Full) >> 7) ^ forms;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  // The mask works as a modulo only because the slot count is a power of two: 4096, then doubled.
  // Swapping a and b gives a different key.
  return static_cast<std::size_t>(h) & (mSlots.size() - 1);
}

DimerCell* DimerTable::cell(const void* a, const void* b, std::uint8_t forms) {
  if (mSlots.empty()) mSlots.resize(kFirstSlots);
  const std::size_t mask = mSlots.size() - 1;
  for (std::size_t i = indexOf(a, b, forms);; i = (i + 1) & mask) {
    Slot& slot = mSlots[i];
    if (!slot.used) {
      // Refusing here keeps empty slots, without which the probe for an absent key would never
      // end. With 4096 slots, 3072 cells fit and the next new key gets null.
      if (4 * (mCount + 1) > 3 * mSlots.size()) return nullptr;
      slot = Slot{a, b, DimerCell(), forms, true};
      ++mCount;
      return &slot.cell;
    }
    if (slot.a == a && slot.b == b && slot.forms == forms) return &slot.cell;
  }
}

void DimerTable::prepare() {
  if (2 * mCount <= mSlots.size()) return;
  if (mSlots.size() >= kMaxSlots) {
    std::fill(mSlots.begin(), mSlots.end(), Slot());
    mCount = 0;
    return;
  }
  std::vector<Slot> old(mSlots.size() * 2);
  old.swap(mSlots);
  const std::size_t mask = mSlots.size() - 1;
  // Each used slot is placed anew, since the wider mask changes its index.
  for (const Slot& s : old) {
    if (!s.used) continue;
    std::size_t i = indexOf(s.a, s.b, s.forms);
    while (mSlots[i].used) i = (i + 1) & mask;
    mSlots[i] = s;
  }
}

void DimerTable::clear() {
  // The swap frees the memory, which a plain clear would keep.
  std::vector<Slot>().swap(mSlots);
  mCount = 0;
}

void PairSearchCache::open(const char* sequence, std::int32_t length, std::span<const TemplateLoop> loops) {
  close();
  if (!mEnabled) return;
  const std::int32_t n = sequence != nullptr && length > 0 ? length : 0;
  // The extra entry lets a difference count any stretch: GATC gives 0, 1, 1, 1, 2, so its last
  // three letters hold 2 - 1 = 1.
  mGCBefore.resize(static_cast<std::size_t>(n) + 1);
  std::int32_t count = 0;
  mGCBefore[0] = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = sequence[i];
    count += (c == 'G' || c == 'C') ? 1 : 0;
    mGCBefore[static_cast<std::size_t>(i) + 1] = count;
  }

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
  mDimers.clear();
  mGCBefore.clear();
  mLoopsIndexed = false;
  mLoopsByPos.clear();
  mInside.clear();
  mResultsUnused = false;
  mMinKnown = false;
  mMinScore = 0;
}

}  // namespace tavrel
