/*
 * Turns command-line text into checked values and writes results out for the commands. Options
 * only sorts the arguments; the parsers read a value when it is asked for and throw a CliError
 * that quotes bad input through excerpt. Conditions uses them, then checks salt and concentration
 * as a whole. For output, fixed and jsonString format values, while AtomicFile fills a temporary
 * beside the target and renames it. The temporary's name also sits in a process-wide table read by
 * a signal handler, so a slot must be taken and released in step with the file.
 */
#include "cli/common.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chem/hairpin.h"
#include "chem/stability.h"

namespace tavrel::cli {

// Positionals and options may be mixed in any order. Only names are checked here; a value is kept
// as text until a getter reads it, so a malformed number is reported at that later point.
Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as positionals. The empty test also has to come
    // before a[0] is looked at.
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
      mPositional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // At least two characters are left here, as a lone "-" was taken above. A positional such as
    // "-5" is accepted only after "--".
    if (a[1] != '-')
      throw CliError("unknown option " + excerpt(a) + " (an argument that starts with '-' goes after '--')");
    std::string name = a.substr(2), value;
    // Splits at the first '=', so a value may contain more of them: --params=a=b.txt gives the
    // name params and the value a=b.txt.
    const std::size_t eq = name.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (valued.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw CliError("option --" + name + " needs a value");
        // The next argument is taken whatever it looks like, so --tm -5 works and needs no '='.
        // Advancing i keeps it from being read again as an argument of its own.
        value = args[++i];
      }
      // An option given twice keeps its last value.
      mValues[name] = value;
    } else if (flags.count(name) && !inlineValue) {
      mFlags.insert(name);
    } else if (flags.count(name)) {
      throw CliError("option --" + name + " takes no value");
    } else {
      throw CliError("unknown option " + excerpt("--" + name));
    }
  }
}

// The fallback stands in only for an option that is absent. One given as --format= returns its
// empty value.
std::string Options::get(const std::string& name, const std::string& fallback) const {
  const auto it = mValues.find(name);
  return it == mValues.end() ? fallback : it->second;
}

// The range applies to the text the user gave; the fallback is returned unchecked.
double Options::number(const std::string& name, double fallback, double lo, double hi) const {
  const auto it = mValues.find(name);
  return it == mValues.end() ? fallback : parseNumber(it->second, "--" + name, lo, hi);
}

// Works as number does, but the text must be a whole number: "3.0" is refused.
long Options::integer(const std::string& name, long fallback, long lo, long hi) const {
  const auto it = mValues.find(name);
  return it == mValues.end() ? fallback : parseWhole(it->second, "--" + name, lo, hi);
}

