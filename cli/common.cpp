#include "cli/common.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chem/stability.h"

namespace tavrel::cli {

Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      mPositional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    const std::size_t eq = name.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (valued.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw CliError("option --" + name + " needs a value");
        value = args[++i];
      }
      mValues[name] = value;
    } else if (flags.count(name) && !inlineValue) {
      mFlags.insert(name);
    } else {
      throw CliError("unknown option --" + name);
    }
  }
}

std::string Options::get(const std::string& name, const std::string& fallback) const {
  const auto it = mValues.find(name);
  return it == mValues.end() ? fallback : it->second;
}

double Options::number(const std::string& name, double fallback) const {
  const auto it = mValues.find(name);
  if (it == mValues.end()) return fallback;
  const char* text = it->second.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v))
    throw CliError("option --" + name + " needs a number, not '" + it->second + "'");
  return v;
}

long Options::integer(const std::string& name, long fallback) const {
  const auto it = mValues.find(name);
  if (it == mValues.end()) return fallback;
  const char* text = it->second.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0)
    throw CliError("option --" + name + " needs a whole number, not '" + it->second + "'");
  return v;
}

const std::set<std::string>& Conditions::valuedOptions() {
  static const std::set<std::string> names{"na", "mg", "conc", "temp"};
  return names;
}

const std::set<std::string>& Conditions::flagOptions() {
  static const std::set<std::string> names{"rna"};
  return names;
}

Conditions Conditions::from(const Options& options) {
  Conditions c;
  c.na = options.number("na", c.na);
  c.mg = options.number("mg", c.mg);
  c.oligoConc = options.number("conc", c.oligoConc);
  c.temperature = options.number("temp", c.temperature);
  c.rna = options.has("rna");
  if (c.na < 0) throw CliError("--na must not be negative");
  if (c.mg < 0) throw CliError("--mg must not be negative");
  if (c.oligoConc <= 0) throw CliError("--conc must be above zero");
  if (c.na + c.mg <= 0) throw CliError("--na and --mg cannot both be zero");
  if (c.temperature < -273.15) throw CliError("--temp is below absolute zero");
  return c;
}

float Conditions::salt() const {
  return calculateSaltConc(static_cast<float>(na), static_cast<float>(mg));
}
float Conditions::lnConc() const {
  return calculateLnConc(static_cast<float>(oligoConc * 1000.0));  // nM to pM
}
float Conditions::saltTerm() const { return calculateLogSaltConc(salt()); }

Format formatFrom(const Options& options) {
  const std::string f = options.get("format", "tsv");
  if (f == "tsv") return Format::Tsv;
  if (f == "json") return Format::Json;
  throw CliError("--format must be tsv or json, not '" + f + "'");
}

namespace {

bool isNucleotideCode(char c) {
  static const std::string codes = "ACGTURYMKSWBDHVNIXZ";
  return codes.find(c) != std::string::npos;
}

}  // namespace

std::string parseOligo(const std::string& text, const std::string& what) {
  std::string letters;
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!isNucleotideCode(u))
      throw CliError(what + " '" + text + "': '" + std::string(1, c) + "' is not a nucleotide code");
    letters.push_back(u);
  }
  if (letters.empty()) throw CliError(what + " is empty");
  if (letters.size() > 32000) throw CliError(what + " is longer than 32000 letters");
  return letters;
}

void checkDuplexLength(const std::string& letters, const std::string& what) {
  if (letters.size() > kMaxDuplexOligo)
    throw CliError(what + " has " + std::to_string(letters.size()) + " letters; the duplex search takes oligos of up to " +
                   std::to_string(kMaxDuplexOligo));
}

std::vector<Record> readSequences(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CliError("cannot read " + path);
  std::vector<Record> records;
  std::string line;
  long lineNumber = 0;
  bool fasta = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '>') {
      fasta = true;
      records.push_back({line.substr(1), {}});
      continue;
    }
    if (!line.empty() && line[0] == ';') continue;  // FASTA comment
    if (records.empty()) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      records.push_back({path, {}});
    }
    std::string& letters = records.back().letters;
    for (char c : line) {
      if (std::isspace(static_cast<unsigned char>(c)) || (!fasta && std::isdigit(static_cast<unsigned char>(c))))
        continue;
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!isNucleotideCode(u) && u != '-' && u != '*')
        throw CliError(path + ":" + std::to_string(lineNumber) + ": '" + std::string(1, c) +
                       "' is not a nucleotide code");
      letters.push_back(u);
    }
  }
  if (in.bad()) throw CliError("cannot read " + path);
  if (records.empty()) throw CliError(path + " holds no sequence");
  for (const Record& r : records)
    if (r.letters.empty()) throw CliError(path + ": sequence '" + r.name + "' is empty");
  return records;
}

void writeFileAtomically(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp-tavrel";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw CliError("cannot write " + path);
    out << content;
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      throw CliError("cannot write " + path);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw CliError("cannot write " + path);
  }
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += jsonString(items[i]);
  }
  return out + "]";
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  // A value that rounds to zero prints as 0, never as -0.
  std::string text = buf;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace tavrel::cli
