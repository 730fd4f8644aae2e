// tavrel find: positions of a short pattern (alternatives, mismatches, degenerate codes,
// either strand) in a sequence.
#include <cctype>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>

#include "chem/pattern_search.h"
#include "cli/command.h"
#include "cli/common.h"
#include "util/bit_array.h"

namespace tavrel::cli {
namespace {

// Lists where a pattern occurs in each sequence of a file. The pattern is prepared once, then
// every record is searched into its own array of bits, one per start position, and the set bits
// are printed in rising order. The bit array is what merges alternatives: two that match at one
// position set the same bit. Output is collected and written at the end, so a record that is too
// long stops the command before anything is printed.
const char* kUsage =
    "usage: tavrel find PATTERN FILE [options]\n"
    "\n"
    "The 1-based start positions in each sequence of FILE (FASTA, or a raw sequence) where\n"
    "PATTERN occurs. PATTERN may hold several alternatives separated by '+' (ACGT+GGCC); a\n"
    "position found by two alternatives is listed once.\n"
    "\n"
    "  --mismatches K   allow up to K letters that differ (default 0)\n"
    "  --degenerate     read the pattern's IUPAC codes (N, R, Y, ...) as the bases they\n"
    "                   stand for; otherwise letters must be equal\n"
    "  --other-strand   search the opposite strand: each alternative is reverse-\n"
    "                   complemented; positions are still starts on the given strand\n"
    "  --rna            complement A as U on the other strand\n"
    "  --format F       tsv (default) or json\n";

// --rna matters only together with --other-strand, because complementing is the one step that
// reads it.
int run(const std::vector<std::string>& args) {
  const Options options(args, {"mismatches", "format"}, {"degenerate", "other-strand", "rna"});
  const Format format = formatFrom(options);
  if (options.positional().size() != 2) throw CliError("give a pattern and one sequence file");
  const std::string given = parsePattern(options.positional()[0]);
  const long mismatches = options.integer("mismatches", 0);
  if (mismatches < 0) throw CliError("--mismatches must not be negative");
  // Keeps the value within the 32-bit integer it is cast to for the search.
  if (mismatches > 1000000) throw CliError("--mismatches is too large");
  const bool otherStrand = options.has("other-strand");
  // Turning the pattern round, and not the sequence, means that hits are already start positions
  // on the given strand and need no conversion.
  const std::string pattern = otherStrand ? otherStrandPattern(given, options.has("rna")) : given;
  const std::vector<Record> records = readSequences(options.positional()[1]);

  std::ostringstream out;
  if (format == Format::Tsv) out << "sequence\tposition\n";
  else out << "[";
  for (std::size_t ri = 0; ri < records.size(); ++ri) {
    const Record& record = records[ri];
    // Positions are 32-bit from here on, so the length is tested before it is narrowed.
    if (record.letters.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CliError("sequence '" + record.name + "' is too long");
    const auto length = static_cast<std::int32_t>(record.letters.size());
    BitArray hits(length);
    searchAlternatives(pattern, record.letters.data(), length, static_cast<std::int32_t>(mismatches),
                       options.has("degenerate"), hits);
    if (format == Format::Json) out << (ri ? "," : "") << "\n{\"sequence\":" << jsonString(record.name) << ",\"positions\":[";
    // Reset for each record, so that the first position in its JSON array has no comma before it.
    bool first = true;
    // A record without hits adds no TSV row, but in JSON it still appears with an empty positions
    // array.
    for (std::int32_t p = 0; p < length; ++p) {
      if (!hits.isSet(p)) continue;
      if (format == Format::Tsv) {
        out << record.name << '\t' << p + 1 << '\n';
      } else {
        out << (first ? "" : ",") << p + 1;
        first = false;
      }
    }
    if (format == Format::Json) out << "]}";
  }
  if (format == Format::Json) out << "\n]\n";
  std::cout << out.str();
  return 0;
}

// Runs before main; the usage text is complete in itself, as this command takes no reaction
// conditions.
const CommandRegistration registration{
    "find", {"positions of a pattern (alternatives, mismatches, IUPAC codes) in a sequence", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
