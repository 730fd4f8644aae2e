#include "cli/search_cli.h"

#include <fstream>

namespace tavrel::cli {

SearchSettings readSearchSettingsFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw CliError("cannot read the settings file '" + path + "'");
  try {
    return readSearchSettings(in, path);
  } catch (const SettingsError& e) {
    throw CliError(e.what());
  }
}

SearchSettings searchSettingsFrom(const Options& options) {
  if (!options.has("params")) return defaultSearchSettings();
  return readSearchSettingsFile(options.get("params", ""));
}

}  // namespace tavrel::cli
