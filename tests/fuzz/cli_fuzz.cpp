// libFuzzer target over the tool's readers: sequence files (FASTA, GenBank, EMBL, raw, gzip),
// oligo and pair lists, protein files, enzyme and pattern files, search settings files, the
// option parser with the reaction conditions and number ranges, regions, sites and patterns.
// Every reader must either return or throw CliError; anything else (another exception, a
// crash, a sanitizer finding) is a fault. Built and run by scripts/fuzz.sh cli.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/input.h"
#include "cli/restriction_cli.h"
#include "cli/search_cli.h"

using namespace tavrel::cli;

namespace {

// The bytes as a file the readers open by name; gzip-compressed when asked.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size, bool gzip) {
    mFd = memfd_create("cli_fuzz", 0);
    if (mFd < 0) return;
    if (gzip) {
      gzFile g = gzdopen(dup(mFd), "wb");
      if (g != nullptr) {
        if (size > 0) gzwrite(g, data, static_cast<unsigned>(size));
        gzclose(g);
      }
    } else if (size > 0 && write(mFd, data, size) != static_cast<ssize_t>(size)) {
      close(mFd);
      mFd = -1;
      return;
    }
    lseek(mFd, 0, SEEK_SET);
    mPath = "/proc/self/fd/" + std::to_string(mFd);
  }
  ~MemoryFile() {
    if (mFd >= 0) close(mFd);
  }
  const std::string& path() const { return mPath; }
  bool ok() const { return mFd >= 0; }

 private:
  int mFd = -1;
  std::string mPath;
};

// Arguments: the bytes split at NUL.
std::vector<std::string> argumentsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }
  return args;
}

void readers(int which, const uint8_t* data, size_t size, bool gzip) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  switch (which) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      MemoryFile file(data, size, gzip);
      if (!file.ok()) return;
      if (which == 0) {
        for (const Record& r : readSequences(file.path()))
          if (r.letters.empty()) __builtin_trap();
      } else if (which == 1) {
        readOligoList(file.path(), false, 1000);
      } else if (which == 2) {
        readOligoList(file.path(), true, 1000);
      } else if (which == 3) {
        readProteins(file.path());
      } else if (which == 4) {
        for (const Enzyme& e : readEnzymeFile(file.path()))
          if (e.site.empty()) __builtin_trap();
      } else {
        readPatternFile(file.path(), 79);
      }
      return;
    }
    case 6: {
      MemoryFile file(data, size, gzip);
      if (file.ok()) readSearchSettingsFile(file.path());
      return;
    }
    case 7: {
      std::set<std::string> valued = Conditions::valuedOptions();
      valued.insert({"format", "window", "region"});
      const Options options(argumentsOf(data, size), valued, Conditions::flagOptions());
      const Conditions c = Conditions::from(options);
      // Accepted conditions give finite terms and printable values.
      fixed(c.lnConc(), 3);
      fixed(c.saltTerm(), 3);
      fixed(c.salt(), 3);
      formatFrom(options);
      options.integer("window", 1, 1, 1000000);
      if (options.has("region")) parseSpan(options.get("region", ""), "--region");
      return;
    }
    case 8: parseSpan(text, "--region"); return;
    case 9: parseSite("X", text, "site"); return;
    case 10: parsePattern(text); return;
    case 11: parseOligo(text, "oligo"); return;
    default: {
      try {
        const double v = parseNumber(text, "--x", -1e6, 1e6);
        if (!(v >= -1e6 && v <= 1e6)) __builtin_trap();
      } catch (const CliError&) {
      }
      // Messages and JSON strings: no raw control byte ever gets through.
      for (const std::string& shown : {excerpt(text), jsonString(text)})
        for (char c : shown)
          if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int which = data[0] % 13;
  const bool gzip = (data[0] & 0x80) != 0;
  try {
    readers(which, data + 1, size - 1, gzip);
  } catch (const CliError&) {
  }
  return 0;
}
