// tavrel restrict: restriction sites of a list of enzymes in a DNA sequence.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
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

// Finds where the recognition sites of a list of enzymes occur in each sequence record and reports
// positions, per-site cuts or digest fragments, with an optional map of the first record. The
// search yields start positions per enzyme index; run shifts them to sequence positions, and cutOf
// rereads the letters there to tell the strand and place the cuts. overhangOf and digest build on
// those cuts, while drawMap needs the positions alone. The index is the only link between a result
// and its enzyme, so the enzyme list and the site list must keep one order.
const char* kUsage =
    "usage: tavrel restrict FILE [options]\n"
    "\n"
    "Restriction sites in each sequence of FILE (FASTA with any number of records, GenBank,\n"
    "EMBL or a raw sequence; gzip-compressed or not; '-' reads standard input), on both\n"
    "strands: for every enzyme its recognition site (IUPAC letters) and the 1-based\n"
    "positions where a site starts (a site read on the other strand is reported at the\n"
    "same start). Without --enzyme-file a built-in list of common commercially available\n"
    "enzymes is used, with their cut positions (REBASE).\n"
    "A GenBank or EMBL record marked circular is searched as a circle (sites across the\n"
    "origin too); FASTA and raw sequences are linear unless --circular is given.\n"
    "\n"
    "  --enzymes A,B,...  only these enzymes (names as in the list, any case)\n"
    "  --enzyme-file F    enzymes from F: one 'NAME SITE' per line, '#' starts a comment;\n"
    "                     the site may give the cut in REBASE notation: G^AATTC (top\n"
    "                     strand; the bottom strand is cut at the mirror position) or\n"
    "                     GGTCTC(1/5) (n and m letters past the site on the top and bottom\n"
    "                     strand); an enzyme without a cut finds sites but cannot cut\n"
    "  --circular         the sequence is circular\n"
    "  --linear           the sequence is linear, whatever its file says\n"
    "  --region A-B       only sites inside positions A..B (1-based, inclusive; linear)\n"
    "  --per-site         one row per site: strand (+ the site as written, - its reverse\n"
    "                     complement, +- a palindrome), the 1-based positions after which\n"
    "                     the top and the bottom strand are cut, and the overhang (5' or 3'\n"
    "                     with its top-strand letters, or blunt)\n"
    "  --digest           the fragments of a digest with all the listed enzymes that cut:\n"
    "                     longest first, each with its 1-based first and last letter and\n"
    "                     the enzymes that made its ends (top-strand cut positions)\n"
    "  --svg OUT.svg      also draw a map of the first sequence with its sites (a circle\n"
    "                     for a circular molecule)\n"
    "  --max-sites N      stop after the enzyme with which the total reaches N sites\n"
    "                     (that enzyme is listed in full)\n"
    "  --format F         tsv (default) or json\n";

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a byte above 127 becomes where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The bases an IUPAC letter stands for, as a bit set (A 1, C 2, G 4, T/U 8).
int baseSet(char c) {
  // A code is the union of its bases: R (A or G) is 1 | 4 = 5 and N is 15, so "is allowed by"
  // becomes a bit test. Only capitals are known; another character, lower case included, gives 0,
  // which siteMatches rejects when it comes from the sequence.
  switch (c) {
    case 'A': return 1; case 'C': return 2; case 'G': return 4; case 'T': case 'U': return 8;
    case 'R': return 5; case 'Y': return 10; case 'M': return 3; case 'K': return 12;
    case 'S': return 6; case 'W': return 9; case 'H': return 11; case 'B': return 14;
    case 'V': return 7; case 'D': return 13; case 'N': return 15;
    default: return 0;
  }
}
// Swaps bit 1 with bit 8 (A and T) and bit 2 with bit 4 (C and G). R = 5 (A, G) becomes 8 | 2 =
// 10, which is Y (C, T); N = 15 stays 15.
int complementSet(int b) { return ((b & 1) << 3) | ((b & 2) << 1) | ((b & 4) >> 1) | ((b & 8) >> 3); }

