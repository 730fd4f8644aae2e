// tavrel restrict-protein: where restriction sites could be placed in the DNA coding for
// a protein, from each enzyme's three codon-frame patterns.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/restriction_cli.h"
#include "restriction/restr_sites_in_prot_search_expert.h"

namespace tavrel::cli {
namespace {

// Lists, for each protein, the DNA positions at which each enzyme's site could be written into a
// coding sequence. Each enzyme brings three patterns, one per codon frame; run flattens them into
// one list for the search, and the results come back under the enzyme's index, not the pattern's.
// That index ties together the enzyme list, the patterns and the results, so their order must not
// change in between.
const char* kUsage =
    "usage: tavrel restrict-protein FILE --patterns F [options]\n"
    "\n"
    "For each protein of FILE (FASTA, or a raw sequence of one-letter amino-acid codes; '*'\n"
    "or '-' is a stop), the places where each enzyme's site could be written into DNA\n"
    "coding for it. F gives, one enzyme per line, 'NAME P0 P1 P2': the patterns over the\n"
    "amino-acid alphabet for the site starting at the first, second and third letter of a\n"
    "codon ('#' starts a comment; at most 79 enzymes); a lone '.' stands for a frame in\n"
    "which the site cannot fall (it matches nothing). A pattern letter is an amino acid,\n"
    "'-' (a stop), or a class code:\n"
    "  1 not CDFHMNWY   2 not CDFHINY   3 not EKMQW   4 IKMNRST   5 ADEGV   6 HLPQR\n"
    "  7 CFLSWY-   a CW-   b DE   c FL   d HQ   e IM   f KN   g RS   h Y-   r FILV\n"
    "  s GR-   t ILV   u LMV   v EKQ-   w APST   x CGRS   y DHNY   z GRW\n"
    "Prints, per enzyme, the 1-based DNA positions (3 x codon + frame + 1) of the matches.\n"
    "\n"
    "  --patterns F     the pattern file (required)\n"
    "  --max-sites N    stop after the enzyme with which the total reaches N sites\n"
    "                   (that enzyme is listed in full)\n"
    "  --format F       tsv (default) or json\n";

int run(const std::vector<std::string>& args) {
  const Options options(args, {"patterns", "max-sites", "format"}, {});
  const Format format = formatFrom(options);
  if (options.positional().size() != 1) throw CliError("give exactly one protein file");
  if (!options.has("patterns")) throw CliError("--patterns is required");
  const long maxSites = options.integer("max-sites", 0);
  // The default 0 means no limit, so a 0 typed by the user has to be refused separately or it
  // would silently lift the limit.
  if (options.has("max-sites") && maxSites < 1) throw CliError("--max-sites must be at least 1");
  // Must come before the cast to 32 bits below, which would otherwise change a larger number.
  if (maxSites > std::numeric_limits<std::int32_t>::max()) throw CliError("--max-sites is too large");
  const std::vector<PatternEnzyme> enzymes =
      readPatternFile(options.get("patterns", ""), static_cast<std::size_t>(kProteinEnzymeCount));
  std::vector<std::string> patterns;
  // Enzyme e owns patterns 3e, 3e + 1 and 3e + 2, in frame order: the third enzyme (e = 2) has 6,
  // 7 and 8.
  for (const PatternEnzyme& e : enzymes) patterns.insert(patterns.end(), e.frames, e.frames + 3);
  const std::vector<Record> proteins = readProteins(options.positional()[0]);

  // Filled for all proteins before printing, so an error in a later one leaves no partial output.
  std::ostringstream out;
  if (format == Format::Json) out << "[";
  for (std::size_t ri = 0; ri < proteins.size(); ++ri) {
    const Record& protein = proteins[ri];
    RestrProtSearchSettings settings;  // every kind of cut
    settings.mLimit = maxSites > 0;
    settings.mMaxSites = static_cast<std::int32_t>(maxSites);
    RestrSitesInProtSearchExpert expert(protein.letters.data(), static_cast<std::int32_t>(protein.letters.size()),
                                        patterns, settings);
    CollectingListener listener("restrict-protein " + protein.name);
    // Fewer than all enzymes may be searched when the limit is reached; the loop below lists only
    // those that were.
    const std::size_t searched = listener.run(expert, enzymes.size());
    listener.finish();
    const std::vector<std::int32_t> none;
    if (format == Format::Tsv) {
      out << "# " << protein.name << ": " << protein.letters.size() << " amino acids\nenzyme\tsites\tpositions\n";
    } else {
      out << (ri ? "," : "") << "\n{\"sequence\":" << jsonString(protein.name) << ",\"length\":"
          << protein.letters.size() << ",\"enzymes\":[";
    }
    for (std::size_t e = 0; e < searched; ++e) {
      const auto it = listener.sites().find(static_cast<std::int32_t>(e));
      // An enzyme without matches has no entry in the results and is listed with an empty set of
      // positions.
      const std::vector<std::int32_t>& positions = it == listener.sites().end() ? none : it->second;
      if (format == Format::Tsv) {
        // The stored positions are 0-based, 3 x codon + frame, and 1 is added for display: codon 4
        // (from 0) with frame 2 is 14, shown as 15.
        out << enzymes[e].name << '\t' << positions.size() << '\t' << joinPositions(positions, 1) << '\n';
      } else {
        out << (e ? "," : "") << "\n{\"name\":" << jsonString(enzymes[e].name) << ",\"positions\":["
            << joinPositions(positions, 1) << "]}";
      }
    }
    if (format == Format::Tsv && listener.limitReached())
      out << "# stopped: the limit of " << maxSites << " sites was reached at " << enzymes[searched - 1].name
          << (searched < enzymes.size() ? "; later enzymes were not searched" : "") << "\n";
    // JSON states the limit flag for each protein, while TSV adds a line only when the limit was
    // reached.
    if (format == Format::Json) out << "],\"limitReached\":" << (listener.limitReached() ? "true" : "false") << "}";
  }
  if (format == Format::Json) out << "\n]\n";
  std::cout << out.str();
  return 0;
}

// Passes the name, summary, usage text and run to the command registration during static
// initialisation.
const CommandRegistration registration{
    "restrict-protein", {"where restriction sites fit the DNA coding for a protein", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
