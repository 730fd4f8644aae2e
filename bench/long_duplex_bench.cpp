// Dimer and oligo-template duplex searches on long oligos: time against length, to check
// that the chain search over the runs of a diagonal grows polynomially. Families: random
// pairs, poly-G against (CCA)n, periodic self-dimers, and many-run diagonals (a random top
// whose partner repeats two pairs and one mismatch along the full diagonal); the duplex of
// one oligo with its template site (one diagonal) for poly-G on (CCA)n and for a random
// oligo on a site with every third letter mismatched.
//
// Prints, per family and length, the median of three runs (seconds of CPU time of the thread) and the
// exponent of the growth between successive lengths (log t2/t1 over log 2), and the chain
// search's counters: diagonals of several runs, how many needed the narrow window (the
// others are proven to give the recursion's result), the most chains kept for one run.
// With NARROW set in the environment every diagonal is searched within the narrow window.
// Arguments:
// the lengths to measure (default 250 500 1000 2000).
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/nucleotides.h"
#include "bench_sequences.h"

namespace {

using tavrel::bench::partnerFor;
using tavrel::bench::randomOligo;
using tavrel::bench::repeat;
using tavrel::DimerPair;

DimerPair pairOf(const std::string& a, const std::string& b) {
  DimerPair pair;
  pair.top = a.c_str();
  pair.bottom = b.c_str();
  pair.topLength = static_cast<std::int16_t>(a.size());
  pair.bottomLength = static_cast<std::int16_t>(b.size());
  return pair;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < 3; ++i) {
    const double start = cpuSeconds();
    f();
    t.push_back(cpuSeconds() - start);
  }
  std::sort(t.begin(), t.end());
  return t[1];
}

struct Family {
  const char* name;
  std::function<void(int)> run;  // one search at the given length
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> lengths;
  for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
  if (lengths.empty()) lengths = {250, 500, 1000, 2000};
  constexpr float kT = 37.0f;

  const auto dimers = [](const std::string& a, const std::string& b) {
    DimerPair pair = pairOf(a, b);
    tavrel::findDimers(pair, kT, a == b, false, false);
  };
  const auto siteDuplex = [](const std::string& oligo, const std::string& site) {
    // The oligo's full diagonal against its site, as the oligo-template duplex scores it.
    DimerPair pair = pairOf(site, oligo);
    tavrel::DuplexRecord best;
    const int n = static_cast<int>(oligo.size());
    tavrel::findDuplexOnDiagonal(pair, best, 0, tavrel::kDuplexFree, 0, n - 1, n, kT, false, false);
  };
  const std::vector<Family> families = {
      {"findDimers random pair",
       [&](int n) {
         std::mt19937 rng(static_cast<unsigned>(n));
         dimers(randomOligo(rng, n), randomOligo(rng, n));
       }},
      {"findDimers G(n) / (CCA)(n/3)", [&](int n) { dimers(std::string(static_cast<std::size_t>(n), 'G'), repeat("CCA", n)); }},
      {"findDimers (GC)n self", [&](int n) { const std::string s = repeat("GC", n); dimers(s, s); }},
      {"findDimers (CAGCTG)n self", [&](int n) { const std::string s = repeat("CAGCTG", n); dimers(s, s); }},
      {"findDimers many-run PPM partner",
       [&](int n) {
         std::mt19937 rng(static_cast<unsigned>(n) + 1);
         const std::string top = randomOligo(rng, n);
         dimers(top, partnerFor(rng, top, "PPM"));
       }},
      {"site duplex G(n) on a (CCA)n site",
       [&](int n) { siteDuplex(std::string(static_cast<std::size_t>(n), 'G'), repeat("CCA", n)); }},
      {"site duplex random, PPM site",
       [&](int n) {
         std::mt19937 rng(static_cast<unsigned>(n) + 2);
         const std::string oligo = randomOligo(rng, n);
         std::string site = partnerFor(rng, oligo, "PPM");
         siteDuplex(oligo, site);
       }},
  };

  std::printf("%-34s", "family \\ length");
  for (int n : lengths) std::printf(" %10d", n);
  std::printf("   exponents\n");
  for (const Family& f : families) {
    std::printf("%-34s", f.name);
    std::fflush(stdout);
    std::vector<double> t;
    tavrel::chainSearchStats() = {};
    tavrel::chainSearchStats().narrowOnly = std::getenv("NARROW") != nullptr;
    for (int n : lengths) {
      t.push_back(seconds([&] { f.run(n); }));
      std::printf(" %10.4f", t.back());
      std::fflush(stdout);
    }
    std::printf("  ");
    for (std::size_t i = 1; i < t.size(); ++i) {
      std::printf(" %.2f", std::log(t[i] / t[i - 1]) /
                               std::log(static_cast<double>(lengths[i]) / lengths[i - 1]));
    }
    const tavrel::ChainSearchStats& stats = tavrel::chainSearchStats();
    std::printf("   (diagonals %lld, narrow window %lld, most chains per run %d)\n",
                stats.diagonals, stats.narrow, stats.mostStates);
  }
  return 0;
}
