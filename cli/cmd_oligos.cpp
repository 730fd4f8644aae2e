// tavrel oligos: the primers or probes of a template that pass the enabled tests, scored.
#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/search_cli.h"
#include "search/oligo_export.h"
#include "search/oligo_search.h"
#include "search/oligo_measures.h"
#include "template/fasta_reader.h"

namespace tavrel::cli {
namespace {

// The option names are written a second time in run, in the set given to Options. An option named
// only in this text would be refused there as unknown.
const char* kUsage =
    "usage: tavrel oligos FILE [options]\n"
    "\n"
    "Scans the template (the first record of a FASTA file, or a raw sequence) for oligos of\n"
    "every start and length that pass the enabled tests, and lists them with their Tm, their\n"
    "score (per mille of the best score the enabled tests allow) and the value each enabled\n"
    "test measured. Settings come from the defaults (`tavrel params`) or --params FILE,\n"
    "changed by the options below.\n"
    "\n"
    "  --method M        pcr (default), sequencing, hybridization, sirna, taqman, beacon\n"
    "  --strand S        upper, lower or both (default)\n"
    "  --params FILE     settings file (see `tavrel params`)\n"
    "  --tm T            target Tm (C); --tm-range R: accept T-R .. T+R\n"
    "  --length MIN-MAX  oligo lengths\n"
    "  --region A-B      only oligos inside template positions A..B (1-based)\n"
    "  --enable LIST     switch sub-searches on, --disable LIST off (comma-separated):\n"
    "                    ambiguous, dimers, 3-end, 5-end, sirna-stability, gc-clamp, tm,\n"
    "                    hairpins, repeats, sequence-repeats, constraints, g-bases,\n"
    "                    false-priming, homology\n"
    "  --five-prime TXT  required 5' end (IUPAC letters), --three-prime TXT required 3' end\n"
    "  --stems A,B       beacon stems: 5' stem A and 3' stem B\n"
    "  --other F1,F2     oligos must not prime (probes: be homologous) in these files\n"
    "  --consensus F1,F2 oligos must prime (probes: match) in every sequence of these files\n"
    "  --sort KEY        position (default) or score\n"
    "  --max N           print at most N oligos per strand\n"
    "  --format F        tsv (default) or json\n";

// The comparison is exact, so "PCR" is refused. A name outside the list ends the command with a
// CliError that repeats the accepted names.
Method methodByName(const std::string& name) {
  if (name == "pcr") return Method::CompatiblePairs;
  if (name == "sequencing") return Method::Sequencing;
  if (name == "hybridization") return Method::Hybridization;
  if (name == "sirna") return Method::SiRNA;
  if (name == "taqman") return Method::TaqMan;
  if (name == "beacon") return Method::Beacons;
  throw CliError("unknown method '" + name + "' (pcr, sequencing, hybridization, sirna, taqman, beacon)");
}

// parseOligo throws on empty text, so an end that was not given is returned as it is. With only
// --five-prime gc, the two calls in run give "GC" and "".
std::string letterText(const std::string& text, const std::string& what) {
  return text.empty() ? text : parseOligo(text, what);
}

// The oligo is not copied: the pointer leads into the engine's lists, which must stay unchanged
// until the last row is written. The strand and role are kept beside it because measureOligo has
// to be told both.
struct Row {
  bool upper;
  const Oligo* oligo;
  bool probe;
};

// Checks and applies the options first, then reads the template, searches the strands, and writes
// the rows last. User errors leave as CliError. Finding no oligos is not an error: the header or
// an empty list is written and 0 returned.
int run(const std::vector<std::string>& args) {
  // Every option in this set takes a value; the empty set after it means that the command has no
  // bare flags.
  Options options(args,
                  {"method", "strand", "params", "tm", "tm-range", "length", "region", "enable", "disable", "five-prime",
                   "three-prime", "stems", "other", "consensus", "sort", "max", "format"},
                  {});
  if (options.positional().size() != 1) throw CliError("give one template file (see `tavrel help oligos`)");
  const Format format = formatFrom(options);
  // These are the base settings. They have to come first, because the options below overwrite
  // single members of them.
  SearchSettings settings = searchSettingsFrom(options);
  settings.method = methodByName(options.get("method", "pcr"));
  const std::string strandName = options.get("strand", "both");
  if (strandName != "upper" && strandName != "lower" && strandName != "both")
    throw CliError("--strand '" + strandName + "': give upper, lower or both");
  const std::string sortKey = options.get("sort", "position");
  if (sortKey != "position" && sortKey != "score") throw CliError("--sort '" + sortKey + "': give position or score");
  // -1 stands for no limit, so a negative number is refused only when --max was really given.
  // --max 0 is accepted and prints no oligos.
  const long maxRows = options.integer("max", -1);
  if (options.has("max") && maxRows < 0) throw CliError("--max must not be negative");

  if (options.has("tm")) {
    // The fallback is never used here, since the option is known to be present. Both bounds are
    // exclusive: 150 itself is refused.
    const double tm = options.number("tm", 60);
    if (!(tm > -50 && tm < 150)) throw CliError("--tm must lie between -50 and 150");
    settings.targetTm = static_cast<float>(tm);
  }
  if (options.has("tm-range")) {
    const double range = options.number("tm-range", 3);
    // 0 is allowed and accepts only the target Tm itself; 100 is already too much.
    if (!(range >= 0 && range < 100)) throw CliError("--tm-range must lie between 0 and 100");
    settings.strand.mTmRange = static_cast<float>(range);
  }
  if (options.has("length")) {
    const auto [lo, hi] = rangeOption(options, "length");
    // 255 is the largest value that fits the 8-bit oligo length used further down.
    if (lo < 1 || hi > 255 || lo > hi) throw CliError("--length must be MIN-MAX with 1 <= MIN <= MAX <= 255");
    settings.strand.mMinOligoLength = static_cast<std::int32_t>(lo);
    settings.strand.mMaxOligoLength = static_cast<std::int32_t>(hi);
  }
  // Must run before the blocks below, which set sub-search flags to true themselves: --five-prime,
  // --three-prime, --other and --consensus switch their sub-search on whatever was set here.
  applySubsearchOptions(options, settings);
  SearchParameters& p = settings.params;
  if (options.has("five-prime") || options.has("three-prime")) {
    // Giving one of the two options replaces both ends: the one left out is written as empty text
    // over what the settings held.
    const std::string five = letterText(options.get("five-prime", ""), "--five-prime");
    const std::string three = letterText(options.get("three-prime", ""), "--three-prime");
    // The same ends go to the upper and lower primers and to the TaqMan probe, so the options act
    // whichever strand or role is searched.
    p.mConstrUpperOligo = p.mConstrLowerOligo = p.mConstrTaqManProbe = true;
    p.m5UpperOligo = p.m5LowerOligo = p.m5TaqManProbe = five;
    p.m3UpperOligo = p.m3LowerOligo = p.m3TaqManProbe = three;
    settings.subsearches[static_cast<std::size_t>(Subsearch::SequenceConstraints)] = true;
  }
  if (options.has("stems")) {
    const std::vector<std::string> stems = commaList(options.get("stems", ""));
    if (stems.size() != 2) throw CliError("--stems must be two stems, 5' and 3', separated by a comma");
    p.mConstrBeaconProbe = true;
    p.m5BeaconProbe = parseOligo(stems[0], "the 5' stem");
    p.m3BeaconProbe = parseOligo(stems[1], "the 3' stem");
  }
  // Looks at the parameters and not at the option, so stems that are already in the settings are
  // enough for a beacon search.
  if (settings.method == Method::Beacons && (p.m5BeaconProbe.empty() || p.m3BeaconProbe.empty()))
    throw CliError("a beacon search needs its stems: --stems 5STEM,3STEM");
  const std::vector<std::string> otherFiles = commaList(options.get("other", ""));
  const std::vector<std::string> consensusFiles = commaList(options.get("consensus", ""));
  // Decides whether consensus files are tested against probes or primers, and later which role the
  // header is measured for when nothing was found.
  const bool probeSide = usesProbeSide(methodCode(settings.method));
  if (!otherFiles.empty()) settings.subsearches[static_cast<std::size_t>(Subsearch::ContinueInOtherFiles)] = true;
  if (!consensusFiles.empty())
    settings.subsearches[static_cast<std::size_t>(probeSide ? Subsearch::ConsensusProbes : Subsearch::ConsensusPrimers)] =
        true;
  // Runs after the last change to the settings, so that it judges the final combination and not a
  // half-changed one.
  validateSearchSettings(settings, "settings");

  // The letters of the chosen record are passed on by pointer and read again for the sequence of
  // each row, so they must stay alive and unchanged until run returns.
  const std::vector<Record> records = readSequences(options.positional()[0]);
  const Record& record = firstRecord(records, options.positional()[0]);
  // Gap and stop letters pass the reader (other commands take alignments) but are no part of
  // an oligo.
  if (const auto bad = record.letters.find_first_of("-*"); bad != std::string::npos)
    throw CliError(options.positional()[0] + ": '" + std::string(1, record.letters[bad]) + "' at position " +
                   std::to_string(bad + 1) + " of '" + record.name + "' is not a nucleotide code");
  // Positions and lengths are signed 32-bit numbers from here on; this test lets the cast below
  // keep the value.
  if (record.letters.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw CliError(options.positional()[0] + ": the template is too long");
  const auto length = static_cast<std::int32_t>(record.letters.size());
  // Both ends are 0-based and inclusive. --region 101-200 becomes first = 100 and last = 199.
  std::int32_t first = 0, last = length - 1;
  if (options.has("region")) {
    const auto [a, b] = rangeOption(options, "region");
    if (a < 1 || b > length || a > b)
      throw CliError("--region must lie inside the template (1-" + std::to_string(length) + ")");
    first = static_cast<std::int32_t>(a - 1);
    last = static_cast<std::int32_t>(b - 1);
  }

  SearchExpert engine(record.letters.data(), length, false);
  SearchSetup setup = makeSearchSetup(settings, length);
  // Both strands get the same bounds. They have to be in place before engine.setup is given the
  // setup.
  setup.params.mStartU = setup.params.mStartL = first;
  setup.params.mEndU = setup.params.mEndL = last;
  addTemplateGraphs(setup, record.letters.data(), length, false);
  engine.setup(setup, true);
  // Called for both strands with the same settings, so --length and --tm-range hold for upper and
  // lower alike.
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);

  // The overlap is larger than 255, the longest oligo that --length accepts.
  constexpr std::int32_t kChunk = 32768, kOverlap = 300;
  std::vector<Row> rows;
  TerminalProgress progress("oligos");
  // The hairpins and self-dimers the scans measured are kept for the rows' columns.
  engine.structureRecords().setEnabled(true);
  // The upper strand comes first, so its rows precede those of the lower one. Sorting and --max
  // work inside the loop and therefore per strand.
  for (bool upper : {true, false}) {
    if ((upper && strandName == "lower") || (!upper && strandName == "upper")) continue;
    // The readers are built anew in each pass, so the second strand does not continue where the
    // first stopped. Without files they stay null, and the search is passed a null pointer.
    std::unique_ptr<FastaReader> other, consensus;
    // Whatever the reader's constructor throws is turned into a CliError with the same text, the
    // type the option errors have too.
    try {
      if (!otherFiles.empty()) other = std::make_unique<FastaReader>(otherFiles, kChunk, kOverlap);
      if (!consensusFiles.empty()) consensus = std::make_unique<FastaReader>(consensusFiles, kChunk, kOverlap);
    } catch (const std::exception& e) {
      throw CliError(e.what());
    }
    progress.setLabel(upper ? "upper strand" : "lower strand");
    searchForOligonucleotides(engine, upper, progress.sink(), other.get(), consensus.get());
    progress.finish();
    std::vector<Row> strandRows;
    // Primers are collected before probes. Unless sorted by score, a strand's probes therefore
    // follow all its primers.
    for (bool probe : {false, true}) {
      // A strand can lack the list for a role; it then adds no rows.
      const auto& list = probe ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers;
      if (!list) continue;
      for (auto* n = list->head(); n != nullptr; n = n->mNext) strandRows.push_back({upper, n->mElement, probe});
    }
    // For position the order of the lists is kept as it is. The sort by score is stable, so equal
    // scores keep that order too: 900, 950, 900 becomes 950, then the two 900s as they stood.
    if (sortKey == "score")
      std::stable_sort(strandRows.begin(), strandRows.end(),
                       [](const Row& a, const Row& b) { return a.oligo->mScore > b.oligo->mScore; });
    // Cutting comes after sorting, so --sort score --max 5 keeps the five best of a strand, up to
    // ten rows for both.
    if (maxRows >= 0 && strandRows.size() > static_cast<std::size_t>(maxRows)) strandRows.resize(static_cast<std::size_t>(maxRows));
    rows.insert(rows.end(), strandRows.begin(), strandRows.end());
  }

  const bool twoRoles = settings.method == Method::TaqMan || settings.method == Method::Beacons;
  // The false priming and homology values the searches found are read back rather than
  // searched again.
  const SiteValueMemo::Scope falsePrimingValues(engine.siteValueMemo(), engine);
  // Both scopes last until run returns and so cover the measureOligo calls below; they must be
  // declared ahead of the first one.
  const SiteValueMemo::Scope homologyValues(engine.homologyValueMemo(), engine);
  // The measured columns are the same for every oligo of the search: without results, take
  // their names from an oligo at the template's start, so that the header does not change.
  std::vector<OligoMeasure> columns;
  // The first row is measured here for the column names and once more when it is written.
  if (!rows.empty()) {
    columns = measureOligo(engine, *rows.front().oligo, rows.front().upper, rows.front().probe);
  } else {
    Oligo first;
    // Clipped to the template, so that the oligo does not run past its end: 12 letters with a
    // minimum length of 18 give 12.
    first.mLength = static_cast<std::uint8_t>(std::min(length, settings.strand.mMinOligoLength));
    columns = measureOligo(engine, first, true, probeSide);
  }
  // Rows are measured and written one at a time, the text handed on in blocks: a long template
  // gives millions of rows, which held whole would take gigabytes.
  std::ostringstream out;
  // Writes the buffered text to std::cout once it has reached 1 << 20 = 1048576 characters, or at
  // once when always is true, and empties the buffer. It is called after complete rows, so that a
  // row is not split between blocks.
  const auto pass = [&out](bool always) {
    if (!always && out.tellp() < (std::streamoff{1} << 20)) return;
    std::cout << out.str();
    out.str(std::string());
  };
  if (format == Format::Tsv) {
    out << "# " << record.name << " (" << length << " letters)\n";
    out << "strand\t" << (twoRoles ? "role\t" : "") << "position\tlength\tsequence\tTm_C\tscore";
    for (const OligoMeasure& m : columns) out << '\t' << m.name;
    out << '\n';
    for (const Row& r : rows) {
      const Oligo& o = *r.oligo;
      out << (r.upper ? "upper" : "lower") << '\t';
      if (twoRoles) out << (r.probe ? "probe" : "primer") << '\t';
      // mPos counts from 0 and the output from 1. int{} makes the length print as a number, where
      // an 8-bit value would come out as a character.
      out << o.mPos + 1 << '\t' << int{o.mLength} << '\t'
          << oligoLetters(record.letters.data(), length, false, o.mPos, o.mLength, r.upper) << '\t' << fixed(o.mTm, 1)
          << '\t' << static_cast<long>(o.mScore);
      for (const OligoMeasure& m : measureOligo(engine, o, r.upper, r.probe))
        out << '\t' << fixed(m.value, m.decimals);
      out << '\n';
      pass(false);
    }
  } else {
    out << "{\"template\":" << jsonString(record.name) << ",\"length\":" << length << ",\"oligos\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      const Oligo& o = *r.oligo;
      out << (i ? "," : "") << "{\"strand\":\"" << (r.upper ? "upper" : "lower") << '"';
      if (twoRoles) out << ",\"role\":\"" << (r.probe ? "probe" : "primer") << '"';
      out << ",\"position\":" << o.mPos + 1 << ",\"length\":" << int{o.mLength} << ",\"sequence\":"
          << jsonString(oligoLetters(record.letters.data(), length, false, o.mPos, o.mLength, r.upper))
          << ",\"Tm\":" << fixed(o.mTm, 1) << ",\"score\":" << static_cast<long>(o.mScore);
      // The names are put between quotes without jsonString, so they must contain nothing that
      // JSON needs escaped.
      for (const OligoMeasure& m : measureOligo(engine, o, r.upper, r.probe))
        out << ",\"" << m.name << "\":" << fixed(m.value, m.decimals);
      out << '}';
      pass(false);
    }
    out << "]}\n";
  }
  // Writes what is left in the buffer. A result shorter than one block is printed only here.
  pass(true);
  return 0;
}

// Nothing refers to this object: its constructor enters the command in the registry, through which
// run and kUsage are then reached.
const CommandRegistration registration("oligos", {"primers and probes of a template, tested and scored", kUsage, run});

}  // namespace
}  // namespace tavrel::cli
