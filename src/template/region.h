// A set of template positions held as sorted, disjoint, closed intervals in one flat list
// (start0, end0, start1, end1, ...).
//
// Intervals are sorted by start and never overlap. Two intervals may touch (the end of one
// is one less than the start of the next); they are then kept apart: adding [8, 10] to
// [3, 7] gives two intervals, adding [7, 10] gives [3, 10]. The pair search uses a region in
// cover mode to track covered and uncovered stretches, and the lists are exported to Java.
//
// Most operations place a value x by its slot: (number of values in the list below x) / 2.
// A value in slot k lies in interval k or in the hole just before it; slot == interval
// count means after the last interval.
//
// Ownership: the list is a std::vector and always has exactly one owner. A caller that hands
// the list on takes it with `takeIntervals`, which leaves the region empty and marks it
// borrowed; `setBorrowed` records the same fact for callers that only flag it. Either way the
// destructor never frees a list that someone else holds.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrel {

class Region {
 public:
  Region() = default;
  // A copy of the first `count` values of `list` (an odd last value is dropped, since it
  // starts no whole interval). Empty when count < 1 or the list is null.
  Region(const std::int32_t* list, std::int32_t count);
  virtual ~Region() = default;
  Region(const Region&) = default;
  Region& operator=(const Region&) = default;

  // Number of values (twice the number of intervals) and the values themselves.
  std::int32_t count() const { return static_cast<std::int32_t>(mIntervals.size()); }
  const std::int32_t* values() const { return mIntervals.data(); }
  const std::vector<std::int32_t>& intervals() const { return mIntervals; }
  std::int32_t intervalCount() const { return count() / 2; }
  bool empty() const { return mIntervals.empty(); }

  void setBorrowed(bool borrowed) { mBorrowed = borrowed; }
  bool borrowed() const { return mBorrowed; }
  // Hands the list to the caller; the region is left empty and borrowed.
  std::vector<std::int32_t> takeIntervals();

  // True when `count` equals this region's count and every value is equal.
  bool sameIntervals(const std::int32_t* list, std::int32_t count) const;

  // Union with [s, e]; intervals that only touch [s, e] stay apart. Nothing when s > e.
  void addInterval(std::int32_t s, std::int32_t e);
  // Difference with [s, e]; may split one interval in two. Nothing when s > e.
  void removeInterval(std::int32_t s, std::int32_t e);
  // addInterval / removeInterval of each interval of `other` in order; nothing for null.
  void addRegion(const Region* other);
  void removeRegion(const Region* other);

  // Sum of (end - start + 1) over the intervals. 64-bit so that an interval spanning the
  // whole 32-bit range cannot overflow.
  std::int64_t totalLength() const;
  // The same over a bare flat list of `count` values (pairs beyond count are ignored; null
  // or count < 2 gives 0).
  static std::int64_t totalLength(const std::int32_t* list, std::int32_t count);

  // False only when one interval contains both s and e; true for an empty region.
  bool notWithinOneInterval(std::int32_t s, std::int32_t e) const;

  // True when every interval [a, b] of the flat list is covered by this region with holes of
  // at most `gap` letters: walking the region's intervals [s, t] in order from c = a, an
  // interval that starts after b fails; one with t >= c must start no later than c + gap
  // and moves c to t + 1; [a, b] is covered once c + gap > b. Running out of intervals before
  // that fails. An empty list is covered; by an empty region nothing else is.
  bool coversWithGaps(const std::int32_t* list, std::int32_t count, std::int32_t gap) const;

 private:
  std::int32_t start(std::int32_t k) const { return mIntervals[2 * static_cast<std::size_t>(k)]; }
  std::int32_t end(std::int32_t k) const { return mIntervals[2 * static_cast<std::size_t>(k) + 1]; }
  void setStart(std::int32_t k, std::int32_t v) { mIntervals[2 * static_cast<std::size_t>(k)] = v; }
  void setEnd(std::int32_t k, std::int32_t v) { mIntervals[2 * static_cast<std::size_t>(k) + 1] = v; }
  // (number of values below x) / 2.
  std::int32_t slot(std::int32_t x) const;
  // Removes intervals first .. last - 1.
  void eraseIntervals(std::int32_t first, std::int32_t last);
  void insertInterval(std::int32_t k, std::int32_t s, std::int32_t e);

  std::vector<std::int32_t> mIntervals;
  bool mBorrowed = false;
};

}  // namespace tavrel
