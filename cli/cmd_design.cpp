// tavrel design: primer pairs (or TaqMan and beacon triples, nested quadruples) of a
// template, ranked by score: the oligo search of both strands, then the pair search.
#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/design_drawing.h"
#include "cli/search_cli.h"
#include "pairs/candidate_tests.h"
#include "pairs/pair_search.h"
#include "search/oligo_export.h"
#include "search/oligo_search.h"
#include "template/lazy_template_loops.h"
#include "template/template_structure.h"

namespace tavrel::cli {
namespace {

// Turns the command line into one Job, runs a complete search on an engine of its own for each
// record, and writes the ranked results as a single TSV or JSON text. The run function checks the
// options and starts the workers, each worker calls design for its share of the records, and
// design returns rows that hold copies, so the output code does not touch an engine. Workers share
// the Job and the records read-only and write only to the slots of their own records. Drawing and
// printing start after the workers have been joined and no record has failed.
const char* kUsage =
    "usage: tavrel design FILE [options]\n"
    "\n"
    "Designs PCR primer pairs on each record of FILE (FASTA or a raw sequence): searches\n"
    "both strands for primers that pass the enabled tests (see `tavrel oligos`), combines\n"
    "them into pairs whose products fit the product range, scores every pair (the mean of the\n"
    "primer scores less penalties for template loops, dimers between the primers, product GC,\n"
    "Tm difference and product size) and lists the best, ranked.\n"
    "\n"
    "  --taqman           primer pairs with a TaqMan probe between them\n"
    "  --beacon           primer pairs with a molecular beacon (needs --stems A,B)\n"
    "  --nested           outer and inner primer pairs for nested PCR\n"
    "  --cover            tile the --region with products, searching again until covered\n"
    "  --with-forward SEQ@POS  partners of a saved forward primer (POS 1-based)\n"
    "  --with-reverse SEQ@POS  partners of a saved reverse primer (SEQ 5'->3' as ordered;\n"
    "                     POS the 1-based position of its site's first letter)\n"
    "  --region A-B       the selected region (1-based): products must lie inside it\n"
    "  --product MIN-MAX  product lengths (default 100-300)\n"
    "  --params FILE      settings file (see `tavrel params`)\n"
    "  --max N            keep at most N results per record (default 50)\n"
    "  --stems A,B        beacon stems\n"
    "  --threads N        design records in parallel (output is the same as with one)\n"
    "  --svg OUT.svg      also draw each template with its selected region and the top ten\n"
    "                     results: products, primers, probes and the template loops that\n"
    "                     lowered their scores\n"
    "  --format F         tsv (default) or json\n"
    "\n"
    "Each result lists the penalty terms that lowered its score (column `penalties`, as\n"
    "name=value pairs; JSON: an array of {term, value}).\n";

// Results drawn per record by --svg.
constexpr std::size_t kDrawnResults = 10;

// Filled by run before a worker starts and constant from then on, which is why threads can share
// it without a lock. The region keeps the 1-based, inclusive ends the user typed; design and the
// drawing code each convert it to 0-based letters. At most one of the two saved primers is set,
// since run rejects the options together.
struct Job {
  SearchSettings settings;
  std::optional<std::pair<long, long>> region;
  std::optional<std::pair<std::string, std::int32_t>> savedForward, savedReverse;
  bool cover = false;
  bool drawing = false;
};

// A copy of what the output needs from an oligo, so it outlives the engine that found it. The
// position is 0-based and gains 1 only when printed. A view with present false marks a role that
// has no oligo, written as dashes in TSV and null in JSON.
struct OligoView {
  bool present = false;
  bool upper = true;
  std::int32_t pos = 0, length = 0;
  std::string letters;
  double tm = 0, score = 0;
};

// One ranked result. The oligo list has a fixed order: entry 0 is the forward primer and entry 1
// the reverse primer, which the drawing code reads by index, and inner primers or the probe
// follow. Keep that order when adding a role.
struct ResultRow {
  std::string record;
  int score = 0;
  std::int32_t product = 0;
  double gc = 0;
  double penalty = 0;
  std::vector<std::pair<std::string, OligoView>> oligos;
  // The terms that lowered the score (none recorded: empty).
  PenaltyBreakdown terms;
  // For the drawing: the template loops that lowered the score.
  std::vector<DrawnLoop> loops;
};

// Copies an oligo from the engine's lists; a null pointer gives an absent view, so callers can
// pass the empty side of a tuple directly.
OligoView viewOf(const SearchExpert& e, const Oligo* o, bool upper) {
  OligoView v;
  if (o == nullptr) return v;
  v.present = true;
  v.upper = upper;
  v.pos = o->mPos;
  v.length = o->mLength;
  v.letters = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o->mPos, o->mLength, upper);
  v.tm = o->mTm;
  v.score = o->mScore;
  return v;
}

// The same for the primer given by the user, where missing text, not a null pointer, means there
// is none.
OligoView viewOf(const SavedOligoInfo& s, bool upper) {
  OligoView v;
  if (!s.hasText()) return v;
  v.present = true;
  v.upper = upper;
  v.pos = s.mPos;
  v.length = s.length();
  v.letters = s.mSequence;
  v.tm = s.mTm;
  v.score = s.mScore;
  return v;
}

// A design's engine holds tens of thousands of small records (the oligo lists), and freeing
// them one by one takes a few per cent of a design. Each record's engine waits here until the
// next one is done, and the last one of the run is left for the process's exit to take back
// (it stays reachable, so leak checkers do not report it).
void retire(std::unique_ptr<SearchExpert> engine) {
  // Designs on several threads retire their engines through the same slot, hence one mutex for the
  // whole process.
  static std::mutex mutex;
  static auto* waiting = new std::unique_ptr<SearchExpert>();
  // The engine lives on after design returns, while the object behind this pointer is a local of
  // design and does not.
  engine->pairSearchCache().mLazyLoops = nullptr;  // the design's own, gone by now
  {
    // With records A, B and C in turn, the first call swaps A in and gets an empty pointer back,
    // B's call frees A, and C's call frees B. At most one finished engine waits at a time. With
    // several threads, the engine freed here may come from another thread's record.
    const std::lock_guard<std::mutex> lock(mutex);
    waiting->swap(engine);
  }
  // `engine` now holds the one that waited, freed here outside the lock.
}

// Runs the whole search for one record and copies its results into rows. It throws CliError when
// the region does not fit the record, and returns no rows when the search leaves no result list.
std::vector<ResultRow> design(const Record& record, const Job& job) {
  std::vector<ResultRow> rows;
  const auto length = static_cast<std::int32_t>(record.letters.size());
  SearchSettings settings = job.settings;
  auto owned = std::make_unique<SearchExpert>(record.letters.data(), length, false);
  struct Retire {
    std::unique_ptr<SearchExpert>& engine;
    // Runs on each way out, the early return and exceptions included. Locals are destroyed in
    // reverse order, so the lazy loops declared further down are already gone when the engine is
    // handed over.
    ~Retire() { retire(std::move(engine)); }
  } retireAtEnd{owned};
  SearchExpert& engine = *owned;
  SearchSetup setup = makeSearchSetup(settings, length);
  addTemplateGraphs(setup, record.letters.data(), length, false);
  if (job.region) {
    // The end can be checked only here, where the record's length is known; run has already
    // checked that the start is at least 1 and not past the end. For example, 101-500 needs 500
    // letters or more and becomes the 0-based pair 100 and 499.
    if (job.region->second > length)
      throw CliError(record.name + ": --region ends after the sequence (" + std::to_string(length) + " letters)");
    setup.params.mUseSelReg = true;
    setup.selectedRegion = std::vector<std::int32_t>{static_cast<std::int32_t>(job.region->first - 1),
                                                     static_cast<std::int32_t>(job.region->second - 1)};
  }
  setup.params.mCover = job.cover;
  engine.setup(setup, true);
  // Must be on before the pair search runs, because the rows built below look up the terms
  // recorded for their oligos.
  engine.penaltyLog().enable(true);
  // The tool reads the result list alone, not the test counters: pairs that can no longer
  // enter the full list need no test.
  engine.pairSearchCache().mSkipHopeless = true;
  // And a plain search may pass over the pairs below a floor taken from promising pairs as
  // well, keeping the list only when it proves it to be the full enumeration's.
  engine.pairSearchCache().mUseFloor = true;
  // Nor the oligo lists: the oligos' costly tests wait until a pair needs them.
  engine.deferCostlyTests() = settings.method == Method::CompatiblePairs && !job.cover;
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);
  PairSearchState& ps = engine.pairSearch();
  // Both lines write to the same saved oligo, which works because only one of the options can be
  // given. The last argument tells the strand: true for a forward primer, false for a reverse one.
  if (job.savedForward) readSavedOligo(engine, ps.mSavedOligo, job.savedForward->first, job.savedForward->second, 1000, true);
  if (job.savedReverse) readSavedOligo(engine, ps.mSavedOligo, job.savedReverse->first, job.savedReverse->second, 1000, false);

