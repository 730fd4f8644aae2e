/*
 * Exercises Region, which holds positions as a flat list of start and end pairs with both ends
 * included. Tables of worked cases cover edits, lengths and coverage at the edges, including the
 * 32-bit limits. The last test then runs random edits on a Region and on a slow per-position model
 * side by side, comparing intervals, total length and membership after each step. Intervals that
 * merely touch must stay separate entries, so the checks compare the exact list and not just the
 * set of positions.
 */
#include "template/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

using Flat = std::vector<std::int32_t>;

// Passes the number of values, which is twice the number of intervals. Tests go on using the
// result after a braced argument such as {3, 7} is gone, so they rely on the Region not pointing
// into it.
Region regionOf(const Flat& list) { return Region(list.data(), static_cast<std::int32_t>(list.size())); }

// Gives failures a readable form: {0, 2, 4, 6} becomes "[0,2][4,6]" and an empty list "{}". A
// value left without a partner is dropped, so a comparison through this text can't notice it.
std::string show(const Flat& list) {
  std::string out;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    out += '[';
    out += std::to_string(list[i]);
    out += ',';
    out += std::to_string(list[i + 1]);
    out += ']';
  }
  return out.empty() ? "{}" : out;
}

// One edit of [s, e] on the list before, with add choosing between addInterval and removeInterval,
// and the list expected after it.
struct EditCase {
  const char* name;
  Flat before;
  bool add;
  std::int32_t s, e;
  Flat after;
};

// Adding merges only where a position is shared: 7..10 joins [3,7] into [3,10], while 8..10 stays
// a second entry. Removing keeps what lies on either side, so [1,10] without 4..5 leaves [1,3] and
// [6,10]. The limit cases have ends where stepping one further would overflow 32 bits.
TEST(RegionTest, AddAndRemoveIntervals) {
  const EditCase cases[] = {
      {"add to empty", {}, true, 4, 9, {4, 9}},
      {"add sharing an end merges", {3, 7}, true, 7, 10, {3, 10}},
      {"add touching after stays apart", {3, 7}, true, 8, 10, {3, 7, 8, 10}},
      {"add touching before stays apart", {3, 7}, true, 0, 2, {0, 2, 3, 7}},
      {"add filling a one-letter hole gives three touching", {0, 2, 4, 6}, true, 3, 3, {0, 2, 3, 3, 4, 6}},
      {"add contained", {3, 7}, true, 4, 6, {3, 7}},
      {"add equal", {3, 7}, true, 3, 7, {3, 7}},
      {"add overlapping the start", {3, 7}, true, 1, 5, {1, 7}},
      {"add overlapping the end", {3, 7}, true, 5, 9, {3, 9}},
      {"add into a hole", {0, 2, 10, 12}, true, 5, 6, {0, 2, 5, 6, 10, 12}},
      {"add spanning several, ending in one", {0, 2, 5, 6, 9, 12, 20, 25}, true, 1, 10, {0, 12, 20, 25}},
      {"add spanning several, ending in a hole", {0, 2, 5, 6, 9, 12, 20, 25}, true, 4, 15, {0, 2, 4, 15, 20, 25}},
      {"add covering everything", {2, 3, 5, 6}, true, 0, 10, {0, 10}},
      {"add from a hole into the next interval", {0, 2, 5, 9}, true, 4, 6, {0, 2, 4, 9}},
      {"add at the 32-bit limits", {0, 5}, true, INT32_MAX - 1, INT32_MAX, {0, 5, INT32_MAX - 1, INT32_MAX}},
      {"add reversed does nothing", {3, 7}, true, 9, 8, {3, 7}},
      {"remove the middle splits", {1, 10}, false, 4, 5, {1, 3, 6, 10}},
      {"remove everything", {1, 10}, false, 1, 10, {}},
      {"remove across a hole", {1, 5, 20, 30}, false, 3, 25, {1, 2, 26, 30}},
      {"remove at the start edge", {1, 10}, false, 1, 3, {4, 10}},
      {"remove at the end edge", {1, 10}, false, 8, 10, {1, 7}},
      {"remove one letter at each end", {1, 10}, false, 10, 10, {1, 9}},
      {"remove from before the start", {5, 10}, false, 0, 6, {7, 10}},
      {"remove past the end", {5, 10}, false, 8, 40, {5, 7}},
      {"remove in a hole", {0, 2, 10, 12}, false, 4, 8, {0, 2, 10, 12}},
      {"remove after the last", {0, 2}, false, 3, 9, {0, 2}},
      {"remove from empty", {}, false, 0, 9, {}},
      {"remove whole intervals and part of the next", {0, 2, 4, 6, 8, 12}, false, 0, 9, {10, 12}},
      {"remove ending on an interval's end", {0, 5, 8, 12, 15, 20}, false, 3, 12, {0, 2, 15, 20}},
      {"remove one of touching intervals", {3, 7, 8, 10}, false, 8, 10, {3, 7}},
      {"remove splitting at the 32-bit limit", {INT32_MIN, INT32_MAX}, false, 0, INT32_MAX - 1,
       {INT32_MIN, -1, INT32_MAX, INT32_MAX}},
  };
  for (const EditCase& c : cases) {
    Region r = regionOf(c.before);
    if (c.add)
      r.addInterval(c.s, c.e);
    else
      r.removeInterval(c.s, c.e);
    EXPECT_EQ(show(r.intervals()), show(c.after)) << c.name;
  }
}

