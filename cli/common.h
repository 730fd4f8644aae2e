// Shared pieces of the tavrel commands: option parsing, numbers, reaction conditions, output
// formats, messages and errors. A command throws CliError for bad input; main prints it as
// one line on standard error and exits with status 2.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input.h"

namespace tavrel::cli {

struct CliError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Version of the tool, printed by `tavrel --version`.
inline constexpr const char* kVersion = "1.1.0";

// Command-line options: `--name value`, `--name=value` and flags; `--` ends the options
// (every later argument is positional), and a lone `-` is positional (standard input).
// Anything else that starts with '-' is an option, and options the command does not
// declare are errors.
class Options {
 public:
  Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
          const std::set<std::string>& flags);
  const std::vector<std::string>& positional() const { return mPositional; }
  bool has(const std::string& name) const { return mValues.count(name) > 0 || mFlags.count(name) > 0; }
  std::string get(const std::string& name, const std::string& fallback) const;
  // The option's value as a number inside [lo, hi] (see parseNumber), or the fallback.
  double number(const std::string& name, double fallback, double lo, double hi) const;
  long integer(const std::string& name, long fallback, long lo, long hi) const;
  // Any finite number / any whole number that fits a long.
  double number(const std::string& name, double fallback) const;
  long integer(const std::string& name, long fallback) const;

 private:
  std::vector<std::string> mPositional;
  std::map<std::string, std::string> mValues;
  std::set<std::string> mFlags;
};

// The one reader of numbers given on the command line or in files: the whole text must be
// a number (whole when `whole`) inside [lo, hi]; otherwise a CliError that names `what`
// and the accepted range, e.g. "--conc needs a number from 0.001 to 1e+07, not 'x'".
double parseNumber(const std::string& text, const std::string& what, double lo, double hi);
long parseWhole(const std::string& text, const std::string& what, long lo, long hi);

// At most `most` characters of the text, quoted, with non-printable bytes escaped as \xNN
// and "..." where it was cut: safe to put into a one-line message.
std::string excerpt(std::string_view text, std::size_t most = 40);

// The text with <, >, & and " written as XML entities and control bytes left out: safe in
// SVG text and attribute values.
std::string xmlEscaped(std::string_view text);

// Physical ranges of the reaction conditions. Outside them the model's terms are not
// meaningful (or not finite in the float arithmetic they are used in).
inline constexpr double kMinTemperature = -50, kMaxTemperature = 150;  // deg C
inline constexpr double kMaxNa = 5000, kMaxMg = 1000;                   // mM
inline constexpr double kMinConc = 1e-3, kMaxConc = 1e7;               // nM (1 pM .. 10 mM)
inline constexpr double kMinSalt = 0.1;  // mM, monovalent-equivalent

// Reaction conditions shared by the thermodynamic commands, with realistic PCR defaults.
struct Conditions {
  double na = 50.0;          // mM monovalent cations
  double mg = 1.5;           // mM Mg2+
  double oligoConc = 250.0;  // nM
  double temperature = 37.0; // deg C, for free energies
  bool rna = false;

  static const std::set<std::string>& valuedOptions();  // --na --mg --conc --temp
  static const std::set<std::string>& flagOptions();    // --rna
  static Conditions from(const Options& options);
  float salt() const;      // monovalent-equivalent salt in mM
  float lnConc() const;    // entropy term of the oligo concentration
  float saltTerm() const;  // salt correction of Tm, tenths of a degree
  // The conditions as JSON members (no braces).
  std::string jsonMembers(bool withConc) const;
};

// Help text of the condition options, saying what depends on the salt.
const char* conditionsHelp();

// The hairpin loop scale at these conditions; when it is below 1 (monovalent-equivalent salt
// under 100 mM) a warning goes to standard error, once per run.
float hairpinLoopScaleWarned(const Conditions& conditions);

enum class Format { Tsv, Json };
Format formatFrom(const Options& options);  // --format tsv|json (default tsv)

// Upper-cased letters of an oligo given on the command line; rejects anything that is not
// a nucleotide code.
std::string parseOligo(const std::string& text, const std::string& what);
bool isNucleotideCode(char upper);
// The longest oligo the duplex searches (dimer, duplex) take. Their chain search grows
// about as the cube of the length on the worst inputs measured (poly-G against (CCA)n,
// periodic self-dimers, many-run diagonals): under half a second at this length, several
// seconds at twice it.
inline constexpr std::size_t kMaxDuplexOligo = 4000;
// Rejects an oligo longer than kMaxDuplexOligo with a clear message.
void checkDuplexLength(const std::string& letters, const std::string& what);

// A 1-based inclusive region "A-B" with 1 <= A <= B (CliError naming `what` otherwise).
struct Span {
  long first = 0;
  long last = 0;
};
Span parseSpan(const std::string& text, const std::string& what);

// The longest pattern `find` takes: its search costs the pattern's length at every position.
inline constexpr std::size_t kMaxPattern = 1000;
// A search pattern: nucleotide codes, alternatives separated by '+'; upper-cased.
std::string parsePattern(const std::string& text);

// A file replaced in one step: a new, uniquely named temporary file is created beside it
// when the object is made (exclusively, so neither a link planted at some name nor a
// concurrent run can redirect or disturb it), and commit() fills it, gives it the mode of
// the file it replaces and renames it over the target. Standard output is flushed first:
// if it cannot be written, the target is not touched. A temporary that is not committed is
// removed, on every path: errors, and the signals that end a run (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE from a closed output pipe).
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void commit(const std::string& content);

 private:
  void fail(const std::string& why);
  std::string mPath, mTemporary;
  int mFd = -1;
  int mSlot = -1;  // where the signal handler finds the temporary's name
  unsigned mMode = 0;
};

// Writes a file in one step through an AtomicFile: a failed run leaves no partial file and
// the target as it was.
void writeFileAtomically(const std::string& path, const std::string& content);

// Flushes standard output; a CliError when it cannot be written (a full device, a closed pipe).
void flushStandardOutput();

std::string jsonString(const std::string& s);
// A JSON array of strings.
std::string jsonArray(const std::vector<std::string>& items);
// A float printed with the given number of decimals. Never prints inf or nan: a value that
// is not finite is a logic error (conditions are range-checked), reported as an exception.
std::string fixed(double v, int decimals);

}  // namespace tavrel::cli
