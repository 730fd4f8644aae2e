// tavrel thermo: enthalpy, entropy, free energy and melting temperature of oligos.
#include <iostream>
#include <sstream>

#include "chem/nearest_neighbour.h"
#include "cli/command.h"
#include "cli/common.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel thermo SEQ... [options]\n"
    "\n"
    "Nearest-neighbour dH (kcal/mol), dS (cal/(mol K)), dG (kcal/mol) at a temperature and\n"
    "Tm (deg C) of each oligo, paired with its perfect complement.\n"
    "\n"
    "  --na MM          monovalent cations, mM (default 50)\n"
    "  --mg MM          Mg2+, mM (default 1.5)\n"
    "  --conc NM        oligo concentration, nM (default 250)\n"
    "  --temp C         temperature of dG, deg C (default 25)\n"
    "  --rna            RNA duplex parameters\n"
    "  --context SEQ    template stretch that holds each oligo: the letters on either side\n"
    "                   of the oligo's site add dangling-end terms (DNA only)\n"
    "  --format F       tsv (default) or json\n";

struct Result {
  std::string oligo;
  Thermo sums;
  float dG;
  float tm;
};

int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "context"});
  const Options options(args, valued, Conditions::flagOptions());
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  if (options.positional().empty()) throw CliError("no oligo given (see `tavrel help thermo`)");
  std::string context;
  if (options.has("context")) context = parseOligo(options.get("context", ""), "context");

  std::vector<Result> results;
  for (const std::string& text : options.positional()) {
    const std::string oligo = parseOligo(text, "oligo");
    const int n = static_cast<int>(oligo.size());
    Result r{oligo, duplexSums(oligo.data(), 0, n, conditions.rna, true), 0, 0};
    if (!context.empty()) {
      const std::size_t at = context.find(oligo);
      if (at == std::string::npos) throw CliError("oligo " + oligo + " does not occur in the context");
      const Thermo d = danglingSums(context.data(), static_cast<int>(context.size()), static_cast<int>(at), n,
                                    true, conditions.rna);
      r.sums.h += d.h;
      r.sums.s += d.s;
    }
    r.dG = deltaG(r.sums, static_cast<float>(conditions.temperature));
    r.tm = meltingTemp(r.sums, conditions.lnConc(), conditions.saltTerm());
    results.push_back(r);
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "oligo\tlength\tdH_kcal_mol\tdS_cal_mol_K\tdG_kcal_mol\tTm_C\n";
    for (const Result& r : results)
      out << r.oligo << '\t' << r.oligo.size() << '\t' << fixed(-0.1 * r.sums.h, 2) << '\t'
          << fixed(-0.1 * r.sums.s, 2) << '\t' << fixed(r.dG, 2) << '\t' << fixed(r.tm, 1) << '\n';
  } else {
    out << "{\"conditions\":{\"na_mM\":" << conditions.na << ",\"mg_mM\":" << conditions.mg
        << ",\"oligo_nM\":" << conditions.oligoConc << ",\"temperature_C\":" << conditions.temperature
        << ",\"rna\":" << (conditions.rna ? "true" : "false") << "},\"oligos\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      out << (i ? "," : "") << "{\"oligo\":" << jsonString(r.oligo) << ",\"length\":" << r.oligo.size()
          << ",\"dH\":" << fixed(-0.1 * r.sums.h, 2) << ",\"dS\":" << fixed(-0.1 * r.sums.s, 2)
          << ",\"dG\":" << fixed(r.dG, 3) << ",\"Tm\":" << fixed(r.tm, 2) << "}";
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{
    "thermo", {"dH, dS, dG and Tm of oligos", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