  // Template hairpin loops near the primers lower a pair's score. A plain design looks at the
  // loops of the few products that could still enter its results: they are found there, on
  // demand, instead of over the whole template (the drawing lists loops from the full scan).
  const std::unique_ptr<LazyTemplateLoops> lazyLoops =
      prepareTemplateLoops(engine, engine.deferCostlyTests() && !job.drawing && !engine.params().mInverse);
  TerminalProgress progress(record.name.substr(0, 30));
  // A cover design repeats both oligo searches and the pair search until the pair search reports
  // success, at most 12 times. If the last round still falls short, the results gathered in the
  // engine are listed all the same. Other designs take one round.
  const int rounds = job.cover ? 12 : 1;
  for (int round = 0; round < rounds; ++round) {
    searchForOligonucleotides(engine, true, progress.sink(), nullptr, nullptr);
    searchForOligonucleotides(engine, false, progress.sink(), nullptr, nullptr);
    runPairSearch(engine, progress.sink());
    if (pairSearchSucceeded(engine)) break;
  }
  progress.finish();
  if (!engine.sets()) return rows;

  for (auto* node = engine.sets()->head(); node != nullptr; node = node->mNext) {
    ResultRow row;
    row.record = record.name;
    const Oligo *u = nullptr, *l = nullptr, *pu = nullptr, *pl = nullptr;
    if (auto* pair = asPair(node->mElement)) {
      u = pair->mUpper, l = pair->mLower;
      // The engine holds GC in tenths of a per cent, so 523 is reported as 52.3.
      row.score = pair->mScore;
      row.gc = pair->mGC / 10.0;
    } else if (auto* tuple = asTuple(node->mElement)) {
      // The two probe slots serve several methods: for nested PCR they hold the inner primers,
      // otherwise a probe on one strand or the other.
      u = tuple->mUpper, l = tuple->mLower, pu = tuple->mUpperProbe, pl = tuple->mLowerProbe;
      row.score = tuple->mScore;
      row.gc = tuple->mGC / 10.0;
    } else {
      continue;
    }
    row.product = productLength(engine, u, l);
    // A null primer means that the user's saved primer takes that side, so the row shows the saved
    // one in its place.
    OligoView forward = u ? viewOf(engine, u, true) : viewOf(ps.mSavedOligo, true);
    OligoView reverse = l ? viewOf(engine, l, false) : viewOf(ps.mSavedOligo, false);
    row.oligos.push_back({"forward", forward});
    row.oligos.push_back({"reverse", reverse});
    if (settings.method == Method::NestedPrimers) {
      row.oligos.push_back({"inner_forward", viewOf(engine, pu, true)});
      row.oligos.push_back({"inner_reverse", viewOf(engine, pl, false)});
    } else if (settings.method == Method::TaqMan || settings.method == Method::Beacons) {
      // A probe may lie on either strand: the upper one is taken when set, otherwise the lower
      // one.
      row.oligos.push_back({"probe", pu ? viewOf(engine, pu, true) : viewOf(engine, pl, false)});
    }
    // The pair score is the mean of the primer scores less the penalties.
    const double mean = (forward.score + reverse.score) / 2.0;
    // Used when no terms were recorded. Primer scores of 800 and 700 have the mean 750, so a pair
    // score of 690 gives a penalty of 60. The clamp keeps a score above the mean from showing as a
    // negative penalty.
    row.penalty = std::max(0.0, mean - row.score);
    // The key is the four oligo pointers in the order upper, lower, upper probe, lower probe, with
    // null for an empty place. The terms are copied into the row because the log belongs to the
    // engine.
    if (const PenaltyBreakdown* terms = engine.penaltyLog().find({u, l, pu, pl})) {
      row.terms = *terms;
      // The mean as scored: a probe counts four times.
      row.penalty = std::max(0.0, static_cast<double>(terms->start) - row.score);
    }
    if (job.drawing && forward.present && reverse.present && engine.subsearchOn(Subsearch::HighSecondaryStructureRegions)) {
      std::vector<std::size_t> counted;
      bool stop = false;
      // Called again only to learn which loops count for this pair: their indexes go into counted,
      // and the returned penalty is dropped because the score is already final.
      templateLoopPenalty(engine, forward.pos, forward.length, reverse.pos, reverse.length, stop, &counted);
      const auto loops = engine.templateStructure().templateLoops();
      for (std::size_t k : counted) row.loops.push_back({loops[k].pos, loops[k].cpos, loops[k].dG});
    }
    rows.push_back(std::move(row));
  }
  // Highest score first; the stable sort leaves equal scores in the order of the engine's list, so
  // ranks do not vary between runs.
  std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) { return a.score > b.score; });
  return rows;
}

