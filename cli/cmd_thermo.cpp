// tavrel thermo: enthalpy, entropy, free energy and melting temperature of oligos.
#include <cmath>
#include <iostream>
#include <sstream>

#include "chem/nearest_neighbour.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/tm_models.h"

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
    "  --input FILE     oligos from FILE ('-', or '-' in place of SEQ: standard input):\n"
    "                   FASTA, or one 'SEQ' or\n"
    "                   'NAME SEQ' per line ('#' lines skipped); a name column is added\n"
    "                   and rows keep the input order\n"
    "  --context SEQ    template stretch that holds each oligo: the letters on either side\n"
    "                   of the oligo's site add dangling-end terms (DNA only)\n"
    "  --tm-model M     tavrel (default): the library's own model; or the SantaLucia (1998)\n"
    "                   parameters with the salt correction of a peer: santalucia (entropy\n"
    "                   correction, Primer3's default), schildkraut, owczarzy2004 (these\n"
    "                   three with Primer3's Na+ + 120 x sqrt(Mg2+ - dNTP); Primer3 2.6's\n"
    "                   -sc 2 is owczarzy2004 only without Mg2+), owczarzy2008 (the\n"
    "                   published Owczarzy 2008 equations: free Mg2+ = Mg2+ - dNTP and\n"
    "                   Na+ separately), primer3-owczarzy (Primer3 2.6's Owczarzy\n"
    "                   correction, oligotm -sc 2: owczarzy2008 without its length term\n"
    "                   (e + f ln[Mg2+] + g ln^2[Mg2+]) / 2(N - 1), which Primer3 drops);\n"
    "                   A, C, G, T only\n"
    "  --strand-conc S  with a peer model: quarter (default; C/4 for two strands, as\n"
    "                   Primer3 and MELTING) or total (C)\n"
    "  --dntp MM        with a peer model: dNTP, mM (default 0; binds Mg2+)\n"
    "  --dmso PCT       with a peer model: DMSO percent (Tm - FACTOR x PCT)\n"
    "  --dmso-factor F  with a peer model: deg C per percent DMSO (default 0.6, as\n"
    "                   Primer3's PRIMER_DMSO_FACTOR)\n"
    "  --format F       tsv (default) or json\n"
    "Conditions:\n";

// The most oligos one run reads from a list.
constexpr std::size_t kMaxListed = 1000000;

// The sums are kept in the library's scale, minus ten times the printed dH and dS, whichever model
// produced them. One pair of output branches can therefore print all results.
struct Result {
  std::string name;
  std::string oligo;
  Thermo sums;
  float dG;
  float tm;
};

