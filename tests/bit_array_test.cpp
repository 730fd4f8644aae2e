#include "util/bit_array.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(BitArray, CountFollowsSetAndClear) {
  BitArray bits(10);
  EXPECT_EQ(bits.size(), 10);
  bits.set(9);
  bits.set(2);
  bits.set(9);  // already set: no change
  EXPECT_EQ(bits.count(), 2);
  bits.clear(5);  // already clear: no change
  EXPECT_EQ(bits.count(), 2);
  bits.clear(9);
  EXPECT_EQ(bits.count(), 1);
  EXPECT_TRUE(bits.isSet(2));
  EXPECT_FALSE(bits.isSet(9));
  bits.set(10);  // beyond the end: ignored
  EXPECT_EQ(bits.count(), 1);
  EXPECT_FALSE(bits.isSet(10));
  EXPECT_FALSE(bits.isSet(1000));
  bits.set(3);  // word 0 holds bits 0..3, word 1 bits 4..7
  bits.set(4);
  EXPECT_TRUE(bits.isSet(3));
  EXPECT_TRUE(bits.isSet(4));
  bits.clearAll();
  EXPECT_EQ(bits.count(), 0);
  EXPECT_FALSE(bits.isSet(2));

  BitArray empty(0);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_FALSE(empty.isSet(0));
}

}  // namespace
}  // namespace tavrel
