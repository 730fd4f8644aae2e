// tavrel: oligonucleotide analysis from the command line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "cli/command.h"
#include "cli/common.h"

namespace tavrel::cli {

// The table is built on the first call, so code that runs during static initialisation already
// gets a constructed map. Being a std::map, it also lists the commands in name order in the
// overview.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}

namespace {

void printOverview() {
  std::cout << "usage: tavrel <command> [arguments]\n\ncommands:\n";
  for (const auto& [name, command] : commands()) {
    // Summaries line up at column 16 after the indent: a 4-letter name gets 12 spaces. The size
    // test keeps the unsigned subtraction from wrapping for longer names, which get one space.
    std::cout << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ')
              << command.summary << "\n";
  }
  std::cout << "\n`tavrel help <command>` shows a command's usage; `tavrel --version` the version.\n"
               "Free energies are at 37 C unless --temp says otherwise; dH, dS and dG are the 1 M\n"
               "NaCl values of the model (salt changes only Tm and the hairpin loop term).\n";
}

}  // namespace
}  // namespace tavrel::cli

int main(int argc, char** argv) {
  using namespace tavrel::cli;
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.empty() || all[0] == "help" || all[0] == "--help" || all[0] == "-h") {
    // Only the word help takes a command name; `--help tm` falls through to the overview.
    if (all.size() >= 2 && all[0] == "help") {
      const auto it = commands().find(all[1]);
      if (it == commands().end()) {
        std::cerr << "tavrel: unknown command " << excerpt(all[1]) << "\n";
        return 2;
      }
      std::cout << it->second.usage;
      return 0;
    }
    printOverview();
    // Running without arguments counts as a usage error, so it shares status 2 with an unknown
    // command.
    return all.empty() ? 2 : 0;
  }
  if (all[0] == "--version" || all[0] == "version") {
    std::cout << "tavrel " << kVersion << "\n";
    return 0;
  }
  const auto it = commands().find(all[0]);
  if (it == commands().end()) {
    std::cerr << "tavrel: unknown command " << excerpt(all[0]) << " (try `tavrel help`)\n";
    return 2;
  }
  const std::vector<std::string> args(all.begin() + 1, all.end());
  // The scan stops at "--", so a later argument spelled -h still reaches the command.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::cout << it->second.usage;
      return 0;
    }
  }
  try {
    const int status = it->second.run(args);
    // Buffered output may fail only when flushed, for example on a full disk, so the stream is
    // checked after the flush and before the command's status is returned.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "tavrel: cannot write the output\n";
      return 1;
    }
    return status;
  } catch (const CliError& e) {
    std::cerr << "tavrel " << all[0] << ": " << e.what() << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "tavrel " << all[0] << ": out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "tavrel " << all[0] << ": " << excerpt(e.what(), 300) << "\n";
    return 1;
  }
}
