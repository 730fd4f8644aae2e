/*
 * Checks the curves that GraphDescrInitializer computes along a sequence against known numbers,
 * against fresh evaluations of each window, and bit for bit against the slow reference plainCurve.
 * The tests work through the Graph fixture, which owns the sequence and the output buffer that the
 * curve code reaches through raw pointers. A test sets the conditions its curve needs on g, runs a
 * graph method, then compares the 16-bit entries or the unclipped minimum, maximum and average.
 * Limits at the edges of the 16-bit range and a curve without any window have tests of their own.
 */
#include "graphs/graph_descr_initializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::randomSequence;

// Owns the letters and the entries that g points into, so it must outlive the use of g. A copy
// would have a g that still points into the original's buffers.
struct Graph {
  std::string seq;
  std::vector<std::int16_t> values;
  GraphDescrInitializer g;
  // The sequence pointer is set in the body, from the member, because the parameter has been moved
  // from by then.
  Graph(std::string s, int window, bool rna = false)
      : seq(std::move(s)), g(nullptr, rna) {
    g.mSequence = seq.data();
    g.mSequenceLength = static_cast<int>(seq.size());
    g.mWindow = window;
    g.mPositionCount = g.mSequenceLength - window + 1;
    // The position count is negative when the window is longer than the sequence (3 letters,
    // window 5: 3 - 5 + 1 = -1), so it is clamped before it becomes a size.
    values.assign(static_cast<std::size_t>(std::max(g.mPositionCount, 0)), 0);
    g.mValues = values.data();
    g.mTemperature = 25.0f;
  }
};

// Five letters hold four AA steps, which sum to 51.24 tenths at 25 degrees. The entry is that sum
// rounded, while the average is the rounded sum times -0.1.
TEST(Graphs, StabilityOfOneWindow) {
  Graph t("AAAAA", 5);
  t.g.stabilityGraph();
  EXPECT_EQ(t.values[0], 51);
  EXPECT_FLOAT_EQ(t.g.mAverage, -5.1f);
  EXPECT_FLOAT_EQ(t.g.mMinimum, -5.1f);  // -0.1 x floor(51.24)
  EXPECT_FLOAT_EQ(t.g.mMaximum, -5.2f);  // -0.1 x ceil(51.24)
}

// Entries are tenths of a percent (4 of 4 letters give 1000), and the summary fields are percent.
TEST(Graphs, GCOfOneWindow) {
  Graph t("GGCC", 4);
  t.g.gcGraph();
  EXPECT_EQ(t.values[0], 1000);
  EXPECT_FLOAT_EQ(t.g.mMinimum, 100.0f);
  EXPECT_FLOAT_EQ(t.g.mMaximum, 100.0f);
  EXPECT_FLOAT_EQ(t.g.mAverage, 100.0f);
}

// S stands for G or C but adds nothing: the windows GS, SC and CA each count one letter of two,
// hence 500, and AT counts none.
TEST(Graphs, GCCountsOnlyPlainGAndC) {
  Graph t("GSCAT", 2);
  t.g.gcGraph();
  EXPECT_EQ(t.values, (std::vector<std::int16_t>{500, 500, 500, 0}));
}

// One N stands for 4 bases, and 1000 x log10(4) = 602.06. Entries use the full unsigned 16-bit
// range, so they must be read through a cast. At the cap the minimum is put one below the maximum.
TEST(Graphs, DegeneracyOfN) {
  Graph t("N", 1);
  t.g.degeneracyGraph();
  EXPECT_EQ(t.values[0], 602);
  EXPECT_NEAR(t.g.mAverage, 602.06, 0.01);
  Graph big(std::string(120, 'N'), 110);  // 1000 x log10(4^110) > 65535
  big.g.degeneracyGraph();
  EXPECT_EQ(static_cast<std::uint16_t>(big.values[0]), 65535);
  EXPECT_FLOAT_EQ(big.g.mMaximum, 65535.0f);
  EXPECT_FLOAT_EQ(big.g.mMinimum, 65534.0f);
}

