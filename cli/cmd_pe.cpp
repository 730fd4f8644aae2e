// tavrel pe: priming efficiency of an oligo, perfect or against an aligned target.
#include <cctype>
#include <iostream>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "priming/pe_calculator.h"

namespace tavrel::cli {
namespace {

// Computes the priming efficiency of one oligo and prints it as a single TSV row or JSON object.
// With --target, both strings go through parseAligned, must have equal length, and are scored by
// actualPE; without it the oligo goes through parseOligo and is scored by perfectPE. The
// calculator has to be initialised with the RNA or DNA choice before either call.
const char* kUsage =
    "usage: tavrel pe OLIGO [--target TARGET] [options]\n"
    "\n"
    "Priming efficiency of the oligo (5' to 3'): how well its 3' end primes synthesis, on a\n"
    "scale where a perfectly paired 50-nucleotide CG repeat scores 1000. Without a target,\n"
    "the oligo paired perfectly; with one, the oligo against the target aligned under it,\n"
    "letter under letter: the target repeats the oligo's letters where it pairs, '-' marks a\n"
    "gap (in either string) and '*' a position beyond the template's end.\n"
    "\n"
    "  --target TARGET  the aligned target, as long as the oligo\n"
    "  --rna            RNA parameters\n"
    "  --format F       tsv (default) or json\n";

// Upper-cased letters of an aligned string: nucleotide codes, '-' and (in a target) '*'.
std::string parseAligned(const std::string& text, const std::string& what, bool stopAllowed) {
  // '-' is in the list because both strings may hold gaps; '*' is left out and allowed separately
  // for the target.
  static const std::string codes = "ACGTURYMKSWBDHVNIXZ-";
  std::string letters;
  for (char c : text) {
    // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte can be.
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "ac-g*" passes as a target and becomes "AC-G*"; as an oligo it is refused at the '*'. The
    // message quotes the letter as typed, before upper-casing.
    if (codes.find(u) == std::string::npos && !(stopAllowed && u == '*'))
      throw CliError(what + " '" + text + "': '" + std::string(1, c) + "' is not a nucleotide code" +
                     (stopAllowed ? ", '-' or '*'" : " or '-'"));
    letters.push_back(u);
  }
  if (letters.empty()) throw CliError(what + " is empty");
  if (letters.size() > 32000) throw CliError(what + " is longer than 32000 letters");
  return letters;
}

int run(const std::vector<std::string>& args) {
  const Options options(args, {"target", "format"}, {"rna"});
  const Format format = formatFrom(options);
  if (options.positional().size() != 1) throw CliError("give exactly one oligo (see `tavrel help pe`)");
  const bool aligned = options.has("target");
  // Gaps make sense only against a target, so an oligo given alone takes the ordinary parser
  // instead.
  const std::string oligo = aligned ? parseAligned(options.positional()[0], "oligo", false)
                                    : parseOligo(options.positional()[0], "oligo");
  std::string target;
  if (aligned) {
    target = parseAligned(options.get("target", ""), "target", true);
    // Position i of the oligo is compared with position i of the target, so a length difference
    // must be filled with '-' or '*' by the user: ACGT-A needs a target of six characters.
    if (target.size() != oligo.size())
      throw CliError("the target has " + std::to_string(target.size()) + " letters, the oligo " +
                     std::to_string(oligo.size()) + ": they must be aligned letter under letter");
  }

  PECalculator calculator;
  initPECalculator(calculator, options.has("rna"));
  // The last argument names the gap character and must match the '-' that parseAligned lets
  // through.
  const int pe = aligned ? calculator.actualPE(oligo.c_str(), target.c_str(), '-') : calculator.perfectPE(oligo.c_str());

  std::ostringstream out;
  if (format == Format::Tsv) {
    // Without a target the column reads "perfect"; the JSON form uses null there.
    out << "oligo\ttarget\tPE\n" << oligo << '\t' << (aligned ? target : "perfect") << '\t' << pe << '\n';
  } else {
    out << "{\"oligo\":" << jsonString(oligo) << ",\"target\":" << (aligned ? jsonString(target) : "null")
        << ",\"rna\":" << (options.has("rna") ? "true" : "false") << ",\"PE\":" << pe << "}\n";
  }
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{"pe", {"priming efficiency of an oligo, perfect or at a target", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
