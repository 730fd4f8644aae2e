// The template loop scan: the hairpins of every window of 200 letters of a whole template,
// as searchForHairpinLoopsInTemplate runs it (window 200, 37 C, 50 mM Na+ with 1.5 mM Mg2+,
// records below -1 kcal/mol kept, marks below -4).
//
//   whole scan: markTemplateLoops over the whole template (scan, duplicate check, marking).
//   finder: the window hairpin finder alone over the first 10,000 windows (items = windows).
//   naive: findHairpins on each window on its own (the baseline), first 2,000 windows.
//
// The template is the FASTA file named by TAVREL_BENCH_FASTA (its first record), or else
// 154,478 random A/C/G/T letters (fixed seed), the length of a chloroplast genome.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "chem/hairpin.h"
#include "search/search_expert.h"
#include "template/fasta_reader.h"
#include "template/template_structure.h"
#include "template/window_hairpins.h"
#include "util/bit_array.h"

namespace {

using namespace tavrel;

constexpr float kSalt = 204.9f;
constexpr std::int16_t kWindow = 200;

std::string loadTemplate() {
  if (const char* path = std::getenv("TAVREL_BENCH_FASTA")) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto records = FastaReader::parseSequences(text.str());
    if (!records.empty() && !records[0].empty()) return records[0];
  }
  std::mt19937 rng(154478);
  std::string s(154478, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

const std::string& templ() {
  static const std::string t = loadTemplate();
  return t;
}

// The template followed by its first window - 1 letters: windows read it as a circle.
const std::string& circle() {
  static const std::string c = templ() + templ().substr(0, kWindow - 1);
  return c;
}

void WholeScan(benchmark::State& state) {
  const std::string& t = templ();
  std::int32_t loops = 0, marked = 0;
  for (auto _ : state) {
    SearchExpert e(t.data(), static_cast<std::int32_t>(t.size()), false);
    e.params().mDegrC = 37.0f;
    e.params().mSaltConc = kSalt;
    e.params().mTemplateWindowSize = kWindow;
    e.params().mOK_TemplateLoopDG = -3.0f;
    e.mplxParams().mTemplateLoopDGLim = -4.0f;
    BitArray bits(static_cast<std::int32_t>(t.size()));
    marked = markTemplateLoops(e, bits);
    loops = e.templateStructure().templateLoopCount();
    benchmark::DoNotOptimize(marked);
  }
  state.counters["letters"] = static_cast<double>(t.size());
  state.counters["loops"] = loops;
  state.counters["marked"] = marked;
}
BENCHMARK(WholeScan)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(2);

void Finder(benchmark::State& state) {
  const std::string& c = circle();
  const auto windows = static_cast<std::int32_t>(state.range(0));
  HairpinStore store(true);
  std::int64_t records = 0;
  for (auto _ : state) {
    WindowHairpinFinder finder(c.data(), static_cast<std::int32_t>(c.size()), kWindow, 37.0f,
                               hairpinLoopScale(kSalt), false);
    for (std::int32_t s = 0; s < windows; ++s) records += finder.find(store, s);
  }
  state.SetItemsProcessed(state.iterations() * windows);  // windows per second
  benchmark::DoNotOptimize(records);
}
BENCHMARK(Finder)->Arg(10000)->Unit(benchmark::kMillisecond);

void Naive(benchmark::State& state) {
  const std::string& c = circle();
  const auto windows = static_cast<std::int32_t>(state.range(0));
  HairpinStore store(true);
  std::int64_t records = 0;
  for (auto _ : state) {
    for (std::int32_t s = 0; s < windows; ++s)
      records += findHairpins(store, c.data() + s, kWindow, 37.0f, hairpinLoopScale(kSalt), true, false, true,
                              true, false);
  }
  state.SetItemsProcessed(state.iterations() * windows);  // windows per second
  benchmark::DoNotOptimize(records);
}
BENCHMARK(Naive)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