// The options decide between the tavrel model and a peer model before any oligo is read, so a bad
// combination fails early. Each oligo then becomes one Result in input order, and printing starts
// after the last one has succeeded.
int run(const std::vector<std::string>& args) {
  // This is a copy of the shared set, so the names added below stay local to this command.
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "context", "input", "tm-model", "strand-conc", "dntp", "dmso", "dmso-factor"});
  const Options options(args, valued, Conditions::flagOptions());
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  // A lone '-' reads the list from standard input, like --input -.
  const bool stdinList = options.positional().size() == 1 && options.positional()[0] == "-";
  // Both ways of giving a list set this flag, and it also controls the name column or member in
  // the output.
  const bool listed = options.has("input") || stdinList;
  if (options.has("input") && !options.positional().empty()) throw CliError("give oligos either as arguments or with --input, not both");
  if (!listed && options.positional().empty()) throw CliError("no oligo given (see `tavrel help thermo`)");
  const std::string model = options.get("tm-model", "tavrel");
  const bool peer = model != "tavrel";
  SaltCorrection correction = SaltCorrection::SantaLucia1998;
  // Left at its initial value for the tavrel model. It is read only where peer is true.
  PeerTmInput peerInput;
  if (peer) {
    correction = saltCorrectionByName(model);
    if (conditions.rna) throw CliError("--rna: the peer Tm models are for DNA");
    if (options.has("context")) throw CliError("--context works with the tavrel model only");
    const std::string strands = options.get("strand-conc", "quarter");
    if (strands != "quarter" && strands != "total") throw CliError("--strand-conc must be quarter or total, not " + excerpt(strands));
    // The field order must match the declaration of PeerTmInput, since the values are matched by
    // position. The fifth one is true for the C/4 convention and false for the total
    // concentration.
    peerInput = {conditions.na, conditions.mg, options.number("dntp", 0, 0, kMaxMg), conditions.oligoConc,
                 strands == "quarter", options.number("dmso", 0, 0, 50),
                 options.number("dmso-factor", 0.6, 0, 10)};
    const bool magnesiumModel =
        correction == SaltCorrection::Owczarzy2008 || correction == SaltCorrection::Primer3Owczarzy;
    // The two Mg2+ models need some cation left after dNTP has bound its share. With Na+ 0, Mg2+
    // 1.5 and dNTP 2 nothing is left and the run stops here, while dNTP 1 leaves 0.5 mM free and
    // passes.
    if (magnesiumModel && conditions.na <= 0 && peerInput.mg <= peerInput.dntp)
      throw CliError(model + " needs Na+ or free Mg2+ (Mg2+ above dNTP)");
  } else if (options.has("strand-conc") || options.has("dntp") || options.has("dmso") ||
             options.has("dmso-factor")) {
    // The tavrel model does not read these options, so they are refused instead of being silently
    // ignored.
    throw CliError("--strand-conc, --dntp, --dmso and --dmso-factor go with a peer --tm-model");
  }
  std::string context;
  // parseOligo rejects an empty context, so further down an empty string means that the option was
  // not given.
  if (options.has("context")) context = parseOligo(options.get("context", ""), "context");

  std::vector<ListEntry> entries;
  if (listed) {
    entries = readOligoList(stdinList ? std::string("-") : options.get("input", ""), false, kMaxListed);
  } else {
    // Arguments go through the same letter check as the context and get an empty name, which is
    // not printed because listed is false.
    for (const std::string& text : options.positional()) entries.push_back({"", parseOligo(text, "oligo"), ""});
  }

  std::vector<Result> results;
  results.reserve(entries.size());
  for (ListEntry& entry : entries) {
    // A reference into the entry. Only entry.name is moved from below, so these letters stay valid
    // for the whole pass.
    const std::string& oligo = entry.first;
    const int n = static_cast<int>(oligo.size());
    Result r{std::move(entry.name), oligo, duplexSums(oligo.data(), 0, n, conditions.rna, true), 0, 0};
    if (!context.empty()) {
      // The first occurrence decides which neighbouring letters count, even if the oligo occurs
      // again further along. Both strings are in upper case by now, so the search needs no case
      // folding.
      const std::size_t at = context.find(oligo);
      if (at == std::string::npos) throw CliError("oligo " + excerpt(oligo) + " does not occur in the context");
      const Thermo d = danglingSums(context.data(), static_cast<int>(context.size()), static_cast<int>(at), n,
                                    true, conditions.rna);
      // The dangling-end terms are added before dG and Tm are worked out, so both values include
      // them.
      r.sums.h += d.h;
      r.sums.s += d.s;
    }
    if (peer) {
      // The peer result replaces the sums from duplexSums altogether. No dangling terms are lost
      // by this, because a context is refused with a peer model.
      const PeerTm t = peerTm(oligo, correction, peerInput);
      // In the library's units: h = -10 x dH, s = -10 x dS.
      r.sums = Thermo{static_cast<float>(-10 * t.dH), static_cast<float>(-10 * t.dS)};
      // dS is in cal and dH in kcal, hence the division by 1000. With dH -50, dS -140 and 37 deg C
      // this gives -50 + 310.15 x 0.14, about -6.58 kcal/mol. The stored sums are then h = 500 and
      // s = 1400.
      r.dG = static_cast<float>(t.dH - (conditions.temperature + 273.15) * t.dS / 1000.0);
      r.tm = static_cast<float>(t.tm);
      // Caught here so that the user learns which oligo failed. Otherwise fixed would throw a
      // logic_error without naming it.
      if (!std::isfinite(r.tm)) throw CliError("oligo " + excerpt(oligo) + ": no finite Tm under this model");
    } else {
      r.dG = deltaG(r.sums, static_cast<float>(conditions.temperature));
      r.tm = meltingTemp(r.sums, conditions.lnConc(), conditions.saltTerm());
    }
    results.push_back(std::move(r));
  }

  // Output is gathered in memory and written once at the end, so an error raised while formatting
  // a row leaves standard output empty.
  std::ostringstream out;
  if (format == Format::Tsv) {
    out << (listed ? "name\t" : "") << "oligo\tlength\tdH_kcal_mol\tdS_cal_mol_K\tdG_kcal_mol\tTm_C\n";
    for (const Result& r : results) {
      if (listed) out << r.name << '\t';
      // Multiplying by -0.1 undoes the library's scale, so h = 500 prints as -50.00. JSON gives dG
      // and Tm one more decimal than this table does.
      out << r.oligo << '\t' << r.oligo.size() << '\t' << fixed(-0.1 * r.sums.h, 2) << '\t'
          << fixed(-0.1 * r.sums.s, 2) << '\t' << fixed(r.dG, 2) << '\t' << fixed(r.tm, 1) << '\n';
    }
  } else {
    out << "{\"conditions\":{" << conditions.jsonMembers(true) << ",\"tm_model\":" << jsonString(model) << "},\"oligos\":[";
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

// The condition options are appended to this command's usage text, which is why kUsage ends with
// the heading "Conditions:".
const CommandRegistration registration{
    "thermo", {"dH, dS, dG and Tm of oligos (arguments or a list)", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
