// The tavrel command registry. Each command lives in its own file cli/cmd_<name>.cpp and
// registers itself with a static CommandRegistration, so adding a command touches no other
// file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavrel::cli {

struct Command {
  std::string summary;  // one line for the command list
  std::string usage;    // full usage text of `tavrel help <name>`
  int (*run)(const std::vector<std::string>& args);
};

std::map<std::string, Command>& commands();

struct CommandRegistration {
  CommandRegistration(const std::string& name, Command command) { commands()[name] = command; }
};

}  // namespace tavrel::cli
