// libFuzzer target over the core: dimers, hairpins, the graph curves, priming efficiency,
// the false priming finder and the pattern search, on letters drawn from the nucleotide
// codes or on raw bytes. Built and run by scripts/fuzz.sh under ASan and UBSan.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/pattern_search.h"
#include "graphs/graph_descr_initializer.h"
#include "priming/hfps_expert.h"
#include "priming/pe_calculator.h"
#include "util/bit_array.h"

using namespace tavrel;

static std::string letters(const uint8_t* d, size_t n, bool raw) {
  static const char alphabet[] = "ACGTACGTACGTACGTUNRYMKSWBDHVIXZ-*";
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(raw ? static_cast<char>(d[i]) : alphabet[d[i] % (sizeof alphabet - 1)]);
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t sel = data[0], a = data[1], b = data[2];
  data += 3;
  size -= 3;
  const bool raw = sel & 0x80;
  const bool rna = sel & 0x40;
  const std::string s = letters(data, size, raw);
  switch (sel % 6) {
    case 0: {  // dimers
      size_t cut = size ? a % (size + 1) : 0;
      std::string top = s.substr(0, std::min<size_t>(cut, 60)), bottom = s.substr(cut, 60);
      DimerPair pair;
      pair.top = top.c_str(); pair.bottom = bottom.c_str();
      pair.topLength = static_cast<int16_t>(top.size()); pair.bottomLength = static_cast<int16_t>(bottom.size());
      findDimers(pair, static_cast<float>(b % 80), b & 1, true, rna);
      break;
    }
    case 1: {  // hairpins
      std::string h = s.substr(0, 80);
      HairpinStore store;
      findHairpins(store, h.c_str(), static_cast<int16_t>(h.size()), 37.0f, (a % 5) * 0.7f - 0.5f, b & 1, true, b & 2, b & 4, rna);
      break;
    }
    case 2: {  // graphs
      if (s.empty()) break;
      int w = 1 + a % std::max<size_t>(1, s.size());
      std::vector<int16_t> values(s.size());
      std::vector<uint16_t> table(1u << 8, static_cast<uint16_t>(b));
      GraphDescrInitializer g(s.c_str(), rna);
      g.mValues = values.data(); g.mSequenceLength = (int)s.size(); g.mWindow = w;
      g.mPositionCount = (int)s.size() - w + 1; g.mTemperature = 37; g.mLnConc = -300; g.mSaltTerm = -40;
      g.mDangling = b & 1;
      g.stabilityGraph(); g.dgGraph(); g.tmGraph(); g.gcGraph(); g.degeneracyGraph();
      if (w <= 4) { g.mWindow = w; g.mFrequencyTable = table.data(); g.frequencyGraph(); }
      break;
    }
    case 3: {  // priming efficiency
      std::string o = s.substr(0, s.size() / 2), t = s.substr(s.size() / 2);
      if (t.size() < o.size()) break;
      PECalculator c; initPECalculator(c, rna);
      if (!o.empty()) { c.perfectPE(o.c_str()); c.actualPE(o.c_str(), t.c_str(), (a & 1) ? '+' : '-'); }
      break;
    }
    case 4: {  // false priming sites
      size_t cut = std::min<size_t>(a % 40, s.size());
      std::string o = s.substr(0, cut), t = s.substr(cut);
      HFPSExpert e; e.adoptTemplate(std::vector<char>(t.begin(), t.end())); e.setRNA(rna); e.initHFPSExpert(1 + b % 8);
      if (!o.empty()) { e.findPrimingSites(o.c_str(), (int)o.size(), (a & 1) ? '+' : '-'); e.findHomologousSites(o.c_str(), (int)o.size(), '-'); }
      break;
    }
    case 5: {  // pattern search
      size_t cut = std::min<size_t>(a % 12, s.size());
      std::string p = s.substr(0, cut), t = s.substr(cut);
      BitArray hits((int)t.size());
      searchAlternatives(p, t.c_str(), (int)t.size(), b % 3, b & 4, hits);
      break;
    }
  }
  return 0;
}
