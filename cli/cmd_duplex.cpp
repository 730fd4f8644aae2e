// tavrel duplex: the real duplex of an oligo with its site on a template.
#include <iostream>
#include <sstream>
#include <vector>

#include "chem/duplex.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/structure_drawing.h"

namespace tavrel::cli {
namespace {

// Computes the duplex an oligo forms at one given place of a template and reports its
// thermodynamics with a drawing. The options are checked first, then the site is cut out of the
// template and clipped with the oligo where it runs past an end. The search fixes the alignment to
// a single diagonal and fills a chain record. Everything printed is derived from that record, with
// its positions mapped back to template coordinates. If the record stays empty, the command still
// succeeds and reports that nothing was found.
const char* kUsage =
    "usage: tavrel duplex OLIGO --template FILE --pos N [--parallel] [options]\n"
    "\n"
    "The most stable duplex of an oligo with the template site that starts at position N\n"
    "(1-based; the site is N .. N + length - 1, and may run past either template end): the\n"
    "oligo pairs antiparallel with the site, its 3' end opposite position N, or with\n"
    "--parallel it is written like the site itself. Mismatches and internal loops are\n"
    "allowed, and the letters beside the site add dangling-end terms. Reports dH\n"
    "(kcal/mol), dS (cal/(mol K)), dG (kcal/mol) at the temperature, Tm (deg C), base\n"
    "pairs, span and the template positions of the outer pairs, with a drawing.\n"
    "The template is the first record of a FASTA, GenBank or EMBL file, or a raw sequence.\n"
    "dH, dS and dG are the 1 M values; Tm depends on the salt and --conc. The oligo has\n"
    "up to 300 letters.\n"
    "\n"
    "  --template FILE  the template\n"
    "  --pos N          template position of the site's first letter\n"
    "  --parallel       the oligo is given in the template's orientation\n"
    "  --format F       tsv (default; drawing as '#' lines) or json\n"
    "Conditions (DNA only: the duplex search has no RNA parameters):\n";

// Control runs in one line: validate, cut the site, search, map positions back, print. The strings
// top and bottom and the chain are declared outside the search block because the drawing and the
// report read them afterwards.
int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "template", "pos"});
  std::set<std::string> flags = Conditions::flagOptions();
  flags.insert("parallel");
  const Options options(args, valued, flags);
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  if (conditions.rna) throw CliError("--rna is not supported: the duplex search covers DNA only");
  if (options.positional().empty()) throw CliError("no oligo given (see `tavrel help duplex`)");
  if (options.positional().size() > 1) throw CliError("one oligo at a time");
  if (!options.has("template")) throw CliError("--template FILE is required");
  if (!options.has("pos")) throw CliError("--pos N is required");
  const std::string oligo = parseOligo(options.positional()[0], "oligo");
  checkDuplexLength(oligo, "the oligo");
  const long pos = options.integer("pos", 1);
  // Zero and negative positions are legal, since a site may begin before the template. The bound
  // keeps pos + length - 1 well inside a 32-bit long.
  if (pos < -1000000000L || pos > 1000000000L) throw CliError("--pos is out of range");
  const bool parallel = options.has("parallel");
  const std::string templatePath = options.get("template", "");
  const std::vector<Record> templates = readSequences(templatePath);
  const std::string& templ = firstRecord(templates, templatePath).letters;
  const long size = static_cast<long>(templ.size()), length = static_cast<long>(oligo.size());
  // One shared letter is enough. With a template of 100 and an oligo of 20, --pos -18 ends at 1
  // and is accepted, while -19 ends at 0 and is refused; at the other end 100 passes and 101 does
  // not.
  if (pos > size || pos + length - 1 < 1)
    throw CliError("--pos " + std::to_string(pos) + ": the site " + std::to_string(pos) + ".." +
                   std::to_string(pos + length - 1) + " does not overlap the template (1.." +
                   std::to_string(size) + ")");

  const float temperature = static_cast<float>(conditions.temperature);
  // The position changes from 1-based to 0-based here. The returned p1, p2 and n refer to the two
  // short copies cut below, not to the full sequences.
  const TargetSite site = targetSite(static_cast<std::int64_t>(templ.size()), pos - 1,
                                     static_cast<std::int64_t>(oligo.size()), parallel);
  // The copies the search works on: template (reverse-complemented when parallel) and oligo.
  std::string templateCopy, oligoCopy;
  // Stays empty if the search is skipped or finds nothing; both cases are then reported the same
  // way.
  DuplexRecord chain;
  std::string top, bottom;
  if (site.overlaps) {
    templateCopy = templ.substr(static_cast<std::size_t>(site.templateStart),
                                static_cast<std::size_t>(site.templateCount));
    oligoCopy = oligo.substr(static_cast<std::size_t>(site.oligoStart),
                             static_cast<std::size_t>(site.oligoCount));
    // An oligo written like the template cannot pair with that strand, only with its complement.
    // The template piece is therefore reverse-complemented and becomes the bottom strand, with the
    // oligo on top; otherwise the template piece is on top.
    if (parallel) {
      // The buffer must have its full length before the call, which writes through the raw
      // pointer.
      std::string rc(templateCopy.size(), 'N');
      reverseComplementInto(templateCopy.data(), rc.data(), static_cast<int>(rc.size()), false);
      top = oligoCopy;
      bottom = rc;
    } else {
      top = templateCopy;
      bottom = oligoCopy;
    }
    // Borrows the characters of top and bottom, and lives no longer than the search.
    DimerPair pair;
    pair.top = top.c_str();
    pair.bottom = bottom.c_str();
    pair.topLength = static_cast<std::int16_t>(top.size());
    pair.bottomLength = static_cast<std::int16_t>(bottom.size());
    // Position k on the diagonal is letter p1 + k of the top strand and p2 - k of the bottom
    // strand; chain.first and chain.last are such positions.
    findDuplexOnDiagonal(pair, chain, 0, kDuplexFree, site.p1, site.p2, site.n, temperature, true, false);
  }
  const bool found = !chain.empty();
  float tm = 0;
  long firstSite = 0, lastSite = 0;  // 1-based template positions of the outer pairs
  std::vector<std::string> drawing;
  if (found) {
    tm = meltingTemp(Thermo{chain.h, chain.s}, conditions.lnConc(), conditions.saltTerm());
    // Diagonal position k faces template index site start + (the template copy index).
    const int templateFirst = parallel ? site.p2 - chain.first : site.p1 + chain.first;
    // The template is the bottom strand when parallel, so its index falls as k grows, and the top
    // strand otherwise, where it rises.
    const int templateLast = parallel ? site.p2 - chain.last : site.p1 + chain.last;
    const long start = site.templateStart;
    // Reverse complementing turned the copy round, so index j there is letter count - 1 - j of the
    // template piece. With templateStart 99, templateCount 22, p2 20 and chain.first 0, j is 20,
    // the letter is 1 and the site starts at 99 + 1 + 1 = 101. In both orientations the result
    // rises with k, so site_start does not exceed site_end.
    firstSite = start + (parallel ? static_cast<long>(site.templateCount) - 1 - templateFirst : templateFirst) + 1;
    lastSite = start + (parallel ? static_cast<long>(site.templateCount) - 1 - templateLast : templateLast) + 1;
    // The sum p1 + p2 is constant along the diagonal and fixes how the strands are laid against
    // each other.
    drawing = drawDuplex(top, bottom, site.p1 + site.p2, runsOf(chain.positions.get()));
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "oligo\tfound\tdH_kcal_mol\tdS_cal_mol_K\tdG_kcal_mol\tTm_C\tpairs\tspan\tsite_start\tsite_end\n";
    out << oligo << '\t';
    if (!found) {
      out << "no\t-\t-\t-\t-\t0\t0\t-\t-\n# no duplex of two or more pairs at this position\n";
    } else {
      // The chain holds dH and dS in tenths with the sign reversed: a chain.h of 1523 is printed
      // as -152.30. dG is already in kcal/mol. Span counts the positions between the outer pairs,
      // unpaired ones included, so first 2 and last 19 give 18.
      out << "yes\t" << fixed(-0.1 * chain.h, 2) << '\t' << fixed(-0.1 * chain.s, 2) << '\t'
          << fixed(chain.dG, 2) << '\t' << fixed(tm, 1) << '\t' << chain.pairs << '\t'
          << chain.last - chain.first + 1 << '\t' << firstSite << '\t' << lastSite << '\n';
      out << "# " << (parallel ? "oligo above the template's reverse complement"
                               : "template site above the oligo")
          << " (with one flanking letter each side where there is one)\n";
      for (const std::string& line : drawing) out << "#   " << line << '\n';
    }
  } else {
    // The position is echoed as the user gave it, so it may be zero or negative, whereas
    // site_start and site_end are positions of letters that really pair.
    out << "{\"conditions\":{\"na_mM\":" << conditions.na << ",\"mg_mM\":" << conditions.mg
        << ",\"oligo_nM\":" << conditions.oligoConc << ",\"temperature_C\":" << conditions.temperature
        << "},\"oligo\":" << jsonString(oligo) << ",\"pos\":" << pos
        << ",\"parallel\":" << (parallel ? "true" : "false") << ",\"found\":" << (found ? "true" : "false");
    // Consumers must test "found" first, since these keys are missing when there is no duplex.
    if (found) {
      out << ",\"dH\":" << fixed(-0.1 * chain.h, 2) << ",\"dS\":" << fixed(-0.1 * chain.s, 2)
          << ",\"dG\":" << fixed(chain.dG, 3) << ",\"Tm\":" << fixed(tm, 2) << ",\"pairs\":" << chain.pairs
          << ",\"span\":" << chain.last - chain.first + 1 << ",\"site_start\":" << firstSite
          << ",\"site_end\":" << lastSite << ",\"drawing\":" << jsonArray(drawing);
    }
    out << "}\n";
  }
  std::cout << out.str();
  return 0;
}

// Built before main. The usage text ends with the "Conditions" heading, so the shared option help
// has to be appended directly after it.
const CommandRegistration registration{
    "duplex", {"duplex of an oligo with its template site", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