// The outermost finite values stand for no limit, and rangeText knows them as such, so the error
// message then names no range.
double Options::number(const std::string& name, double fallback) const {
  return number(name, fallback, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
}

long Options::integer(const std::string& name, long fallback) const {
  return integer(name, fallback, std::numeric_limits<long>::min(), std::numeric_limits<long>::max());
}

namespace {

// Gives the middle part of an error message, with its own leading space: 0 and 5000 give " from 0
// to 5000". An end at the limit of double counts as open and is left out.
std::string rangeText(double lo, double hi) {
  auto text = [](double v) {
    if (v <= -std::numeric_limits<double>::max()) return std::string("any");
    if (v >= std::numeric_limits<double>::max()) return std::string("any");
    std::ostringstream s;
    s << v;
    return s.str();
  };
  if (lo <= -std::numeric_limits<double>::max() && hi >= std::numeric_limits<double>::max()) return "";
  if (lo <= -std::numeric_limits<double>::max()) return " up to " + text(hi);
  if (hi >= std::numeric_limits<double>::max()) return " of at least " + text(lo);
  return " from " + text(lo) + " to " + text(hi);
}

// The same for whole numbers, with the ends of long as the open limits. It stays in long, so large
// limits are printed with all their digits.
std::string wholeRangeText(long lo, long hi) {
  const bool noLo = lo == std::numeric_limits<long>::min(), noHi = hi == std::numeric_limits<long>::max();
  if (noLo && noHi) return "";
  if (noLo) return " up to " + std::to_string(hi);
  if (noHi) return " of at least " + std::to_string(lo);
  return " from " + std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace

// The whole text must be the number. Comparing size with strlen refuses an embedded null
// character, and the isspace test refuses leading blanks, which strtod would skip. "inf", "nan"
// and an overflow such as 1e999 fail isfinite. Empty text fails the first test, as strtod then
// leaves end at begin.
double parseNumber(const std::string& text, const std::string& what, double lo, double hi) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  // strtod reports underflow (a value too small for a double, or a subnormal) as ERANGE:
  // such a value is taken as it reads and judged by the range below.
  const bool parsed = end != begin && *end == '\0' && text.size() == std::strlen(begin) &&
                      !std::isspace(static_cast<unsigned char>(text[0])) && std::isfinite(v);
  if (!parsed || v < lo || v > hi)
    throw CliError(what + " needs a number" + rangeText(lo, hi) + ", not " + excerpt(text));
  return v;
}

long parseWhole(const std::string& text, const std::string& what, long lo, long hi) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol answers an overflow with the nearest limit of long and tells it apart only through
  // errno, which it never clears itself. Without this line an older error would make a good number
  // fail.
  errno = 0;
  // Base 10 is fixed: "010" reads as 10, and "0x10" is refused because reading stops at the x.
  const long v = std::strtol(begin, &end, 10);
  const bool parsed = end != begin && *end == '\0' && errno == 0 && text.size() == std::strlen(begin) &&
                      !std::isspace(static_cast<unsigned char>(text[0]));
  if (!parsed || v < lo || v > hi)
    throw CliError(what + " needs a whole number" + wholeRangeText(lo, hi) + ", not " + excerpt(text));
  return v;
}

// Control characters, tabs and line breaks among them, are dropped. A single quote passes
// unchanged, so an attribute value made from this text has to stand in double quotes.
std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

// Quotes input for a message so that it stays on one line in printable ASCII: a tab becomes \x09.
// The limit counts characters of the input, not of the result, so an escaped one counts once.
// Longer text ends in "...".
std::string excerpt(std::string_view text, std::size_t most) {
  std::string out = "'";
  std::size_t shown = 0;
  for (char c : text) {
    if (shown >= most) {
      out += "...";
      break;
    }
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || c == '\\' || c == '\'') {
      char buf[8];
      if (c == '\\' || c == '\'') std::snprintf(buf, sizeof buf, "\\%c", c);
      else std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(b));
      out += buf;
    } else {
      out += c;
    }
    ++shown;
  }
  return out + "'";
}

// A command that takes conditions must pass these names and those of flagOptions to Options;
// otherwise they are refused as unknown before from can read them.
const std::set<std::string>& Conditions::valuedOptions() {
  static const std::set<std::string> names{"na", "mg", "conc", "temp"};
  return names;
}

const std::set<std::string>& Conditions::flagOptions() {
  static const std::set<std::string> names{"rna"};
  return names;
}

// The defaults are the values of a fresh Conditions. Each number is checked against its own range
// first, then the terms calculated from them.
Conditions Conditions::from(const Options& options) {
  Conditions c;
  c.na = options.number("na", c.na, 0, kMaxNa);
  c.mg = options.number("mg", c.mg, 0, kMaxMg);
  c.oligoConc = options.number("conc", c.oligoConc, kMinConc, kMaxConc);
  c.temperature = options.number("temp", c.temperature, kMinTemperature, kMaxTemperature);
  c.rna = options.has("rna");
  // Sodium and magnesium are judged together, since one may be 0 when the other suffices: by the
  // formula in conditionsHelp, 1.5 mM Mg2+ alone gives about 154.9 mM. The negated comparison also
  // catches a result that is not a number.
  if (!(c.salt() >= kMinSalt))
    throw CliError("--na and --mg give " + fixed(c.salt(), 4) + " mM monovalent-equivalent salt; the model needs at least " +
                   fixed(kMinSalt, 1) + " mM");
  if (!std::isfinite(c.lnConc()) || !std::isfinite(c.saltTerm()))
    throw CliError("the conditions give no finite salt or concentration term");
  return c;
}

float Conditions::salt() const {
  return calculateSaltConc(static_cast<float>(na), static_cast<float>(mg));
}
// 250 nM is passed on as 250000.
float Conditions::lnConc() const {
  return calculateLnConc(static_cast<float>(oligoConc * 1000.0));  // nM to pM
}
float Conditions::saltTerm() const { return calculateLogSaltConc(salt()); }

// Gives the members without braces, so that the caller can place them inside its own object. Large
// values may appear with an exponent, 1e7 as 1e+07, which is still a JSON number.
std::string Conditions::jsonMembers(bool withConc) const {
  std::ostringstream out;
  out << "\"na_mM\":" << na << ",\"mg_mM\":" << mg;
  if (withConc) out << ",\"oligo_nM\":" << oligoConc;
  out << ",\"temperature_C\":" << temperature << ",\"rna\":" << (rna ? "true" : "false");
  return out.str();
}

