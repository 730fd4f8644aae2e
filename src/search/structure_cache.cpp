/*
 * Resets and hands out the records kept per oligo end, where a new anchor takes over the slot of
 * an older one with the same remainder.
 */
#include "search/structure_cache.h"

#include <algorithm>

namespace tavrel {

void StructureCache::open(std::int32_t longest) {
  mIndices = std::clamp(longest, 1, 255) + 1;
  for (auto& strand : mSlots)
    for (auto& ends : strand)
      for (Slot& slot : ends) slot.position = -1;
  for (TmSteps& t : mTmSteps) t = TmSteps{};
  mOpen = true;
}

EndStructures* StructureCache::at(bool upper, End end, std::int32_t anchor) {
  if (!mOpen || anchor < 0) return nullptr;
  // Anchors 5 and 37 share a slot, so a returned pointer may later describe another anchor.
  Slot& slot = mSlots[upper ? 0 : 1][static_cast<int>(end)][anchor % kAnchors];
  if (slot.position != anchor) {
    slot.position = anchor;
    EndStructures& s = slot.structures;
    s.dimersUpTo = 0;
    s.hairpinsUpTo = 0;
    s.unusable = false;
    const std::size_t n = static_cast<std::size_t>(mIndices);
    for (auto* prefix : {&s.dimersAnywhere, &s.dimersAtEnd, &s.hairpinsAnywhere, &s.hairpinsAtEnd}) {
      // Old entries beyond 0 survive the resize; the zeroed counters mark them as unfilled.
      prefix->resize(n);
      (*prefix)[0] = LeastDG{};
    }
  }
  return &slot.structures;
}

}  // namespace tavrel
