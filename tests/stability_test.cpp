/*
 * Checks the salt, stability, clamp and annealing calculations against fixed numbers or formulas
 * worked out in the test, with no state shared between calls.
 */
#include "chem/stability.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel {
namespace {

TEST(Stability, ConcentrationTerms) {
  EXPECT_EQ(calculateSaltConc(50, 0), 50.0f);
  // The expected value equals 50 + 4 * sqrt(1.5 * 1000).
  EXPECT_NEAR(calculateSaltConc(50, 1.5f), 204.919f, 1e-3);
  EXPECT_NEAR(calculateLogSaltConc(1000), -38.25f, 0.01);
  EXPECT_NEAR(calculateLnConc(250000.0f), 19.87 * std::log(250000.0 * 1e-12), 1e-3);
}

TEST(Stability, Extremes) {
  EXPECT_EQ(minStability(false), -3.9f);
  EXPECT_EQ(minStability(true), -4.6f);
  EXPECT_EQ(maxStability(false), -10.1f);
  EXPECT_EQ(maxStability(true), -14.8f);
}

TEST(Stability, MaxPentamerStability) {
  EXPECT_EQ(maxPentamerStability("CGCG", 0, 4, false), 0);
  EXPECT_EQ(maxPentamerStability("CGCGC", 0, 5, false), 100);
  EXPECT_EQ(maxPentamerStability("AAAAACGCGCAAAA", 0, 14, false), 100);
  // Nine letters end at index 8, which cuts off CGCGC at 5-9 and leaves ACGCG at 4-8 as the
  // strongest.
  EXPECT_EQ(maxPentamerStability("AAAAACGCGCAAAA", 0, 9, false), 92);  // ACGCG
}

TEST(Stability, GCClamp) {
  const std::int16_t values[] = {10, -5, 40, 30, 99, 98};
  // The arguments are start and length; a length n covers n - 4 pentamers.
  EXPECT_EQ(getGCClamp(values, 0, 8), 40);   // entries 0..3
  EXPECT_EQ(getGCClamp(values, 1, 9), 99);   // entries 1..5
  EXPECT_EQ(getGCClamp(values, 1, 5), -5);   // one pentamer
  EXPECT_EQ(getGCClamp(values, 0, 4), 0);    // no pentamer
}

TEST(Stability, OptimalAnnealingTemp) {
  EXPECT_LE(optimalAnnealingTemp(200, 60, 62, 50, 0), 71.0f);
  EXPECT_LE(optimalAnnealingTemp(2000, 65, 70, 70, 0), 71.0f);
  const float ta = optimalAnnealingTemp(200, 60, 62, 50, -80.0f);
  const float productTm = -8.0f + 81.5f + 50 * 0.41f - 500.0f / 200;
  // The product Tm is 91.5, so the result is 64.05 + 18 - 21 = 61.05, using the lower primer Tm.
  EXPECT_FLOAT_EQ(ta, productTm * 0.7f + 60 * 0.3f - 21.0f);
}

}  // namespace
}  // namespace tavrel