// The sliding curves must equal a fresh evaluation of every window (the sliding sums are
// in float, so the comparison allows the drift of the running value).
TEST(Graphs, SlidingMatchesFreshWindows) {
  const std::string seq = randomSequence(400, 7, "ACGTACGTACGTNRW");
  const int w = 18;
  const float lnConc = -302.0f, salt = -47.0f;
  for (bool rna : {false, true}) {
    Graph s(seq, w, rna), d(seq, w, rna), tm(seq, w, rna);
    s.g.stabilityGraph();
    d.g.mDangling = true;
    d.g.dgGraph();
    tm.g.mDangling = true;
    tm.g.mLnConc = lnConc;
    tm.g.mSaltTerm = salt;
    tm.g.tmGraph();
    for (int p = 0; p + w <= static_cast<int>(seq.size()); ++p) {
      float fresh = 0;
      for (int i = p; i < p + w - 1; ++i) fresh += pairDG(seq[i], seq[i + 1], 25.0f, rna);
      // Rounding the entry alone may account for 0.5 of the tolerance; the rest is left for drift.
      EXPECT_NEAR(s.values[p], fresh, 1.0) << p;
      const float ends = endDG(seq.data(), p, w, 25.0f, rna) +
                         danglingDG(seq.data(), static_cast<int>(seq.size()), p, w, 25.0f, true, rna);
      EXPECT_NEAR(d.values[p], fresh + ends, 1.0) << p;
      Thermo t = duplexSums(seq.data(), p, w, rna, false);
      const Thermo e = endCorrections(seq.data(), p, w, rna);
      const Thermo dg = danglingSums(seq.data(), static_cast<int>(seq.size()), p, w, true, rna);
      const float h = t.h + e.h + dg.h;
      const float sEntropy = (rna ? 108.0f : 0.0f) + t.s + e.s + dg.s;
      // This gives tenths of a degree Celsius: the quotient is in tenths of a kelvin, and 2731.5
      // is 273.15 in the same unit.
      const double v = h * 10000.0 / (sEntropy - lnConc) + salt - 2731.5;
      EXPECT_NEAR(tm.values[p], v, 1.0) << p;
    }
  }
}

TEST(Graphs, FrequencyRollingMatchesExpansion) {
  const int w = 6;
  // One entry for each word of six plain bases: 4^6 = 4096, or two bits a letter.
  std::vector<std::uint16_t> table(1u << (2 * w));
  std::mt19937 rng(3);
  for (auto& v : table) v = static_cast<std::uint16_t>(rng() % 1000);
  const std::string seq = randomSequence(300, 11, "ACGTACGTACGTACGTNRI");
  Graph f(seq, w);
  f.g.mFrequencyTable = table.data();
  f.g.frequencyGraph();
  float min = 65535, max = 0;
  for (int p = 0; p + w <= static_cast<int>(seq.size()); ++p) {
    std::string rc(w, ' ');
    reverseComplementInto(seq.data() + p, rc.data(), w, false);
    // An entry is the mean of the word's value and its reverse complement's, with halves rounded
    // away from zero: 3 and 4 give 3.5, stored as 4.
    const int expected = static_cast<int>(roundHalfAway(static_cast<float>(
        (kmerTableValue(seq.data() + p, w, table.data()) + kmerTableValue(rc.data(), w, table.data())) * 0.5)));
    ASSERT_EQ(f.values[p], expected) << p;
    min = std::min(min, static_cast<float>(expected));
    max = std::max(max, static_cast<float>(expected));
  }
  EXPECT_EQ(f.g.mMinimum, min);
  EXPECT_EQ(f.g.mMaximum, max);
}

TEST(Graphs, DegeneracyTableMatchesLogarithm) {
  const std::string seq = randomSequence(500, 5, "ACGTNRYBDHVN");
  const int w = 40;  // enough 3-fold letters to leave the exact range in places
  Graph g(seq, w);
  g.g.degeneracyGraph();
  // The product is computed once and then slid, dividing out the letter that leaves before
  // multiplying in the one that enters. Forty N would give only 24,082, so no window here reaches
  // the 65535 cap.
  double q = degeneracyProduct(seq.data(), 0, w);
  for (int p = 0; p + w <= static_cast<int>(seq.size()); ++p) {
    const float v = static_cast<float>(1000 * std::log10(q));
    const int expected = v > 65535.0f ? 65535 : static_cast<int>(roundHalfAway(v));
    ASSERT_EQ(static_cast<std::uint16_t>(g.values[p]), expected) << p;
    if (p + w < static_cast<int>(seq.size()))
      q = q / multiplicityOf(seq[p]) * multiplicityOf(seq[p + w]);
  }
}