// The defaults and limits are typed into this text, while from uses the constants and member
// defaults; a change there has to be repeated here.
const char* conditionsHelp() {
  return "  --na MM          monovalent cations, mM (default 50; 0 to 5000)\n"
         "  --mg MM          Mg2+, mM (default 1.5; 0 to 1000); with Na+ it makes the\n"
         "                   monovalent-equivalent salt Na+ + 4000 x sqrt(Mg2+ / 1000) mM\n"
         "  --conc NM        oligo concentration, nM (default 250; 0.001 to 1e7)\n"
         "  --temp C         temperature of dG, deg C (default 37; -50 to 150)\n"
         "  --rna            RNA duplex parameters\n"
         "dH, dS and dG are the 1 M NaCl values of the nearest-neighbour model: salt does not\n"
         "change them. Tm depends on the salt (--na, --mg) and on --conc; hairpin dG and Tm\n"
         "depend on the salt through the loop scale.\n";
}

// The scale is returned on every call, but the warning appears once per process, however many
// oligos are measured. It goes to stderr so that it does not mix with the results on stdout.
float hairpinLoopScaleWarned(const Conditions& conditions) {
  const float scale = hairpinLoopScale(conditions.salt());
  static bool warned = false;
  if (scale < 1.0f && !warned) {
    warned = true;
    std::cerr << "tavrel: warning: at " << fixed(conditions.salt(), 1)
              << " mM monovalent-equivalent salt the hairpin loop scale is " << fixed(scale, 3)
              << " (below 1 under 100 mM): hairpins are strongly suppressed; give Mg2+ with --mg (e.g. --mg 1.5)"
              << " or more Na+ with --na\n";
  }
  return scale;
}

Format formatFrom(const Options& options) {
  const std::string f = options.get("format", "tsv");
  if (f == "tsv") return Format::Tsv;
  if (f == "json") return Format::Json;
  throw CliError("--format must be tsv or json, not '" + f + "'");
}

// Knows upper-case letters only, so callers convert first. Gap and stop characters are not among
// the codes.
bool isNucleotideCode(char upper) {
  static const std::string codes = "ACGTURYMKSWBDHVNIXZ";
  return upper != '\0' && codes.find(upper) != std::string::npos;
}

// Returns the letters in upper case. Blanks inside the text are refused like any other foreign
// character, so "ACG T" fails; empty text is an error as well.
std::string parseOligo(const std::string& text, const std::string& what) {
  std::string letters;
  for (char c : text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7F can have.
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!isNucleotideCode(u))
      throw CliError(what + " " + excerpt(text) + ": " + excerpt(std::string(1, c)) + " is not a nucleotide code");
    letters.push_back(u);
  }
  if (letters.empty()) throw CliError(what + " is empty");
  if (letters.size() > 32000) throw CliError(what + " is longer than 32000 letters");
  return letters;
}

// A separate step, as parseOligo itself lets up to 32000 letters through.
void checkDuplexLength(const std::string& letters, const std::string& what) {
  if (letters.size() > kMaxDuplexOligo)
    throw CliError(what + " has " + std::to_string(letters.size()) + " letters; the duplex search takes oligos of up to " +
                   std::to_string(kMaxDuplexOligo));
}

Span parseSpan(const std::string& text, const std::string& what) {
  // The search starts at the second character, so a leading minus is not taken for the separator:
  // "-5-10" splits into "-5" and "10", and the start is then refused as below 1. "7-7" is a valid
  // span of one position.
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string::npos) throw CliError(what + " must be A-B with whole numbers, not " + excerpt(text));
  Span r;
  r.first = parseWhole(text.substr(0, dash), what + " start", 1, 2000000000L);
  r.last = parseWhole(text.substr(dash + 1), what + " end", 1, 2000000000L);
  if (r.last < r.first) throw CliError(what + " " + excerpt(text) + " must satisfy 1 <= A <= B");
  return r;
}

