// Sequence graph curves over a 1,000,000-letter template, window 20, against a plain pass
// over the same letters (counting G and C one letter at a time) measured in the same run.
// Reported: ns per position, and the ratio to the plain pass.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphs/graph_descr_initializer.h"

namespace {

constexpr int kLength = 1000000;
constexpr int kWindow = 20;
// The frequency curve reads a table of 4^window entries, so it runs with a k-mer window
// (4^20 entries would not fit in memory): k = 8 (128 KiB table) and k = 10 (2 MiB).

const std::string& templateLetters() {
  static const std::string letters = [] {
    std::mt19937 rng(20261215);
    std::string s(kLength, 'A');
    for (char& c : s) c = "ACGT"[rng() % 4];
    // A few degenerate letters, as real templates have.
    for (int i = 0; i < kLength; i += 997) s[static_cast<std::size_t>(i)] = "NRYSW"[rng() % 5];
    return s;
  }();
  return letters;
}

double gBaselineNs = 0;  // ns per letter of the plain pass

// CPU time of this thread, so that other load on the machine does not count.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, double seconds, int positions) {
  const double ns = seconds * 1e9 / static_cast<double>(state.iterations()) / positions;
  state.counters["ns_per_position"] = ns;
  if (gBaselineNs > 0) state.counters["ratio_to_plain_pass"] = ns / gBaselineNs;
}

void BM_PlainPass(benchmark::State& state) {
  const std::string& s = templateLetters();
  const double start = threadSeconds();
  for (auto _ : state) {
    int count = 0;
    for (int i = 0; i < kLength; ++i) {
      const char c = s[static_cast<std::size_t>(i)];
      count += (c == 'G' || c == 'C');
      benchmark::DoNotOptimize(count);  // one letter at a time, as the curves read them
    }
  }
  const double elapsed = threadSeconds() - start;
  gBaselineNs = elapsed * 1e9 / static_cast<double>(state.iterations()) / kLength;
  state.counters["ns_per_position"] = gBaselineNs;
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

template <void (tavrel::GraphDescrInitializer::*Curve)()>
void BM_Curve(benchmark::State& state) {
  const std::string& s = templateLetters();
  const int window = static_cast<int>(state.range(0));
  const int positions = kLength - window + 1;
  std::vector<std::int16_t> values(static_cast<std::size_t>(positions));
  std::vector<std::uint16_t> table(Curve == &tavrel::GraphDescrInitializer::frequencyGraph
                                       ? std::size_t{1} << (2 * window)
                                       : 1);
  std::mt19937 rng(7);
  for (auto& v : table) v = static_cast<std::uint16_t>(rng() % 5000);
  tavrel::GraphDescrInitializer g(s.data(), false);
  g.mValues = values.data();
  g.mSequenceLength = kLength;
  g.mWindow = window;
  g.mPositionCount = positions;
  g.mTemperature = 37.0f;
  g.mLnConc = -302.0f;
  g.mSaltTerm = -47.0f;
  g.mDangling = true;
  g.mFrequencyTable = table.data();
  const double start = threadSeconds();
  for (auto _ : state) {
    (g.*Curve)();
    benchmark::DoNotOptimize(g.mAverage);
    benchmark::ClobberMemory();
  }
  report(state, threadSeconds() - start, positions);
}
using G = tavrel::GraphDescrInitializer;
BENCHMARK_TEMPLATE(BM_Curve, &G::stabilityGraph)->Name("BM_Stability")->Arg(kWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Curve, &G::dgGraph)->Name("BM_DG_dangling")->Arg(kWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Curve, &G::tmGraph)->Name("BM_TM_dangling")->Arg(kWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Curve, &G::gcGraph)->Name("BM_GC")->Arg(kWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Curve, &G::degeneracyGraph)->Name("BM_Degeneracy")->Arg(kWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Curve, &G::frequencyGraph)->Name("BM_Frequency")->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