// The curves evaluated the plain way, with no lookup tables or rolling indices: each term
// computed by the chemistry functions and put into (or taken out of) the running value one
// at a time, in the order the curves slide. The fast curves must give the same bits.
struct Curve {
  std::vector<std::int16_t> values;
  // Scaled and rounded like the fields of g, so that they can be compared for equality.
  float min = 0, max = 0, avg = 0;
};

// Failure messages print the kind as a number, counted from 0 in this order.
enum class Kind { Stability, DG, TM, GC, Degeneracy, Frequency };

// Needs count between 1 and the number of windows in seq, and a table for Frequency only. Each
// branch evaluates the window at 0, then slides it by one letter per position.
Curve plainCurve(Kind kind, const std::string& seq, int w, int count, bool rna, bool dangling,
                 const std::uint16_t* table = nullptr) {
  const char* s = seq.data();
  const int n = static_cast<int>(seq.size());
  // These must equal the conditions that the bit-for-bit test sets on its Graph.
  const float t = 25.0f, lnConc = -302.0f, salt = -47.0f;
  Curve c;
  c.values.assign(static_cast<std::size_t>(count), 0);
  float min = 0, max = 0, avg = 0;
  // Limits and the running mean take the unrounded value: 10 then 20 give a mean of 10, then 10 +
  // 10 / 2 = 15. The entry is not saturated here, so curves that use this must fit in 16 bits.
  auto record = [&](int p, float v) {
    c.values[p] = static_cast<std::int16_t>(static_cast<std::int32_t>(roundHalfAway(v)));
    avg += (v - avg) / (p + 1);
    if (p == 0) {
      min = max = v;
    } else if (min > v) {
      min = v;
    } else if (v > max) {
      max = v;
    }
  };
  if (kind == Kind::Stability || kind == Kind::DG) {
    float v = 0;
    for (int i = 0; i < w - 1; ++i) v += pairDG(s[i], s[i + 1], t, rna);
    if (kind == Kind::DG) {
      v += endDG(s, 0, w, t, rna);
      if (dangling) v += danglingDG(s, n, 0, w, t, true, rna);
    }
    for (int p = 0; p < count; ++p) {
      record(p, v);
      // For a whole curve, the letter at p + w is already past the end at the last position, so
      // the slide must not run again.
      if (p + 1 == count) break;
      if (kind == Kind::DG) {
        // The end terms belong to the window's place, so they come out before the slide and the
        // new ones go in after it. Float sums depend on their order, so reordering these steps
        // could change the last bits.
        v -= endDG(s, p, w, t, rna);
        if (dangling) v -= danglingDG(s, n, p, w, t, true, rna);
      }
      // With one letter, the pair leaving and the pair entering would be the same, and taking it
      // out and adding it back could still disturb the rounding.
      if (w > 1) v = v - pairDG(s[p], s[p + 1], t, rna) + pairDG(s[p + w - 1], s[p + w], t, rna);
      if (kind == Kind::DG) {
        v += endDG(s, p + 1, w, t, rna);
        if (dangling) v += danglingDG(s, n, p + 1, w, t, true, rna);
      }
    }
    // The sign change makes the smallest running value the larger number: limits of 51.2 and 60.4
    // become -5.1 and -6.1.
    c.min = static_cast<float>(-0.1 * std::floor(min));
    c.max = static_cast<float>(-0.1 * std::ceil(max));
    c.avg = static_cast<float>(-0.1 * roundHalfAway(avg));
  } else if (kind == Kind::TM) {
    float h = 0, en = rna ? 108.0f : 0.0f;
    // Multiplying by 1 or -1 is exact, so one helper serves for adding and removing without
    // changing any bits.
    auto put = [&](Thermo x, float sign) {
      h += sign * x.h;
      en += sign * x.s;
    };
    auto terms = [&](int p, float sign) {
      put(endCorrections(s, p, w, rna), sign);
      if (dangling) put(danglingSums(s, n, p, w, true, rna), sign);
    };
    for (int i = 0; i < w - 1; ++i) put(nnPairParams(s[i], s[i + 1], rna), 1);
    terms(0, 1);
    for (int p = 0; p < count; ++p) {
      // The mix of types matters for equal bits: the denominator is rounded to float, the rest is
      // computed in double, and the result is narrowed once.
      record(p, static_cast<float>(static_cast<double>(h) * 10000 / static_cast<float>(en - lnConc) + salt - 2731.5));
      if (p + 1 == count) break;
      terms(p, -1);
      if (w > 1) {  // a window of one letter has no steps
        const Thermo out = nnPairParams(s[p], s[p + 1], rna), in = nnPairParams(s[p + w - 1], s[p + w], rna);
        h = h - out.h + in.h;
        en = en - out.s + in.s;
      }
      terms(p + 1, 1);
    }
    c.min = static_cast<float>(0.1 * std::floor(min));
    c.max = static_cast<float>(0.1 * std::ceil(max));
    c.avg = static_cast<float>(0.1 * roundHalfAway(avg));
  } else if (kind == Kind::GC) {
    // An integer count slides without drift. For example, 10 of 21 letters give 476.19, stored as
    // 476 and meaning 47.6 percent.
    int gc = 0;
    for (int i = 0; i < w; ++i) gc += s[i] == 'G' || s[i] == 'C';
    for (int p = 0; p < count; ++p) {
      record(p, static_cast<float>(gc * 1000) / static_cast<float>(w));
      if (p + 1 == count) break;
      gc += (s[p + w] == 'G' || s[p + w] == 'C') - (s[p] == 'G' || s[p] == 'C');
    }
    c.min = static_cast<float>(0.1 * std::floor(min));
    c.max = static_cast<float>(0.1 * std::ceil(max));
    c.avg = static_cast<float>(0.1 * roundHalfAway(avg));
  } else if (kind == Kind::Degeneracy) {
    double q = 1.0, mean = 0.0;
    // The table starts at 'A', so the sequence must hold only capital letters, with no gaps or
    // digits.
    for (int i = 0; i < w; ++i) q *= baseMultiplicity[s[i] - 'A'];
    for (int p = 0; p < count; ++p) {
      const float v = static_cast<float>(1000 * std::log10(q));
      // As an unsigned 16-bit number, -1 reads as 65535.
      c.values[p] = v > 65535.0f ? static_cast<std::int16_t>(-1)
                                 : static_cast<std::int16_t>(static_cast<std::int32_t>(roundHalfAway(v)));
      // The mean is taken over the products, not their logarithms: windows of 1 and 4 average 2.5,
      // which gives 397.94 rather than 301.03.
      mean += (q - mean) / (p + 1);
      if (p == 0) {
        min = max = v;
      } else {
        if (min > v) min = v;
        if (v > max) max = v;
      }
      if (p + 1 == count) break;
      q = q / baseMultiplicity[s[p] - 'A'] * baseMultiplicity[s[p + w] - 'A'];
    }
    if (max >= 65535.0f) max = 65535.0f;
    // Keeps the minimum below the capped maximum: 65535.5 becomes 65534.5, and anything from 65536
    // up becomes 65534.
    if (min >= 65535.0f) min = min < 65536.0f ? min - 1 : 65534.0f;
    c.min = min;
    c.max = max;
    c.avg = static_cast<float>(1000 * std::log10(mean));
  } else {
    min = 65535.0f;
    max = 0.0f;
    std::string rc(static_cast<std::size_t>(w), ' ');
    for (int p = 0; p < count; ++p) {
      reverseComplementInto(s + p, rc.data(), w, rna);
      const int f1 = kmerTableValue(s + p, w, table), f2 = kmerTableValue(rc.data(), w, table);
      // Rounded before it enters the limits and the mean, unlike the other curves. Sums of table
      // values up to 59999 can give entries above 32767, which wrap to negative in the signed
      // vector.
      const float v = roundHalfAway(static_cast<float>((f1 + f2) * 0.5));
      c.values[p] = static_cast<std::int16_t>(static_cast<std::int32_t>(v));
      avg += (v - avg) / (p + 1);
      if (min > v) min = v;
      if (v > max) max = v;
    }
    c.min = min;
    c.max = max;
    c.avg = avg;
    return c;
  }
  return c;
}