// Unlike parseOligo this allows '+', which separates alternatives. The plus signs count towards
// the length limit.
std::string parsePattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u != '+' && !isNucleotideCode(u))
      throw CliError("pattern " + excerpt(text) + ": " + excerpt(std::string(1, c)) + " is not a nucleotide code");
    pattern.push_back(u);
  }
  if (pattern.empty()) throw CliError("the pattern is empty");
  if (pattern.size() > kMaxPattern)
    throw CliError("the pattern has " + std::to_string(pattern.size()) + " letters; find takes up to " +
                   std::to_string(kMaxPattern));
  // getline gives no empty last piece when the text ends in the separator. The extra '+' makes a
  // trailing one visible: "ACG+" becomes "ACG++" and yields "ACG" and an empty piece.
  std::stringstream pieces(pattern + "+");
  for (std::string piece; std::getline(pieces, piece, '+');) {
    if (piece.empty()) throw CliError("pattern " + excerpt(text) + " has an empty alternative");
  }
  return pattern;
}

// Output is buffered, so a full disk or a closed target may show only at the flush; the stream is
// therefore tested after it.
void flushStandardOutput() {
  std::cout.flush();
  if (!std::cout) throw CliError("cannot write the output");
}

namespace {

// Temporaries of the open AtomicFiles, for the signal handler: a run stopped by a signal
// (Ctrl-C, a closed output pipe) removes them before it ends. The handler only reads these
// slots and calls unlink, which is async-signal-safe.
constexpr int kTemporarySlots = 4;
// Fixed arrays, because a signal handler must not allocate memory or touch a string that is being
// changed. A name has to fit in 4096 bytes with its terminating null.
char gTemporaries[kTemporarySlots][4096];
volatile std::sig_atomic_t gTemporaryUsed[kTemporarySlots] = {};

// After the cleanup the default action is restored and the signal raised again, so that the
// process ends by that signal and its parent can see it. The signal is blocked while the handler
// runs and takes effect when it returns.
extern "C" void removeTemporariesAndDie(int signal) {
  for (int i = 0; i < kTemporarySlots; ++i)
    if (gTemporaryUsed[i]) ::unlink(gTemporaries[i]);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Does its work on the first call only, which comes with the first AtomicFile; a run that writes
// no such file keeps its signal actions.
void installSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    // A signal the caller chose to ignore stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

// Returns the slot, or -1 when the name is too long or the slots are all taken. The file is still
// written in that case, but a signal then leaves its temporary behind.
int registerTemporary(const std::string& name) {
  if (name.size() >= sizeof gTemporaries[0]) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (gTemporaryUsed[i]) continue;
    // The name must be complete before the slot is marked as used, or a signal between the two
    // steps would make the handler unlink a partial name.
    std::memcpy(gTemporaries[i], name.c_str(), name.size() + 1);
    gTemporaryUsed[i] = 1;
    return i;
  }
  return -1;
}

// Accepts the -1 of a file that got no slot.
void releaseTemporary(int slot) {
  if (slot >= 0) gTemporaryUsed[slot] = 0;
}

}  // namespace

// Creates the temporary at once, so an unwritable directory is reported before commit is called.
// The target itself is not touched here.
AtomicFile::AtomicFile(const std::string& path) : mPath(path) {
  if (path.empty()) throw CliError("an empty output file name was given");
  const std::string shown = excerpt(path, 200);
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) throw CliError("cannot write " + shown + ": it is a directory");
  // New files get the usual mode (0666 less the umask); a replaced file keeps its mode.
  if (exists) {
    mMode = target.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. A umask of 022 gives
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mMode = 0666 & ~mask;
  }
  const std::size_t slash = path.rfind('/');
  // The temporary goes into the target's own directory, because rename cannot cross file systems.
  // "out/a.tsv" gives "out/.a.tsv.tavrel-XXXXXX", with the X's filled in by mkstemp. The base is
  // cut to 100 characters to leave room for the additions within the usual limit on file names.
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string name = dir + "." + base.substr(0, 100) + ".tavrel-XXXXXX";
  // mkstemp writes the final name into its argument, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  mFd = ::mkstemp(buffer.data());  // O_CREAT | O_EXCL, mode 0600
  if (mFd < 0) throw CliError("cannot write " + shown + ": " + std::strerror(errno));
  mTemporary = buffer.data();
  installSignalCleanup();
  mSlot = registerTemporary(mTemporary);
}

// After a commit or a failure the members are already cleared and nothing happens here. A file
// that was never committed loses its temporary, and the target keeps its old content.
AtomicFile::~AtomicFile() {
  releaseTemporary(mSlot);
  if (mFd >= 0) ::close(mFd);
  if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
}

