/*
 * Turns an engine's parameters and derived values into text, appending one line per value to a
 * string stream. Single values go through put and vectors through putList, while local macros
 * apply put to whole field lists. The order is fixed: general settings, strand positions,
 * thresholds and weights, constraints, the state of each strand, multiplex limits, then the
 * remaining engine values. Lines that depend on an optional object appear only when it exists.
 */
#include "search/search_state.h"

#include <sstream>

namespace tavrel {

namespace {

template <typename T>
void put(std::ostringstream& out, const std::string& name, const T& value) {
  out << name << " = ";
  // Booleans are written as words. A std::int8_t is a character type to a stream, so without the
  // cast to int a value of 65 would print as the letter A.
  if constexpr (std::is_same_v<T, bool>) out << (value ? "true" : "false");
  else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t>) out << static_cast<int>(value);
  else out << value;
  out << '\n';
}

// Elements are widened to long long, so byte-sized ones print as numbers and a fractional one
// would lose its fraction. An empty vector still gives its name and the equals sign.
template <typename T>
void putList(std::ostringstream& out, const std::string& name, const std::vector<T>& values) {
  out << name << " =";
  for (const T& v : values) out << ' ' << static_cast<long long>(v);
  out << '\n';
}

}  // namespace

std::string describeSearchState(const SearchExpert& e) {
  std::ostringstream out;
  // Nine significant digits tell two different floats apart, so a comparison of the texts does not
  // miss a small change.
  out.precision(9);
  const SearchParameters& p = e.params();
  put(out, "mSequenceLength", e.sequenceLength());
  put(out, "mRNA", e.rna());
  put(out, "mSetUp", e.isSetUp());
  put(out, "mSeqStartPos", p.mSeqStartPos);
  put(out, "mGCContent", p.mGCContent);
  put(out, "mInBackground", p.mInBackground);
  for (int s = 0; s < 2; ++s) {
    const StrandState& st = e.strand(static_cast<Strand>(s));
    const std::string tag = s == 0 ? "U" : "L";
    put(out, "mStart" + tag, st.mStart);
    put(out, "mEnd" + tag, st.mEnd);
    put(out, "mRangeStart" + tag, st.mRangeStart);
    put(out, "mRangeEnd" + tag, st.mRangeEnd);
  }
  put(out, "mMinProdLen", p.mMinProdLen);
  put(out, "mMaxProdLen", p.mMaxProdLen);
  put(out, "mUseSelReg", p.mUseSelReg);
  put(out, "mSearchMethod", p.mSearchMethod);
  put(out, "mNumOfResultsPerFile", p.mNumOfResultsPerFile);
// Of the five arguments a list passes, only the name is used: #name gives the text and p.name the
// value, so a field added to a list is printed without a change here.
#define TAVREL_PUT(type, name, def, unit, meaning) put(out, #name, p.name);
  TAVREL_OK_FLOATS(TAVREL_PUT)
  TAVREL_OK_INTS(TAVREL_PUT)
  TAVREL_SCORE_WEIGHTS(TAVREL_PUT)
  TAVREL_PENALTY_CAPS(TAVREL_PUT)
  TAVREL_PENALTIES(TAVREL_PUT)
  TAVREL_GAP_FIELDS(TAVREL_PUT)
  put(out, "mTargetTm", p.mTargetTm);
  TAVREL_SEARCH_VALUES(TAVREL_PUT)
  TAVREL_SEARCH_SWITCHES(TAVREL_PUT)
#undef TAVREL_PUT
  putList(out, "mSubsearches", p.mSubsearches);
#define TAVREL_PUT_CONSTRAINT(flag, five, three) \
  put(out, #flag, p.flag);                       \
  put(out, #five, p.five);                       \
  put(out, #three, p.three);
  TAVREL_CONSTRAINTS(TAVREL_PUT_CONSTRAINT)
#undef TAVREL_PUT_CONSTRAINT
  for (int s = 0; s < 2; ++s) {
    const StrandState& st = e.strand(static_cast<Strand>(s));
    const StrandSearchParams& sp = st.mParams;
    const std::string tag = s == 0 ? "U." : "L.";
#define TAVREL_PUT_STRAND(name) put(out, tag + #name, sp.name);
    TAVREL_PUT_STRAND(mMinOligoLength) TAVREL_PUT_STRAND(mMaxOligoLength) TAVREL_PUT_STRAND(mFPEff)
    TAVREL_PUT_STRAND(mConsensusEff) TAVREL_PUT_STRAND(mHomology) TAVREL_PUT_STRAND(mConsensusHomology)
    TAVREL_PUT_STRAND(mMSeqRepeats) TAVREL_PUT_STRAND(mDSeqRepeats) TAVREL_PUT_STRAND(mMaxLenOfRepeatedSequence)
    TAVREL_PUT_STRAND(mFrqThreshold) TAVREL_PUT_STRAND(mMaxNumberOfGBases) TAVREL_PUT_STRAND(m3DimLim)
    TAVREL_PUT_STRAND(mDimLim) TAVREL_PUT_STRAND(m3LoopLim) TAVREL_PUT_STRAND(mLoopLim) TAVREL_PUT_STRAND(mGCClamp)
    TAVREL_PUT_STRAND(m3StabilityMax) TAVREL_PUT_STRAND(m3StabilityMin) TAVREL_PUT_STRAND(m5StabilityMax)
    TAVREL_PUT_STRAND(m5StabilityMin) TAVREL_PUT_STRAND(mSiRNAStabilityMax) TAVREL_PUT_STRAND(mSiRNAStabilityMin)
    TAVREL_PUT_STRAND(mTmMin) TAVREL_PUT_STRAND(mTmMax)
#undef TAVREL_PUT_STRAND
    putList(out, tag + "mSubsearchHits", st.mSubsearchHits);
    // Presence gets its own line, since the two details below can only be read from an existing
    // object.
    put(out, tag + "mFalsePriming", st.mFalsePriming != nullptr);
    if (st.mFalsePriming) {
      put(out, tag + "mFalsePriming.templateLength", st.mFalsePriming->templateLength());
      put(out, tag + "mFalsePriming.pe", st.mFalsePriming->peCalculator() != nullptr);
    }
    // A null region leaves the line out, whereas an empty one prints the name without values, so
    // the two cases stay distinct.
    if (st.mSearchRegion) putList(out, tag + "mSearchRegion", *st.mSearchRegion);
    put(out, tag + "mFound", st.mFound);
    putList(out, tag + "mOtherFileStats", st.mOtherFileStats);
    putList(out, tag + "mConsensusPrimerStats", st.mConsensusPrimerStats);
    putList(out, tag + "mConsensusProbeStats", st.mConsensusProbeStats);
  }
  const MplxParams& m = e.mplxParams();
#define TAVREL_PUT_MPLX(type, name, def, unit, meaning) put(out, "mplx." #name, m.name);
  TAVREL_MPLX_PARAMS(TAVREL_PUT_MPLX)
#undef TAVREL_PUT_MPLX
  put(out, "mOligoType", e.oligoType());
  put(out, "mSpread", e.spread());
  put(out, "mConsensus", e.consensus());
  put(out, "mDegenerate", e.degenerate());
  if (e.selectedRegion()) putList(out, "mSelectedRegion", *e.selectedRegion());
  putList(out, "mInternalStability", e.internalStability());
  putList(out, "mFrequencies", e.frequencies());
  putList(out, "mFrqTable", e.frqTable());
  put(out, "mFrequencyOligoLength", e.frequencyOligoLength());
  putList(out, "mSetTestCounts", e.setTestCounts());
  put(out, "maxAttainableScore", e.maxAttainableScore());
  put(out, "mInterruptMask", e.interruptMask());
  return out.str();
}

}  // namespace tavrel