TEST(Graphs, CurvesEqualThePlainEvaluationBitForBit) {
  const int w = 6;
  std::vector<std::uint16_t> table(std::size_t{1} << (2 * w));
  std::mt19937 rng(9);
  for (auto& v : table) v = static_cast<std::uint16_t>(rng() % 60000);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::string seq = randomSequence(700, seed, seed % 2 ? "ACGTACGTACGTNRWSKI" : "ACGU");
    // Length 1 has no pair step, 2 has exactly one, and w is the word length of the frequency
    // table.
    for (int window : {1, 2, w, 21}) {
      for (bool rna : {false, true}) {
        for (bool dangling : {false, true}) {
          for (Kind kind : {Kind::Stability, Kind::DG, Kind::TM, Kind::GC, Kind::Degeneracy, Kind::Frequency}) {
            if (kind == Kind::Frequency && window != w) continue;
            // The whole curve, and a shorter run of positions (as the oligo profile uses).
            for (int count : {static_cast<int>(seq.size()) - window + 1, 300}) {
              Graph g(seq, window, rna);
              g.g.mPositionCount = count;
              // The vectors are compared whole, so the size must equal count; the pointer is taken
              // again after the resize.
              g.values.resize(static_cast<std::size_t>(count));
              g.g.mValues = g.values.data();
              g.g.mTemperature = 25.0f;
              g.g.mLnConc = -302.0f;
              g.g.mSaltTerm = -47.0f;
              g.g.mDangling = dangling;
              g.g.mFrequencyTable = table.data();
              switch (kind) {
                case Kind::Stability: g.g.stabilityGraph(); break;
                case Kind::DG: g.g.dgGraph(); break;
                case Kind::TM: g.g.tmGraph(); break;
                case Kind::GC: g.g.gcGraph(); break;
                case Kind::Degeneracy: g.g.degeneracyGraph(); break;
                case Kind::Frequency: g.g.frequencyGraph(); break;
              }
              const Curve plain = plainCurve(kind, seq, window, count, rna, dangling, table.data());
              const std::string where = "kind " + std::to_string(static_cast<int>(kind)) + " seed " +
                                        std::to_string(seed) + " window " + std::to_string(window) +
                                        " rna " + std::to_string(rna) + " dangling " + std::to_string(dangling);
              ASSERT_EQ(g.values, plain.values) << where;
              ASSERT_EQ(g.g.mMinimum, plain.min) << where;
              ASSERT_EQ(g.g.mMaximum, plain.max) << where;
              ASSERT_EQ(g.g.mAverage, plain.avg) << where;
            }
          }
        }
      }
    }
  }
}

