/*
 * Works out what the cover mode still has to cover and turns it into search regions for the two
 * strands. updateUncovered takes the covered region out of the selected one, and
 * updateSearchRegions widens each remaining stretch by the product length. The second reads
 * mUncovered, so after a change to the covered region the first has to run before it.
 */
#include "template/cover_regions.h"

#include <algorithm>
#include <limits>

namespace tavrel {

namespace {

std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void updateUncovered(SearchExpert& e) {
  CoverState& c = e.coverState();
  c.mUncovered.reset();
  static const std::vector<std::int32_t> kNone;
  const std::vector<std::int32_t>& selected = e.selectedRegion() ? *e.selectedRegion() : kNone;
  const auto count = static_cast<std::int32_t>(selected.size());
  // mUncovered was reset above, so returning here leaves it absent, which updateSearchRegions
  // treats as nothing left when products may overlap.
  if (c.mCovered && c.mCovered->sameIntervals(selected.data(), count)) return;
  // Built interval by interval, so that the region's ordering holds even for a selected
  // region that is not sorted; for a well-formed one this is the same list.
  Region uncovered;
  for (std::size_t i = 0; i + 1 < selected.size(); i += 2) uncovered.addInterval(selected[i], selected[i + 1]);
  if (c.mCovered) uncovered.removeRegion(&*c.mCovered);
  c.mUncovered = std::move(uncovered);
}

void updateSearchRegions(SearchExpert& e) {
  const CoverState& c = e.coverState();
  static const std::vector<std::int32_t> kNone;
  const std::vector<std::int32_t>* source = &kNone;
  if (e.params().mOverlappingProducts) {
    if (c.mUncovered) source = &c.mUncovered->intervals();
  } else if (c.mGaps) {
    source = &*c.mGaps;
  }
  // 64-bit, so the sums below cannot overflow before clampToInt32 narrows them. With maxProdLen
  // 200, stretch [500, 600] gives 301 .. 600 and 500 .. 799 if the strand windows allow; a
  // 200-letter product from 301 ends at 500, just inside.
  const std::int64_t maxProdLen = e.params().mMaxProdLen;
  const std::int64_t startU = e.strand(true).mStart;
  const std::int64_t endL = e.strand(false).mEnd;
  Region upper, lower;
  for (std::size_t i = 0; i + 1 < source->size(); i += 2) {
    const std::int64_t a = (*source)[i], b = (*source)[i + 1];
    upper.addInterval(clampToInt32(std::max(a - maxProdLen + 1, startU)), clampToInt32(b));
    lower.addInterval(clampToInt32(a), clampToInt32(std::min(b + maxProdLen - 1, endL)));
  }
  e.strand(true).mSearchRegion = upper.takeIntervals();
  e.strand(false).mSearchRegion = lower.takeIntervals();
}

}  // namespace tavrel
