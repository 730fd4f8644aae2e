// The false priming finder as the search engine uses it: priming sites of 20-mers taken
// from a template, searched in that template.
//
//   one oligo: one 20-mer against a 1,000,000-letter template; ns per template letter and
//   the ratio to a plain pass over the same letters (the two-bit word code rolled one
//   letter at a time, the least any scan of the template does) measured in the same run.
//   many oligos: 1,000 different 20-mers against a 10,000-letter template; us per oligo.
//
// Each is measured with the literal scan over every template letter and with the replay of
// a k-mer index of the template (built once per finder, before the timing; the build is
// timed on its own), with every band computed afresh (no reuse between oligos: the one oligo
// is searched over and over, the many oligos share no first letters).
//
//   scan: the texts a candidate scan gives the finder, the site letters of every start and
//   length of 18 to 25 letters over 400 starts of a 154,478-letter stretch and their reverse
//   complements, in the scan's order; us per search, with the bands and hits of oligos
//   sharing their first letters reused (the default) and without.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "priming/hfps_expert.h"

namespace {

using tavrel::HFPSExpert;

constexpr int kLongTemplate = 1000000;
constexpr int kShortTemplate = 10000;
constexpr int kOligoLength = 20;
constexpr int kOligoCount = 1000;

std::string randomTemplate(int length, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(static_cast<std::size_t>(length), 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  for (int i = 0; i < length; i += 997) s[static_cast<std::size_t>(i)] = "NRYSW"[rng() % 5];
  return s;
}

const std::string& longTemplate() {
  static const std::string s = randomTemplate(kLongTemplate, 20261215);
  return s;
}
const std::string& shortTemplate() {
  static const std::string s = randomTemplate(kShortTemplate, 4242);
  return s;
}

// 20-mers taken from the template at random starts, as the search engine's candidates are.
const std::vector<std::string>& oligos() {
  static const std::vector<std::string> list = [] {
    std::mt19937 rng(99);
    std::vector<std::string> v;
    const std::string& t = shortTemplate();
    for (int i = 0; i < kOligoCount; ++i)
      v.push_back(t.substr(rng() % (t.size() - kOligoLength), kOligoLength));
    return v;
  }();
  return list;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::unique_ptr<HFPSExpert> makeFinder(const std::string& templ, HFPSExpert::ScanMode mode) {
  auto f = std::make_unique<HFPSExpert>();
  f->adoptTemplate(std::vector<char>(templ.begin(), templ.end()));
  f->initHFPSExpert(6);
  f->usePECalculator();
  f->setScanMode(mode);
  f->setBandReuse(false);
  return f;
}

double gBaselineNs = 0;  // ns per letter of the plain pass

void BM_PlainPass(benchmark::State& state) {
  const std::string& s = longTemplate();
  const double start = threadSeconds();
  for (auto _ : state) {
    std::uint32_t code = 0;
    for (int i = 0; i < kLongTemplate; ++i) {
      code = (code & 1023u) * 4 + static_cast<std::uint32_t>(tavrel::twoBitCode(s[static_cast<std::size_t>(i)]));
      benchmark::DoNotOptimize(code);  // one letter at a time, as the scan reads them
    }
  }
  gBaselineNs = (threadSeconds() - start) * 1e9 / static_cast<double>(state.iterations()) / kLongTemplate;
  state.counters["ns_per_letter"] = gBaselineNs;
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void oneOligo(benchmark::State& state, HFPSExpert::ScanMode mode) {
  const std::string& t = longTemplate();
  const std::string oligo = t.substr(512345, kOligoLength);
  auto f = makeFinder(t, mode);
  f->findPrimingSites(oligo.c_str(), kOligoLength, '-');  // builds the index when used
  const double start = threadSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f->findPrimingSites(oligo.c_str(), kOligoLength, '-'));
    f->clearSites();
  }
  const double ns = (threadSeconds() - start) * 1e9 / static_cast<double>(state.iterations()) / kLongTemplate;
  state.counters["ns_per_letter"] = ns;
  if (gBaselineNs > 0) state.counters["ratio_to_plain_pass"] = ns / gBaselineNs;
}
void BM_OneOligo_Literal(benchmark::State& state) { oneOligo(state, HFPSExpert::ScanMode::Literal); }
void BM_OneOligo_Indexed(benchmark::State& state) { oneOligo(state, HFPSExpert::ScanMode::Indexed); }
BENCHMARK(BM_OneOligo_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneOligo_Indexed)->Unit(benchmark::kMicrosecond);

// Building the template index of the long template, once per finder.
void BM_TemplateIndexBuild(benchmark::State& state) {
  const std::string& t = longTemplate();
  const std::string oligo = t.substr(512345, kOligoLength);
  const double start = threadSeconds();
  for (auto _ : state) {
    auto f = makeFinder(t, HFPSExpert::ScanMode::Indexed);
    benchmark::DoNotOptimize(f->findPrimingSites(oligo.c_str(), kOligoLength, '-'));
  }
  const double ns = (threadSeconds() - start) * 1e9 / static_cast<double>(state.iterations()) / kLongTemplate;
  state.counters["ns_per_letter"] = ns;
}
BENCHMARK(BM_TemplateIndexBuild)->Unit(benchmark::kMillisecond);

void manyOligos(benchmark::State& state, HFPSExpert::ScanMode mode) {
  auto f = makeFinder(shortTemplate(), mode);
  const auto& list = oligos();
  f->findPrimingSites(list[0].c_str(), kOligoLength, '-');  // builds the index when used
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const std::string& o : list) {
      benchmark::DoNotOptimize(f->findPrimingSites(o.c_str(), kOligoLength, '-'));
      f->clearSites();
    }
  }
  state.counters["us_per_oligo"] =
      (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations()) / kOligoCount;
}
void BM_ManyOligos_Literal(benchmark::State& state) { manyOligos(state, HFPSExpert::ScanMode::Literal); }
void BM_ManyOligos_Indexed(benchmark::State& state) { manyOligos(state, HFPSExpert::ScanMode::Indexed); }
void BM_ManyOligos_Auto(benchmark::State& state) { manyOligos(state, HFPSExpert::ScanMode::Auto); }
BENCHMARK(BM_ManyOligos_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyOligos_Indexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyOligos_Auto)->Unit(benchmark::kMillisecond);

