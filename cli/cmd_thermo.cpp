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
    "       tavrel thermo --input FILE [options]\n"
    "\n"
    "Nearest-neighbour dH (kcal/mol), dS (cal/(mol K)), dG (kcal/mol) at a temperature and\n"
    "Tm (deg C) of each oligo, paired with its perfect complement. dH, dS and dG are the\n"
    "1 M NaCl values (salt does not change them); Tm depends on the salt and the oligo\n"
    "concentration.\n"
    "\n"
    "  --input FILE     oligos from FILE ('-': standard input): FASTA, or one 'SEQ' or\n"
    "                   'NAME SEQ' per line ('#' lines skipped); a name column is added\n"
    "                   and rows keep the input order\n"
    "  --context SEQ    template stretch that holds each oligo: the letters on either side\n"
    "                   of the oligo's site add dangling-end terms (DNA only)\n"
    "  --format F       tsv (default) or json\n"
    "Conditions:\n";

// The most oligos one run reads from a list.
constexpr std::size_t kMaxListed = 1000000;

struct Result {
  std::string name;
  std::string oligo;
  Thermo sums;
  float dG;
  float tm;
};

int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "context", "input"});
  const Options options(args, valued, Conditions::flagOptions());
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  const bool listed = options.has("input");
  if (listed && !options.positional().empty()) throw CliError("give oligos either as arguments or with --input, not both");
  if (!listed && options.positional().empty()) throw CliError("no oligo given (see `tavrel help thermo`)");
  std::string context;
  if (options.has("context")) context = parseOligo(options.get("context", ""), "context");

  std::vector<ListEntry> entries;
  if (listed) {
    entries = readOligoList(options.get("input", ""), false, kMaxListed);
  } else {
    for (const std::string& text : options.positional()) entries.push_back({"", parseOligo(text, "oligo"), ""});
  }

  std::vector<Result> results;
  results.reserve(entries.size());
  for (ListEntry& entry : entries) {
    const std::string& oligo = entry.first;
    const int n = static_cast<int>(oligo.size());
    Result r{std::move(entry.name), oligo, duplexSums(oligo.data(), 0, n, conditions.rna, true), 0, 0};
    if (!context.empty()) {
      const std::size_t at = context.find(oligo);
      if (at == std::string::npos) throw CliError("oligo " + excerpt(oligo) + " does not occur in the context");
      const Thermo d = danglingSums(context.data(), static_cast<int>(context.size()), static_cast<int>(at), n,
                                    true, conditions.rna);
      r.sums.h += d.h;
      r.sums.s += d.s;
    }
    r.dG = deltaG(r.sums, static_cast<float>(conditions.temperature));
    r.tm = meltingTemp(r.sums, conditions.lnConc(), conditions.saltTerm());
    results.push_back(std::move(r));
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << (listed ? "name\t" : "") << "oligo\tlength\tdH_kcal_mol\tdS_cal_mol_K\tdG_kcal_mol\tTm_C\n";
    for (const Result& r : results) {
      if (listed) out << r.name << '\t';
      out << r.oligo << '\t' << r.oligo.size() << '\t' << fixed(-0.1 * r.sums.h, 2) << '\t'
          << fixed(-0.1 * r.sums.s, 2) << '\t' << fixed(r.dG, 2) << '\t' << fixed(r.tm, 1) << '\n';
    }
  } else {
    out << "{\"conditions\":{" << conditions.jsonMembers(true) << "},\"oligos\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      out << (i ? "," : "") << "{";
      if (listed) out << "\"name\":" << jsonString(r.name) << ",";
      out << "\"oligo\":" << jsonString(r.oligo) << ",\"length\":" << r.oligo.size()
          << ",\"dH\":" << fixed(-0.1 * r.sums.h, 2) << ",\"dS\":" << fixed(-0.1 * r.sums.s, 2)
          << ",\"dG\":" << fixed(r.dG, 3) << ",\"Tm\":" << fixed(r.tm, 2) << "}";
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{
    "thermo", {"dH, dS, dG and Tm of oligos (arguments or a list)", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
