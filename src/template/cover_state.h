// The cover-mode bookkeeping of the pair search, kept by the engine from one pair search to
// the next: the stretches of the selected region that accepted products cover, what is left
// of the selected region, and the start/end pairs the gap cover still has to close.
//
// Each member is absent until the cover mode first creates it; absence and emptiness mean
// different things (no covered region yet, versus a region with no interval in it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "template/region.h"

namespace tavrel {

struct CoverState {
  // Template stretches covered by accepted products.
  std::optional<Region> mCovered;
  // The selected region less mCovered; absent when the selected region is fully covered
  // (and before the first update).
  std::optional<Region> mUncovered;
  // Cover mode without overlapping products: flat start/end pairs still to be covered; the
  // gap count of the flat list is its size.
  std::optional<std::vector<std::int32_t>> mGaps;
};

}  // namespace tavrel
