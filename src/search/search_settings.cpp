/*
 * Maps named text settings onto the fields of a settings record and turns that record into the
 * input of a search. One table, built once from the parameter lists, ties a name to a field
 * accessor, a kind, a range and a description; reading and writing both walk it, so the text
 * written has the form the reader parses. Reading starts from the defaults, applies the lines in
 * order and ends with checks across fields; bad input throws SettingsError. A search setup is a
 * copy of the settings plus derived values, and the template's stability values are filled in by a
 * separate call.
 */
#include "search/search_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "chem/stability.h"
#include "graphs/graph_descr_initializer.h"

namespace tavrel {

namespace {

enum class Kind { Float, Int32, Int16, Bool, Text };

// `field` returns an untyped pointer into the given record, and formatValue and parseValue cast it
// by `kind`. The two must agree, or the wrong type is read or written. The limits are inclusive
// and apply to numbers only.
struct Entry {
  std::string name;
  Kind kind;
  std::function<void*(SearchSettings&)> field;
  const char* unit;
  const char* meaning;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  const char* group = nullptr;  // a heading written before the entry
};

// Types other than float, int16 and bool fall through to Int32, so a list field of another type,
// such as a double, needs its own branch and its own Kind.
template <typename T>
constexpr Kind kindOf() {
  if constexpr (std::is_same_v<T, float>) return Kind::Float;
  else if constexpr (std::is_same_v<T, std::int16_t>) return Kind::Int16;
  else if constexpr (std::is_same_v<T, bool>) return Kind::Bool;
  else return Kind::Int32;
}

// Drops the first character of the member name: mMinOligoLength becomes MinOligoLength, the name
// used in the settings text.
std::string withoutPrefix(const char* member) { return std::string(member + 1); }

std::vector<Entry> makeEntries() {
  std::vector<Entry> e;
  auto add = [&](Entry entry) { e.push_back(std::move(entry)); };
  // This and `heading` change the entry added last, so they must directly follow the add() they
  // belong to.
  auto range = [&](double lo, double hi) {
    e.back().min = lo;
    e.back().max = hi;
  };
  auto heading = [&](const char* text) { e.back().group = text; };

  add({"TargetTm", Kind::Float, [](SearchSettings& s) -> void* { return &s.targetTm; }, "C", "Tm the search aims at"});
  heading("Conditions");
  range(-50, 150);
  add({"Na", Kind::Float, [](SearchSettings& s) -> void* { return &s.na; }, "mM", "monovalent cations"});
  range(0, 10000);
  add({"Mg", Kind::Float, [](SearchSettings& s) -> void* { return &s.mg; }, "mM", "Mg2+"});
  range(0, 1000);
  add({"OligoConc", Kind::Float, [](SearchSettings& s) -> void* { return &s.oligoConc; }, "nM", "oligo concentration"});
  range(1e-3, 1e9);
  add({"MinProdLen", Kind::Int32, [](SearchSettings& s) -> void* { return &s.minProdLen; }, "letters", "shortest product"});
  range(1, 1e9);
  add({"MaxProdLen", Kind::Int32, [](SearchSettings& s) -> void* { return &s.maxProdLen; }, "letters", "longest product"});
  range(1, 1e9);

  // Marks the first entry of a section so that it alone receives the heading; it is set back to
  // true before each new section.
  bool first = true;
// Expanded once per field of the list: the stringified member gives the setting's name, and the
// lambda gives the address of that member in whichever record is passed in.
#define TAVREL_STRAND_ENTRY(type, name, def, unit, meaning)                                          \
  add({withoutPrefix(#name), kindOf<type>(), [](SearchSettings& s) -> void* { return &s.strand.name; }, \
       unit, meaning});                                                                              \
  if (first) heading("Oligo limits (both strands)");                                                \
  first = false;
  TAVREL_ADJUSTABLE_PARAMS(TAVREL_STRAND_ENTRY)
#undef TAVREL_STRAND_ENTRY

  first = true;
// `groupName` is looked up where the macro is expanded, not where it is defined, so it must be set
// before each list below.
#define TAVREL_PARAM_ENTRY(type, name, def, unit, meaning)                                           \
  add({withoutPrefix(#name), kindOf<type>(), [](SearchSettings& s) -> void* { return &s.params.name; }, \
       unit, meaning});                                                                              \
  if (first) heading(groupName);                                                                     \
  first = false;
  const char* groupName = "Acceptable values (no penalty up to them)";
  TAVREL_OK_FLOATS(TAVREL_PARAM_ENTRY)
  TAVREL_OK_INTS(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Score weights";
  TAVREL_SCORE_WEIGHTS(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Penalty caps of pairs and sets";
  TAVREL_PENALTY_CAPS(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Penalties per unit";
  TAVREL_PENALTIES(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Gap between primer and probe (nested primers: outer and inner primers)";
  TAVREL_GAP_FIELDS(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Search limits";
  TAVREL_SEARCH_VALUES(TAVREL_PARAM_ENTRY)
  first = true;
  groupName = "Switches";
  TAVREL_SEARCH_SWITCHES(TAVREL_PARAM_ENTRY)
#undef TAVREL_PARAM_ENTRY

  first = true;
#define TAVREL_MPLX_ENTRY(type, name, def, unit, meaning)                                              \
  add({"Mplx_" + withoutPrefix(#name), kindOf<type>(), [](SearchSettings& s) -> void* { return &s.mplx.name; }, \
       unit, meaning});                                                                                \
  if (first) heading("Multiplex and pair limits");                                                    \
  first = false;
  TAVREL_MPLX_PARAMS(TAVREL_MPLX_ENTRY)
#undef TAVREL_MPLX_ENTRY

  first = true;
// Adds three entries per constraint: the switch, then the two end texts. The heading is set
// between the first and second add() so that it lands on the switch.
#define TAVREL_CONSTRAINT_ENTRY(flag, five, three)                                                      \
  add({withoutPrefix(#flag), Kind::Bool, [](SearchSettings& s) -> void* { return &s.params.flag; }, "",  \
       "require the ends below"});                                                                      \
  if (first) heading("Sequence constraints (IUPAC letters the oligo's 5' and 3' ends must match)");     \
  first = false;                                                                                        \
  add({withoutPrefix(#five), Kind::Text, [](SearchSettings& s) -> void* { return &s.params.five; }, "", \
       "required 5' end"});                                                                             \
  add({withoutPrefix(#three), Kind::Text, [](SearchSettings& s) -> void* { return &s.params.three; }, "", \
       "required 3' end"});
  TAVREL_CONSTRAINTS(TAVREL_CONSTRAINT_ENTRY)
#undef TAVREL_CONSTRAINT_ENTRY

  for (int i = 0; i < kSubsearchCount; ++i) {
    // The index is captured by value because the accessor lives on in the table after the loop has
    // ended.
    add({kSubsearchNames[static_cast<std::size_t>(i)], Kind::Bool,
         [i](SearchSettings& s) -> void* { return &s.subsearches[static_cast<std::size_t>(i)]; }, "", "sub-search"});
    if (i == 0) heading("Sub-searches");
  }

  // Ranges of single values.
  for (Entry& x : e) {
    // Integer limits are cut to what the type can hold, which is what makes the casts at the end
    // of parseValue fit. An Int16 without its own range gets -32768 to 32767, while MinProdLen
    // keeps 1 to 1e9.
    if (x.kind == Kind::Int16) {
      x.min = std::max(x.min, double{std::numeric_limits<std::int16_t>::min()});
      x.max = std::min(x.max, double{std::numeric_limits<std::int16_t>::max()});
    }
    if (x.kind == Kind::Int32) {
      x.min = std::max(x.min, double{std::numeric_limits<std::int32_t>::min()});
      x.max = std::min(x.max, double{std::numeric_limits<std::int32_t>::max()});
    }
    const std::string& n = x.name;
    // The name rules come after the type limits and overwrite them, so a bound set here must
    // itself fit the field's type. Rules that set only `min` leave the upper limit as it was.
    if (n == "MinOligoLength" || n == "MaxOligoLength") x.min = 1, x.max = 255;
    if (n.ends_with("Range") || n == "Mplx_PrimerProbeDiffRange" || n == "Mplx_LoopPrimersDiffRange") x.min = 0;
    if (n == "MaxNumberOfGBases" || n == "Homology" || n == "ConsensusHomology") x.min = 0, x.max = 100;
    if (n == "MSeqRepeats" || n == "DSeqRepeats" || n == "MaxLenOfRepeatedSequence" || n == "MaxPair" ||
        n == "TemplateWindowSize" || n == "Gap")
      x.min = 0;
    if (n == "MaxDegeneracy") x.min = 1;
    if (n == "DegrC") x.min = -50, x.max = 150;
  }
  return e;
}

// The table is built on the first call and shared afterwards, so pointers to its entries stay
// valid, as readSearchSettings needs.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> e = makeEntries();
  return e;
}

// Carriage returns count as blanks, so lines ending in CR LF read the same as plain ones. A text
// of blanks alone gives an empty string.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string formatValue(const Entry& x, SearchSettings& s) {
  void* f = x.field(s);
  std::ostringstream out;
  switch (x.kind) {
    case Kind::Float: {
      // The shortest form that reads back as the same float.
      const float v = *static_cast<float*>(f);
      // Tries more digits until the text reads back equal: 0.1 is done at 6 digits, 16777216 needs
      // 8. Nine digits are enough for any finite float, and the test for 9 also ends the loop for
      // NaN, which never compares equal.
      for (int digits = 6; digits <= 9; ++digits) {
        std::ostringstream t;
        t.precision(digits);
        t << v;
        if (std::strtof(t.str().c_str(), nullptr) == v || digits == 9) {
          out << t.str();
          break;
        }
      }
      break;
    }
    case Kind::Int32: out << *static_cast<std::int32_t*>(f); break;
    case Kind::Int16: out << *static_cast<std::int16_t*>(f); break;
    case Kind::Bool: out << (*static_cast<bool*>(f) ? "on" : "off"); break;
    case Kind::Text: out << *static_cast<std::string*>(f); break;
  }
  return out.str();
}

[[noreturn]] void fail(const std::string& source, int line, const std::string& message) {
  throw SettingsError(source + ":" + std::to_string(line) + ": " + message);
}

// Checks the whole value before storing it, so a rejected value leaves the field untouched. Errors
// leave through fail(), which throws with the source and line.
void parseValue(const Entry& x, const std::string& value, SearchSettings& s, const std::string& source, int line) {
  void* f = x.field(s);
  if (x.kind == Kind::Text) {
    // An empty value passes this loop and clears the text, which lets an unset constraint written
    // as `name =` be read back. The cast to unsigned char is needed because isalpha is undefined
    // for negative char values.
    for (char c : value)
      if (!std::isalpha(static_cast<unsigned char>(c))) fail(source, line, x.name + ": '" + value + "' is not a letter text");
    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *static_cast<std::string*>(f) = upper;
    return;
  }
  if (x.kind == Kind::Bool) {
    std::string v = value;
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "on" || v == "true" || v == "yes" || v == "1") *static_cast<bool*>(f) = true;
    else if (v == "off" || v == "false" || v == "no" || v == "0") *static_cast<bool*>(f) = false;
    else fail(source, line, x.name + ": '" + value + "' is not on or off");
    return;
  }
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(value.c_str(), &end);
  // Each test stops a different input: no digits at all, trailing text as in `12abc`, a magnitude
  // outside double such as 1e999, and the words `inf` and `nan`, which strtod accepts.
  if (value.empty() || end == value.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(d))
    fail(source, line, x.name + ": '" + value + "' is not a number");
  // Integers are judged by value, not spelling: `20.0` and `2e1` are both accepted as 20, while
  // `20.5` is refused.
  if (x.kind != Kind::Float && d != std::floor(d)) fail(source, line, x.name + ": '" + value + "' is not a whole number");
  if (d < x.min || d > x.max) {
    std::ostringstream m;
    m << x.name << ": " << value << " is out of range (" << x.min << " to " << x.max << ")";
    fail(source, line, m.str());
  }
  switch (x.kind) {
    case Kind::Float: {
      // Checked before the cast, since converting a double beyond the float range is undefined:
      // 1e39 is a valid double but exceeds the float maximum of about 3.4e38.
      if (std::fabs(d) > std::numeric_limits<float>::max()) fail(source, line, x.name + ": '" + value + "' is too large");
      *static_cast<float*>(f) = static_cast<float>(d);
      break;
    }
    case Kind::Int32: *static_cast<std::int32_t*>(f) = static_cast<std::int32_t>(d); break;
    case Kind::Int16: *static_cast<std::int16_t*>(f) = static_cast<std::int16_t>(d); break;
    default: break;
  }
}

}  // namespace

std::int8_t methodByte(Method m) { return methodCode(m); }

// Fills the record from the default column of the same lists that build the table. The conditions,
// which are in no list, keep the values the record is constructed with. The results per file are
// copied from mMaxPair, so that line must stay after the lists.
SearchSettings defaultSearchSettings() {
  SearchSettings s;
  SearchParameters& p = s.params;
// The macro is redefined for each target record, because the lists supply only member names and
// not the record they belong to.
#define TAVREL_SET_DEFAULT(type, name, def, unit, meaning) p.name = def;
  TAVREL_OK_FLOATS(TAVREL_SET_DEFAULT)
  TAVREL_OK_INTS(TAVREL_SET_DEFAULT)
  TAVREL_SCORE_WEIGHTS(TAVREL_SET_DEFAULT)
  TAVREL_PENALTY_CAPS(TAVREL_SET_DEFAULT)
  TAVREL_PENALTIES(TAVREL_SET_DEFAULT)
  TAVREL_GAP_FIELDS(TAVREL_SET_DEFAULT)
  TAVREL_SEARCH_VALUES(TAVREL_SET_DEFAULT)
  TAVREL_SEARCH_SWITCHES(TAVREL_SET_DEFAULT)
#undef TAVREL_SET_DEFAULT
#define TAVREL_SET_DEFAULT(type, name, def, unit, meaning) s.strand.name = def;
  TAVREL_ADJUSTABLE_PARAMS(TAVREL_SET_DEFAULT)
#undef TAVREL_SET_DEFAULT
#define TAVREL_SET_DEFAULT(type, name, def, unit, meaning) s.mplx.name = def;
  TAVREL_MPLX_PARAMS(TAVREL_SET_DEFAULT)
#undef TAVREL_SET_DEFAULT
  p.mNumOfResultsPerFile = p.mMaxPair;
  for (Subsearch on : {Subsearch::AmbiguousBases, Subsearch::DuplexFreeOligos, Subsearch::ThreeEndStability,
                       Subsearch::GCClamp, Subsearch::TmLimits, Subsearch::HairpinFreeOligos,
                       Subsearch::MonoDiNucleotideRepeats, Subsearch::HighSecondaryStructureRegions})
    s.subsearches[static_cast<std::size_t>(on)] = true;
  return s;
}

// Headings and descriptions go out behind `#`, so readSearchSettings drops them and sees only the
// name and value pairs.
void writeSearchSettings(std::ostream& out, const SearchSettings& settings) {
  SearchSettings s = settings;  // the accessors hand out pointers into a mutable record
  out << "# tavrel search settings: name = value; '#' starts a comment.\n"
      << "# Free energies in kcal/mol (negative = stable), temperatures in C, priming\n"
      << "# efficiencies on the library's scale (a perfectly matched 20-mer scores about 600).\n";
  std::size_t width = 0;
  for (const Entry& x : entries()) width = std::max(width, x.name.size());
  for (const Entry& x : entries()) {
    if (x.group) out << "\n# ---- " << x.group << " ----\n";
    std::string line = x.name;
    line.resize(width, ' ');
    line += " = " + formatValue(x, s);
    std::string comment = x.meaning;
    if (x.unit && *x.unit) comment += std::string(" [") + x.unit + "]";
    // The 14 columns are 3 for ` = ` and 11 for the value. A longer value is not cut; it only
    // pushes its comment to the right.
    if (line.size() < width + 14) line.resize(width + 14, ' ');
    out << line << "  # " << comment << "\n";
  }
}

// Holds the rules that span several fields, which the ranges of single entries cannot express. The
// first broken rule throws, with the source but no line number.
void validateSearchSettings(const SearchSettings& s, const std::string& source) {
  if (s.strand.mMinOligoLength > s.strand.mMaxOligoLength)
    throw SettingsError(source + ": MinOligoLength (" + std::to_string(s.strand.mMinOligoLength) +
                        ") is above MaxOligoLength (" + std::to_string(s.strand.mMaxOligoLength) + ")");
  if (s.minProdLen > s.maxProdLen)
    throw SettingsError(source + ": MinProdLen (" + std::to_string(s.minProdLen) + ") is above MaxProdLen (" +
                        std::to_string(s.maxProdLen) + ")");
  // One salt is enough: Na 50 with Mg 0 passes. The negated form also refuses the case where both
  // are NaN.
  if (!(s.na > 0.0f || s.mg > 0.0f)) throw SettingsError(source + ": Na and Mg are both 0: no salt");
}

// Settings absent from the text keep their defaults, so an empty stream gives the default record.
// When a name is repeated, the last line wins.
SearchSettings readSearchSettings(std::istream& in, const std::string& source) {
  SearchSettings s = defaultSearchSettings();
  std::string raw;
  int line = 0;
  int minLenLine = 0, maxLenLine = 0, minProdLine = 0, maxProdLine = 0;
  while (std::getline(in, raw)) {
    ++line;
    std::string text = raw;
    // The comment is cut before the search for `=`, so an equals sign inside a comment is not
    // taken for a setting.
    if (const auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    text = trim(text);
    if (text.empty()) continue;
    const auto eq = text.find('=');
    if (eq == std::string::npos) fail(source, line, "expected 'name = value', got '" + text + "'");
    const std::string name = trim(text.substr(0, eq));
    const std::string value = trim(text.substr(eq + 1));
    const Entry* found = nullptr;
    // The name must match exactly, including case. The scan does not stop at a match, so names in
    // the table have to be unique for the right field to be set.
    for (const Entry& x : entries())
      if (x.name == name) found = &x;
    if (found == nullptr) fail(source, line, "unknown setting '" + name + "'");
    parseValue(*found, value, s, source, line);
    if (name == "MinOligoLength") minLenLine = line;
    if (name == "MaxOligoLength") maxLenLine = line;
    if (name == "MinProdLen") minProdLine = line;
    if (name == "MaxProdLen") maxProdLine = line;
  }
  // These two checks run before validateSearchSettings so that the error can name a line; the call
  // after them adds the salt rule.
  if (s.strand.mMinOligoLength > s.strand.mMaxOligoLength)
    fail(source, std::max(minLenLine, maxLenLine), "MinOligoLength is above MaxOligoLength");
  if (s.minProdLen > s.maxProdLen) fail(source, std::max(minProdLine, maxProdLine), "MinProdLen is above MaxProdLen");
  validateSearchSettings(s, source);
  return s;
}

// Sets the degenerate flag and one stability value per template letter. Any character other than
// uppercase A, C, G, T or U raises the flag, and a negative length gives an empty vector.
void addTemplateGraphs(SearchSetup& setup, const char* sequence, std::int32_t length, bool rna) {
  setup.degenerate = false;
  for (std::int32_t i = 0; i < length; ++i) {
    const char c = sequence[i];
    if (c != 'A' && c != 'C' && c != 'G' && c != 'T' && c != 'U') setup.degenerate = true;
  }
  std::vector<std::int16_t> values(static_cast<std::size_t>(std::max(length, 0)), 0);
  // A window of 5 letters fits length - 4 times: once in 5 letters, 96 times in 100. Shorter
  // templates skip the graph and keep zeros.
  if (length >= 5) {
    GraphDescrInitializer graph(sequence, rna);
    // The graph works on this vector's buffer, so the vector must not be resized or moved until
    // stabilityGraph() has returned.
    graph.mValues = values.data();
    graph.mSequenceLength = length;
    graph.mWindow = 5;
    graph.mPositionCount = length - 4;
    graph.mTemperature = 25.0f;
    graph.stabilityGraph();
  }
  setup.internalStability = std::move(values);
}

SearchSetup makeSearchSetup(const SearchSettings& s, std::int32_t length) {
  SearchSetup setup;
  SearchParameters& p = setup.params;
  // The copy must come first, since it would overwrite the values set below. Strand and multiplex
  // limits are not copied here.
  p = s.params;
  p.mSearchMethod = methodCode(s.method);
  p.mStartU = p.mStartL = 0;
  // Positions count from 0 and the end is the last letter, so a length of 100 searches 0 to 99 on
  // both strands.
  p.mEndU = p.mEndL = length - 1;
  p.mMinProdLen = s.minProdLen;
  p.mMaxProdLen = s.maxProdLen;
  p.mTargetTm = s.targetTm;
  p.mBatchOligoTm = s.targetTm;
  // The logarithm is taken from the salt value just stored, so these two lines must keep their
  // order.
  p.mSaltConc = calculateSaltConc(s.na, s.mg);
  p.mLogSaltConc = calculateLogSaltConc(p.mSaltConc);
  p.mLnConc = calculateLnConc(s.oligoConc * 1000.0f);  // nM to pM
  // A constraint whose switch is off has no text: the engine treats any text as set.
#define TAVREL_CLEAR_UNSWITCHED(flag, five, three) \
  if (!p.flag) {                                   \
    p.five.clear();                                \
    p.three.clear();                               \
  }
  TAVREL_CONSTRAINTS(TAVREL_CLEAR_UNSWITCHED)
#undef TAVREL_CLEAR_UNSWITCHED
  p.mSubsearches.assign(static_cast<std::size_t>(std::max(numberOfSubsearches(), 0)), 0);
  // The list has to be sized and zeroed before this loop, as doing it afterwards would wipe the
  // switches.
  for (int i = 0; i < kSubsearchCount; ++i) p.setSubsearch(static_cast<Subsearch>(i), s.subsearches[static_cast<std::size_t>(i)]);
  return setup;
}

}  // namespace tavrel
