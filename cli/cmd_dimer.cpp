// tavrel dimer: the most stable dimers of two oligos, or of one oligo with itself.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "chem/duplex.h"
#include "chem/nearest_neighbour.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/structure_drawing.h"

namespace tavrel::cli {
namespace {

// Searches for the most stable dimers between two oligos and prints them as TSV or JSON. The entry
// point parses the options, then either hands a file to the pair-list or the all-pairs routine, or
// handles oligos from the command line itself. The two file routines reduce each search to a
// PairResult, while the command-line route keeps the full slots so that it can add a Tm and a
// drawing. Each route gathers its text in a string stream and writes it to standard output once at
// the end, so an error thrown on the way leaves no partial result.
const char* kUsage =
    "usage: tavrel dimer A [B] [options]\n"
    "       tavrel dimer --input FILE [options]\n"
    "       tavrel dimer --all-pairs FILE [options]\n"
    "\n"
    "The most stable dimers of oligos A and B (or of A with itself when B is not given):\n"
    "the one that includes the 3' end of A, the one that includes the 3' end of B, and the\n"
    "most stable one anywhere. Runs of two or more base pairs are joined through internal\n"
    "loops and mismatches when that makes the dimer more stable; unpaired letters beside a\n"
    "dimer's ends add dangling-end terms. For each: dG (kcal/mol) at the temperature (the\n"
    "1 M value: salt does not change it), Tm (deg C; depends on salt and --conc), base\n"
    "pairs, span, the 1-based positions of its first pair in A and in B, and a drawing of\n"
    "the two strands (A 5'->3' above B 3'->5', pairs marked with '|').\n"
    "A self-dimer reports the 3' end once. Oligos of up to 300 letters.\n"
    "\n"
    "  --input FILE      pairs from FILE ('-': standard input): 'A B' or 'NAME A B' per\n"
    "                    line, or FASTA records taken two by two; one row per pair, in\n"
    "                    input order: the worst (lowest) 3'-end dG and the dG anywhere\n"
    "  --all-pairs FILE  every pair of a primer set (FASTA, or 'SEQ' / 'NAME SEQ' lines),\n"
    "                    self-dimers included: the N x N table of the worst 3'-end dG,\n"
    "                    then the worst pairs (up to --worst, default 10)\n"
    "  --worst N         how many of the worst pairs --all-pairs lists\n"
    "  --format F        tsv (default; drawings as '#' lines) or json\n"
    "Conditions (DNA only: the dimer search has no RNA parameters):\n";

constexpr std::size_t kMaxListedPairs = 1000000;
// Cost grows with the square of the set: for 1000 oligos the table has 1,000,000 cells and the
// search runs 1000 * 1001 / 2 = 500,500 times.
constexpr std::size_t kMaxSetSize = 1000;

// The dimers of a and b (b == a: a self-dimer).
struct PairResult {
  float worst3 = 0;   // lowest dG of the 3'-end dimers (0: none)
  bool found3 = false;
  float anywhere = 0;
  bool foundAnywhere = false;
};

// Reduces one search to two numbers, from the slots for A's 3' end (slotA), B's 3' end (slotB) and
// anywhere (slotC). Both lengths are narrowed to 16 bits here, so callers must have run
// checkDuplexLength on a and b first.
PairResult dimersOf(const std::string& a, const std::string& b, bool self, float temperature) {
  DimerPair pair;
  // The pair only borrows the characters of a and b: both strings must stay alive and unchanged
  // until the search is done.
  pair.top = a.c_str();
  pair.bottom = b.c_str();
  pair.topLength = static_cast<std::int16_t>(a.size());
  pair.bottomLength = static_cast<std::int16_t>(b.size());
  findDimers(pair, temperature, self, false, false);
  PairResult r;
  for (const DimerSlot* slot : {&pair.slotA, &pair.slotB}) {
    // With one oligo the two 3' ends are the same end, so slotB is left out for a self-dimer.
    if (slot->empty() || (self && slot == &pair.slotB)) continue;
    // The flag, not the initial 0, tells whether there is a value to compare with, so a first dG
    // of +0.4 is still taken. With -3.2 in slotA and -5.1 in slotB the result is -5.1.
    if (!r.found3 || slot->dG < r.worst3) r.worst3 = slot->dG;
    r.found3 = true;
  }
  if (!pair.slotC.empty()) {
    r.foundAnywhere = true;
    r.anywhere = pair.slotC.dG;
  }
  return r;
}

int runList(const Options& options, const Conditions& conditions, Format format) {
  const std::vector<ListEntry> entries = readOligoList(options.get("input", ""), true, kMaxListedPairs);
  // All lengths are checked before the first search, so an oversized oligo on the last line fails
  // at once and not after a long run.
  for (const ListEntry& e : entries) {
    checkDuplexLength(e.first, "oligo A of " + excerpt(e.name));
    checkDuplexLength(e.second, "oligo B of " + excerpt(e.name));
  }
  const float temperature = static_cast<float>(conditions.temperature);
  std::ostringstream out;
  if (format == Format::Tsv) out << "name\tA\tB\tworst_3end_dG_kcal_mol\tanywhere_dG_kcal_mol\n";
  else out << "{\"conditions\":{" << conditions.jsonMembers(true) << "},\"pairs\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListEntry& e = entries[i];
    // Self is false even when both columns hold the same letters: such a row is searched as two
    // separate oligos and both 3' ends are compared.
    const PairResult r = dimersOf(e.first, e.second, false, temperature);
    if (format == Format::Tsv) {
      // A pair without a dimer prints "-" (null in JSON), which keeps it apart from a dimer whose
      // dG is 0.
      out << e.name << '\t' << e.first << '\t' << e.second << '\t' << (r.found3 ? fixed(r.worst3, 2) : "-") << '\t'
          << (r.foundAnywhere ? fixed(r.anywhere, 2) : "-") << '\n';
    } else {
      out << (i ? "," : "") << "{\"name\":" << jsonString(e.name) << ",\"A\":" << jsonString(e.first)
          << ",\"B\":" << jsonString(e.second) << ",\"worst_3end_dG\":" << (r.found3 ? fixed(r.worst3, 3) : "null")
          << ",\"anywhere_dG\":" << (r.foundAnywhere ? fixed(r.anywhere, 3) : "null") << "}";
    }
  }
  if (format == Format::Json) out << "]}\n";
  std::cout << out.str();
  return 0;
}

// The multiplex pool check: the worst 3'-end dG of every pair of a set, self-dimers included.
int runAllPairs(const Options& options, const Conditions& conditions, Format format) {
  const std::vector<ListEntry> set = readOligoList(options.get("all-pairs", ""), false, kMaxSetSize);
  for (const ListEntry& e : set) checkDuplexLength(e.first, "oligo " + excerpt(e.name));
  const long worstCount = options.integer("worst", 10, 0, 1000000);
  const float temperature = static_cast<float>(conditions.temperature);
  const std::size_t n = set.size();
  std::vector<PairResult> table(n * n);
  // Holds indices into the set instead of names, so the list stays small while it is sorted.
  struct Worst {
    std::size_t i, j;
    float dG;
  };
  std::vector<Worst> worst;
  for (std::size_t i = 0; i < n; ++i) {
    // Starting at j = i covers the self-dimer on the diagonal and visits each unordered pair once.
    for (std::size_t j = i; j < n; ++j) {
      const PairResult r = dimersOf(set[i].first, set[j].first, i == j, temperature);
      // The lower of the two 3'-end values does not depend on which oligo is called A, so one
      // search fills both mirrored cells.
      table[i * n + j] = table[j * n + i] = r;
      if (r.found3) worst.push_back({i, j, r.worst3});
    }
  }
  // A stable sort keeps pairs of equal dG in the order of the loops above, by i and then j, so the
  // list is reproducible.
  std::stable_sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) { return a.dG < b.dG; });
  // Resizing only when the list is too long keeps it from being padded with blank entries. With
  // --worst 0 the list becomes empty and only its heading or an empty array is printed.
  if (worst.size() > static_cast<std::size_t>(worstCount)) worst.resize(static_cast<std::size_t>(worstCount));
  // Both formats read the table through this helper; the JSON placeholder is an unquoted null, so
  // a row holds numbers and nulls but no strings.
  auto cell = [&](std::size_t i, std::size_t j, int decimals) {
    const PairResult& r = table[i * n + j];
    return r.found3 ? fixed(r.worst3, decimals) : std::string(format == Format::Tsv ? "-" : "null");
  };
  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "# worst 3'-end dimer dG (kcal/mol) of every pair, at " << fixed(conditions.temperature, 1) << " C\n";
    out << "oligo";
    for (const ListEntry& e : set) out << '\t' << e.name;
    out << '\n';
    for (std::size_t i = 0; i < n; ++i) {
      out << set[i].name;
      for (std::size_t j = 0; j < n; ++j) out << '\t' << cell(i, j, 2);
      out << '\n';
    }
    out << "# worst pairs\n";
    // The leading '#' lets a reader that skips comment lines see just the N x N table.
    for (const Worst& w : worst)
      out << "# " << set[w.i].name << '\t' << set[w.j].name << '\t' << fixed(w.dG, 2) << '\n';
  } else {
    out << "{\"conditions\":{" << conditions.jsonMembers(true) << "},\"names\":[";
    for (std::size_t i = 0; i < n; ++i) out << (i ? "," : "") << jsonString(set[i].name);
    out << "],\"worst_3end_dG\":[";
    for (std::size_t i = 0; i < n; ++i) {
      out << (i ? "," : "") << "[";
      for (std::size_t j = 0; j < n; ++j) out << (j ? "," : "") << cell(i, j, 3);
      out << "]";
    }
    out << "],\"worst_pairs\":[";
    for (std::size_t k = 0; k < worst.size(); ++k)
      out << (k ? "," : "") << "{\"A\":" << jsonString(set[worst[k].i].name) << ",\"B\":" << jsonString(set[worst[k].j].name)
          << ",\"dG\":" << fixed(worst[k].dG, 3) << "}";
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

// One line of the report. The slot points into the DimerPair of run(), which must outlive it; tm
// and drawing are filled only when the slot holds a dimer, so check slot->empty() before using
// them.
struct Result {
  const char* name;  // column value
  const char* title;
  const DimerSlot* slot;
  float tm;
  std::vector<std::string> drawing;
};

// Option conflicts are settled before any oligo is parsed. A file option leads straight to its own
// routine; the rest of the function serves one or two oligos given as arguments.
int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "input", "all-pairs", "worst"});
  const Options options(args, valued, Conditions::flagOptions());
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  // The shared condition options are also used by commands that may accept --rna, so the parser
  // lets it through and it has to be refused here.
  if (conditions.rna) throw CliError("--rna is not supported: the dimer search covers DNA only");
  if (options.has("input") || options.has("all-pairs")) {
    if (options.has("input") && options.has("all-pairs")) throw CliError("give --input or --all-pairs, not both");
    if (!options.positional().empty()) throw CliError("give oligos either as arguments or from a file, not both");
    return options.has("input") ? runList(options, conditions, format) : runAllPairs(options, conditions, format);
  }
  const auto& positional = options.positional();
  if (positional.empty()) throw CliError("no oligo given (see `tavrel help dimer`)");
  if (positional.size() > 2) throw CliError("at most two oligos, A and B");
  const std::string a = parseOligo(positional[0], "oligo A");
  const bool self = positional.size() == 1;
  // A self-dimer is searched as A against a copy of itself, with the self flag telling the search
  // so.
  const std::string b = self ? a : parseOligo(positional[1], "oligo B");
  checkDuplexLength(a, "oligo A");
  checkDuplexLength(b, "oligo B");

  DimerPair pair;
  pair.top = a.c_str();
  pair.bottom = b.c_str();
  pair.topLength = static_cast<std::int16_t>(a.size());
  pair.bottomLength = static_cast<std::int16_t>(b.size());
  const float temperature = static_cast<float>(conditions.temperature);
  // The fourth argument is true here and false in dimersOf; this is also the one route that reads
  // h, s and positions from the slots.
  findDimers(pair, temperature, self, true, false);

  std::vector<Result> results;
  // The order of these entries is the order of the output. A self-dimer has two entries, since its
  // slotB would repeat the same 3' end.
  results.push_back({"3'_end_of_A", "3' end of A", &pair.slotA, 0, {}});
  if (!self) results.push_back({"3'_end_of_B", "3' end of B", &pair.slotB, 0, {}});
  results.push_back({"anywhere", "anywhere", &pair.slotC, 0, {}});
  for (Result& r : results) {
    if (r.slot->empty()) continue;
    // Salt and oligo concentration enter only here. The dG printed later is taken from the slot as
    // the search left it, which is why those options move Tm but not dG.
    r.tm = meltingTemp(Thermo{r.slot->h, r.slot->s}, conditions.lnConc(), conditions.saltTerm());
    // In an antiparallel duplex the index in A rises as the index in B falls, so their sum is the
    // same for each pair, as in (2,7), (3,6), (4,5) with sum 9. That sum tells the drawing how to
    // lay the strands against each other.
    r.drawing = drawDuplex(a, b, r.slot->topPos + r.slot->bottomPos, runsOf(r.slot->positions.get()));
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "result\tfound\tdG_kcal_mol\tTm_C\tpairs\tspan\tstart_A\tstart_B\n";
    for (const Result& r : results) {
      const DimerSlot& s = *r.slot;
      if (s.empty()) {
        // Counts become 0 and the other columns "-", so the row keeps its eight columns.
        out << r.name << "\tno\t-\t-\t0\t0\t-\t-\n";
        continue;
      }
      // Slot positions count from 0 and the report from 1, hence the + 1 on both starts.
      out << r.name << "\tyes\t" << fixed(s.dG, 2) << '\t' << fixed(r.tm, 1) << '\t' << s.pairs << '\t'
          << s.length << '\t' << s.topPos + 1 << '\t' << s.bottomPos + 1 << '\n';
    }
    for (const Result& r : results) {
      if (r.slot->empty()) {
        out << "# " << r.title << ": no dimer\n";
        continue;
      }
      out << "# " << r.title << ": dG " << fixed(r.slot->dG, 2) << " kcal/mol, Tm " << fixed(r.tm, 1)
          << " C, " << r.slot->pairs << " bp\n";
      // Drawing lines carry a '#' like the summary above them, so the table stays readable by
      // column tools.
      for (const std::string& line : r.drawing) out << "#   " << line << '\n';
    }
  } else {
    out << "{\"conditions\":{" << conditions.jsonMembers(true) << "},\"A\":" << jsonString(a) << ",\"B\":" << jsonString(b)
        << ",\"self\":" << (self ? "true" : "false") << ",\"dimers\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      const DimerSlot& s = *r.slot;
      out << (i ? "," : "") << "{\"result\":" << jsonString(r.name) << ",\"found\":" << (s.empty() ? "false" : "true");
      // Without a dimer the object ends after "found": the numeric keys are absent, not null as in
      // the pair list.
      if (!s.empty()) {
        out << ",\"dG\":" << fixed(s.dG, 3) << ",\"Tm\":" << fixed(r.tm, 2) << ",\"pairs\":" << s.pairs
            << ",\"span\":" << s.length << ",\"start_A\":" << s.topPos + 1 << ",\"start_B\":" << s.bottomPos + 1
            << ",\"stems_A\":[";
        // Each run of pairs becomes a two-number array in 1-based positions of A, so a run held as
        // 0 and 3 is printed as [1,4].
        const auto runs = runsOf(s.positions.get());
        for (std::size_t k = 0; k < runs.size(); ++k)
          out << (k ? "," : "") << '[' << runs[k].first + 1 << ',' << runs[k].second + 1 << ']';
        out << "],\"drawing\":" << jsonArray(r.drawing);
      }
      out << '}';
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

// A namespace-scope object, so its constructor runs before main and is the only link from this
// anonymous namespace to the command table. conditionsHelp() is called at that time too and must
// not rely on globals of other files that need run-time initialization.
const CommandRegistration registration{
    "dimer", {"most stable dimers of two oligos, a self-dimer, a list of pairs or a primer set", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
