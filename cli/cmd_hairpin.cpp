// tavrel hairpin: the most stable hairpins of an oligo.
#include <iostream>
#include <sstream>

#include "chem/hairpin.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/structure_drawing.h"

namespace tavrel::cli {
namespace {

// Parses the command line of the hairpin search, runs findHairpins on one oligo or on each oligo
// of a list, and writes the results as TSV or JSON. run handles a single oligo and hands over to
// runList for --input or a lone '-'. Both check the length first, then get the loop scale from the
// conditions, then search into a HairpinStore. Without --all, slot 0 of the store is read as the
// most stable hairpin and slot 1 as the one at the 3' end. Output is built in a string stream and
// printed at the end, so an error thrown on the way leaves no partial table.
const char* kUsage =
    "usage: tavrel hairpin SEQ [--all] [options]\n"
    "       tavrel hairpin --input FILE [options]\n"
    "\n"
    "Hairpins of an oligo: two stretches of it paired around a loop of at least two letters,\n"
    "scored by the stem's dG plus a loop term that depends on the loop's length and\n"
    "composition, divided by a loop scale from the salt: (log10(salt) - 2) x 3.3 + 1 with the\n"
    "salt monovalent-equivalent in mM (magnesium included), about 2 at the defaults. The\n"
    "stem's dG is the 1 M value; the salt enters only through the loop scale. Below 100 mM\n"
    "the scale is under 1 and hairpins are strongly suppressed (a warning says so); below\n"
    "about 50 mM it would reach zero and make loops stabilising, so it is held at 0.001,\n"
    "where no hairpin forms: give Mg2+ with --mg. Reported: the most stable hairpin and the\n"
    "most stable one that ends at the 3' end, or with --all every hairpin (up to 200) from\n"
    "the most stable; each with dG (kcal/mol) at the temperature, Tm (deg C), base pairs,\n"
    "span, the 1-based positions of the outer pair, and a drawing of stem and loop.\n"
    "Oligos of up to 16000 letters: the search grows with the square of the length. To look\n"
    "for secondary structure along a long template, use the template-loop scan of\n"
    "`tavrel oligos --enable template-loops`, which scans it in windows.\n"
    "\n"
    "  --all            list every hairpin\n"
    "  --input FILE     oligos from FILE ('-': standard input): FASTA, or one 'SEQ' or\n"
    "                   'NAME SEQ' per line; one row per oligo (most stable hairpin and the\n"
    "                   most stable at the 3' end), in input order, without drawings\n"
    "  --format F       tsv (default; drawings as '#' lines) or json\n"
    "Conditions (--conc is not used):\n";

// The longest oligo the hairpin search takes: its time grows about as the square of the
// length (0.36 s at 8,000 random letters, 1.4 s at 16,000; a few MB).
constexpr std::size_t kMaxHairpinOligo = 16000;
// Limit handed to readOligoList. The entries and the finished text of a list are held in memory
// together, so raising it raises the peak memory of runList.
constexpr std::size_t kMaxListed = 1000000;

// Rejects an overlong oligo instead of cutting it: 16000 letters pass, 16001 throw. It has to run
// before findHairpins, because the callers narrow the length to std::int16_t, which ends at 32767;
// a higher limit must stay below that or the cast changes the value.
void checkHairpinLength(const std::string& seq, const std::string& what) {
  if (seq.size() > kMaxHairpinOligo)
    throw CliError(what + " has " + std::to_string(seq.size()) + " letters; hairpin takes up to " +
                   std::to_string(kMaxHairpinOligo) +
                   " (to scan a long template for secondary structure use `tavrel oligos --enable template-loops`)");
}

// One result of the single-oligo output, shared by the TSV and JSON writers.
struct Row {
  // Either most_stable or at_3'_end, or with --all the rank counted from 1.
  std::string name;
  // Points into the HairpinStore of run, so the store must outlive the rows and stay unchanged
  // while they are in use.
  const HairpinRecord* record;  // null: none found
  // Lines of the drawing; stays empty when record is null.
  std::vector<std::string> drawing;
};

// One oligo of a list: its most stable hairpin and the most stable one at the 3' end.
int runList(const Options& options, const Conditions& conditions, Format format) {
  // Tested before the list is read, so the error comes without consuming standard input. It also
  // catches --all together with a lone '-'.
  if (options.has("all")) throw CliError("--all lists one oligo's hairpins: give the oligo, not --input");
  // A lone '-' arrives here without the input option, hence the fallback to "-", the same text
  // that --input - would give.
  const std::vector<ListEntry> entries =
      readOligoList(options.has("input") ? options.get("input", "") : std::string("-"), false, kMaxListed);
  // The whole list is checked before the first search, so one overlong oligo stops the command at
  // once and not after minutes of work.
  for (const ListEntry& e : entries) checkHairpinLength(e.first, "oligo " + excerpt(e.name));
  // The scale depends on the conditions alone, so it is computed once, outside the loop, and one
  // call covers the whole list.
  const float loopScale = hairpinLoopScaleWarned(conditions);
  std::ostringstream out;
  if (format == Format::Tsv)
    out << "name\tlength\tfound\tdG_kcal_mol\tTm_C\tpairs\tstart\tend\tend3_dG_kcal_mol\tend3_Tm_C\n";
  else
    out << "{\"conditions\":{" << conditions.jsonMembers(false) << ",\"loop_scale\":" << fixed(loopScale, 4)
        << "},\"oligos\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& seq = entries[i].first;
    // A new store for each oligo, so no record of the previous one can be mistaken for a result of
    // this one.
    HairpinStore store(false);
    const int count = findHairpins(store, seq.c_str(), static_cast<std::int16_t>(seq.size()),
                                   static_cast<float>(conditions.temperature), loopScale, false, true, true, true,
                                   conditions.rna);
    const HairpinRecord* best = count > 0 ? &store[0] : nullptr;
    // Slot 1 is looked at only when something was found, and a span of 0 there means that no
    // hairpin ends at the 3' end. An oligo can therefore have a best hairpin and no end3.
    const HairpinRecord* end3 = count > 0 && store[1].span > 0 ? &store[1] : nullptr;
    if (format == Format::Tsv) {
      out << entries[i].name << '\t' << seq.size() << '\t';
      // Placeholders keep the column count fixed: dG and Tm '-', pairs 0, start and end '-'.
      // Positions in the record count from 0 and are printed from 1, so pos 4 appears as 5.
      if (best == nullptr) out << "no\t-\t-\t0\t-\t-";
      else out << "yes\t" << fixed(best->dG, 2) << '\t' << fixed(best->Tm, 1) << '\t' << best->pairs << '\t'
               << best->pos + 1 << '\t' << best->cpos + 1;
      if (end3 == nullptr) out << "\t-\t-\n";
      else out << '\t' << fixed(end3->dG, 2) << '\t' << fixed(end3->Tm, 1) << '\n';
    } else {
      out << (i ? "," : "") << "{\"name\":" << jsonString(entries[i].name) << ",\"length\":" << seq.size()
          << ",\"found\":" << (best ? "true" : "false");
      if (best)
        out << ",\"dG\":" << fixed(best->dG, 3) << ",\"Tm\":" << fixed(best->Tm, 2) << ",\"pairs\":" << best->pairs
            << ",\"start\":" << best->pos + 1 << ",\"end\":" << best->cpos + 1;
      // JSON leaves the end3 members out when there is no such hairpin, where TSV writes dashes.
      if (end3) out << ",\"end3_dG\":" << fixed(end3->dG, 3) << ",\"end3_Tm\":" << fixed(end3->Tm, 2);
      out << "}";
    }
  }
  if (format == Format::Json) out << "]}\n";
  std::cout << out.str();
  return 0;
}

int run(const std::vector<std::string>& args) {
  // The condition options are shared with other code; this command adds its own names to both sets
  // before parsing.
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert({"format", "input"});
  std::set<std::string> flags = Conditions::flagOptions();
  flags.insert("all");
  const Options options(args, valued, flags);
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  // A lone '-' reads the list from standard input, like --input -.
  if (options.has("input") || (options.positional().size() == 1 && options.positional()[0] == "-")) {
    // A lone '-' counts as a positional argument too, so `--input FILE -` is refused here.
    if (options.has("input") && !options.positional().empty()) throw CliError("give the oligo either as an argument or with --input, not both");
    return runList(options, conditions, format);
  }
  if (options.positional().empty()) throw CliError("no sequence given (see `tavrel help hairpin`)");
  if (options.positional().size() > 1) throw CliError("one sequence at a time (or a list with --input)");
  const std::string seq = parseOligo(options.positional()[0], "sequence");
  checkHairpinLength(seq, "the sequence");
  const bool all = options.has("all");

  const float loopScale = hairpinLoopScaleWarned(conditions);
  // The store and the search get the same all flag; the two must agree, since the flag decides how
  // the slots are read below.
  HairpinStore store(all);
  const int count = findHairpins(store, seq.c_str(), static_cast<std::int16_t>(seq.size()),
                                 static_cast<float>(conditions.temperature), loopScale, all, true,
                                 true, true, conditions.rna);
  std::vector<Row> rows;
  if (all) {
    // With --all the slots 0 to count - 1 are a plain list, so slot 1 has no special meaning. No
    // hairpin gives no rows.
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(i + 1), &store[i], {}});
  } else {
    // Without --all there are two rows whatever was found; a null record becomes a "no" row in TSV
    // and "found":false in JSON.
    rows.push_back({"most_stable", count > 0 ? &store[0] : nullptr, {}});
    rows.push_back({"at_3'_end", count > 0 && store[1].span > 0 ? &store[1] : nullptr, {}});
  }
  for (Row& r : rows) {
    // The drawing needs the record's paired positions, so rows without a record are skipped.
    if (r.record != nullptr)
      r.drawing = drawHairpin(seq, r.record->pos, r.record->cpos, runsOf(r.record->positions.get()));
  }

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "result\tfound\tdG_kcal_mol\tTm_C\tpairs\tspan\tstart\tend\n";
    for (const Row& r : rows) {
      if (r.record == nullptr) {
        out << r.name << "\tno\t-\t-\t0\t0\t-\t-\n";
        continue;
      }
      const HairpinRecord& h = *r.record;
      out << r.name << "\tyes\t" << fixed(h.dG, 2) << '\t' << fixed(h.Tm, 1) << '\t' << h.pairs << '\t'
          << h.span << '\t' << h.pos + 1 << '\t' << h.cpos + 1 << '\n';
    }
    // Only --all can leave rows empty; the other mode reports a missing hairpin per row in the
    // loop below.
    if (all && rows.empty()) out << "# no hairpin\n";
    // Drawings follow the table as '#' lines, so a reader that skips comments sees only the rows.
    for (const Row& r : rows) {
      if (r.record == nullptr) {
        out << "# " << r.name << ": no hairpin\n";
        continue;
      }
      out << "# " << r.name << ": dG " << fixed(r.record->dG, 2) << " kcal/mol, Tm "
          << fixed(r.record->Tm, 1) << " C, " << r.record->pairs << " bp\n";
      for (const std::string& line : r.drawing) out << "#   " << line << '\n';
    }
  } else {
    out << "{\"conditions\":{" << conditions.jsonMembers(false) << ",\"loop_scale\":" << fixed(loopScale, 4) << "},\"sequence\":" << jsonString(seq)
        << ",\"hairpins\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      out << (i ? "," : "") << "{\"result\":" << jsonString(r.name)
          << ",\"found\":" << (r.record ? "true" : "false");
      if (r.record != nullptr) {
        const HairpinRecord& h = *r.record;
        out << ",\"dG\":" << fixed(h.dG, 3) << ",\"Tm\":" << fixed(h.Tm, 2) << ",\"pairs\":" << h.pairs
            << ",\"span\":" << h.span << ",\"start\":" << h.pos + 1 << ",\"end\":" << h.cpos + 1
            << ",\"at_3_end\":" << (h.atEnd3 ? "true" : "false") << ",\"drawing\":" << jsonArray(r.drawing);
      }
      out << '}';
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

// The usage text ends with the "Conditions" heading, and conditionsHelp() supplies the lines under
// it. This runs during static initialisation, before main, so conditionsHelp() must not depend on
// globals that another source file initialises dynamically.
const CommandRegistration registration{
    "hairpin", {"most stable hairpins of an oligo (or of each oligo of a list)", std::string(kUsage) + conditionsHelp(), run}};

}  // namespace
}  // namespace tavrel::cli
