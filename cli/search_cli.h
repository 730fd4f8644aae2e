// What the search commands share: their settings, from the defaults and a --params file.
#pragma once

#include <string>

#include "cli/common.h"
#include "search/search_settings.h"

namespace tavrel::cli {

// The defaults, overridden by the file named by --params when given. An unreadable file or
// a bad line is a CliError naming the file and line.
SearchSettings searchSettingsFrom(const Options& options);
SearchSettings readSearchSettingsFile(const std::string& path);

}  // namespace tavrel::cli
