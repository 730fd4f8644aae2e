// tavrel params: every search setting with its value, unit and meaning.
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/search_cli.h"

namespace tavrel::cli {
namespace {

// Loads the search settings, from the defaults or with a file laid over them, and writes them to
// standard output in the form that --params reads. Loading and writing are both done by the shared
// settings functions, so a setting added there needs no change here.
const char* kUsage =
    "usage: tavrel params [--params FILE]\n"
    "\n"
    "Prints every setting of the primer and probe searches as a 'name = value' file, each\n"
    "with its unit and meaning: the defaults, or the defaults overridden by FILE. Save it,\n"
    "edit it and hand it to the search commands with --params FILE.\n"
    "\n"
    "The defaults aim at ordinary PCR primers: Tm 57-63 C around a target of 60 C, 18 to 25\n"
    "letters, products of 100 to 300 letters, 50 mM Na+, 1.5 mM Mg2+, 250 nM oligo, free\n"
    "energies at 37 C. Free energies are in kcal/mol (negative = stable).\n"
    "\n"
    "  --params FILE  start from the settings in FILE\n";

int run(const std::vector<std::string>& args) {
  Options options(args, {"params"}, {});
  // Refuses `tavrel params FILE`, which would otherwise print the defaults and silently ignore the
  // file.
  if (!options.positional().empty()) throw CliError("unexpected argument '" + options.positional()[0] + "'");
  writeSearchSettings(std::cout, searchSettingsFrom(options));
  return 0;
}

const CommandRegistration registration("params", {"search settings: defaults, units and meanings", kUsage, run});

}  // namespace
}  // namespace tavrel::cli