TEST(Graphs, NoWindowIsNeutral) {
  Graph t("ACG", 5);  // window longer than the sequence
  // Replaces the -1 from the constructor. The entry buffer is empty and no frequency table is set,
  // so the methods must finish without using either.
  t.g.mPositionCount = 0;
  t.g.stabilityGraph();
  t.g.degeneracyGraph();
  t.g.frequencyGraph();
  EXPECT_EQ(t.g.mMinimum, 0.0f);
  EXPECT_EQ(t.g.mAverage, 0.0f);
}

TEST(Graphs, ValuesBeyondSixteenBitsSaturate) {
  // (GC)2500 in windows of 2000 letters: every window is about 4,400 tenths of kcal/mol, far
  // above 32767. The entries saturate; minimum, maximum and average keep the true values.
  std::string gc;
  for (int i = 0; i < 2500; ++i) gc += "GC";
  Graph stability(gc, 2000);
  stability.g.stabilityGraph();
  for (std::int16_t v : stability.values) ASSERT_EQ(v, 32767);
  // Below -3300 means a running sum above 33,000, beyond what an entry can hold, so the limits
  // cannot have come from the clipped entries.
  EXPECT_LT(stability.g.mMinimum, -3300.0f);
  EXPECT_LE(stability.g.mMaximum, stability.g.mMinimum);

  // Free energy at an absurd temperature: every window far below -32768.
  Graph hot(gc, 2000);
  hot.g.mTemperature = 1e6f;
  hot.g.dgGraph();
  for (std::int16_t v : hot.values) ASSERT_EQ(v, -32768);

  // Tm with salt terms that push it beyond either limit, or make it NaN.
  Graph tm("GCGCGC", 6);
  // The salt term is simply added to the Tm, so a huge value decides the sign of the result and
  // NaN carries through, for which an entry of 0 is expected.
  for (const auto& [salt, entry] : {std::pair{1e9f, 32767}, std::pair{-1e9f, -32768},
                                    std::pair{std::nanf(""), 0}}) {
    tm.g.mSaltTerm = salt;
    tm.g.tmGraph();
    EXPECT_EQ(tm.values[0], entry) << salt;
  }
}

}  // namespace
}  // namespace tavrel
