// The oligo search of both strands as `tavrel oligos` runs it: PCR primers, the tool's default
// settings and sub-searches (false priming off), over two real templates:
//   NC_005816 (plasmid pPCP1, 9,609 letters, examples/) and
//   NC_000932 (Arabidopsis chloroplast, 154,478 letters, bench/data/).
// Then the same with false priming in the template switched on, with the finders in their
// default mode and, on the small template, forced to the literal scan. Last, hybridization
// probes with homologous probes in the template switched on, with the strands sharing their
// homology values (the default) and each strand searching its own.
//
// Figures: CPU time of the searching thread for both strands (engine set-up excluded), per
// examined candidate (the engine's count of candidates examined, one per start and length
// the scan reached), the number of oligos kept, and at the end the growth exponent of the
// search time between the two templates: log(t_large / t_small) / log(n_large / n_small).
//
// Baseline ("Tm pass"): the one measure every candidate gets whatever the settings, the Tm
// of its site with dangling ends, computed for every start and length of both strands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chem/nearest_neighbour.h"
#include "search/oligo_search.h"
#include "search/search_expert.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"

namespace {

using namespace tavrel;

std::string readTemplate(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return FastaReader::parseSequences(text.str()).at(0);
}

const std::string& smallTemplate() {
  static const std::string s = readTemplate(std::string(TAVREL_EXAMPLES_DIR) + "/NC_005816.fa");
  return s;
}
const std::string& largeTemplate() {
  static const std::string s = readTemplate(std::string(TAVREL_BENCH_DATA_DIR) + "/NC_000932.fa");
  return s;
}
const std::string& templateOf(int which) { return which == 0 ? smallTemplate() : largeTemplate(); }

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Homologous probes in the template: off, or on with the strands sharing their values or not.
enum class Homology { Off, Shared, Unshared };

// An engine over a template, set up as the tool sets it up.
struct Search {
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  const std::string& letters;

  Search(const std::string& t, bool falsePriming, HFPSExpert::ScanMode mode, Homology homology = Homology::Off)
      : letters(t) {
    settings.subsearches[static_cast<std::size_t>(Subsearch::FalsePrimingOligos)] = falsePriming;
    engine.setSiteSearchMode(mode, true);
    if (homology != Homology::Off) {
      settings.method = Method::Hybridization;
      settings.subsearches[static_cast<std::size_t>(Subsearch::HomologousProbes)] = true;
      engine.homologyValueMemo().setEnabled(homology == Homology::Shared);
    }
    const auto length = static_cast<std::int32_t>(letters.size());
    engine.attachTemplate(letters.data(), length, false);
    SearchSetup setup = makeSearchSetup(settings, length);
    addTemplateGraphs(setup, letters.data(), length, false);
    engine.setup(setup, true);
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    engine.setMplxParams(settings.mplx, settings.maxProdLen);
  }
  // Both strands; returns the seconds of CPU spent.
  double run() {
    const double start = threadSeconds();
    for (bool upper : {true, false}) searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);
    return threadSeconds() - start;
  }
  std::int64_t examined() const { return std::int64_t{engine.strand(true).mFound} + engine.strand(false).mFound; }
  std::int64_t kept() const {
    std::int64_t n = 0;
    for (bool upper : {true, false})
      for (const auto* list : {&engine.strand(upper).mPrimers, &engine.strand(upper).mProbes})
        if (*list) n += (*list)->count();
    return n;
  }
};

// Seconds per search of both strands, by (template, false priming), for the summary.
std::map<std::pair<int, bool>, double> gSeconds;

void searchBothStrands(benchmark::State& state, bool falsePriming, HFPSExpert::ScanMode mode, bool record,
                       Homology homology = Homology::Off) {
  const int which = static_cast<int>(state.range(0));
  const std::string& t = templateOf(which);
  double seconds = 0;
  std::int64_t examined = 0, kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Search s(t, falsePriming, mode, homology);
    state.ResumeTiming();
    seconds += s.run();
    examined = s.examined();
    kept = s.kept();
  }
  const double perSearch = seconds / static_cast<double>(state.iterations());
  state.counters["letters"] = static_cast<double>(t.size());
  state.counters["candidates"] = static_cast<double>(examined);
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["ns_per_candidate"] = perSearch * 1e9 / static_cast<double>(examined);
  if (record) gSeconds[{which, falsePriming}] = perSearch;
}

void BM_OligoSearch(benchmark::State& state) {
  searchBothStrands(state, false, HFPSExpert::ScanMode::Auto, true);
}
void BM_OligoSearch_FalsePriming(benchmark::State& state) {
  searchBothStrands(state, true, HFPSExpert::ScanMode::Auto, true);
}
void BM_OligoSearch_FalsePriming_LiteralScan(benchmark::State& state) {
  searchBothStrands(state, true, HFPSExpert::ScanMode::Literal, false);
}
BENCHMARK(BM_OligoSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OligoSearch_FalsePriming)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OligoSearch_FalsePriming_LiteralScan)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_OligoSearch_Homology(benchmark::State& state) {
  searchBothStrands(state, false, HFPSExpert::ScanMode::Auto, false, Homology::Shared);
}
void BM_OligoSearch_Homology_Unshared(benchmark::State& state) {
  searchBothStrands(state, false, HFPSExpert::ScanMode::Auto, false, Homology::Unshared);
}
BENCHMARK(BM_OligoSearch_Homology)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OligoSearch_Homology_Unshared)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the Tm with dangling ends of every start and length of both strands.
void BM_TmPass(benchmark::State& state) {
  const std::string& t = templateOf(static_cast<int>(state.range(0)));
  const SearchSettings settings = defaultSearchSettings();
  const SearchSetup setup = makeSearchSetup(settings, static_cast<std::int32_t>(t.size()));
  const SearchParameters& p = setup.params;
  const auto length = static_cast<std::int32_t>(t.size());
  const std::int32_t lo = settings.strand.mMinOligoLength, hi = settings.strand.mMaxOligoLength;
  std::int64_t calls = 0;
  const double start = threadSeconds();
  for (auto _ : state) {
    float sum = 0;
    calls = 0;
    for (bool upper : {true, false})
      for (std::int32_t s = 0; s + lo <= length; ++s)
        for (std::int32_t n = lo; n <= hi && s + n <= length; ++n, ++calls)
          sum += oligoTmWithDangling(t.data(), length, s, n, p.mLnConc, p.mLogSaltConc, upper, false);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["candidates"] = static_cast<double>(calls);
  state.counters["ns_per_candidate"] =
      (threadSeconds() - start) * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(calls);
}
BENCHMARK(BM_TmPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void printSummary() {
  const double ratio = static_cast<double>(largeTemplate().size()) / static_cast<double>(smallTemplate().size());
  for (bool fp : {false, true}) {
    const auto a = gSeconds.find({0, fp}), b = gSeconds.find({1, fp});
    if (a == gSeconds.end() || b == gSeconds.end()) continue;
    std::printf("search of both strands%s: %.1f ms (%zu letters), %.1f ms (%zu letters), growth exponent %.3f\n",
                fp ? ", false priming on" : "", a->second * 1e3, smallTemplate().size(), b->second * 1e3,
                largeTemplate().size(), std::log(b->second / a->second) / std::log(ratio));
  }
  const auto off = gSeconds.find({1, false}), on = gSeconds.find({1, true});
  if (off != gSeconds.end() && on != gSeconds.end())
    std::printf("false priming on / off, %zu letters: %.2f\n", largeTemplate().size(), on->second / off->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