int run(const std::vector<std::string>& args) {
  Options options(args,
                  {"with-forward", "with-reverse", "region", "product", "params", "max", "stems", "threads", "format",
                   "svg"},
                  {"taqman", "beacon", "nested", "cover"});
  if (options.positional().size() != 1) throw CliError("give one template file (see `tavrel help design`)");
  const Format format = formatFrom(options);
  Job job;
  SearchSettings& s = job.settings;
  s = searchSettingsFrom(options);
  // Each flag adds 0 or 1, so a sum above 1 means that two exclusive designs were asked for.
  const int methods = options.has("taqman") + options.has("beacon") + options.has("nested") +
                      options.has("with-forward") + options.has("with-reverse");
  if (methods > 1) throw CliError("choose one of --taqman, --beacon, --nested, --with-forward, --with-reverse");
  s.method = Method::CompatiblePairs;
  if (options.has("taqman")) s.method = Method::TaqMan;
  if (options.has("beacon")) s.method = Method::Beacons;
  if (options.has("nested")) s.method = Method::NestedPrimers;
  if (options.has("with-forward")) {
    s.method = Method::CompatibleWithForward;
    job.savedForward = oligoAtOption(options, "with-forward");
  }
  if (options.has("with-reverse")) {
    s.method = Method::CompatibleWithReverse;
    job.savedReverse = oligoAtOption(options, "with-reverse");
  }
  job.cover = options.has("cover");
  job.drawing = options.has("svg");
  if (job.drawing && options.get("svg", "").empty()) throw CliError("--svg needs a file name");
  // Tested after the method is settled, so it also turns away a cover design around a saved
  // primer.
  if (job.cover && s.method != Method::CompatiblePairs) throw CliError("--cover designs plain primer pairs only");
  if (options.has("region")) {
    const auto [a, b] = rangeOption(options, "region");
    // Only the order and the start are checked here; the end is compared with each record's length
    // in design.
    if (a < 1 || a > b) throw CliError("--region must be START-END with 1 <= START <= END");
    job.region = std::make_pair(a, b);
  } else if (job.cover) {
    throw CliError("--cover needs the --region to cover");
  }
  if (options.has("product")) {
    const auto [a, b] = rangeOption(options, "product");
    if (a < 1 || a > b) throw CliError("--product must be MIN-MAX with 1 <= MIN <= MAX");
    s.minProdLen = static_cast<std::int32_t>(a);
    s.maxProdLen = static_cast<std::int32_t>(b);
  }
  if (options.has("max")) {
    const long max = options.integer("max", 50);
    if (max < 1 || max > 100000) throw CliError("--max must lie between 1 and 100000");
    s.params.mMaxPair = static_cast<std::int32_t>(max);
  }
  if (options.has("stems")) {
    const std::vector<std::string> stems = commaList(options.get("stems", ""));
    if (stems.size() != 2) throw CliError("--stems must be two stems, 5' and 3', separated by a comma");
    s.params.mConstrBeaconProbe = true;
    s.params.m5BeaconProbe = parseOligo(stems[0], "the 5' stem");
    s.params.m3BeaconProbe = parseOligo(stems[1], "the 3' stem");
  }
  // Looks at the settings and not at the option, so stems already present in the loaded settings
  // count too.
  if (s.method == Method::Beacons && (s.params.m5BeaconProbe.empty() || s.params.m3BeaconProbe.empty()))
    throw CliError("a beacon design needs its stems: --stems 5STEM,3STEM");
  // Comes after the options have been merged in, so the combination is checked and not just the
  // settings as loaded.
  validateSearchSettings(s, "settings");
  const long threads = options.integer("threads", 1);
  if (threads < 1 || threads > 64) throw CliError("--threads must lie between 1 and 64");

  const std::vector<Record> records = readSequences(options.positional()[0]);
  // One slot per record, allocated before the threads start. The vectors never grow afterwards and
  // no two workers write the same element, so no lock is needed, and the output follows record
  // order whichever thread finishes first.
  std::vector<std::vector<ResultRow>> results(records.size());
  std::vector<std::string> errors(records.size());
  // Each worker starts at its own number and steps by the thread count: with 4 threads and 10
  // records, worker 1 designs records 1, 5 and 9.
  auto work = [&](std::size_t first) {
    for (std::size_t i = first; i < records.size(); i += static_cast<std::size_t>(threads)) {
      try {
        results[i] = design(records[i], job);
      } catch (const std::exception& e) {
        // Kept as text for the main thread, because an exception that leaves a thread's function
        // ends the process.
        errors[i] = e.what();
      }
    }
  };
  std::vector<std::thread> pool;
  // The calling thread is worker 0, so the pool holds at most one thread fewer than asked for, and
  // never more than there are records to start on. With 8 threads and 3 records it starts workers
  // 1 and 2.
  for (long t = 1; t < threads && t < static_cast<long>(records.size()); ++t)
    pool.emplace_back(work, static_cast<std::size_t>(t));
  work(0);
  for (std::thread& t : pool) t.join();
  // The first failure in record order ends the command before a drawing or a result is written,
  // even when other records succeeded.
  for (const std::string& e : errors)
    if (!e.empty()) throw CliError(e);

  if (job.drawing) {
    std::vector<DrawnRecord> drawn;
    for (std::size_t r = 0; r < records.size(); ++r) {
      DrawnRecord d;
      d.name = records[r].name;
      d.length = static_cast<std::int32_t>(records[r].letters.size());
      if (job.region)
        d.selected.emplace_back(static_cast<std::int32_t>(job.region->first - 1),
                                static_cast<std::int32_t>(job.region->second - 1));
      int rank = 0;
      for (const ResultRow& row : results[r]) {
        // Rows are already sorted, so stopping at the limit keeps the best ones.
        if (static_cast<std::size_t>(rank) == kDrawnResults) break;
        DrawnResult result;
        result.rank = ++rank;
        result.score = row.score;
        for (const auto& [role, v] : row.oligos)
          if (v.present) result.oligos.push_back({role, v.pos, v.length, v.upper});
        const OligoView& forward = row.oligos[0].second;
        const OligoView& reverse = row.oligos[1].second;
        result.productFirst = forward.pos;
        // Positions count from the lower end of the site on both strands, so a reverse primer at
        // 280 with 20 letters ends the product at letter 299, inclusive.
        result.productLast = reverse.pos + reverse.length - 1;
        result.loops = row.loops;
        d.results.push_back(std::move(result));
      }
      drawn.push_back(std::move(d));
    }
    // Written before the results are printed, so a failure here leaves standard output without a
    // result table.
    writeFileAtomically(options.get("svg", ""), drawDesignSvg(drawn));
  }

  std::ostringstream out;
  const bool many = records.size() > 1;
  if (format == Format::Tsv) {
    out << (many ? "record\t" : "") << "rank\tscore\tproduct\tproduct_GC\tpenalty";
    const std::size_t width = results.empty() || results[0].empty() ? 0 : results[0][0].oligos.size();
    for (std::size_t k = 0; k < width; ++k) {
      const std::string& role = results[0][0].oligos[k].first;
      out << '\t' << role << "_pos\t" << role << "_len\t" << role << "_seq\t" << role << "_Tm\t" << role << "_score";
    }
    out << "\tpenalties\n";
    for (std::size_t r = 0; r < records.size(); ++r) {
      // With a single record the name goes on a comment line under the header, in place of the
      // record column used for several.
      if (!many) out << "# " << records[r].name << " (" << records[r].letters.size() << " letters)\n";
      int rank = 0;
      for (const ResultRow& row : results[r]) {
        if (many) out << row.record << '\t';
        out << ++rank << '\t' << row.score << '\t' << row.product << '\t' << fixed(row.gc, 1) << '\t'
            << fixed(row.penalty, 1);
        for (const auto& [role, v] : row.oligos) {
          if (!v.present) {
            // Five dashes, one for each of the position, length, sequence, Tm and score columns,
            // keep the later columns in line.
            out << "\t-\t-\t-\t-\t-";
            continue;
          }
          // Back to 1-based positions. The cast drops the fraction of the score without rounding:
          // 812.9 prints as 812.
          out << '\t' << v.pos + 1 << '\t' << v.length << '\t' << v.letters << '\t' << fixed(v.tm, 1) << '\t'
              << static_cast<long>(v.score);
        }
        out << '\t' << penaltiesTsv(&row.terms) << '\n';
      }
    }
  } else {
    out << "{\"records\":[";
    for (std::size_t r = 0; r < records.size(); ++r) {
      out << (r ? "," : "") << "{\"record\":" << jsonString(records[r].name) << ",\"length\":" << records[r].letters.size()
          << ",\"results\":[";
      int rank = 0;
      for (const ResultRow& row : results[r]) {
        out << (rank ? "," : "");
        ++rank;
        out << "{\"rank\":" << rank << ",\"score\":" << row.score << ",\"product\":" << row.product
            << ",\"product_GC\":" << fixed(row.gc, 1) << ",\"penalty\":" << fixed(row.penalty, 1)
            << ",\"penalties\":" << penaltiesJson(&row.terms);
        for (const auto& [role, v] : row.oligos) {
          out << ",\"" << role << "\":";
          if (!v.present) {
            // The key stays in the object with a null value, so readers find the same roles in
            // each result.
            out << "null";
            continue;
          }
          out << "{\"position\":" << v.pos + 1 << ",\"length\":" << v.length << ",\"sequence\":" << jsonString(v.letters)
              << ",\"Tm\":" << fixed(v.tm, 1) << ",\"score\":" << static_cast<long>(v.score) << '}';
        }
        out << '}';
      }
      out << "]}";
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

// Constructing this object at program start is what makes the command known; nothing else in this
// file calls run.
const CommandRegistration registration("design", {"primer pairs, probes or nested primers of a template, ranked", kUsage, run});

}  // namespace
}  // namespace tavrel::cli
