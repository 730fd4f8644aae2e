// tavrel score: the score of a hand-made primer pair, a pair with a probe, or outer and
// inner primer pairs on a template, with each penalty term that lowered it.
#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/search_cli.h"
#include "pairs/candidate_tests.h"
#include "pairs/combination_scoring.h"
#include "search/oligo_export.h"
#include "search/oligo_scoring.h"
#include "template/template_structure.h"

namespace tavrel::cli {
namespace {

// Scores one fixed set of oligos, a primer pair alone or with a probe or inner primers, on each
// record of a file. run turns the options into a list of oligos whose order is fixed: forward,
// reverse, then the probe or the two inner primers. scoreOn prepares a search engine for one
// record, gives each oligo its own score and Tm, and picks the pair, triple or quadruple scoring
// by the number of oligos. Results for all records are kept and then printed with the penalty
// terms.
const char* kUsage =
    "usage: tavrel score --forward SEQ@POS --reverse SEQ@POS [options] FILE\n"
    "\n"
    "Scores a primer pair put together by hand on each record of FILE (FASTA or a raw\n"
    "sequence), with a TaqMan probe (--probe) or with inner primers for nested PCR\n"
    "(--inner-forward and --inner-reverse). SEQ is the oligo 5'->3' as ordered (a reverse\n"
    "primer is the reverse complement of its site); POS is the 1-based template position of\n"
    "its site's first letter. The score is the mean of the oligo scores (a probe counts four\n"
    "times) less the penalties for template loops in the product, dimers between the oligos,\n"
    "product GC, the Tm difference of the primers, product size, gaps and the probe's Tm\n"
    "against the primers; every term that lowered it is listed. A score of 0 without terms\n"
    "comes with the reason (overlapping primers, oligos in the wrong order, ...).\n"
    "\n"
    "  --forward SEQ@POS        the forward (upper-strand) primer\n"
    "  --reverse SEQ@POS        the reverse (lower-strand) primer\n"
    "  --probe SEQ@POS          a TaqMan probe between them; its strand is the one whose\n"
    "                           site it matches best (the upper one on a tie)\n"
    "  --inner-forward SEQ@POS  with --inner-reverse: the inner primers of nested PCR\n"
    "  --inner-reverse SEQ@POS\n"
    "  --oligo-score N          take N as every oligo's own score (default: each oligo's\n"
    "                           single-oligo score under the settings, 0 when it fails a test)\n"
    "  --params FILE            settings file (see `tavrel params`)\n"
    "  --format F               tsv (default) or json\n";

// One oligo as given on the command line. role is the option's name and also the source of the
// output column names; pos is 0-based and printed with 1 added; primer is false for the probe
// alone.
struct Given {
  std::string role;
  std::string letters;
  std::int32_t pos = 0;
  bool upper = true;
  bool primer = true;
};

// The result for one record. oligos keeps the order of the given list, so its first two entries
// are the forward and reverse primers.
struct Scored {
  std::string record;
  std::int32_t length = 0;
  float score = 0;
  std::int32_t product = 0;
  PenaltyBreakdown terms;
  struct View {
    Given given;
    float tm = 0;
    std::int16_t score = 0;
  };
  std::vector<View> oligos;
};

// Letters of the site that agree with the text read on the strand.
int agreement(const std::string& site, const std::string& text) {
  // Compares position by position over the shorter of the two lengths, without gaps: ACGT against
  // ACCT gives 3.
  int n = 0;
  for (std::size_t i = 0; i < site.size() && i < text.size(); ++i) n += site[i] == text[i] ? 1 : 0;
  return n;
}

// given is taken by value because the probe's strand is set here for each record; the caller's
// list stays as it was for the next one.
Scored scoreOn(const Record& record, SearchSettings settings, std::vector<Given> given,
               std::optional<std::int16_t> oligoScoreOption) {
  const auto length = static_cast<std::int32_t>(record.letters.size());
  for (const Given& g : given) {
    // The sum is made in 64 bits so that a large position cannot overflow. With 0-based pos, a
    // site may end exactly at the last letter: 90 + 10 letters fits a length of 100.
    if (std::int64_t{g.pos} + static_cast<std::int64_t>(g.letters.size()) > length)
      throw CliError(record.name + ": the --" + g.role + " site ends after the sequence (" + std::to_string(length) +
                     " letters)");
  }
  SearchExpert engine(record.letters.data(), length, false);
  SearchSetup setup = makeSearchSetup(settings, length);
  // The template graphs have to be added to the setup before the engine receives it in the next
  // call.
  addTemplateGraphs(setup, record.letters.data(), length, false);
  engine.setup(setup, true);
  engine.setAdjustableParams(true, settings.strand);
  engine.setAdjustableParams(false, settings.strand);
  engine.setMplxParams(settings.mplx, settings.maxProdLen);
  // Template hairpin loops in the product lower the score.
  if (engine.subsearchOn(Subsearch::HighSecondaryStructureRegions)) scanTemplateLoops(engine);

  Scored out;
  out.record = record.name;
  out.length = length;
  std::vector<ScoredOligo> oligos;
  for (Given& g : given) {
    // Only a probe has its strand worked out. The site is read on both strands and the better
    // agreement wins, with >= giving a tie to the upper strand. This must precede the scoring
    // below, which uses g.upper.
    if (!g.primer) {
      const auto n = static_cast<std::int32_t>(g.letters.size());
      const std::string upperSite = oligoLetters(engine.sequence(), length, false, g.pos, n, true);
      const std::string lowerSite = oligoLetters(engine.sequence(), length, false, g.pos, n, false);
      g.upper = agreement(upperSite, g.letters) >= agreement(lowerSite, g.letters);
    }
    std::int16_t own = 0;
    // Tests whether the option was given, not its value, so --oligo-score 0 is used as a score of
    // 0.
    if (oligoScoreOption) {
      own = *oligoScoreOption;
    } else {
      // The pointer goes to a copy, so g.letters reaches the scoring and the report unchanged
      // whatever the call does with its buffer.
      std::string text = g.letters;
      const float s = oligoScore(engine, text.data(), static_cast<std::int32_t>(text.size()), g.pos, g.upper,
                                 g.primer, nullptr, nullptr);
      // Clamping first keeps the value within 16 bits; the cast then drops the fraction, so 812.7
      // becomes 812 and a negative score 0.
      own = static_cast<std::int16_t>(std::clamp(s, 0.0f, 32767.0f));
    }
    oligos.push_back(ScoredOligo{g.letters, g.pos, own});
    // Stored after the strand is settled, so the report shows the one used. The Tm is a
    // placeholder until the next loop.
    out.oligos.push_back({g, 0.0f, own});
  }
  for (std::size_t i = 0; i < oligos.size(); ++i)
    out.oligos[i].tm = scoredOligoTm(engine, oligos[i], out.oligos[i].given.upper);

  // Entries 0 and 1 are the forward and reverse primers, so for nested primers this is the outer
  // product.
  out.product = productLength(length, oligos[0].pos, static_cast<std::int32_t>(oligos[0].text.size()), oligos[1].pos,
                              static_cast<std::int32_t>(oligos[1].text.size()));
  // Exactly one of the three calls applies, as run builds lists of two, three or four oligos. Each
  // also fills the penalty terms for the report.
  if (oligos.size() == 2) out.score = pairScore(engine, oligos[0], oligos[1], &out.terms);
  if (oligos.size() == 3) out.score = tripleScore(engine, oligos[0], oligos[1], oligos[2], out.oligos[2].given.upper, &out.terms);
  if (oligos.size() == 4) out.score = quadrupleScore(engine, oligos[0], oligos[1], oligos[2], oligos[3], &out.terms);
  return out;
}

const char* kindOf(std::size_t oligos) { return oligos == 2 ? "pair" : oligos == 3 ? "triple" : "quadruple"; }

int run(const std::vector<std::string>& args) {
  Options options(args, {"forward", "reverse", "probe", "inner-forward", "inner-reverse", "oligo-score", "params", "format"},
                  {});
  if (options.positional().size() != 1) throw CliError("give one template file (see `tavrel help score`)");
  const Format format = formatFrom(options);
  if (!options.has("forward") || !options.has("reverse")) throw CliError("give the primers: --forward SEQ@POS --reverse SEQ@POS");
  // The two flags differ when just one inner primer is given; both or neither pass.
  if (options.has("inner-forward") != options.has("inner-reverse"))
    throw CliError("nested primers need both --inner-forward and --inner-reverse");
  if (options.has("probe") && options.has("inner-forward")) throw CliError("give a --probe or inner primers, not both");

  SearchSettings settings = searchSettingsFrom(options);
  std::vector<Given> given;
  // The order of the add calls decides the index at which scoreOn finds each oligo, so forward and
  // reverse must come first.
  auto add = [&](const std::string& role, bool upper, bool primer) {
    const auto [letters, pos] = oligoAtOption(options, role);
    given.push_back({role, letters, pos, upper, primer});
  };
  add("forward", true, true);
  add("reverse", false, true);
  // The pair method is the starting value, replaced below for a probe or inner primers. It has to
  // be final before the settings are validated and used to build the engine's setup.
  settings.method = Method::CompatiblePairs;
  if (options.has("probe")) {
    settings.method = Method::TaqMan;
    // The upper strand is provisional here; scoreOn sets it anew for each record.
    add("probe", true, false);
  }
  if (options.has("inner-forward")) {
    settings.method = Method::NestedPrimers;
    add("inner-forward", true, true);
    add("inner-reverse", false, true);
  }
  std::optional<std::int16_t> oligoScore;
  if (options.has("oligo-score")) {
    const long n = options.integer("oligo-score", 0);
    // The range check comes before the cast, so the value fits into 16 bits.
    if (n < 0 || n > 1000) throw CliError("--oligo-score must lie between 0 and 1000");
    oligoScore = static_cast<std::int16_t>(n);
  }
  validateSearchSettings(settings, "settings");

  std::vector<Scored> results;
  for (const Record& r : readSequences(options.positional()[0])) results.push_back(scoreOn(r, settings, given, oligoScore));

  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "record\tkind\tscore\tmean\tproduct\tpenalties\tcut_off";
    // One header serves all rows because each record is scored with the same oligos in the same
    // order. The role inner-forward gives columns such as inner_forward_pos.
    for (const Scored::View& v : results[0].oligos) {
      std::string role = v.given.role;
      std::replace(role.begin(), role.end(), '-', '_');
      out << '\t' << role << "_pos\t" << role << "_len\t" << role << "_seq\t" << role << "_Tm\t" << role << "_score";
    }
    out << '\n';
    for (const Scored& s : results) {
      // The cast drops the fraction rather than rounding: a score of 734.9 is printed as 734.
      out << s.record << '\t' << kindOf(s.oligos.size()) << '\t' << static_cast<long>(s.score) << '\t'
          << fixed(s.terms.start, 1) << '\t' << s.product << '\t' << penaltiesTsv(&s.terms) << '\t'
          << (s.terms.cutOff.empty() ? "-" : s.terms.cutOff);
      for (const Scored::View& v : s.oligos)
        out << '\t' << v.given.pos + 1 << '\t' << v.given.letters.size() << '\t' << v.given.letters << '\t'
            << fixed(v.tm, 1) << '\t' << v.score;
      out << '\n';
    }
  } else {
    out << "{\"records\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Scored& s = results[i];
      out << (i ? "," : "") << "{\"record\":" << jsonString(s.record) << ",\"length\":" << s.length << ",\"kind\":\""
          << kindOf(s.oligos.size()) << "\",\"score\":" << static_cast<long>(s.score) << ",\"mean\":" << fixed(s.terms.start, 1)
          << ",\"product\":" << s.product << ",\"penalties\":" << penaltiesJson(&s.terms)
          << ",\"cut_off\":" << (s.terms.cutOff.empty() ? "null" : jsonString(s.terms.cutOff));
      for (const Scored::View& v : s.oligos) {
        std::string key = v.given.role;
        std::replace(key.begin(), key.end(), '-', '_');
        // The strand, which for a probe is the one chosen in scoreOn, appears in JSON only; the
        // TSV columns do not include it.
        out << ",\"" << key << "\":{\"position\":" << v.given.pos + 1 << ",\"length\":" << v.given.letters.size()
            << ",\"sequence\":" << jsonString(v.given.letters) << ",\"strand\":\"" << (v.given.upper ? "upper" : "lower")
            << "\",\"Tm\":" << fixed(v.tm, 1) << ",\"score\":" << v.score << '}';
      }
      out << '}';
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

// Hands the name, summary, usage text and run to the command registration during static
// initialisation.
const CommandRegistration registration("score", {"score a hand-made primer pair, TaqMan triple or nested quadruple", kUsage, run});

}  // namespace
}  // namespace tavrel::cli
