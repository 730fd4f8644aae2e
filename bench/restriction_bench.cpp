// Restriction site search over a long sequence: 600 recognition sites of 4 to 8 letters
// (the common commercial enzymes, repeated) over 1,000,000 random letters, linear and
// circular, through the bit index and through the literal letter-by-letter scan. Each run
// also times a plain pass over the letters (counting one letter), the least any scan of the
// sequence must do for one enzyme, and reports the search cost per letter and enzyme as a
// multiple of it ("ratio").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "restriction/common_enzymes.h"
#include "restriction/restr_sites_search_expert.h"

namespace {

using namespace tavrel;

constexpr std::int32_t kLetters = 1'000'000;
constexpr std::size_t kEnzymes = 600;

const std::string& sequence() {
  static const std::string s = [] {
    std::mt19937 rng(12345);
    std::string out(kLetters, 'A');
    for (char& c : out) c = "ACGT"[rng() % 4];
    return out;
  }();
  return s;
}

const std::vector<std::string>& sites() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    while (out.size() < kEnzymes) {
      for (const TEnzyme& e : commonEnzymes()) {
        if (e.site.size() >= 4 && e.site.size() <= 8 && out.size() < kEnzymes) out.emplace_back(e.site);
      }
    }
    return out;
  }();
  return list;
}

// The plain pass: count the letters equal to one letter (a 32-bit counter, which the
// compiler turns into a tight vector loop).
__attribute__((noinline)) std::uint32_t countLetter(const char* s, std::int32_t n, char letter) {
  std::uint32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) count += s[i] == letter;
  return count;
}

// CPU time of the calling thread, so that other processes on the machine do not count.
double threadNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Best time of a plain pass over the sequence, in nanoseconds per letter.
double plainPassNsPerLetter() {
  double best = 1e30;
  for (int round = 0; round < 50; ++round) {
    const double t0 = threadNs();
    benchmark::DoNotOptimize(countLetter(sequence().data(), kLetters, "ACGT"[round % 4]));
    best = std::min(best, threadNs() - t0);
  }
  return best / kLetters;
}

struct Counting : RestrictionListener {
  std::int64_t sites = 0;
  bool storeResults(std::int32_t, const std::int32_t*, std::int32_t count) override {
    sites += count;
    return true;
  }
  bool updateProgress(std::int32_t, std::int32_t, bool) override { return true; }
};

void searchBench(benchmark::State& state, bool circular, bool literal) {
  RestrSearchSettings settings;
  settings.mLinear = !circular;
  settings.mEnd = kLetters - 1;
  const double plain = plainPassNsPerLetter();
  double elapsed = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    const double t0 = threadNs();
    // A new peer per search, as the application creates one: the index is built each time.
    RestrSitesSearchExpert expert(sequence().data(), kLetters, sites(), settings);
    expert.setLiteralScan(literal);
    Counting listener;
    expert.search(listener);
    elapsed += threadNs() - t0;
    found = listener.sites;
  }
  const double perLetterEnzyme = elapsed / static_cast<double>(state.iterations()) / kLetters / kEnzymes;
  state.counters["sites"] = static_cast<double>(found);
  state.counters["plain_ns_per_letter"] = plain;
  state.counters["ns_per_letter_enzyme"] = perLetterEnzyme;
  state.counters["ratio"] = perLetterEnzyme / plain;
}

void BM_IndexedLinear(benchmark::State& state) { searchBench(state, false, false); }
void BM_IndexedCircular(benchmark::State& state) { searchBench(state, true, false); }
void BM_LiteralLinear(benchmark::State& state) { searchBench(state, false, true); }
void BM_LiteralCircular(benchmark::State& state) { searchBench(state, true, true); }

void BM_PlainPass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(countLetter(sequence().data(), kLetters, 'G'));
  state.SetBytesProcessed(state.iterations() * kLetters);
}

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexedLinear)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IndexedCircular)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LiteralLinear)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LiteralCircular)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
