// tavrel sites: the best priming sites (or homologous sites) of an oligo in a template.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "chem/nucleotides.h"
#include "cli/command.h"
#include "cli/common.h"
#include "priming/hfps_expert.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel sites OLIGO FILE [options]\n"
    "\n"
    "The places where the oligo (5' to 3') binds in the first sequence of FILE (FASTA or raw\n"
    "letters): word hits of 6 letters, a banded alignment with gaps around each, and a score.\n"
    "By default the oligo is taken as a primer whose letters repeat the template's (it\n"
    "anneals to the other strand) and each site is scored by its priming efficiency (1000 = a\n"
    "perfect 50-nucleotide CG repeat); the alignment shows the oligo over the strand it\n"
    "anneals to, 3' to 5', in lower case. With --homology the score is the percentage of\n"
    "identical positions and the template is shown 5' to 3'. At most five sites are listed,\n"
    "best first; positions count from 1, '-' marks a gap and '*' a letter beyond the\n"
    "template's end.\n"
    "\n"
    "  --homology       score by identity instead of priming efficiency\n"
    "  --both-strands   also search the oligo as a primer of the other strand (its sites run\n"
    "                   from the higher position to the lower)\n"
    "  --rna            RNA template and parameters\n"
    "  --format F       tsv (default) or json\n";

// One constant serves both the length check in run and the finder's set-up. The two must stay
// equal, or an oligo could pass the check and still be shorter than a search word.
constexpr int kWordSize = 6;
constexpr int kMaxListed = 5;

// strand points at a string literal passed in by run, so a Site can be copied freely and owns
// nothing but what HFPSSite holds.
struct Site {
  const char* strand;
  HFPSSite site;
};

// The sites of one search, copied out of the finder.
void collect(HFPSExpert& finder, const std::string& letters, char orientation, SiteScoring scoring,
             const char* strand, std::vector<Site>& sites) {
  // The finder's full capacity is asked for, not the five sites that get printed, because the cut
  // to five comes only after both strands have been merged and sorted.
  const int kept = finder.searchSites(letters.c_str(), static_cast<int>(letters.size()), orientation,
                                      HFPSExpert::kCapacity, scoring);
  for (int i = 0; i < kept; ++i) sites.push_back({strand, finder.site(i)});
  // The loop above copies the sites first because the finder is emptied here, ready for run to use
  // it again for the other strand.
  finder.clearSites();
}

// Arguments, the oligo and the sequence are checked before the finder is built. One finder then
// serves one or two searches into the same vector, which is sorted, cut and printed. Bad input
// leaves by CliError, before anything is written to standard output.
int run(const std::vector<std::string>& args) {
  const Options options(args, {"format"}, {"homology", "both-strands", "rna"});
  const Format format = formatFrom(options);
  if (options.positional().size() != 2) throw CliError("give an oligo and a sequence file (see `tavrel help sites`)");
  const std::string oligo = parseOligo(options.positional()[0], "oligo");
  if (oligo.size() < static_cast<std::size_t>(kWordSize))
    throw CliError("oligo '" + oligo + "' is shorter than the " + std::to_string(kWordSize) +
                   "-letter words the search starts from");
  const std::vector<Record> records = readSequences(options.positional()[1]);
  const Record& record = firstRecord(records, options.positional()[1]);
  // The finder takes the length as a 32-bit signed integer. The limit lies below its maximum of
  // 2147483647, so the cast below cannot overflow.
  if (record.letters.size() > 2000000000UL) throw CliError("the sequence is too long");
  const bool rna = options.has("rna");
  const SiteScoring scoring = options.has("homology") ? SiteScoring::Homology : SiteScoring::PrimingEfficiency;

  // The finder is given a pointer to the letters in records. As records is declared earlier in
  // this function, it is destroyed after the finder.
  HFPSExpert finder;
  finder.setRNA(rna);
  finder.borrowTemplate(record.letters.data(), static_cast<std::int32_t>(record.letters.size()));
  finder.initHFPSExpert(kWordSize);
  finder.usePECalculator();

  std::vector<Site> sites;
  collect(finder, oligo, '-', scoring, "upper", sites);
  if (options.has("both-strands")) {
    // As a primer of the other strand: its reverse complement lies in the template.
    std::string rc = oligo;
    // For example AACGTG becomes CACGTT, which is searched with orientation '+'. The copy is
    // needed because the output still prints the oligo as it was given.
    reverseComplementInPlace(rc.data(), static_cast<int>(rc.size()), rna);
    collect(finder, rc, '+', scoring, "lower", sites);
  }
  // The sort is stable, so equal scores keep the order of collection, with upper strand sites
  // before lower ones. Upper scores 400 and 300 with a lower 400 come out as upper 400, lower 400,
  // upper 300.
  std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
    return a.site.score > b.site.score;
  });
  // The size test makes this resize shrink only. Without it a short list would be padded with
  // blank sites.
  if (sites.size() > static_cast<std::size_t>(kMaxListed)) sites.resize(kMaxListed);

  const bool homology = scoring == SiteScoring::Homology;
  std::ostringstream out;
  if (format == Format::Tsv) {
    out << "# " << (homology ? "homologous" : "priming") << " sites of " << oligo << " in " << record.name << " ("
        << record.letters.size() << " letters)\n";
    if (sites.empty()) out << "# no site found\n";
    int rank = 0;
    for (const Site& s : sites) {
      // The finder counts positions from 0 and the output from 1, so a first position of 0 prints
      // as 1. The JSON branch makes the same shift.
      out << "site " << ++rank << "\tstrand " << s.strand << "\tscore " << s.site.score << "\tpositions "
          << s.site.firstPosition + 1 << ".." << s.site.secondPosition + 1 << '\n';
      out << "  oligo   5' " << s.site.alignedOligo << " 3'\n";
      out << "  target  " << (homology ? "5' " : "3' ") << s.site.alignedTarget << (homology ? " 3'" : " 5'") << '\n';
    }
  } else {
    out << "{\"oligo\":" << jsonString(oligo) << ",\"template\":" << jsonString(record.name)
        << ",\"scoring\":" << (homology ? "\"homology\"" : "\"priming efficiency\"") << ",\"sites\":[";
    for (std::size_t i = 0; i < sites.size(); ++i) {
      const Site& s = sites[i];
      out << (i ? "," : "") << "{\"strand\":\"" << s.strand << "\",\"score\":" << s.site.score
          << ",\"first\":" << s.site.firstPosition + 1 << ",\"last\":" << s.site.secondPosition + 1
          << ",\"oligo\":" << jsonString(s.site.alignedOligo) << ",\"target\":" << jsonString(s.site.alignedTarget)
          << "}";
    }
    out << "]}\n";
  }
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{"sites", {"best priming or homologous sites of an oligo in a template", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
