#include "template/region.h"

#include <algorithm>
#include <utility>

namespace tavrel {

Region::Region(const std::int32_t* list, std::int32_t count) {
  if (list == nullptr || count < 2) return;
  mIntervals.assign(list, list + (count & ~std::int32_t{1}));
}

std::vector<std::int32_t> Region::takeIntervals() {
  std::vector<std::int32_t> taken = std::move(mIntervals);
  mIntervals.clear();
  mBorrowed = true;
  return taken;
}

bool Region::sameIntervals(const std::int32_t* list, std::int32_t count) const {
  if (count != this->count()) return false;
  if (count == 0) return true;
  return list != nullptr && std::equal(mIntervals.begin(), mIntervals.end(), list);
}

std::int32_t Region::slot(std::int32_t x) const {
  const auto below = std::lower_bound(mIntervals.begin(), mIntervals.end(), x) - mIntervals.begin();
  return static_cast<std::int32_t>(below / 2);
}

void Region::eraseIntervals(std::int32_t first, std::int32_t last) {
  if (first >= last) return;
  mIntervals.erase(mIntervals.begin() + 2 * static_cast<std::ptrdiff_t>(first),
                   mIntervals.begin() + 2 * static_cast<std::ptrdiff_t>(last));
}

void Region::insertInterval(std::int32_t k, std::int32_t s, std::int32_t e) {
  const std::int32_t pair[2] = {s, e};
  mIntervals.insert(mIntervals.begin() + 2 * static_cast<std::ptrdiff_t>(k), pair, pair + 2);
}

void Region::addInterval(std::int32_t s, std::int32_t e) {
  if (s > e) return;
  if (mIntervals.empty()) {
    mIntervals = {s, e};
    return;
  }
  const std::int32_t n = intervalCount();
  const std::int32_t k1 = slot(s);
  const std::int32_t k2 = slot(e);
  if (k1 == k2) {
    if (k1 < n && s >= start(k1)) return;  // contained
    if (k1 < n && e >= start(k1)) {
      setStart(k1, s);
      return;
    }
    insertInterval(k1, s, e);  // before interval k1, or after the last
    return;
  }
  // k1 < k2, so interval k1 exists and [s, e] spans at least up to its end.
  setStart(k1, std::min(start(k1), s));
  const bool reachesK2 = k2 < n && e >= start(k2);
  setEnd(k1, reachesK2 ? end(k2) : e);
  eraseIntervals(k1 + 1, reachesK2 ? k2 + 1 : k2);
}

void Region::removeInterval(std::int32_t s, std::int32_t e) {
  if (s > e || mIntervals.empty()) return;
  const std::int32_t n = intervalCount();
  const std::int32_t k1 = slot(s);
  if (k1 >= n) return;  // s after the last interval
  const std::int32_t k2 = slot(e);

  // Interval k2 loses its part up to e: removed when e is its end, shortened when e lies
  // inside it. Returns whether it was removed. (e < end, so e + 1 cannot overflow.)
  auto trimK2 = [&]() {
    if (k2 >= n) return false;
    if (e == end(k2)) {
      eraseIntervals(k2, k2 + 1);
      return true;
    }
    if (e >= start(k2)) setStart(k2, e + 1);
    return false;
  };

  if (s > start(k1)) {
    // s inside interval k1 after its start: k1 keeps [start, s - 1].
    const std::int32_t oldEnd = end(k1);
    setEnd(k1, s - 1);
    if (k1 == k2) {
      if (e < oldEnd) insertInterval(k1 + 1, e + 1, oldEnd);
      return;
    }
    trimK2();
    eraseIntervals(k1 + 1, k2);
    return;
  }
  // s at or before the start of interval k1.
  trimK2();
  eraseIntervals(k1, k2);
}

void Region::addRegion(const Region* other) {
  if (other == nullptr) return;
  const std::vector<std::int32_t> list = other->mIntervals;  // other may be this region
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) addInterval(list[i], list[i + 1]);
}

void Region::removeRegion(const Region* other) {
  if (other == nullptr) return;
  const std::vector<std::int32_t> list = other->mIntervals;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) removeInterval(list[i], list[i + 1]);
}

std::int64_t Region::totalLength() const { return totalLength(mIntervals.data(), count()); }

std::int64_t Region::totalLength(const std::int32_t* list, std::int32_t count) {
  if (list == nullptr) return 0;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i + 1 < count; i += 2)
    total += std::int64_t{list[i + 1]} - std::int64_t{list[i]} + 1;
  return total;
}

bool Region::notWithinOneInterval(std::int32_t s, std::int32_t e) const {
  if (mIntervals.empty()) return true;
  // The only interval that can hold s is the one of its slot.
  const std::int32_t k = slot(s);
  if (k >= intervalCount()) return true;
  const std::int32_t a = start(k);
  const std::int32_t b = end(k);
  return !(a <= s && s <= b && a <= e && e <= b);
}

bool Region::coversWithGaps(const std::int32_t* list, std::int32_t count, std::int32_t gap) const {
  if (list == nullptr) return true;
  const std::int32_t n = intervalCount();
  for (std::int32_t i = 0; i + 1 < count; i += 2) {
    const std::int64_t a = list[i];
    const std::int64_t b = list[i + 1];
    std::int64_t c = a;  // first position of [a, b] not yet covered
    bool covered = false;
    for (std::int32_t k = 0; k < n && !covered; ++k) {
      const std::int64_t s = start(k);
      const std::int64_t t = end(k);
      if (s > b) return false;
      if (t >= c) {
        if (c + gap < s) return false;
        c = t + 1;
        if (c + gap > b) covered = true;
      }
    }
    if (!covered) return false;
  }
  return true;
}

}  // namespace tavrel
