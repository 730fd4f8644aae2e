// Opening a file with the program the desktop associates with it.
#pragma once

#include <string>

namespace tavrel {

// Asks the platform to open `path` and returns at once, without waiting for the opener
// and without reporting whether it succeeded. On Windows this is the shell's "open" verb
// (ShellExecuteA). Elsewhere the desktop's opener `xdg-open` is started directly (found on
// the PATH, no shell in between) with the path as its one argument; the path is never
// parsed by a shell. An empty path opens nothing.
void openWithDesktop(const std::string& path);

}  // namespace tavrel