// Stage 1 alone (word hits to runs), which is what the index replaces; the rest of a search
// (20 banded alignments, their scores) is the same for both.
void runsOnly(benchmark::State& state, bool indexed) {
  auto f = makeFinder(shortTemplate(), HFPSExpert::ScanMode::Literal);
  const auto& list = oligos();
  f->findRuns(list[0].c_str(), kOligoLength, indexed);  // builds the index when used
  const double start = threadSeconds();
  for (auto _ : state)
    for (const std::string& o : list) benchmark::DoNotOptimize(f->findRuns(o.c_str(), kOligoLength, indexed));
  state.counters["us_per_oligo"] =
      (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations()) / kOligoCount;
}
void BM_ManyOligos_RunsOnly_Literal(benchmark::State& state) { runsOnly(state, false); }
void BM_ManyOligos_RunsOnly_Indexed(benchmark::State& state) { runsOnly(state, true); }
BENCHMARK(BM_ManyOligos_RunsOnly_Literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyOligos_RunsOnly_Indexed)->Unit(benchmark::kMillisecond);

// The scan's texts: per start, the lengths 18 to 25 and for each the reverse complement.
void scanTexts(benchmark::State& state, bool reuse) {
  static const std::string t = randomTemplate(154478, 7);
  std::vector<std::string> texts;
  for (std::size_t s = 60000; s < 60400; ++s) {
    for (std::size_t n = 18; n <= 25; ++n) {
      std::string text = t.substr(s, n);
      texts.push_back(text);
      std::string rc(text.rbegin(), text.rend());
      for (char& c : rc) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
      texts.push_back(rc);
    }
  }
  auto f = makeFinder(t, HFPSExpert::ScanMode::Indexed);
  f->setBandReuse(reuse);
  f->findPrimingSites(texts[0].c_str(), 18, '-');  // builds the index
  const double start = threadSeconds();
  for (auto _ : state) {
    for (const std::string& o : texts) {
      benchmark::DoNotOptimize(f->findPrimingSites(o.c_str(), static_cast<int>(o.size()), '-'));
      f->clearSites();
    }
  }
  state.counters["us_per_search"] =
      (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(texts.size());
}
void BM_Scan_Reuse(benchmark::State& state) { scanTexts(state, true); }
void BM_Scan_Fresh(benchmark::State& state) { scanTexts(state, false); }
BENCHMARK(BM_Scan_Reuse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Fresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
