#include "restriction/restr_sites_search_expert.h"

#include <algorithm>

#include "chem/nucleotides.h"

namespace tavrel {

std::string RestrSitesSearchExpert::siteLetters(const std::string& raw) {
  std::string letters;
  for (char c : raw) {
    if (c >= 'A' && c <= 'Z') letters.push_back(c);
  }
  return letters;
}

RestrSitesSearchExpert::RestrSitesSearchExpert(const char* sequence, std::int32_t sequenceLength,
                                               const std::vector<std::string>& rawSites,
                                               const RestrSearchSettings& settings)
    : mSequenceLength(sequenceLength < 0 ? 0 : sequenceLength),
      mStart(settings.mStart),
      mEnd(settings.mEnd),
      mMaxSites(settings.mMaxSites),
      mEntireSequence(settings.mEntireSequence),
      mLinear(settings.mLinear),
      mLimit(settings.mLimit) {
  mSites.reserve(rawSites.size());
  for (const std::string& raw : rawSites) {
    mSites.push_back(siteLetters(raw));
    mMaxSiteLength = std::max(mMaxSiteLength, static_cast<std::int32_t>(mSites.back().size()));
  }
  const std::int32_t n = mSequenceLength;
  if (sequence == nullptr || mStart < 0 || mStart >= n) return;  // nothing to search
  if (mLinear) {
    const std::int32_t last = std::min(mEnd, n - 1);
    if (last >= mStart) mSequence.assign(sequence + mStart, sequence + last + 1);
  } else {
    // The whole circle, read from mStart round the origin.
    mSequence.assign(sequence + mStart, sequence + n);
    mSequence.insert(mSequence.end(), sequence, sequence + mStart);
  }
  mResults.reserve(1000);
}

RestrSitesSearchExpert::~RestrSitesSearchExpert() = default;

std::int32_t RestrSitesSearchExpert::windowCount(std::int32_t siteLength) const {
  const auto copied = static_cast<std::int64_t>(mSequence.size());
  if (copied == 0 || siteLength <= 0) return 0;
  // Last letter a window may use, in 64 bits (the region's ends come from the caller as
  // they are); never beyond the copy. A region's end beyond the sequence is its last
  // letter, and a region that ends before it starts holds no window, read linearly or
  // round the circle alike.
  std::int64_t last = mEntireSequence
                          ? static_cast<std::int64_t>(mSequenceLength) - 1
                          : std::min<std::int64_t>(mEnd, mSequenceLength - 1) - mStart;
  if (last < 0) return 0;
  last = std::min(last, copied - 1);
  if (circularWindows()) return static_cast<std::int32_t>(last + 1);
  return static_cast<std::int32_t>(std::max<std::int64_t>(last - siteLength + 2, 0));
}

void RestrSitesSearchExpert::search(RestrictionListener& listener) {
  const std::int32_t count = enzymeCount();
  if (count == 0) return;
  float progress = mResumeProgress;
  const float step = 100.0f / static_cast<float>(count);
  if (mLimitReached) {
    // The previous search stopped at the limit: this one and later ones run without it.
    mLimit = false;
    mLimitReached = false;
  }
  for (std::int32_t i = mResumeEnzyme; i < count; ++i) {
    if (interrupted() || mLimitReached) break;
    if (!scanEnzyme(i, progress, step, listener)) break;
  }
}

bool RestrSitesSearchExpert::scanEnzyme(std::int32_t i, float& progress, float step,
                                        RestrictionListener& listener) {
  mEnzymeSiteCount = 0;
  mResults.clear();
  bool listening = true;
  const std::string& site = mSites[static_cast<std::size_t>(i)];
  if (!site.empty()) {
    const auto length = static_cast<std::int32_t>(site.size());
    const bool rna = site.find('U') != std::string::npos;
    std::string reverse(site.size(), ' ');
    reverseComplementInto(site.data(), reverse.data(), length, rna);
    const bool bothStrands = reverse != site;
    const std::int32_t windows = windowCount(length);

    // Records window k; false when the enzyme is left (interrupted, or the limit reached).
    auto record = [&](std::int32_t k) {
      if (interrupted()) return false;
      mResults.push_back(k);
      ++mTotalSiteCount;
      ++mEnzymeSiteCount;
      if (mLimit && mTotalSiteCount >= mMaxSites) {
        mLimitReached = true;
        if (!interrupted()) {
          progress += step;
          listening = listener.updateProgress(progressPercent(progress), mTotalSiteCount, true);
        }
        // This enzyme is not reported: the next search runs it again in full.
        mTotalSiteCount -= mEnzymeSiteCount;
        mResumeEnzyme = i;
        mResumeProgress = progress - step;
        return false;
      }
      return true;
    };

    const auto text = static_cast<std::int32_t>(mSequence.size());
    const bool wrap = circularWindows();
    if (mLiteralScan) {
      for (std::int32_t k = 0; k < windows; ++k) {
        if (interrupted()) break;
        const bool match = windowMatchesSite(mSequence.data(), text, wrap, k, site.data(), length) ||
                           (bothStrands && windowMatchesSite(mSequence.data(), text, wrap, k, reverse.data(), length));
        if (match && !record(k)) break;
      }
    } else if (windows > 0) {
      if (!mIndex) mIndex = std::make_unique<SiteWindowIndex>(mSequence.data(), text, wrap, mMaxSiteLength - 1);
      const SitePlan forward(site);
      const SitePlan backward(reverse);
      mIndex->forEachMatch(forward, bothStrands ? &backward : nullptr, windows, record,
                           [this] { return interrupted(); });
    }
  }
  if (!listening) return false;
  if (interrupted() || mLimitReached) return true;  // the loop stops at its next check
  if (mEnzymeSiteCount > 0) {
    if (!listener.storeResults(i, mResults.data(), mEnzymeSiteCount)) return false;
  }
  if (!interrupted()) {
    progress += step;
    if (!listener.updateProgress(progressPercent(progress), mTotalSiteCount, mLimitReached)) return false;
  }
  return true;
}

}  // namespace tavrel