TEST(RegionTest, AddAndRemoveRegionsTakeEachIntervalInOrder) {
  Region r = regionOf({3, 7});
  r.addRegion(nullptr);
  r.removeRegion(nullptr);
  EXPECT_EQ(show(r.intervals()), "[3,7]");

  const Region more = regionOf({0, 1, 8, 10, 20, 22});
  r.addRegion(&more);
  EXPECT_EQ(show(r.intervals()), "[0,1][3,7][8,10][20,22]");
  // [5,9] cuts the tail of [3,7] and the head of [8,10], leaving [3,4] and [10,10]; [21,21] splits
  // [20,22] in two.
  const Region less = regionOf({5, 9, 21, 21});
  r.removeRegion(&less);
  EXPECT_EQ(show(r.intervals()), "[0,1][3,4][10,10][20,20][22,22]");
  r.addRegion(&r);  // adding itself changes nothing
  EXPECT_EQ(show(r.intervals()), "[0,1][3,4][10,10][20,20][22,22]");
  // The region is both the list being read and the list being emptied, so an interval skipped
  // while it shrinks would show up here.
  r.removeRegion(&r);
  EXPECT_TRUE(r.empty());
}

// count() gives stored values, not intervals, so two pairs count as 4. A null pointer gives an
// empty region even when the count is positive.
TEST(RegionTest, ConstructionComparisonAndHandOver) {
  const Flat list = {1, 4, 9, 9, 11};
  EXPECT_EQ(Region(list.data(), 5).count(), 4);  // an odd last value starts no interval
  EXPECT_EQ(Region(list.data(), 0).count(), 0);
  EXPECT_EQ(Region(list.data(), -3).count(), 0);
  EXPECT_EQ(Region(nullptr, 4).count(), 0);

  const Region r(list.data(), 4);
  EXPECT_TRUE(r.sameIntervals(list.data(), 4));
  EXPECT_FALSE(r.sameIntervals(list.data(), 2));
  const Flat other = {1, 4, 9, 10};
  EXPECT_FALSE(r.sameIntervals(other.data(), 4));
  EXPECT_TRUE(Region().sameIntervals(nullptr, 0));
  EXPECT_FALSE(r.sameIntervals(nullptr, 4));

  Region owner(list.data(), 4);
  EXPECT_FALSE(owner.borrowed());
  const Flat taken = owner.takeIntervals();
  EXPECT_EQ(show(taken), "[1,4][9,9]");
  // Once its list has been handed over, a region reports itself as borrowed and has nothing left.
  EXPECT_TRUE(owner.borrowed());
  EXPECT_EQ(owner.count(), 0);
}