// Whether the site, read on the top strand (forward) or as its reverse complement, covers
// the sequence letters from `start` (taken around the origin when circular).
bool siteMatches(const std::string& seq, long start, const std::string& site, bool reverse) {
  const long n = static_cast<long>(seq.size()), l = static_cast<long>(site.size());
  for (long k = 0; k < l; ++k) {
    // The modulo matters for a site across the origin: with n = 100, start 98 and k = 3 the letter
    // read is at index 1. For a site that lies wholly inside a linear sequence it changes nothing.
    const long at = (start + k) % n;
    const int letter = baseSet(seq[static_cast<std::size_t>(at)]);
    // The reverse complement is read by walking the site from its last letter and complementing
    // each one, so GGTCTC is compared as GAGACC without building a second string.
    const int want = reverse ? complementSet(baseSet(site[static_cast<std::size_t>(l - 1 - k)]))
                             : baseSet(site[static_cast<std::size_t>(k)]);
    // A sequence letter fits only if each base it may stand for is allowed by the site. R (5) fits
    // a site's N (15), but a sequence N (15) does not fit A (1), since 15 & ~1 leaves 14.
    if (letter == 0 || (letter & ~want) != 0) return false;
  }
  return true;
}

// One site with its strand and cuts. Cut positions count the letters before the cut
// (0 .. n; for a circle taken modulo n); `inside` is false when a linear molecule ends
// before a cut point.
struct SiteCut {
  long start = 0;  // 0-based
  // Points at string literals, which live as long as the program, so the struct can be copied
  // freely.
  const char* strand = "?";
  bool cuts = false, inside = false;
  long top = 0, bottom = 0;
};

// The second modulo is needed because % keeps the sign of its left operand in C++: with n = 100,
// -3 % 100 is -3, then 97 after adding n, while 103 gives 3. n must be positive.
long wrap(long v, long n) { return ((v % n) + n) % n; }

// Tests both readings of the site at start, then turns the enzyme's cut offsets, counted from the
// site's first letter, into positions on the whole sequence. start is an index on seq, not on a
// searched region, so callers add the region's start first.
SiteCut cutOf(const Enzyme& e, const std::string& seq, long start, bool circular) {
  SiteCut c;
  c.start = start;
  const bool forward = siteMatches(seq, start, e.site, false);
  const bool reverse = siteMatches(seq, start, e.site, true);
  // A palindrome such as GAATTC fits both ways and gets "+-". With "?" neither reading fits, and
  // the cuts below are placed as for the forward one.
  c.strand = forward && reverse ? "+-" : forward ? "+" : reverse ? "-" : "?";
  // Returns with inside still false as well, so inside is never true for an enzyme without cut
  // positions.
  if (!e.cuts) return c;
  c.cuts = true;
  const long l = static_cast<long>(e.site.size()), n = static_cast<long>(seq.size());
  // Read on the other strand, the enzyme's top strand is our bottom strand and its cut
  // offsets count from the site's other end.
  const bool onOther = reverse && !forward;
  // Take a site of 6 letters at start 100 with offsets top 7 and bottom 11. Read forward, the cuts
  // are 107 and 111; read on the other strand they are 100 + 6 - 11 = 95 on top and 100 + 6 - 7 =
  // 99 on the bottom, ahead of the site.
  long top = onOther ? start + l - e.bottom : start + e.top;
  long bottom = onOther ? start + l - e.top : start + e.bottom;
  if (circular) {
    c.inside = true;
    // A circle has no end to run past, so both cuts exist and are only brought into 0 .. n-1. With
    // n = 100, a site at 96 cut at offset 7 gives 103, stored as 3; a cut after the last letter is
    // stored as 0.
    c.top = wrap(top, n);
    c.bottom = wrap(bottom, n);
  } else {
    // Both strands must be cut strictly between two letters. A top cut at 0 or n would otherwise
    // give digest a fragment of length 0.
    c.inside = top > 0 && top < n && bottom > 0 && bottom < n;
    c.top = top;
    c.bottom = bottom;
  }
  return c;
}

