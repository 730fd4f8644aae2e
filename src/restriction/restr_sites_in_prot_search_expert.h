// Places where a restriction site could be written into the DNA coding for a protein.
//
// Each of the 79 enzymes of the protein enzyme database comes with three patterns over the
// amino-acid alphabet, one for each way its site can fall on codons (frames 0, 1, 2). A
// pattern letter is an amino acid, which matches itself, or a class code, which matches a
// set of amino acids (`aminoAcidClassMatch`). Each pattern slides along the protein; a
// match at codon i in frame f is reported as nucleotide position 3i + f. Enzymes can be
// restricted to kinds of cut; the site limit, resumption, progress and interruption work
// as in the DNA search.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "restriction/restriction_listener.h"

namespace tavrel {

inline constexpr std::int32_t kProteinEnzymeCount = 79;

// Kinds of cut: 1 blunt, 2 3' overhang, 4 5' overhang, 8 the fourth kind.
inline constexpr std::uint8_t kKindBlunt = 1, kKindOverhang3 = 2, kKindOverhang5 = 4, kKindOdd = 8;

// The kind of cut of each enzyme of the protein enzyme database, by index.
inline constexpr std::uint8_t enzymeKindTable[kProteinEnzymeCount] = {
    //  0-19
    4, 2, 2, 2, 4, 2, 2, 2, 4, 4, 1, 4, 4, 4, 4, 4, 8, 8, 2, 8,
    // 20-39
    4, 8, 1, 2, 4, 4, 4, 1, 8, 4, 8, 1, 8, 4, 1, 4, 2, 1, 8, 4,
    // 40-59
    1, 2, 2, 4, 1, 4, 4, 4, 4, 4, 1, 2, 2, 8, 1, 1, 2, 2, 1, 8,
    // 60-78
    2, 2, 4, 4, 1, 1, 1, 1, 4, 2, 4, 1, 2, 1, 1, 1, 4, 4, 4};

// Whether protein letter x satisfies pattern code y: x equals y, or y is a class code and x
// is in its class. '-' stands for a stop.
bool aminoAcidClassMatch(char x, char y);

// What the search is given. The reading frame and the entire-sequence flag are read from the
// caller with the rest but do not change the search, so the expert does not hold them.
struct RestrProtSearchSettings {
  bool mEntireSequence = true;  // read, not used by the search
  bool mBlunt = true;
  bool mOverhang3 = true;
  bool mOverhang5 = true;
  bool mOdd = true;
  bool mLimit = false;
  std::int32_t mReadingFrame = 0;  // read, not used by the search
  std::int32_t mMaxSites = 0;
};

class RestrSitesInProtSearchExpert {
 public:
  // patterns[3e + f] is enzyme e's pattern for frame f; each is read up to its first zero
  // byte. Only the enzymes whose three patterns are all given are searched.
  RestrSitesInProtSearchExpert(const char* protein, std::int32_t proteinLength,
                               const std::vector<std::string>& patterns,
                               const RestrProtSearchSettings& settings);
  virtual ~RestrSitesInProtSearchExpert();
  RestrSitesInProtSearchExpert(const RestrSitesInProtSearchExpert&) = delete;
  RestrSitesInProtSearchExpert& operator=(const RestrSitesInProtSearchExpert&) = delete;

  // Sum of the kind bits whose boolean is set.
  static std::uint8_t kindMask(const RestrProtSearchSettings& settings);

  void search(RestrictionListener& listener);
  void interrupt() { mInterrupted.store(true, std::memory_order_relaxed); }
  bool interrupted() const { return mInterrupted.load(std::memory_order_relaxed); }

  std::uint8_t kindMask() const { return mKindMask; }
  std::int32_t resumeEnzyme() const { return mResumeEnzyme; }
  float resumeProgress() const { return mResumeProgress; }
  std::int32_t totalSiteCount() const { return mTotalSiteCount; }
  bool limitReached() const { return mLimitReached; }

 private:
  bool scanEnzyme(std::int32_t e, float& progress, float step, RestrictionListener& listener);

  std::string mProtein;
  std::vector<std::string> mPatterns;
  std::int32_t mResumeEnzyme = 0;
  std::int32_t mEnzymeSiteCount = 0;
  std::int32_t mTotalSiteCount = 0;
  std::int32_t mMaxSites;
  std::vector<std::int32_t> mResults;
  float mResumeProgress = 0.0f;
  std::atomic<bool> mInterrupted{false};
  bool mLimitReached = false;
  bool mLimit;
  std::uint8_t mKindMask;
};

}  // namespace tavrel
