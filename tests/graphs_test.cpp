#include "graphs/graph_descr_initializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel {
namespace {

struct Graph {
  std::string seq;
  std::vector<std::int16_t> values;
  GraphDescrInitializer g;
  Graph(std::string s, int window, bool rna = false)
      : seq(std::move(s)), g(nullptr, rna) {
    g.mSequence = seq.data();
    g.mSequenceLength = static_cast<int>(seq.size());
    g.mWindow = window;
    g.mPositionCount = g.mSequenceLength - window + 1;
    values.assign(static_cast<std::size_t>(std::max(g.mPositionCount, 0)), 0);
    g.mValues = values.data();
    g.mTemperature = 25.0f;
  }
};

std::string randomSequence(std::size_t n, unsigned seed, const char* alphabet = "ACGT") {
  std::mt19937 rng(seed);
  const std::size_t k = std::char_traits<char>::length(alphabet);
  std::string s(n, 'A');
  for (char& c : s) c = alphabet[rng() % k];
  return s;
}

TEST(Graphs, StabilityOfOneWindow) {
  Graph t("AAAAA", 5);
  t.g.stabilityGraph();
  EXPECT_EQ(t.values[0], 51);
  EXPECT_FLOAT_EQ(t.g.mAverage, -5.1f);
  EXPECT_FLOAT_EQ(t.g.mMinimum, -5.1f);  // -0.1 x floor(51.24)
  EXPECT_FLOAT_EQ(t.g.mMaximum, -5.2f);  // -0.1 x ceil(51.24)
}

TEST(Graphs, GCOfOneWindow) {
  Graph t("GGCC", 4);
  t.g.gcGraph();
  EXPECT_EQ(t.values[0], 1000);
  EXPECT_FLOAT_EQ(t.g.mMinimum, 100.0f);
  EXPECT_FLOAT_EQ(t.g.mMaximum, 100.0f);
  EXPECT_FLOAT_EQ(t.g.mAverage, 100.0f);
}

TEST(Graphs, GCCountsOnlyPlainGAndC) {
  Graph t("GSCAT", 2);
  t.g.gcGraph();
  EXPECT_EQ(t.values, (std::vector<std::int16_t>{500, 500, 500, 0}));
}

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
      EXPECT_NEAR(s.values[p], fresh, 1.0) << p;
      const float ends = endDG(seq.data(), p, w, 25.0f, rna) +
                         danglingDG(seq.data(), static_cast<int>(seq.size()), p, w, 25.0f, true, rna);
      EXPECT_NEAR(d.values[p], fresh + ends, 1.0) << p;
      Thermo t = duplexSums(seq.data(), p, w, rna, false);
      const Thermo e = endCorrections(seq.data(), p, w, rna);
      const Thermo dg = danglingSums(seq.data(), static_cast<int>(seq.size()), p, w, true, rna);
      const float h = t.h + e.h + dg.h;
      const float sEntropy = (rna ? 108.0f : 0.0f) + t.s + e.s + dg.s;
      const double v = h * 10000.0 / (sEntropy - lnConc) + salt - 2731.5;
      EXPECT_NEAR(tm.values[p], v, 1.0) << p;
    }
  }
}

TEST(Graphs, FrequencyRollingMatchesExpansion) {
  const int w = 6;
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
  double q = degeneracyProduct(seq.data(), 0, w);
  for (int p = 0; p + w <= static_cast<int>(seq.size()); ++p) {
    const float v = static_cast<float>(1000 * std::log10(q));
    const int expected = v > 65535.0f ? 65535 : static_cast<int>(roundHalfAway(v));
    ASSERT_EQ(static_cast<std::uint16_t>(g.values[p]), expected) << p;
    if (p + w < static_cast<int>(seq.size()))
      q = q / multiplicityOf(seq[p]) * multiplicityOf(seq[p + w]);
  }
}

TEST(Graphs, NoWindowIsNeutral) {
  Graph t("ACG", 5);  // window longer than the sequence
  t.g.mPositionCount = 0;
  t.g.stabilityGraph();
  t.g.degeneracyGraph();
  t.g.frequencyGraph();
  EXPECT_EQ(t.g.mMinimum, 0.0f);
  EXPECT_EQ(t.g.mAverage, 0.0f);
}

}  // namespace
}  // namespace tavrel