// The overhang of a cut: "blunt", or "5' LETTERS" / "3' LETTERS" (top-strand letters between
// the two cut points).
std::string overhangOf(const Enzyme& e, const SiteCut& c, const std::string& seq, bool circular) {
  const long width = e.bottom - e.top;  // the same for either orientation
  // Equal offsets mean that both strands are cut at the same point, so no letters are left
  // single-stranded.
  if (width == 0) return "blunt";
  const long n = static_cast<long>(seq.size());
  const long from = std::min(c.top, c.bottom);
  std::string letters;
  // Lists at most 64 letters, however far apart the two cuts are.
  for (long k = 0; k < std::labs(width) && k < 64; ++k) {
    const long at = circular ? wrap(from + k, n) : from + k;
    if (at < 0 || at >= n) break;
    letters.push_back(seq[static_cast<std::size_t>(at)]);
  }
  // A top cut ahead of the bottom cut leaves a 5' end: G^AATTC has offsets 1 and 5, width 4, and
  // gives "5' AATT". GGTAC^C has 5 and 1, width -4, and gives "3' GTAC".
  return std::string(width > 0 ? "5' " : "3' ") + letters;
}

// The enzymes named in a comma-separated list, in its order, from `from`.
std::vector<Enzyme> selectEnzymes(const std::vector<Enzyme>& from, const std::string& list) {
  std::vector<Enzyme> chosen;
  // Holds the lower-case names already taken, so "EcoRI,ecori" selects one enzyme and its sites
  // are not searched and counted twice.
  std::set<std::string> seen;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    // For a name of blanks alone the search returns npos and the erase empties it; the check below
    // then skips it, as it does for the gap in "A,,B".
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name.empty()) continue;
    // The first entry that agrees regardless of case is taken, and its own spelling is the one
    // shown in the output.
    const auto it = std::find_if(from.begin(), from.end(), [&](const Enzyme& e) { return lower(e.name) == lower(name); });
    if (it == from.end()) throw CliError("unknown enzyme " + excerpt(name));
    if (seen.insert(lower(it->name)).second) chosen.push_back(*it);
  }
  if (chosen.empty()) throw CliError("--enzymes names no enzyme");
  return chosen;
}

// On a circle, last can be smaller than first when the fragment runs across the origin, so length
// is stored and must not be worked out from the other two.
struct Fragment {
  long first = 0, last = 0, length = 0;  // 1-based letters, inclusive
  std::string leftEnzyme, rightEnzyme;   // "" at a molecule end
};

// Fragments of a digest from top-strand cut points (letters before each cut, with the
// enzyme that made it), longest first (then by position).
std::vector<Fragment> digest(std::vector<std::pair<long, std::string>> cuts, long n, bool circular) {
  // Sorting by position brings equal cut points together, which the merge below relies on, and
  // puts the points in the order in which fragments are walked.
  std::sort(cuts.begin(), cuts.end());
  // Two enzymes cutting at one point make one end, named by both.
  std::vector<std::pair<long, std::string>> points;
  for (const auto& [at, name] : cuts) {
    if (!points.empty() && points.back().first == at) {
      if (points.back().second.find(name) == std::string::npos) points.back().second += "+" + name;
    } else {
      points.emplace_back(at, name);
    }
  }
  std::vector<Fragment> out;
  if (points.empty()) {
    // Without a cut the whole molecule is one fragment with unnamed ends, for a circle too.
    out.push_back({1, n, n, "", ""});
  } else if (circular) {
    // A circle has as many fragments as cut points: each runs from one point to the next, and the
    // modulo joins the last point to the first.
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& [a, ea] = points[i];
      const auto& [b, eb] = points[(i + 1) % points.size()];
      long length = b - a;
      // With n = 100 and cuts at 10 and 60, the second fragment has 10 - 60 = -50, so 50 letters.
      // A single cut gives 0, which becomes n: the circle opened once.
      if (length <= 0) length += n;
      // b counts the letters before the cut, so it is also the last letter's 1-based number,
      // except that a cut stored as 0 must read n: wrap(-1, n) + 1 gives n.
      out.push_back({a + 1, wrap(b - 1, n) + 1, length, ea, eb});
    }
  } else {
    // A linear molecule has one fragment more than cut points; the last, from the final cut to the
    // end, is added after the loop. With n = 100 and a cut at 30 they are 1-30 and 31-100.
    long previous = 0;
    std::string previousName;
    for (const auto& [at, name] : points) {
      out.push_back({previous + 1, at, at - previous, previousName, name});
      previous = at;
      previousName = name;
    }
    out.push_back({previous + 1, n, n - previous, previousName, ""});
  }
  // The stable sort keeps fragments of equal length in the order of their cut points.
  std::stable_sort(out.begin(), out.end(), [](const Fragment& x, const Fragment& y) { return x.length > y.length; });
  return out;
}