// Does not return. The members are cleared so that the destructor does not close or unlink a
// second time. The reason arrives as a finished string, so the calls here cannot change the errno
// it was made from.
void AtomicFile::fail(const std::string& why) {
  releaseTemporary(mSlot);
  mSlot = -1;
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  ::unlink(mTemporary.c_str());
  mTemporary.clear();
  throw CliError("cannot write " + excerpt(mPath, 200) + ": " + why);
}

void AtomicFile::commit(const std::string& content) {
  if (mTemporary.empty()) throw std::logic_error("AtomicFile committed twice");
  // Comes before the file is written: if standard output has failed, the target stays as it was.
  flushStandardOutput();
  // mkstemp created the file with mode 0600; the mode chosen in the constructor is set before the
  // file appears under its final name.
  if (::fchmod(mFd, static_cast<mode_t>(mMode)) != 0) fail(std::strerror(errno));
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // write may take only part of the data, hence the loop, and one that was interrupted by a
    // signal is simply repeated.
    const ssize_t n = ::write(mFd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data should reach the disk before the rename, or a crash could leave the new name with
  // incomplete content. EINVAL is let pass, as some kinds of file do not support fsync.
  if (::fsync(mFd) != 0 && errno != EINVAL) fail(std::strerror(errno));
  const int fd = mFd;
  // Cleared before close, so that fail does not close the same descriptor again.
  mFd = -1;
  if (::close(fd) != 0) fail(std::strerror(errno));
  // rename replaces the target in one step: another process sees the old file or the new one,
  // never a part. The slot is released only afterwards, so a signal up to this point still removes
  // the temporary.
  if (::rename(mTemporary.c_str(), mPath.c_str()) != 0) fail(std::strerror(errno));
  releaseTemporary(mSlot);
  mSlot = -1;
  mTemporary.clear();
}

// If commit throws, the destructor of the local file cleans up.
void writeFileAtomically(const std::string& path, const std::string& content) {
  AtomicFile file(path);
  file.commit(content);
}

namespace {

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 when it is not one
// (a stray continuation byte, a truncated or overlong sequence, a surrogate, beyond U+10FFFF).
std::size_t utf8Length(const std::string& s, std::size_t i) {
  // Reads past the end as 0, which is no continuation byte, so a sequence cut off by the end of
  // the string fails without a separate length check.
  const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned b0 = byte(i);
  auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(i + 1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned b1 = byte(i + 1);
    if (!continuation(i + 1) || !continuation(i + 2)) return 0;
    // After E0 a second byte below A0 would be an overlong form; after ED one from A0 up would be
    // a surrogate. The test on F0 and F4 below works the same way for overlong forms and values
    // beyond U+10FFFF.
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned b1 = byte(i + 1);
    if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
    if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) return 0;
    return 4;
  }
  // Plain ASCII ends here as well, so callers have to deal with bytes below 0x80 first, as
  // jsonString does.
  return 0;
}

}  // namespace

// Control characters are escaped, and bytes that are not well-formed UTF-8 (a Latin-1
// FASTA header, say) become U+FFFD, so that the output is always valid JSON.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(b));
          out += buf;
        } else if (b < 0x80) {
          out += c;
        } else if (const std::size_t n = utf8Length(s, i); n > 0) {
          out.append(s, i, n);
          // The loop adds one more itself. For a two-byte letter such as C3 A9, n is 2 and i moves
          // on by 1 here.
          i += n - 1;
        } else {
          // Only this one byte is replaced; the next is examined afresh, so a valid sequence after
          // a bad byte survives.
          out += "\\ufffd";
        }
    }
  }
  return out + "\"";
}

// An empty list gives "[]".
std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += jsonString(items[i]);
  }
  return out + "]";
}

// Refuses infinity and NaN, which JSON cannot express. A negative value that rounds to zero loses
// its sign: -0.04 with one decimal gives "0.0".
std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) throw std::logic_error("a value that is not finite reached the output");
  // The largest double has 309 digits before the point, which leaves room for a sign, the point
  // and dozens of decimals.
  char buf[400];
  // std::to_chars writes what printf's "%.*f" writes, without parsing a format for every value
  // (a long oligo list prints millions).
  std::string text;
  if (decimals >= 0) {
    // to_chars writes no terminating null, so the text is taken from the range it reports.
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (written.ec == std::errc()) text.assign(buf, written.ptr);
  }
  if (text.empty()) {  // a negative precision (printf's six decimals), or no room
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    text = buf;
  }
  // A value that rounds to zero prints as 0, never as -0.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace tavrel::cli
