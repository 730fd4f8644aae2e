// tavrel hairpin: the most stable hairpins of an oligo.
#include <iostream>
#include <sstream>

#include "chem/hairpin.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/structure_drawing.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel hairpin SEQ [--all] [options]\n"
    "\n"
    "Hairpins of an oligo: two stretches of it paired around a loop of at least two letters,\n"
    "scored by the stem's dG plus a loop term that depends on the loop's length and\n"
    "composition, divided by a loop scale from the salt: (log10(salt) - 2) x 3.3 + 1 with the\n"
    "salt monovalent-equivalent in mM (magnesium included), about 2 at the defaults. Below\n"
    "about 50 mM the scale would reach zero and make loops stabilising, so it is held at\n"
    "0.001, where no hairpin forms. Reported: the most stable hairpin and the most stable\n"
    "one that ends at the 3' end, or with --all every hairpin (up to 200) from the most\n"
    "stable; each with dG (kcal/mol) at the temperature, Tm (deg C), base pairs, span, the\n"
    "1-based positions of the outer pair, and a drawing of stem and loop.\n"
    "\n"
    "  --all            list every hairpin\n"
    "  --na MM          monovalent cations, mM (default 50)\n"
    "  --mg MM          Mg2+, mM (default 1.5)\n"
    "  --temp C         temperature, deg C (default 25)\n"
    "  --rna            RNA parameters (G.U pairs admitted)\n"
    "  --format F       tsv (default; drawings as '#' lines) or json\n";

struct Row {
  std::string name;
  const HairpinRecord* record;  // null: none found
  std::vector<std::string> drawing;
};

int run(const std::vector<std::string>& args) {
  std::set<std::string> valued = Conditions::valuedOptions();
  valued.insert("format");
  std::set<std::string> flags = Conditions::flagOptions();
  flags.insert("all");
  const Options options(args, valued, flags);
  const Conditions conditions = Conditions::from(options);
  const Format format = formatFrom(options);
  if (options.positional().empty()) throw CliError("no sequence given (see `tavrel help hairpin`)");
  if (options.positional().size() > 1) throw CliError("one sequence at a time");
  const std::string seq = parseOligo(options.positional()[0], "sequence");
  const bool all = options.has("all");

  const float loopScale = hairpinLoopScale(conditions.salt());
  HairpinStore store(all);
  const int count = findHairpins(store, seq.c_str(), static_cast<std::int16_t>(seq.size()),
                                 static_cast<float>(conditions.temperature), loopScale, all, true,
                                 true, true, conditions.rna);
  std::vector<Row> rows;
  if (all) {
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(i + 1), &store[i], {}});
  } else {
    rows.push_back({"most_stable", count > 0 ? &store[0] : nullptr, {}});
    rows.push_back({"at_3'_end", count > 0 && store[1].span > 0 ? &store[1] : nullptr, {}});
  }
  for (Row& r : rows) {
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
    if (all && rows.empty()) out << "# no hairpin\n";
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
    out << "{\"conditions\":{\"na_mM\":" << conditions.na << ",\"mg_mM\":" << conditions.mg
        << ",\"temperature_C\":" << conditions.temperature << ",\"rna\":" << (conditions.rna ? "true" : "false")
        << ",\"loop_scale\":" << fixed(loopScale, 4) << "},\"sequence\":" << jsonString(seq)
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

const CommandRegistration registration{
    "hairpin", {"most stable hairpins of an oligo", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
