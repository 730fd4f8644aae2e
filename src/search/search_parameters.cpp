/*
 * Reads and writes the sub-search switches with bounds checks, and turns one strand's stated
 * limits into the minimum and maximum values the tests use.
 */
#include "search/search_parameters.h"

#include <algorithm>

namespace tavrel {

bool SearchParameters::subsearchOn(Subsearch s) const {
  const int i = subsearchIndex(s);
  return i >= 0 && static_cast<std::size_t>(i) < mSubsearches.size() && mSubsearches[static_cast<std::size_t>(i)] != 0;
}

// An index outside the array is ignored and the array does not grow, so `subsearchOn` still
// answers false for it.
void SearchParameters::setSubsearch(Subsearch s, bool on) {
  const int i = subsearchIndex(s);
  if (i >= 0 && static_cast<std::size_t>(i) < mSubsearches.size()) mSubsearches[static_cast<std::size_t>(i)] = on;
}

StrandSearchParams makeStrandSearchParams(const AdjustableParams& a, float targetTm) {
  StrandSearchParams p;
  // An oligo record holds at most 255 letters: lengths outside 1..255 are clamped. A minimum
  // above the maximum is kept, and such a strand simply has no candidates.
  p.mMinOligoLength = std::clamp(a.mMinOligoLength, 1, 255);
  p.mMaxOligoLength = std::clamp(a.mMaxOligoLength, 1, 255);
  p.mFPEff = a.mFPEff;
  p.mConsensusEff = a.mConsensusEff;
  p.mHomology = a.mHomology;
  p.mConsensusHomology = a.mConsensusHomology;
  p.mMSeqRepeats = a.mMSeqRepeats;
  p.mDSeqRepeats = a.mDSeqRepeats;
  p.mMaxLenOfRepeatedSequence = a.mMaxLenOfRepeatedSequence;
  p.mFrqThreshold = a.mFrqThreshold;
  p.mMaxNumberOfGBases = a.mMaxNumberOfGBases;
  p.m3DimLim = a.m3DimLim;
  p.mDimLim = a.mDimLim;
  p.m3LoopLim = a.m3LoopLim;
  p.mLoopLim = a.mLoopLim;
  p.mGCClamp = a.mGCClamp;
  // Energies are negative, so the maximum is the least stable end: centre -7 with range 2 gives -5
  // as maximum and -9 as minimum.
  p.m3StabilityMax = a.m3Stability + a.m3StabilityRange;
  p.m3StabilityMin = a.m3Stability - a.m3StabilityRange;
  p.m5StabilityMax = a.m5Stability + a.m5StabilityRange;
  p.m5StabilityMin = a.m5Stability - a.m5StabilityRange;
  p.mSiRNAStabilityMax = a.mSiRNAStability + a.mSiRNAStabilityRange;
  p.mSiRNAStabilityMin = a.mSiRNAStability - a.mSiRNAStabilityRange;
  // A target of 60 with range 3 accepts 57 to 63. The band is fixed here and does not follow later
  // target changes.
  p.mTmMin = targetTm - a.mTmRange;
  p.mTmMax = targetTm + a.mTmRange;
  return p;
}

}  // namespace tavrel
