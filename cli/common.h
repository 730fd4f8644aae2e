// Shared pieces of the tavrel commands: option parsing, reaction conditions, sequence
// input, output formats and errors. A command throws CliError for bad input; main prints
// it as one line on standard error and exits with status 2.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::cli {

struct CliError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Command-line options: `--name value`, `--name=value` and flags; everything else is a
// positional argument. Options not declared by the command are errors.
class Options {
 public:
  Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
          const std::set<std::string>& flags);
  const std::vector<std::string>& positional() const { return mPositional; }
  bool has(const std::string& name) const { return mValues.count(name) > 0 || mFlags.count(name) > 0; }
  std::string get(const std::string& name, const std::string& fallback) const;
  double number(const std::string& name, double fallback) const;
  long integer(const std::string& name, long fallback) const;

 private:
  std::vector<std::string> mPositional;
  std::map<std::string, std::string> mValues;
  std::set<std::string> mFlags;
};

// Reaction conditions shared by the thermodynamic commands, with realistic PCR defaults.
struct Conditions {
  double na = 50.0;          // mM monovalent cations
  double mg = 1.5;           // mM Mg2+
  double oligoConc = 250.0;  // nM
  double temperature = 25.0; // deg C, for free energies
  bool rna = false;

  static const std::set<std::string>& valuedOptions();  // --na --mg --conc --temp
  static const std::set<std::string>& flagOptions();    // --rna
  static Conditions from(const Options& options);
  float salt() const;      // monovalent-equivalent salt in mM
  float lnConc() const;    // entropy term of the oligo concentration
  float saltTerm() const;  // salt correction of Tm, tenths of a degree
};

enum class Format { Tsv, Json };
Format formatFrom(const Options& options);  // --format tsv|json (default tsv)

struct Record {
  std::string name;
  std::string letters;
};

// Upper-cased letters of an oligo given on the command line; rejects anything that is not
// a nucleotide code.
std::string parseOligo(const std::string& text, const std::string& what);
// The longest oligo the duplex searches (dimer, duplex) take. Their chain search grows
// about as the cube of the length on the worst inputs measured (poly-G against (CCA)n,
// periodic self-dimers, many-run diagonals): under half a second at this length, several
// seconds at twice it.
inline constexpr std::size_t kMaxDuplexOligo = 4000;
// Rejects an oligo longer than kMaxDuplexOligo with a clear message.
void checkDuplexLength(const std::string& letters, const std::string& what);

// Records of a FASTA file, or one record of a raw sequence (whitespace and digits ignored,
// as in GenBank-style listings). Errors on an unreadable file, an empty sequence or a
// letter outside the nucleotide codes, naming the line.
std::vector<Record> readSequences(const std::string& path);

// Writes a file in one step: into a temporary file beside it, then renamed over it, so a
// failed run leaves no partial file.
void writeFileAtomically(const std::string& path, const std::string& content);

std::string jsonString(const std::string& s);
// A JSON array of strings.
std::string jsonArray(const std::vector<std::string>& items);
// A float printed with the given number of decimals.
std::string fixed(double v, int decimals);

}  // namespace tavrel::cli
