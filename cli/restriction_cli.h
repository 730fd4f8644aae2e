// Pieces shared by the restriction commands (restrict, restrict-protein): a listener that
// collects the sites per enzyme and shows the search's progress on a terminal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "restriction/restriction_listener.h"

namespace tavrel::cli {

class CollectingListener : public RestrictionListener {
 public:
  // Progress goes to standard error, on one line that is cleared at the end, when
  // standard error is a terminal.
  explicit CollectingListener(std::string label);
  ~CollectingListener() override;
  CollectingListener(const CollectingListener&) = delete;
  CollectingListener& operator=(const CollectingListener&) = delete;

  bool storeResults(std::int32_t enzymeIndex, const std::int32_t* positions, std::int32_t count) override;
  bool updateProgress(std::int32_t percent, std::int32_t totalSites, bool limitReached) override;
  // Clears the progress line.
  void finish();

  const std::map<std::int32_t, std::vector<std::int32_t>>& sites() const { return mSites; }
  bool limitReached() const { return mLimitReached; }

  // Runs the search. When it stops at the site limit, the enzyme that reached the limit is
  // searched again in full (the searcher resumes there without the limit) and the search
  // ends after it. Returns the number of enzymes listed: all, or those up to that one.
  template <typename Expert>
  std::size_t run(Expert& expert, std::size_t enzymeCount) {
    expert.search(*this);
    if (!mLimitReached) return enzymeCount;
    mStopAfterEnzyme = true;
    expert.search(*this);
    return static_cast<std::size_t>(expert.resumeEnzyme()) + 1;
  }

 private:
  std::string mLabel;
  bool mShow;
  bool mShown = false;
  std::int32_t mLastPercent = -1;
  bool mLimitReached = false;
  bool mStopAfterEnzyme = false;
  std::map<std::int32_t, std::vector<std::int32_t>> mSites;
};

// Positions joined with commas, each shifted by `offset`.
std::string joinPositions(const std::vector<std::int32_t>& positions, std::int64_t offset);

// Splits a line into whitespace-separated fields, dropping a '#' comment.
std::vector<std::string> fieldsOf(const std::string& line);

// A restriction enzyme: its recognition site (IUPAC letters, 5' to 3') and, when known, where
// it cuts. Cut offsets count letters from the site's first letter on the top strand (the
// strand the site is written on): the enzyme cuts the top strand after `top` letters and the
// bottom strand opposite the point after `bottom` letters; either may lie before the site
// (negative) or past it (type IIS enzymes). bottom - top > 0 leaves a 5' overhang of that
// many letters, < 0 a 3' overhang, 0 blunt ends.
struct Enzyme {
  std::string name;
  std::string site;
  bool cuts = false;
  int top = 0;
  int bottom = 0;
};

// A site in REBASE notation: the letters with one cut mark '^' on the top strand (the bottom
// strand is cut at the mirror position, site length - top), or followed by "(n/m)" (top cut n,
// bottom cut m letters after the site's end) or preceded by "(n/m)" (n and m letters before
// its start); without either the enzyme's cuts are unknown. `where` names it in errors.
Enzyme parseSite(const std::string& name, const std::string& text, const std::string& where);

// The built-in list of common enzymes with their cut offsets (REBASE).
std::vector<Enzyme> builtinEnzymes();

// Enzymes of a file: one 'NAME SITE' per line, SITE as parseSite reads it.
std::vector<Enzyme> readEnzymeFile(const std::string& path);

// An enzyme of the protein restriction search: the patterns of its three codon frames.
struct PatternEnzyme {
  std::string name;
  std::string frames[3];
};
// A pattern code that no protein letter equals (the reader keeps only A-Z and '-').
inline constexpr char kNoMatch = '\x01';
// Enzymes of a pattern file: 'NAME P0 P1 P2' per line, at most `most` enzymes.
std::vector<PatternEnzyme> readPatternFile(const std::string& path, std::size_t most);

// One enzyme line of a list file: where it stands (file:line, for errors) and its fields.
struct EnzymeLine {
  std::string where;
  std::vector<std::string> fields;
};

// The non-empty lines of an enzyme list file, each with exactly `fieldCount` fields (else
// an error naming `layout`), each naming an enzyme not named before (compared without case
// when `foldCase`). Errors on an unreadable file or one that names no enzyme.
std::vector<EnzymeLine> readEnzymeLines(const std::string& path, std::size_t fieldCount,
                                        const std::string& layout, bool foldCase);

}  // namespace tavrel::cli
