/*
 * Parses enzyme lists into checked records and gathers the sites a restriction search reports,
 * with a progress line on standard error. Both file readers take their lines from readEnzymeLines,
 * which splits them with fieldsOf and rejects a wrong field count or a repeated name. Sites then
 * go through parseSite, which turns the cut notations into offsets from the first letter, while
 * pattern files only have their codes checked. The listener's callbacks share the limit and stop
 * flags with its run method, which may search twice.
 */
#include "cli/restriction_cli.h"

#include "cli/common.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

namespace tavrel::cli {

CollectingListener::CollectingListener(std::string label)
    : mLabel(std::move(label)), mShow(isatty(STDERR_FILENO) == 1) {}

// Also clears the line when an exception unwinds the listener, so a message printed afterwards
// starts on an empty line.
CollectingListener::~CollectingListener() { finish(); }

bool CollectingListener::storeResults(std::int32_t enzymeIndex, const std::int32_t* positions,
                                      std::int32_t count) {
  // Replaces any earlier list for this enzyme instead of appending. The second search of run()
  // reports the enzyme that hit the limit again, and appending would duplicate its first sites.
  mSites[enzymeIndex].assign(positions, positions + count);
  return true;
}

bool CollectingListener::updateProgress(std::int32_t percent, std::int32_t, bool limitReached) {
  // The flag is only ever set, so run() can still read it after the search has returned.
  if (limitReached) mLimitReached = true;
  if (mShow && percent != mLastPercent) {
    std::fprintf(stderr, "\r%s: %3d%%", mLabel.c_str(), static_cast<int>(percent));
    std::fflush(stderr);
    mShown = true;
    mLastPercent = percent;
  }
  // True lets the search go on. In the second search of run() this is false, which asks the
  // searcher to stop at its next progress report.
  return !mStopAfterEnzyme;
}

void CollectingListener::finish() {
  if (!mShown) return;
  // The carriage return goes back to column one and the escape sequence erases to the end of the
  // line. Clearing mShown makes a second call, such as the destructor's, do nothing.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  mShown = false;
}

std::string joinPositions(const std::vector<std::int32_t>& positions, std::int64_t offset) {
  std::string out;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) out += ',';
    // The sum is 64-bit because of the offset's type, so a large offset does not overflow a 32-bit
    // position. Positions 4 and 10 with offset 1 give "5,11".
    out += std::to_string(positions[i] + offset);
  }
  return out;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  // Without a '#', find returns npos and substr keeps the whole line. A '#' inside a word cuts it
  // too: "X G^A#b" gives "X" and "G^A".
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

std::vector<EnzymeLine> readEnzymeLines(const std::string& path, std::size_t fieldCount,
                                        const std::string& layout, bool foldCase) {
  LineReader in(path);
  std::vector<EnzymeLine> lines;
  std::set<std::string> names;
  std::string line;
  while (in.next(line)) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.empty()) continue;
    // Taken now because the reader's position moves on with the next line, while parsers report
    // errors for this line later.
    const std::string where = in.where();
    if (fields.size() != fieldCount) throw CliError(where + ": expected '" + layout + "', found " + excerpt(line));
    // Only the key is lower-cased, so the name keeps its spelling in the result while "EcoRI" and
    // "ecori" still collide under foldCase.
    std::string key = fields[0];
    if (foldCase)
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!names.insert(key).second) throw CliError(where + ": enzyme " + excerpt(fields[0]) + " is listed twice");
    lines.push_back({where, std::move(fields)});
  }
  if (lines.empty()) throw CliError(excerpt(path, 200) + " lists no enzyme");
  return lines;
}

namespace {

// "(n/m)" at text[from ..]: the two offsets; `where` names it in errors.
std::pair<int, int> cutPair(const std::string& text, const std::string& where) {
  const std::size_t slash = text.find('/');
  // The shortest valid pair, such as "(1/5)", has five characters. There the slash is at index 2,
  // so the two substrings below are "1" and "5".
  if (text.size() < 5 || text.front() != '(' || text.back() != ')' || slash == std::string::npos)
    throw CliError(where + ": a cut pair is written (n/m), not " + excerpt(text));
  const long n = parseWhole(text.substr(1, slash - 1), where + ": top-strand cut", -1000, 1000);
  const long m = parseWhole(text.substr(slash + 1, text.size() - slash - 2), where + ": bottom-strand cut", -1000, 1000);
  return {static_cast<int>(n), static_cast<int>(m)};
}

}  // namespace

