// Loads a DLL the way the JVM does (LoadLibraryA, which runs its initialisation) and resolves
// each export name read from standard input, one per line, with GetProcAddress. Exits 0
// when the DLL loads and every name resolves. Built and run under Wine by
// tools/windows-tests.sh.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dll_probe DLL < names\n");
    return 2;
  }
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    std::fprintf(stderr, "dll_probe: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  int total = 0;
  int missing = 0;
  std::string name;
  while (std::getline(std::cin, name)) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) continue;
    ++total;
    if (GetProcAddress(dll, name.c_str()) == nullptr) {
      std::fprintf(stderr, "dll_probe: %s not found in %s\n", name.c_str(), argv[1]);
      ++missing;
    }
  }
  FreeLibrary(dll);
  std::printf("dll_probe: %s loaded, %d of %d names resolved\n", argv[1], total - missing, total);
  return missing == 0 && total > 0 ? 0 : 1;
}