// A map of one molecule with its sites: a circle for a circular molecule, a line for a linear
// one; each site is a tick at its first letter, labelled with the enzyme's name and the
// position. When there are many sites only the enzymes with at most two are labelled.
std::string drawMap(const std::string& title, long n, bool circular,
                    const std::vector<std::pair<long, std::string>>& sites) {
  // Counted before drawing, since whether a label appears depends on the enzyme's total, not on
  // the sites drawn so far.
  std::map<std::string, int> perEnzyme;
  for (const auto& [p, name] : sites) ++perEnzyme[name];
  const bool labelAll = sites.size() <= 40;
  std::ostringstream s;
  const double width = 900, height = circular ? 900 : 420;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "<text x=\"" << width / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"14\">" << xmlEscaped(title) << " ("
    << n << " letters, " << (circular ? "circular" : "linear") << ")</text>\n";
  int k = 0;
  if (circular) {
    const double cx = width / 2, cy = height / 2 + 10, r = 260;
    s << "<circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"" << r << "\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>\n";
    for (const auto& [p, name] : sites) {
      // Subtracting a quarter turn puts position 1 at the top, and as y grows downwards in SVG the
      // positions run clockwise. With n = 100, position 26 has angle 0 and lies at the right.
      const double angle = 2 * std::numbers::pi * static_cast<double>(p - 1) / static_cast<double>(n) - std::numbers::pi / 2;
      const double c = std::cos(angle), si = std::sin(angle);
      s << "<line x1=\"" << fixed(cx + r * c, 1) << "\" y1=\"" << fixed(cy + r * si, 1) << "\" x2=\""
        << fixed(cx + (r + 12) * c, 1) << "\" y2=\"" << fixed(cy + (r + 12) * si, 1) << "\" stroke=\"#b22\"/>\n";
      if (!labelAll && perEnzyme[name] > 2) continue;
      // Successive labels cycle through four radii (280, 294, 308, 322) so that neighbours overlap
      // less. k advances only for labels drawn, so skipped ones leave no gap in the cycle.
      const double lr = r + 20 + 14 * (k++ % 4);
      s << "<text x=\"" << fixed(cx + lr * c, 1) << "\" y=\"" << fixed(cy + lr * si + 4, 1) << "\" text-anchor=\""
        << (c >= 0 ? "start" : "end") << "\">" << xmlEscaped(name) << " " << p << "</text>\n";
    }
  } else {
    const double left = 60, right = width - 60, y = height - 80;
    s << "<line x1=\"" << left << "\" y1=\"" << y << "\" x2=\"" << right << "\" y2=\"" << y
      << "\" stroke=\"black\" stroke-width=\"2\"/>\n<text x=\"" << left << "\" y=\"" << y + 20
      << "\" text-anchor=\"middle\">1</text><text x=\"" << right << "\" y=\"" << y + 20 << "\" text-anchor=\"middle\">" << n
      << "</text>\n";
    for (const auto& [p, name] : sites) {
      // Position 1 falls on the left end and n on the right end. A molecule of one letter would
      // divide by zero, so its site goes in the middle.
      const double x = left + (right - left) * (n > 1 ? static_cast<double>(p - 1) / static_cast<double>(n - 1) : 0.5);
      s << "<line x1=\"" << fixed(x, 1) << "\" y1=\"" << y << "\" x2=\"" << fixed(x, 1) << "\" y2=\"" << y - 12
        << "\" stroke=\"#b22\"/>\n";
      if (!labelAll && perEnzyme[name] > 2) continue;
      const double ly = y - 18 - 14 * (k++ % 6);
      s << "<text transform=\"translate(" << fixed(x, 1) << " " << fixed(ly, 1) << ") rotate(-45)\">" << xmlEscaped(name)
        << " " << p << "</text>\n";
    }
  }
  s << "</svg>\n";
  return s.str();
}

