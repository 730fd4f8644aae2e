// Dimer and hairpin searches on oligo pairs of 20, 30 and 60 letters: random ones and
// adversarial ones (diagonals of two pairs and one mismatch repeated, long
// self-complementary repeats). The naive baseline measured in the same run is the literal
// three-way recursion over the runs of each diagonal (findDuplexOnDiagonalExhaustive), where
// its cost allows; for hairpins, a plain pass that only tests which positions of every
// searched anti-diagonal pair.
//
// Reported per set: us_per_pair (mean over the set), max_us_per_pair (the slowest pair of
// the set: its median over five passes through the set), and for the baseline its ratio
// to the search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nucleotides.h"
#include "bench_sequences.h"

namespace {

using tavrel::bench::partnerFor;
using tavrel::bench::randomOligo;
using tavrel::bench::repeat;
using tavrel::DimerPair;

constexpr float kTemperature = 37.0f;
constexpr int kSetSize = 64;

struct OligoPair {
  std::string a;
  std::string b;
};

// Sets by name: "random20", "random30", "random60", "adversarial30", "adversarial60".
const std::vector<OligoPair>& pairSet(const std::string& name) {
  static std::map<std::string, std::vector<OligoPair>> sets;
  auto found = sets.find(name);
  if (found != sets.end()) return found->second;
  std::mt19937 rng(20250611);
  std::vector<OligoPair> set;
  if (name.rfind("random", 0) == 0) {
    const int length = std::stoi(name.substr(6));
    for (int i = 0; i < kSetSize; ++i) {
      std::string a = randomOligo(rng, length);
      // Every fourth pair is a self-dimer check, as the search makes them.
      std::string b = i % 4 == 0 ? a : randomOligo(rng, length);
      set.push_back({a, b});
    }
  } else {
    const int length = std::stoi(name.substr(11));
    const char* motifs[] = {"PPM", "PPMM", "PPPM", "PPMPPMM", "PPMMM"};
    const char* units[] = {"GCA", "CAG", "GGC", "ATC", "GCGCA"};
    for (int i = 0; i < 40; ++i) {
      const std::string top = i % 2 == 0 ? randomOligo(rng, length) : repeat(units[i % 5], length);
      set.push_back({top, partnerFor(rng, top, motifs[i % 5])});
    }
    for (const char* unit : {"ACGT", "GC", "AATT", "CAGCTG", "GGCCAA", "AT", "GCGCAT", "TTAA",
                             "GAATTC", "CG", "AGCT", "GATC"}) {
      const std::string s = repeat(unit, length);
      set.push_back({s, s});
    }
    while (static_cast<int>(set.size()) < kSetSize) {
      const std::string top = repeat("GC", length);
      set.push_back({top, partnerFor(rng, top, motifs[set.size() % 5])});
    }
  }
  return sets.emplace(name, std::move(set)).first->second;
}

DimerPair pairOf(const OligoPair& p) {
  DimerPair pair;
  pair.top = p.a.c_str();
  pair.bottom = p.b.c_str();
  pair.topLength = static_cast<std::int16_t>(p.a.size());
  pair.bottomLength = static_cast<std::int16_t>(p.b.size());
  return pair;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- dimers --------------------------------------------------------------------------------

std::map<std::string, double> gSearchUs;  // mean us per pair of the search, by set

template <bool Exhaustive>
void runDimers(const OligoPair& p, bool collect) {
  DimerPair pair = pairOf(p);
  const bool self = p.a == p.b;
  if constexpr (Exhaustive) tavrel::findDimersExhaustive(pair, kTemperature, self, false, false);
  else tavrel::findDimers(pair, kTemperature, self, collect, false);
  benchmark::DoNotOptimize(pair.slotC.dG);
}

// The slowest pair of the set: each pair is timed once per pass through the whole set (so
// that repeating one pair does not train the branch predictor on it), and its median over
// five passes is taken.
template <bool Exhaustive>
double maxMicroseconds(const std::vector<OligoPair>& set, bool collect) {
  constexpr int kPasses = 5;
  std::vector<std::vector<double>> times(set.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    for (std::size_t i = 0; i < set.size(); ++i) {
      const double start = wallSeconds();
      runDimers<Exhaustive>(set[i], collect);
      times[i].push_back(wallSeconds() - start);
    }
  }
  double worst = 0;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    worst = std::max(worst, t[kPasses / 2]);
  }
  return worst * 1e6;
}

void BM_FindDimers(benchmark::State& state, const std::string& setName, bool collect) {
  const std::vector<OligoPair>& set = pairSet(setName);
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const OligoPair& p : set) runDimers<false>(p, collect);
  }
  const double us = (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations()) /
                    static_cast<double>(set.size());
  state.counters["us_per_pair"] = us;
  state.counters["max_us_per_pair"] = maxMicroseconds<false>(set, collect);
  if (!collect) gSearchUs[setName] = us;
}

