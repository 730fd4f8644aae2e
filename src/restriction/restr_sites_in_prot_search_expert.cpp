/*
 * Slides the three patterns of each enzyme along a protein and reports where one fits, as
 * nucleotide positions. The constructor copies the inputs and folds the kind switches into a mask;
 * search walks the enzymes the mask admits, and scanEnzyme compares letters through
 * aminoAcidClassMatch and calls the listener. The running total, limit flag and resume point stay
 * in the object between calls, so a search stopped by the limit continues when search is called
 * again.
 */
#include "restriction/restr_sites_in_prot_search_expert.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

namespace {

// Whether x is one of the letters of `set`.
constexpr bool oneOf(char x, const char* set) {
  // The terminating zero ends the loop before it is compared, so a zero byte in x is in no set and
  // passes the exclusion classes.
  for (; *set != '\0'; ++set) {
    if (*set == x) return true;
  }
  return false;
}

}  // namespace

bool aminoAcidClassMatch(char x, char y) {
  // Plain amino acids are settled here, as they have no case below: pattern 'G' accepts 'G', while
  // 'A' against it falls to the default.
  if (x == y) return true;
  switch (y) {
    // Exclusion classes: every byte outside the list, the stop '-' included.
    case '1': return !oneOf(x, "CDFHMNWY");
    case '2': return !oneOf(x, "CDFHINY");
    case '3': return !oneOf(x, "EKMQW");
    // Inclusion classes.
    case '4': return oneOf(x, "IKMNRST");
    case '5': return oneOf(x, "ADEGV");
    case '6': return oneOf(x, "HLPQR");
    case '7': return oneOf(x, "CFLSWY-");
    case 'a': return oneOf(x, "CW-");
    case 'b': return oneOf(x, "DE");
    case 'c': return oneOf(x, "FL");
    case 'd': return oneOf(x, "HQ");
    case 'e': return oneOf(x, "IM");
    case 'f': return oneOf(x, "KN");
    case 'g': return oneOf(x, "RS");
    case 'h': return oneOf(x, "Y-");
    case 'r': return oneOf(x, "FILV");
    case 's': return oneOf(x, "GR-");
    case 't': return oneOf(x, "ILV");
    case 'u': return oneOf(x, "LMV");
    case 'v': return oneOf(x, "EKQ-");
    case 'w': return oneOf(x, "APST");
    case 'x': return oneOf(x, "CGRS");
    case 'y': return oneOf(x, "DHNY");
    case 'z': return oneOf(x, "GRW");
    default: return false;
  }
}

std::uint8_t RestrSitesInProtSearchExpert::kindMask(const RestrProtSearchSettings& s) {
  // The bits are distinct, so the sum acts as an OR: blunt and 5' overhang give 1 + 4 = 5. All
  // four give 15; none gives 0, and search then skips every enzyme.
  return static_cast<std::uint8_t>((s.mBlunt ? kKindBlunt : 0) + (s.mOverhang3 ? kKindOverhang3 : 0) +
                                   (s.mOverhang5 ? kKindOverhang5 : 0) + (s.mOdd ? kKindOdd : 0));
}

RestrSitesInProtSearchExpert::RestrSitesInProtSearchExpert(const char* protein, std::int32_t proteinLength,
                                                           const std::vector<std::string>& patterns,
                                                           const RestrProtSearchSettings& settings)
    : mMaxSites(settings.mMaxSites),
      mLimit(settings.mLimit),
      mKindMask(kindMask(settings)) {
  // Null or a length of zero or less leaves the protein empty; the scans then find nothing but
  // still report progress.
  if (protein != nullptr && proteinLength > 0) mProtein.assign(protein, static_cast<std::size_t>(proteinLength));
  mPatterns.reserve(patterns.size());
  for (const std::string& p : patterns) mPatterns.emplace_back(p.c_str());  // up to the first zero byte
  mResults.reserve(1000);
}

RestrSitesInProtSearchExpert::~RestrSitesInProtSearchExpert() = default;

void RestrSitesInProtSearchExpert::search(RestrictionListener& listener) {
  float progress = mResumeProgress;
  const float step = 1.2658228f;  // 100 / 79
  // The previous call stopped at the limit, so this one and later ones run without it.
  if (mLimitReached) {
    mLimit = false;
    mLimitReached = false;
  }
  // Enzymes whose three patterns are not all given are not searched.
  const std::int32_t enzymes =
      std::min(kProteinEnzymeCount, static_cast<std::int32_t>(mPatterns.size() / 3));
  for (std::int32_t e = mResumeEnzyme; e < enzymes; ++e) {
    if (interrupted() || mLimitReached) break;
    // Mask 15 admits every kind without a table lookup. A skipped enzyme adds no step to the
    // progress: with mask 1, enzyme 0 (kind 4) is passed over silently.
    if (mKindMask != 15 && (mKindMask & enzymeKindTable[e]) == 0) continue;
    if (!scanEnzyme(e, progress, step, listener)) break;
  }
}

bool RestrSitesInProtSearchExpert::scanEnzyme(std::int32_t e, float& progress, float step,
                                              RestrictionListener& listener) {
  const std::string* frames = &mPatterns[static_cast<std::size_t>(3 * e)];
  const auto proteinLength = static_cast<std::int64_t>(mProtein.size());
  // Taking off all three lengths keeps i + k inside the protein whichever frame is compared. The
  // arithmetic is signed, so a short protein gives a bound of zero or less and the loop does not
  // run.
  const std::int64_t codons = proteinLength - static_cast<std::int64_t>(frames[0].size()) -
                              static_cast<std::int64_t>(frames[1].size()) -
                              static_cast<std::int64_t>(frames[2].size()) - 1;
  mEnzymeSiteCount = 0;
  mResults.clear();
  for (std::int64_t i = 0; i < codons && !mLimitReached; ++i) {
    if (interrupted()) break;
    // With frames inside codons the positions come out ascending and without duplicates: codon 4
    // can give 12, 13 and 14 before codon 5 starts at 15.
    for (std::int32_t f = 0; f < 3 && !mLimitReached; ++f) {
      if (interrupted()) break;
      const std::string& p = frames[f];
      bool match = true;
      for (std::size_t k = 0; k < p.size(); ++k) {
        if (!aminoAcidClassMatch(mProtein[static_cast<std::size_t>(i) + k], p[k])) {
          match = false;
          break;
        }
      }
      if (!match) continue;
      mResults.push_back(static_cast<std::int32_t>(3 * i + f));
      ++mEnzymeSiteCount;
      ++mTotalSiteCount;
      if (mLimit && mTotalSiteCount >= mMaxSites) mLimitReached = true;
    }
  }
  if (mLimitReached) {
    bool listening = true;
    if (!interrupted()) {
      progress += step;
      listening = listener.updateProgress(progressPercent(progress), mTotalSiteCount, true);
    }
    // This enzyme's sites were counted but not stored, so they are taken off again and the next
    // search rescans it in full. With 18 sites before it and a limit of 20, the listener hears 20
    // and the total returns to 18.
    mTotalSiteCount -= mEnzymeSiteCount;
    mResumeEnzyme = e;
    mResumeProgress = progress - step;
    return listening;
  }
  if (interrupted()) return true;
  // The listener gets a pointer into mResults, which the next enzyme clears and refills.
  if (mEnzymeSiteCount > 0 && !listener.storeResults(e, mResults.data(), mEnzymeSiteCount)) return false;
  if (interrupted()) return true;
  progress += step;
  return listener.updateProgress(progressPercent(progress), mTotalSiteCount, mLimitReached);
}

}  // namespace tavrel
