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