// Checks the options, prepares the enzymes and the map file, reads and checks the records, then
// searches them one by one. Errors are thrown as CliError.
int run(const std::vector<std::string>& args) {
  const Options options(args, {"enzymes", "enzyme-file", "region", "max-sites", "format", "svg"},
                        {"circular", "linear", "per-site", "digest"});
  const Format format = formatFrom(options);
  if (options.positional().size() != 1) throw CliError("give exactly one sequence file");
  if (options.has("circular") && options.has("linear")) throw CliError("give --circular or --linear, not both");
  if (options.has("circular") && options.has("region")) throw CliError("--region cannot be combined with --circular");
  if (options.has("digest") && options.has("region")) throw CliError("--digest cuts the whole molecule: leave out --region");
  if (options.has("digest") && options.has("max-sites")) throw CliError("--digest needs every site: leave out --max-sites");
  // 0 stands for no limit: mLimit is switched on below only for a positive value. The upper bound
  // is that of mMaxSites, a 32-bit number.
  const long maxSites = options.integer("max-sites", 0, 1, std::numeric_limits<std::int32_t>::max());
  const Span region = options.has("region") ? parseSpan(options.get("region", ""), "--region") : Span{};
  const bool perSite = options.has("per-site"), doDigest = options.has("digest");

  std::vector<Enzyme> enzymes = options.has("enzyme-file") ? readEnzymeFile(options.get("enzyme-file", "")) : builtinEnzymes();
  // Names are looked up in whichever list was loaded, so with --enzyme-file they must occur in
  // that file.
  if (options.has("enzymes")) enzymes = selectEnzymes(enzymes, options.get("enzymes", ""));
  // sites[i] belongs to enzymes[i]; reordering or filtering one without the other would credit
  // sites to the wrong enzyme.
  std::vector<std::string> sites;
  for (const Enzyme& e : enzymes) sites.push_back(e.site);
  if (doDigest) {
    for (const Enzyme& e : enzymes)
      if (!e.cuts) std::cerr << "tavrel restrict: " << excerpt(e.name) << " has no cut positions: it finds sites but cannot cut\n";
  }

  const std::string& path = options.positional()[0];
  // The map file is created before anything is printed, so that a path that cannot be
  // written fails the run before it starts.
  std::unique_ptr<AtomicFile> svg;
  if (options.has("svg")) svg = std::make_unique<AtomicFile>(options.get("svg", ""));
  const std::vector<Record> records = readSequences(path);
  std::string map;
  for (const Record& r : records) {
    // Lengths and positions are 32-bit in the search, so a longer sequence must be refused before
    // the cast below. The loop checks all records first, so a bad later one stops the run before
    // any search.
    if (r.letters.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CliError("sequence " + excerpt(r.name) + " is too long");
    if (region.last > static_cast<long>(r.letters.size()))
      throw CliError("--region ends after sequence " + excerpt(r.name) + " (" + std::to_string(r.letters.size()) +
                     " letters)");
  }

  // Collects the output of all records, so an error in a later one leaves nothing half printed on
  // standard output.
  std::ostringstream out;
  if (format == Format::Json) out << "[";
  for (std::size_t ri = 0; ri < records.size(); ++ri) {
    const Record& record = records[ri];
    // --region and --linear both override a file's circular mark; --circular makes a FASTA or raw
    // sequence a circle.
    const bool circular = !options.has("region") && !options.has("linear") && (options.has("circular") || record.circular);
    const auto length = static_cast<std::int32_t>(record.letters.size());
    RestrSearchSettings settings;
    settings.mLinear = !circular;
    settings.mEnd = length - 1;
    if (options.has("region")) {
      settings.mEntireSequence = false;
      // The search takes 0-based bounds with the end included: region 101-200 becomes 100 .. 199.
      settings.mStart = static_cast<std::int32_t>(region.first - 1);
      settings.mEnd = static_cast<std::int32_t>(region.last - 1);
    }
    settings.mLimit = maxSites > 0;
    settings.mMaxSites = static_cast<std::int32_t>(maxSites);
    RestrSitesSearchExpert expert(record.letters.data(), length, sites, settings);
    CollectingListener listener("restrict " + record.name.substr(0, 40));
    // searched is the number of enzymes dealt with, which can be smaller than the list once the
    // limit is reached. The loops below stop there, so an enzyme that was not searched is not
    // shown as having no sites.
    const std::size_t searched = listener.run(expert, enzymes.size());
    listener.finish();
    // The search counts from the start of the region. For region 101-200 the offset is 101, so p =
    // 0 is position 101, and p + offset - 1 is the index 100 that cutOf needs.
    const std::int64_t offset = settings.mStart + 1;  // to 1-based positions on the sequence

    // Stands in for enzymes that have no entry in the results. positionsOf returns a reference, so
    // this vector has to outlive its uses.
    const std::vector<std::int32_t> none;
    auto positionsOf = [&](std::size_t e) -> const std::vector<std::int32_t>& {
      const auto it = listener.sites().find(static_cast<std::int32_t>(e));
      return it == listener.sites().end() ? none : it->second;
    };
    // A cut at the origin of a circle is shown after its last letter.
    auto shownCut = [&](long at) { return at == 0 ? static_cast<long>(length) : at; };
    auto cutText = [&](const SiteCut& c, bool topStrand) {
      if (!c.cuts) return std::string("-");
      if (!c.inside) return std::string("outside");
      return std::to_string(shownCut(topStrand ? c.top : c.bottom));
    };
    std::vector<std::pair<long, std::string>> cutPoints;
    // Only the top-strand cut is collected, and a site whose cut on either strand falls beyond a
    // linear end adds none.
    for (std::size_t e = 0; e < searched && doDigest; ++e) {
      if (!enzymes[e].cuts) continue;
      for (std::int32_t p : positionsOf(e)) {
        const SiteCut c = cutOf(enzymes[e], record.letters, p + offset - 1, circular);
        if (c.inside) cutPoints.emplace_back(c.top, enzymes[e].name);
      }
    }
    const std::vector<Fragment> fragments = doDigest ? digest(cutPoints, length, circular) : std::vector<Fragment>{};
    if (svg && ri == 0) {
      std::vector<std::pair<long, std::string>> drawn;
      for (std::size_t e = 0; e < searched; ++e)
        for (std::int32_t p : positionsOf(e)) drawn.emplace_back(p + offset, enzymes[e].name);
      // Ordering by position makes consecutive labels neighbours on the map, which the staggering
      // in drawMap counts on.
      std::sort(drawn.begin(), drawn.end());
      map = drawMap(record.name, length, circular, drawn);
      if (records.size() > 1)
        std::cerr << "tavrel restrict: the map shows the first record, " << excerpt(record.name, 60) << "\n";
    }

    if (format == Format::Tsv) {
      out << "# " << record.name << ": " << length << " letters, " << (circular ? "circular" : "linear");
      if (record.format != "FASTA" && record.format != "raw") out << " (" << record.format << ")";
      if (options.has("region")) out << ", region " << region.first << "-" << region.last;
      out << "\n";
      // In TSV the fragment table takes the place of the site tables, even with --per-site; JSON
      // gives the fragments in addition to the sites.
      if (doDigest) {
        out << "fragment\tlength\tfirst\tlast\tleft_end\tright_end\n";
        for (std::size_t i = 0; i < fragments.size(); ++i) {
          const Fragment& f = fragments[i];
          out << i + 1 << '\t' << f.length << '\t' << f.first << '\t' << f.last << '\t'
              << (f.leftEnzyme.empty() ? "end" : f.leftEnzyme) << '\t' << (f.rightEnzyme.empty() ? "end" : f.rightEnzyme)
              << '\n';
        }
      } else if (perSite) {
        out << "enzyme\tsite\tposition\tstrand\tcut_top\tcut_bottom\toverhang\n";
        for (std::size_t e = 0; e < searched; ++e) {
          for (std::int32_t p : positionsOf(e)) {
            // The whole record is passed, not the region, so a cut outside the region but within
            // the molecule still counts as inside.
            const SiteCut c = cutOf(enzymes[e], record.letters, p + offset - 1, circular);
            out << enzymes[e].name << '\t' << enzymes[e].site << '\t' << p + offset << '\t' << c.strand << '\t'
                << cutText(c, true) << '\t' << cutText(c, false) << '\t'
                << (!c.cuts ? "cannot cut" : !c.inside ? "outside" : overhangOf(enzymes[e], c, record.letters, circular))
                << '\n';
          }
        }
      } else {
        out << "enzyme\tsite\tsites\tpositions\n";
        for (std::size_t e = 0; e < searched; ++e) {
          const std::vector<std::int32_t>& positions = positionsOf(e);
          out << enzymes[e].name << '\t' << enzymes[e].site << '\t' << positions.size() << '\t'
              << joinPositions(positions, offset) << '\n';
        }
      }
      // The limit can also be reached at the last enzyme; then searched equals the list's size and
      // nothing was left out.
      if (listener.limitReached())
        out << "# stopped: the limit of " << maxSites << " sites was reached at " << enzymes[searched - 1].name
            << (searched < enzymes.size() ? "; later enzymes were not searched" : "") << "\n";
    } else {
      out << (ri ? "," : "") << "\n{\"sequence\":" << jsonString(record.name) << ",\"format\":"
          << jsonString(record.format) << ",\"length\":" << length << ",\"circular\":" << (circular ? "true" : "false")
          << ",\"enzymes\":[";
      for (std::size_t e = 0; e < searched; ++e) {
        const std::vector<std::int32_t>& positions = positionsOf(e);
        out << (e ? "," : "") << "\n{\"name\":" << jsonString(enzymes[e].name) << ",\"site\":"
            << jsonString(enzymes[e].site) << ",\"cuts\":" << (enzymes[e].cuts ? "true" : "false")
            << ",\"positions\":[" << joinPositions(positions, offset) << "]";
        if (perSite) {
          out << ",\"sites\":[";
          for (std::size_t k = 0; k < positions.size(); ++k) {
            const SiteCut c = cutOf(enzymes[e], record.letters, positions[k] + offset - 1, circular);
            out << (k ? "," : "") << "{\"position\":" << positions[k] + offset << ",\"strand\":" << jsonString(c.strand);
            // JSON leaves the cut fields out where TSV writes "-", "cannot cut" or "outside", so
            // readers must allow for missing keys.
            if (c.cuts && c.inside)
              out << ",\"cut_top\":" << shownCut(c.top) << ",\"cut_bottom\":" << shownCut(c.bottom)
                  << ",\"overhang\":" << jsonString(overhangOf(enzymes[e], c, record.letters, circular));
            out << "}";
          }
          out << "]";
        }
        out << "}";
      }
      out << "],\"limitReached\":" << (listener.limitReached() ? "true" : "false");
      if (doDigest) {
        out << ",\"fragments\":[";
        for (std::size_t i = 0; i < fragments.size(); ++i) {
          const Fragment& f = fragments[i];
          out << (i ? "," : "") << "{\"length\":" << f.length << ",\"first\":" << f.first << ",\"last\":" << f.last
              << ",\"left_end\":" << (f.leftEnzyme.empty() ? "null" : jsonString(f.leftEnzyme))
              << ",\"right_end\":" << (f.rightEnzyme.empty() ? "null" : jsonString(f.rightEnzyme)) << "}";
        }
        out << "]";
      }
      out << "}";
    }
  }
  if (format == Format::Json) out << "\n]\n";
  std::cout << out.str();
  // The map is committed last, after all records have been handled and the text has been handed to
  // standard output.
  if (svg) svg->commit(map);
  return 0;
}

// Built during static initialisation, it hands over the command's name, summary, usage text and
// run. It has internal linkage, so no other source file can refer to it by name.
const CommandRegistration registration{
    "restrict", {"restriction sites, cuts, digests and maps of enzymes in DNA (linear or circular)", kUsage, run}};

}  // namespace
}  // namespace tavrel::cli
