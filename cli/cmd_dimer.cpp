// tavrel dimer: the most stable dimers of two oligos, or of one oligo with itself.
#include <iostream>
#include <sstream>

#include "chem/duplex.h"
#include "chem/nearest_neighbour.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/structure_drawing.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel dimer A [B] [options]\n"
    "\n"
    "The most stable dimers of oligos A and B (or of A with itself when B is not given):\n"
    "the one that includes the 3' end of A, the one that includes the 3' end of B, and the\n"
    "most stable one anywhere. Runs of two or more base pairs are joined through internal\n"
    "loops and mismatches when that makes the dimer more stable; unpaired letters beside a\n"
    "dimer's ends add dangling-end terms. For each: dG (kcal/mol) at the temperature, Tm\n"
    "(deg C), base pairs, span, the 1-based positions of its first pair in A and in B, and a\n"
    "drawing of the two strands (A 5'->3' above B 3'->5', pairs marked with '|').\n"
    "A self-dimer reports the 3' end once.\n"
    "\n"
    "  --na MM          monovalent cations, mM (default 50)\n"
    "  --mg MM          Mg2+, mM (default 1.5)\n"
    "  --conc NM        oligo concentration, nM (default 250)\n"
    "  --temp C         temperature of dG, deg C (default 25)\n"
    "  --format F       tsv (default; drawings as '#' lines) or json\n"
    "DNA only: the dimer search has no RNA parameters.\n";

struct Result {
  const char* name;  // column value
  const char* title;
  const DimerSlot* slot;
  float tm;
  std::vector<std::string> drawing;
};

int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert("format");
  const Options options(args, valued, Conditions::flagOptions());
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  if (conditions.rna) throw CliError("--rna is not supported: the dimer search covers DNA only");
  const auto& positional = options.positional();
  if (positional.empty()) throw CliError("no oligo given (see `tavrel help dimer`)");
  if (positional.size() > 2) throw CliError("at most two oligos, A and B");
  const std::string a = parseOligo(positional[0], "oligo A");
  const bool self = positional.size() == 1;
  const std::string b = self ? a : parseOligo(positional[1], "oligo B");
  checkDuplexLength(a, "oligo A");
  checkDuplexLength(b, "oligo B");

  DimerPair pair;
  pair.top = a.c_str();
  pair.bottom = b.c_str();
  pair.topLength = static_cast<std::int16_t>(a.size());
  pair.bottomLength = static_cast<std::int16_t>(b.size());
  const float temperature = static_cast<float>(conditions.temperature);
  findDimers(pair, temperature, self, true, false);

  std::vector<Result> results;
  results.push_back({"3'_end_of_A", "3' end of A", &pair.slotA, 0, {}});
  if (!self) results.push_back({"3'_end_of_B", "3' end of B", &pair.slotB, 0, {}});
  results.push_back({"anywhere", "anywhere", &pair.slotC, 0, {}});
  for (Result& r : results) {
    if (r.slot->empty()) continue;
    r.tm = meltingTemp(Thermo{r.slot->h, r.slot->s}, conditions.lnConc(), conditions.saltTerm());
    r.drawing = drawDuplex(a, b, r.slot->topPos + r.slot->bottomPos, runsOf(r.slot->positions.get()));
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "result\tfound\tdG_kcal_mol\tTm_C\tpairs\tspan\tstart_A\tstart_B\n";
    for (const Result& r : results) {
      const DimerSlot& s = *r.slot;
      if (s.empty()) {
        out << r.name << "\tno\t-\t-\t0\t0\t-\t-\n";
        continue;
      }
      out << r.name << "\tyes\t" << fixed(s.dG, 2) << '\t' << fixed(r.tm, 1) << '\t' << s.pairs << '\t'
          << s.length << '\t' << s.topPos + 1 << '\t' << s.bottomPos + 1 << '\n';
    }
    for (const Result& r : results) {
      if (r.slot->empty()) {
        out << "# " << r.title << ": no dimer\n";
        continue;
      }
      out << "# " << r.title << ": dG " << fixed(r.slot->dG, 2) << " kcal/mol, Tm " << fixed(r.tm, 1)
          << " C, " << r.slot->pairs << " bp\n";
      for (const std::string& line : r.drawing) out << "#   " << line << '\n';
    }
  } else {
    out << "{\"conditions\":{\"na_mM\":" << conditions.na << ",\"mg_mM\":" << conditions.mg
        << ",\"oligo_nM\":" << conditions.oligoConc << ",\"temperature_C\":" << conditions.temperature
        << "},\"A\":" << jsonString(a) << ",\"B\":" << jsonString(b)
        << ",\"self\":" << (self ? "true" : "false") << ",\"dimers\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      const DimerSlot& s = *r.slot;
      out << (i ? "," : "") << "{\"result\":" << jsonString(r.name) << ",\"found\":" << (s.empty() ? "false" : "true");
      if (!s.empty()) {
        out << ",\"dG\":" << fixed(s.dG, 3) << ",\"Tm\":" << fixed(r.tm, 2) << ",\"pairs\":" << s.pairs
            << ",\"span\":" << s.length << ",\"start_A\":" << s.topPos + 1 << ",\"start_B\":" << s.bottomPos + 1
            << ",\"stems_A\":[";
        const auto runs = runsOf(s.positions.get());
        for (std::size_t k = 0; k < runs.size(); ++k)
          out << (k ? "," : "") << '[' << runs[k].first + 1 << ',' << runs[k].second + 1 << ']';
        out << "],\"drawing\":" << jsonArray(r.drawing);
      }
      out << '}';
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{
    "dimer", {"most stable dimers of two oligos, or a self-dimer", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
