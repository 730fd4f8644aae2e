// Whole-template check that the fast false-priming and homology paths change no result: the
// oligo search of both strands, with the tool's default settings and the template's false
// priming (or homologous probes) on, run twice over one template:
//   - as it runs by default: the finders choose the index replay, reuse alignment rows within
//     families of overlapping oligos, take best values from exact copies and stop early above
//     the limit; the strands share their values and search a candidate's reverse complement
//     first;
//   - as the reference: every candidate searches the finder itself, by the literal scan of
//     the template, every band computed afresh, its site letters first.
// Every oligo of every list (position, length, the bits of Tm and score, the deferred share),
// the examined count and the sub-search counters of both strands must agree. The reference is
// slow (minutes on 154 kb), so this is a program to run by hand beside the unit tests, which
// make the same comparison on short templates.
//
// Usage: oligo_search_identity FASTA [pcr|sequencing|hybridization|sirna|taqman|beacon]
//        [homology]
// Exit status 0 when both runs agree, 1 when they differ, 2 on bad arguments.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/oligo_search.h"
#include "search/search_expert.h"
#include "search/search_settings.h"
#include "template/fasta_reader.h"

namespace {

using namespace tavrel;

double seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One value of the search's outcome and where it came from, for the report of a difference.
struct Value {
  std::uint32_t bits;
  std::string where;
  bool operator==(const Value& o) const { return bits == o.bits; }
};

std::vector<Value> search(const std::string& letters, Method method, bool homology, bool reference) {
  SearchSettings settings = defaultSearchSettings();
  settings.method = method;
  settings.subsearches[static_cast<std::size_t>(homology ? Subsearch::HomologousProbes : Subsearch::FalsePrimingOligos)] =
      true;
  settings.params.m5BeaconProbe = "CGCGAT";
  settings.params.m3BeaconProbe = "ATCGCG";
  const auto length = static_cast<std::int32_t>(letters.size());
  SearchExpert engine(letters.data(), length, false);
  SearchSetup setup = makeSearchSetup(settings, length);
  addTemplateGraphs(setup, letters.data(), length, false);
  engine.setSiteSearchMode(reference ? HFPSExpert::ScanMode::Literal : HFPSExpert::ScanMode::Auto, !reference);
  engine.setup(setup, true);
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);

  std::vector<Value> out;
  for (bool upper : {true, false}) {
    searchForOligonucleotides(engine, upper, nullptr, nullptr, nullptr);
    const StrandState& st = engine.strand(upper);
    const std::string strand = upper ? "upper" : "lower";
    for (const OwnedList<Oligo*>* list : {&st.mPrimers, &st.mProbes}) {
      const std::string name = strand + (list == &st.mPrimers ? " primers" : " probes");
      out.push_back({*list ? static_cast<std::uint32_t>((*list)->count()) : 0xFFFFFFFFu, name + ": count"});
      if (!*list) continue;
      int i = 0;
      for (auto* n = (*list)->head(); n != nullptr; n = n->mNext, ++i) {
        const Oligo* o = n->mElement;
        const std::string at = name + " #" + std::to_string(i) + " (position " + std::to_string(o->mPos) + ", length " +
                               std::to_string(o->mLength) + "): ";
        out.push_back({static_cast<std::uint32_t>(o->mPos), at + "position"});
        out.push_back({o->mLength, at + "length"});
        out.push_back({std::bit_cast<std::uint32_t>(o->mTm), at + "Tm"});
        out.push_back({std::bit_cast<std::uint32_t>(o->mScore), at + "score"});
        out.push_back({static_cast<std::uint32_t>(o->auxInt()), at + "deferred share"});
      }
    }
    out.push_back({static_cast<std::uint32_t>(st.mFound), strand + ": examined"});
    for (std::size_t h = 0; h < st.mSubsearchHits.size(); ++h)
      out.push_back({static_cast<std::uint32_t>(st.mSubsearchHits[h]), strand + ": counter " + std::to_string(h)});
  }
  return out;
}

bool methodByName(const std::string& name, Method& method) {
  const struct {
    const char* name;
    Method method;
  } names[] = {{"pcr", Method::CompatiblePairs}, {"sequencing", Method::Sequencing},
               {"hybridization", Method::Hybridization}, {"sirna", Method::SiRNA},
               {"taqman", Method::TaqMan}, {"beacon", Method::Beacons}};
  for (const auto& n : names)
    if (name == n.name) {
      method = n.method;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Method method = Method::CompatiblePairs;
  if (argc < 2 || argc > 4 || (argc > 2 && !methodByName(argv[2], method)) ||
      (argc > 3 && std::string(argv[3]) != "homology")) {
    std::fprintf(stderr,
                 "usage: oligo_search_identity FASTA [pcr|sequencing|hybridization|sirna|taqman|beacon] [homology]\n");
    return 2;
  }
  const bool homology = argc > 3;
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "oligo_search_identity: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> records = FastaReader::parseSequences(text.str());
  if (records.empty() || records.front().empty()) {
    std::fprintf(stderr, "oligo_search_identity: no sequence in %s\n", argv[1]);
    return 2;
  }
  const std::string& letters = records.front();

  const double start = seconds();
  const std::vector<Value> fast = search(letters, method, homology, false);
  const double middle = seconds();
  std::printf("default:   %zu values in %.1f s\n", fast.size(), middle - start);
  std::fflush(stdout);
  const std::vector<Value> reference = search(letters, method, homology, true);
  std::printf("reference: %zu values in %.1f s\n", reference.size(), seconds() - middle);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fast.size() && i < reference.size(); ++i) {
    if (fast[i] == reference[i]) continue;
    if (differing++ == 0)
      std::printf("first difference: %s: %u (reference %u)\n", fast[i].where.c_str(), fast[i].bits, reference[i].bits);
  }
  if (fast.size() != reference.size() || differing > 0) {
    std::printf("DIFFERENT: %zu of the values differ\n", differing);
    return 1;
  }
  std::printf("IDENTICAL\n");
  return 0;
}