void BM_FindDimersExhaustive(benchmark::State& state, const std::string& setName) {
  const std::vector<OligoPair>& set = pairSet(setName);
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const OligoPair& p : set) runDimers<true>(p, false);
  }
  const double us = (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations()) /
                    static_cast<double>(set.size());
  state.counters["us_per_pair"] = us;
  state.counters["max_us_per_pair"] = maxMicroseconds<true>(set, false);
  const auto search = gSearchUs.find(setName);
  if (search != gSearchUs.end()) state.counters["ratio_to_search"] = us / search->second;
}

// ---- hairpins ------------------------------------------------------------------------------

std::vector<std::string> hairpinSet(const std::string& name) {
  std::vector<std::string> set;
  for (const OligoPair& p : pairSet(name)) set.push_back(p.a);
  return set;
}

void BM_FindHairpins(benchmark::State& state, const std::string& setName, bool listMode) {
  const std::vector<std::string> set = hairpinSet(setName);
  const float loopScale = tavrel::hairpinLoopScale(204.9f);
  tavrel::HairpinStore store(listMode);
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const std::string& s : set) {
      benchmark::DoNotOptimize(tavrel::findHairpins(store, s.c_str(),
                                                    static_cast<std::int16_t>(s.size()),
                                                    kTemperature, loopScale, listMode, false, true,
                                                    true, false));
    }
  }
  state.counters["us_per_oligo"] = (threadSeconds() - start) * 1e6 /
                                   static_cast<double>(state.iterations()) /
                                   static_cast<double>(set.size());
}

// Tests the pairing of every position of every anti-diagonal that findHairpins visits.
void BM_HairpinPlainPass(benchmark::State& state, const std::string& setName) {
  const std::vector<std::string> set = hairpinSet(setName);
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const std::string& s : set) {
      const int len = static_cast<int>(s.size());
      const int e = len % 2;
      int paired = 0;
      for (int m = 2; m < len + e - 3; ++m) {
        for (int t = 0; t <= 1; ++t) {
          const int sum = 2 * m + 1 + t;
          int i = 0, j = sum;
          if (!(m + t * (1 - e) < len / 2)) {
            if (len - m - 1 - t < 2) continue;
            i = sum - len + 1;
            j = len - 1;
          }
          const int half = (j - i + 1) / 2;
          for (int k = 0; k < half - 1; ++k) {
            paired += tavrel::pairsWith(s[static_cast<std::size_t>(i + k)],
                                        tavrel::complementBase(s[static_cast<std::size_t>(j - k)], false),
                                        false);
          }
        }
      }
      benchmark::DoNotOptimize(paired);
    }
  }
  state.counters["us_per_oligo"] = (threadSeconds() - start) * 1e6 /
                                   static_cast<double>(state.iterations()) /
                                   static_cast<double>(set.size());
}

void registerAll() {
  for (const char* set : {"random20", "random30", "random60", "adversarial30", "adversarial60"}) {
    benchmark::RegisterBenchmark((std::string("FindDimers/") + set).c_str(), BM_FindDimers,
                                 std::string(set), false)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("FindDimers/collecting/random60", BM_FindDimers,
                               std::string("random60"), true)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("FindDimers/collecting/adversarial60", BM_FindDimers,
                               std::string("adversarial60"), true)
      ->Unit(benchmark::kMicrosecond);
  // The recursion is 3^runs per diagonal: 60-letter adversarial pairs (20 runs on one
  // diagonal) would take hours, so the baseline stops at 30 letters.
  for (const char* set : {"random20", "random30", "random60", "adversarial30"}) {
    benchmark::RegisterBenchmark((std::string("FindDimersExhaustive/") + set).c_str(),
                                 BM_FindDimersExhaustive, std::string(set))
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char* set : {"random20", "random30", "random60", "adversarial60"}) {
    benchmark::RegisterBenchmark((std::string("FindHairpins/slots/") + set).c_str(),
                                 BM_FindHairpins, std::string(set), false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("FindHairpins/list/") + set).c_str(),
                                 BM_FindHairpins, std::string(set), true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("HairpinPlainPass/") + set).c_str(),
                                 BM_HairpinPlainPass, std::string(set))
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
