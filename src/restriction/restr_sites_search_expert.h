// Restriction sites of a list of enzymes in a DNA sequence.
//
// For every enzyme the recognition site (IUPAC letters) is looked for on both strands: a
// window matches when its letters satisfy the site or, for a site that is not its own
// reverse complement, the reverse complement of the site. The search covers a linear
// sequence, a region of it, or a circular sequence (windows across the origin included),
// reports the positions enzyme by enzyme with a progress value after each enzyme, can stop
// once a total number of sites is reached (the next search resumes at that enzyme without
// the limit), and can be interrupted from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "restriction/restriction_listener.h"
#include "restriction/site_windows.h"

namespace tavrel {

// The search settings of the enzyme database.
struct RestrSearchSettings {
  bool mEntireSequence = true;
  bool mLinear = true;
  bool mLimit = false;
  std::int32_t mStart = 0;
  std::int32_t mEnd = 0;
  std::int32_t mMaxSites = 0;
};

class RestrSitesSearchExpert {
 public:
  // sequence[0 .. sequenceLength-1] is the whole sequence; rawSites holds each enzyme's
  // site as the database gives it (only its upper-case letters are kept). A linear search
  // copies the region mStart .. mEnd, a circular one the whole sequence read from mStart
  // round the origin. A region that leaves the sequence is cut at its last letter; one
  // that starts outside it, or ends before it starts, is empty.
  RestrSitesSearchExpert(const char* sequence, std::int32_t sequenceLength,
                         const std::vector<std::string>& rawSites, const RestrSearchSettings& settings);
  virtual ~RestrSitesSearchExpert();
  RestrSitesSearchExpert(const RestrSitesSearchExpert&) = delete;
  RestrSitesSearchExpert& operator=(const RestrSitesSearchExpert&) = delete;

  // The upper-case letters A..Z of a raw site, in order ("G^AATTC" gives "GAATTC").
  static std::string siteLetters(const std::string& raw);

  void search(RestrictionListener& listener);
  // Safe to call from another thread while a search runs.
  void interrupt() { mInterrupted.store(true, std::memory_order_relaxed); }
  bool interrupted() const { return mInterrupted.load(std::memory_order_relaxed); }

  // Compare every window letter by letter instead of through the bit index (the reference
  // the index is checked against; same results, slower).
  void setLiteralScan(bool literal) { mLiteralScan = literal; }

  std::int32_t enzymeCount() const { return static_cast<std::int32_t>(mSites.size()); }
  const std::string& site(std::int32_t i) const { return mSites[static_cast<std::size_t>(i)]; }
  std::int32_t resumeEnzyme() const { return mResumeEnzyme; }
  float resumeProgress() const { return mResumeProgress; }
  std::int32_t totalSiteCount() const { return mTotalSiteCount; }
  bool limitReached() const { return mLimitReached; }
  bool limit() const { return mLimit; }
  // Number of window starts a site of the given length has.
  std::int32_t windowCount(std::int32_t siteLength) const;

 private:
  bool circularWindows() const { return mEntireSequence && !mLinear; }
  // Scans one enzyme, recording its windows; false when the search must end (the listener
  // refused a call).
  bool scanEnzyme(std::int32_t i, float& progress, float step, RestrictionListener& listener);

  std::vector<char> mSequence;          // the searched copy
  std::vector<std::string> mSites;      // empty for an enzyme without site letters
  std::int32_t mSequenceLength;         // length of the whole sequence
  std::int32_t mResumeEnzyme = 0;
  std::int32_t mStart;
  std::int32_t mEnd;
  std::int32_t mEnzymeSiteCount = 0;
  std::int32_t mTotalSiteCount = 0;
  std::int32_t mMaxSites;
  std::vector<std::int32_t> mResults;   // positions of the current enzyme, reused
  float mResumeProgress = 0.0f;
  std::atomic<bool> mInterrupted{false};
  bool mLimitReached = false;
  bool mEntireSequence;
  bool mLinear;
  bool mLimit;
  bool mLiteralScan = false;
  std::int32_t mMaxSiteLength = 0;
  std::unique_ptr<SiteWindowIndex> mIndex;  // built by the first search
};

}  // namespace tavrel