TEST(RegionTest, TotalLengthAndNotWithinOneInterval) {
  const Region r = regionOf({0, 6, 7, 10});
  // Both ends count: 0..6 is 7 letters and 7..10 is 4, together 11.
  EXPECT_EQ(r.totalLength(), 11);
  EXPECT_EQ(Region().totalLength(), 0);
  const Flat whole = {INT32_MIN, INT32_MAX, 5, 5};
  // The full 32-bit range alone has 2^32 positions, so the sum needs 64 bits. [5,5] lies inside it
  // and still adds 1, because the lengths are summed without merging.
  EXPECT_EQ(Region::totalLength(whole.data(), 4), (std::int64_t{1} << 32) + 1);
  EXPECT_EQ(Region::totalLength(whole.data(), 3), std::int64_t{1} << 32);
  EXPECT_EQ(Region::totalLength(nullptr, 4), 0);

  EXPECT_FALSE(regionOf({0, 10}).notWithinOneInterval(5, 8));
  EXPECT_TRUE(r.notWithinOneInterval(5, 8));  // [0, 6] and [7, 10] touch but are two
  EXPECT_FALSE(r.notWithinOneInterval(7, 10));
  EXPECT_FALSE(r.notWithinOneInterval(0, 0));
  EXPECT_TRUE(r.notWithinOneInterval(11, 12));
  EXPECT_TRUE(regionOf({5, 10}).notWithinOneInterval(2, 7));
  EXPECT_TRUE(Region().notWithinOneInterval(0, 0));
}

// The list is what has to be covered and the region does the covering; gap is the longest run of
// missing letters allowed. Between [0,40] and [45,100] the letters 41..44 are missing, so gap 4
// passes and gap 3 fails.
struct CoverCase {
  const char* name;
  Flat region;
  Flat list;
  std::int32_t gap;
  bool covered;
};

TEST(RegionTest, CoversWithGaps) {
  const CoverCase cases[] = {
      {"hole of 4 within gap 5", {0, 40, 45, 100}, {0, 100}, 5, true},
      {"hole of 4 beyond gap 3", {0, 40, 45, 100}, {0, 100}, 3, false},
      {"hole of 4 at gap 4", {0, 40, 45, 100}, {0, 100}, 4, true},
      {"covered exactly", {0, 100}, {0, 100}, 0, true},
      {"region starts gap letters late", {3, 100}, {0, 100}, 3, true},
      {"region starts one more late", {4, 100}, {0, 100}, 3, false},
      {"region ends gap letters early", {0, 97}, {0, 100}, 3, true},
      {"region ends one more early", {0, 96}, {0, 100}, 3, false},
      {"region starts after the interval", {200, 300}, {0, 100}, 5, false},
      {"empty region covers nothing", {}, {0, 100}, 5, false},
      {"empty list is covered", {}, {}, 0, true},
      {"every interval of the list must be covered", {0, 10, 50, 60}, {0, 10, 20, 30}, 2, false},
      {"two list intervals by one region interval", {0, 60}, {0, 10, 20, 30}, 0, true},
      {"touching intervals cover without a gap", {0, 6, 7, 10}, {0, 10}, 0, true},
      {"region intervals before the list are passed over", {0, 3, 10, 20}, {12, 18}, 0, true},
      {"no overflow at the 32-bit limit", {0, INT32_MAX}, {5, INT32_MAX}, INT32_MAX, true},
      {"no overflow with a huge gap and a short region", {0, 10}, {0, INT32_MAX}, INT32_MAX, true},
  };
  for (const CoverCase& c : cases) {
    const Region r = regionOf(c.region);
    EXPECT_EQ(r.coversWithGaps(c.list.data(), static_cast<std::int32_t>(c.list.size()), c.gap), c.covered)
        << c.name;
  }
}

