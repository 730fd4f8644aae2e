// tavrel restrict: restriction sites of a list of enzymes in a DNA sequence.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/restriction_cli.h"
#include "restriction/common_enzymes.h"
#include "restriction/restr_sites_search_expert.h"

namespace tavrel::cli {
namespace {

const char* kUsage =
    "usage: tavrel restrict FILE [options]\n"
    "\n"
    "Restriction sites in each sequence of FILE (FASTA, or a raw sequence), on both\n"
    "strands: for every enzyme its recognition site (IUPAC letters) and the 1-based\n"
    "positions where a site starts (a site read on the other strand is reported at the\n"
    "same start). Without --enzyme-file a built-in list of common commercially available\n"
    "enzymes is used.\n"
    "\n"
    "  --enzymes A,B,...  only these enzymes (names as in the list, any case)\n"
    "  --enzyme-file F    enzymes from F: one 'NAME SITE' per line, '#' starts a comment;\n"
    "                     a cut mark '^' in the site is ignored\n"
    "  --circular         the sequence is circular: sites across the origin are found\n"
    "  --region A-B       only sites inside positions A..B (1-based, inclusive)\n"
    "  --max-sites N      stop after the enzyme with which the total reaches N sites\n"
    "                     (that enzyme is listed in full)\n"
    "  --format F         tsv (default) or json\n";

struct Enzyme {
  std::string name;
  std::string site;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The site's letters upper-cased, without cut marks; `where` names it in errors.
std::string parseSite(const std::string& text, const std::string& where) {
  static const std::string codes = "ACGTRYMKSWHBVDN";
  std::string site;
  for (char c : text) {
    if (c == '^') continue;
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codes.find(u) == std::string::npos)
      throw CliError(where + ": '" + std::string(1, c) + "' is not an IUPAC nucleotide code");
    site.push_back(u);
  }
  if (site.empty()) throw CliError(where + ": the site has no letters");
  return site;
}

std::vector<Enzyme> readEnzymeFile(const std::string& path) {
  std::vector<Enzyme> enzymes;
  for (const EnzymeLine& line : readEnzymeLines(path, 2, "NAME SITE", true))
    enzymes.push_back({line.fields[0], parseSite(line.fields[1], line.where)});
  return enzymes;
}

// The enzymes named in a comma-separated list, in its order, from `from`.
std::vector<Enzyme> selectEnzymes(const std::vector<Enzyme>& from, const std::string& list) {
  std::vector<Enzyme> chosen;
  std::set<std::string> seen;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name.empty()) continue;
    const auto it = std::find_if(from.begin(), from.end(), [&](const Enzyme& e) { return lower(e.name) == lower(name); });
    if (it == from.end()) throw CliError("unknown enzyme '" + name + "'");
    if (seen.insert(lower(it->name)).second) chosen.push_back(*it);
  }
  if (chosen.empty()) throw CliError("--enzymes names no enzyme");
  return chosen;
}

int run(const std::vector<std::string>& args) {
  const Options options(args, {"enzymes", "enzyme-file", "region", "max-sites", "format"}, {"circular"});
  const Format format = formatFrom(options);
  if (options.positional().size() != 1) throw CliError("give exactly one sequence file");
  const bool circular = options.has("circular");
  if (circular && options.has("region")) throw CliError("--region cannot be combined with --circular");
  const long maxSites = options.integer("max-sites", 0);
  if (options.has("max-sites") && maxSites < 1) throw CliError("--max-sites must be at least 1");
  if (maxSites > std::numeric_limits<std::int32_t>::max()) throw CliError("--max-sites is too large");
  const Span region = options.has("region") ? parseSpan(options.get("region", ""), "--region") : Span{};

  std::vector<Enzyme> enzymes;
  if (options.has("enzyme-file")) {
    enzymes = readEnzymeFile(options.get("enzyme-file", ""));
  } else {
    for (const TEnzyme& e : commonEnzymes()) enzymes.push_back({std::string(e.name), std::string(e.site)});
  }
  if (options.has("enzymes")) enzymes = selectEnzymes(enzymes, options.get("enzymes", ""));
  std::vector<std::string> sites;
  for (const Enzyme& e : enzymes) sites.push_back(e.site);

  const std::vector<Record> records = readSequences(options.positional()[0]);
  for (const Record& r : records) {
    if (r.letters.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CliError("sequence '" + r.name + "' is too long");
    if (region.last > static_cast<long>(r.letters.size()))
      throw CliError("--region ends after sequence '" + r.name + "' (" + std::to_string(r.letters.size()) +
                     " letters)");
  }

  std::ostringstream out;
  if (format == Format::Json) out << "[";
  for (std::size_t ri = 0; ri < records.size(); ++ri) {
    const Record& record = records[ri];
    const auto length = static_cast<std::int32_t>(record.letters.size());
    RestrSearchSettings settings;
    settings.mLinear = !circular;
    settings.mEnd = length - 1;
    if (options.has("region")) {
      settings.mEntireSequence = false;
      settings.mStart = static_cast<std::int32_t>(region.first - 1);
      settings.mEnd = static_cast<std::int32_t>(region.last - 1);
    }
    settings.mLimit = maxSites > 0;
    settings.mMaxSites = static_cast<std::int32_t>(maxSites);
    RestrSitesSearchExpert expert(record.letters.data(), length, sites, settings);
    CollectingListener listener("restrict " + record.name);
    const std::size_t searched = listener.run(expert, enzymes.size());
    listener.finish();
    const std::int64_t offset = settings.mStart + 1;  // to 1-based positions on the sequence

    const std::vector<std::int32_t> none;
    if (format == Format::Tsv) {
      out << "# " << record.name << ": " << length << " letters, " << (circular ? "circular" : "linear");
      if (options.has("region")) out << ", region " << region.first << "-" << region.last;
      out << "\nenzyme\tsite\tsites\tpositions\n";
      for (std::size_t e = 0; e < searched; ++e) {
        const auto it = listener.sites().find(static_cast<std::int32_t>(e));
        const std::vector<std::int32_t>& positions = it == listener.sites().end() ? none : it->second;
        out << enzymes[e].name << '\t' << enzymes[e].site << '\t' << positions.size() << '\t'
            << joinPositions(positions, offset) << '\n';
      }
      if (listener.limitReached())
        out << "# stopped: the limit of " << maxSites << " sites was reached at " << enzymes[searched - 1].name
            << (searched < enzymes.size() ? "; later enzymes were not searched" : "") << "\n";
    } else {
      out << (ri ? "," : "") << "\n{\"sequence\":" << jsonString(record.name) << ",\"length\":" << length
          << ",\"circular\":" << (circular ? "true" : "false") << ",\"enzymes\":[";
      for (std::size_t e = 0; e < searched; ++e) {
        const auto it = listener.sites().find(static_cast<std::int32_t>(e));
        const std::vector<std::int32_t>& positions = it == listener.sites().end() ? none : it->second;
        out << (e ? "," : "") << "\n{\"name\":" << jsonString(enzymes[e].name) << ",\"site\":"
            << jsonString(enzymes[e].site) << ",\"positions\":[" << joinPositions(positions, offset) << "]}";
      }
      out << "],\"limitReached\":" << (listener.limitReached() ? "true" : "false") << "}";
    }
  }
  if (format == Format::Json) out << "\n]\n";
  std::cout << out.str();
  return 0;
}

const CommandRegistration registration{
    "restrict", {"restriction sites of enzymes in a DNA sequence (linear, region or circular)", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