// Peels off a cut pair before or after the letters, reads the letters and a '^' mark, then
// converts whichever cut was given to offsets from the first letter. With none of them, cuts stays
// false and the offsets stay 0.
Enzyme parseSite(const std::string& name, const std::string& text, const std::string& where) {
  static const std::string codes = "ACGTRYMKSWHBVDN";
  Enzyme e;
  e.name = name;
  std::string body = text;
  std::string leading, trailing;
  if (!body.empty() && body.front() == '(') {
    const std::size_t close = body.find(')');
    if (close == std::string::npos) throw CliError(where + ": " + excerpt(text) + " has an unclosed '('");
    leading = body.substr(0, close + 1);
    body = body.substr(close + 1);
  }
  const std::size_t open = body.find('(');
  // Everything from the first '(' on is taken, so letters after a pair, as in "GG(1/2)A", make
  // cutPair reject the text for not ending in ')'.
  if (open != std::string::npos) {
    trailing = body.substr(open);
    body = body.substr(0, open);
  }
  if (!leading.empty() && !trailing.empty())
    throw CliError(where + ": enzymes that cut on both sides of their site are not supported");
  int mark = -1;
  for (char c : body) {
    if (c == '^') {
      if (mark >= 0) throw CliError(where + ": the site has more than one cut mark '^'");
      // The mark is the number of letters before it, so 0 is a real cut ahead of the first letter.
      // That is why -1 stands for no mark.
      mark = static_cast<int>(e.site.size());
      continue;
    }
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codes.find(u) == std::string::npos || u == '\0')
      throw CliError(where + ": " + excerpt(std::string(1, c)) + " is not an IUPAC nucleotide code");
    e.site.push_back(u);
  }
  if (e.site.empty()) throw CliError(where + ": the site has no letters");
  if (e.site.size() > 1000) throw CliError(where + ": the site is longer than 1000 letters");
  const int length = static_cast<int>(e.site.size());
  if (mark >= 0) {
    if (!leading.empty() || !trailing.empty())
      throw CliError(where + ": give the cut either with '^' or as (n/m), not both");
    e.cuts = true;
    e.top = mark;
    // G^AATTC has length 6 and mark 1, giving top 1 and bottom 5: a 5' overhang of 4.
    e.bottom = length - mark;
  } else if (!trailing.empty()) {
    const auto [n, m] = cutPair(trailing, where);
    e.cuts = true;
    // The pair counts from the site's end, so GGTCTC(1/5) gives 6 + 1 = 7 and 6 + 5 = 11, again a
    // 5' overhang of 4.
    e.top = length + n;
    e.bottom = length + m;
  } else if (!leading.empty()) {
    const auto [n, m] = cutPair(leading, where);
    e.cuts = true;
    // Counts before the start become negative: (8/13) gives -8 and -13, whose difference of -5 is
    // a 3' overhang.
    e.top = -n;
    e.bottom = -m;
  }
  return e;
}

std::vector<Enzyme> readEnzymeFile(const std::string& path) {
  std::vector<Enzyme> enzymes;
  for (const EnzymeLine& line : readEnzymeLines(path, 2, "NAME SITE", true))
    enzymes.push_back(parseSite(line.fields[0], line.fields[1], line.where));
  return enzymes;
}

namespace {

// kNoMatch is outside this set, so a file can produce it only through the "." field.
bool isPatternCode(char c) {
  return (c >= 'A' && c <= 'Z') || c == '-' || (c >= '1' && c <= '7') || (c >= 'a' && c <= 'h') ||
         (c >= 'r' && c <= 'z');
}

}  // namespace

std::vector<PatternEnzyme> readPatternFile(const std::string& path, std::size_t most) {
  // Names are compared with case here, unlike in readEnzymeFile. The limit is checked after the
  // whole file has been read, so a malformed line is reported first.
  const std::vector<EnzymeLine> lines = readEnzymeLines(path, 4, "NAME P0 P1 P2", false);
  if (lines.size() > most) throw CliError(excerpt(path, 200) + " lists more than " + std::to_string(most) + " enzymes");
  std::vector<PatternEnzyme> enzymes;
  for (const EnzymeLine& line : lines) {
    PatternEnzyme e{line.fields[0], {line.fields[1], line.fields[2], line.fields[3]}};
    for (std::string& p : e.frames) {
      if (p.size() > 1000) throw CliError(line.where + ": a pattern is longer than 1000 codes");
      // A lone "." marks a frame without a pattern. It is replaced in place, and the continue
      // skips the code check, which would reject kNoMatch.
      if (p == ".") {
        p = std::string(1, kNoMatch);
        continue;
      }
      for (char c : p) {
        if (!isPatternCode(c)) throw CliError(line.where + ": " + excerpt(std::string(1, c)) + " is not a pattern code");
      }
    }
    enzymes.push_back(e);
  }
  return enzymes;
}

}  // namespace tavrel::cli