// Model of a region over positions 0 .. kSpan - 1: the interval that owns each position
// (-1 for none). Intervals are the runs of positions with the same owner; adding gives a
// fresh owner to [s, e] and to every run it overlaps, removing clears [s, e]. This keeps
// touching intervals apart exactly as the flat list does.
constexpr int kSpan = 48;

struct Model {
  std::vector<int> owner = std::vector<int>(kSpan, -1);
  // Ids are never reused, so two separate adds that touch can't be mistaken for one run.
  int nextId = 0;

  // [first, last] of the run through position x.
  std::pair<int, int> run(int x) const {
    int a = x, b = x;
    while (a > 0 && owner[a - 1] == owner[x]) --a;
    while (b + 1 < kSpan && owner[b + 1] == owner[x]) ++b;
    return {a, b};
  }
  // Needs both ends within 0 .. kSpan - 1, as nothing here checks them. Only positions inside [s,
  // e] are looked at, so a run ending at s - 1 is not absorbed. With a run 3..7, adding 7..10
  // widens lo to 3 and repaints 3..10.
  void add(int s, int e) {
    int lo = s, hi = e;
    for (int x = s; x <= e; ++x) {
      // For an unowned position run() would return the whole hole around it and wrongly widen the
      // new interval.
      if (owner[x] < 0) continue;
      auto [a, b] = run(x);
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
    // Repainting waits until the scan is over, so run() sees the old owners throughout.
    const int id = nextId++;
    for (int x = lo; x <= hi; ++x) owner[x] = id;
  }
  // The two sides of a split keep the same id and are told apart only by the cleared positions
  // between them.
  void remove(int s, int e) {
    for (int x = s; x <= e; ++x) owner[x] = -1;
  }
  Flat flat() const {
    Flat out;
    for (int x = 0; x < kSpan;) {
      if (owner[x] < 0) {
        ++x;
        continue;
      }
      auto [a, b] = run(x);
      out.push_back(a);
      out.push_back(b);
      // Jumps to the letter after the run, which may already belong to a touching one: owners 0 0
      // 1 1 give {0, 1, 2, 3}.
      x = b + 1;
    }
    return out;
  }
};

TEST(RegionTest, RandomEditsAgreeWithAPositionModel) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> pos(0, kSpan - 1);
  for (int round = 0; round < 200; ++round) {
    Region r;
    Model m;
    for (int step = 0; step < 40; ++step) {
      int s = pos(rng), e = pos(rng);
      if (s > e) std::swap(s, e);
      // About one step in three is cut to between one and three letters, clipped at the last
      // position.
      if (rng() % 3 == 0) e = std::min(kSpan - 1, s + static_cast<int>(rng() % 3));  // short ones often
      const bool add = rng() % 5 < 3;
      if (add) {
        r.addInterval(s, e);
        m.add(s, e);
      } else {
        r.removeInterval(s, e);
        m.remove(s, e);
      }
      const Flat expected = m.flat();
      // ASSERT stops at the first disagreement, since later steps would build on lists that
      // already differ.
      ASSERT_EQ(show(r.intervals()), show(expected))
          << "round " << round << " step " << step << (add ? " add " : " remove ") << s << "," << e;
      std::int64_t members = 0;
      for (int x = 0; x < kSpan; ++x) members += m.owner[x] >= 0;
      ASSERT_EQ(r.totalLength(), members);
      for (int probe = 0; probe < 4; ++probe) {
        // Unlike s and e, these are not put in order, so probes with a above b are tested too.
        const int a = pos(rng), b = pos(rng);
        // Equal owners would not be enough: after removing 4..5 from 0..9, both remaining pieces
        // have the same id, so the runs themselves are compared. The ownership tests come first
        // because two positions in one hole also share a run.
        const bool within = m.owner[a] >= 0 && m.owner[b] >= 0 && m.run(a) == m.run(b);
        ASSERT_EQ(r.notWithinOneInterval(a, b), !within) << a << "," << b << " in " << show(expected);
      }
    }
  }
}

}  // namespace
}  // namespace tavrel
