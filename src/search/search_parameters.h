// The engine's parameter records, as the caller hands them over.
//
// `SearchParameters` holds every scalar and text the engine reads at setup: the document's
// values, the strand windows and product limits, the method, the acceptable values, score
// weights, penalty caps and penalties of the tests, the reaction conditions and the search
// switches. `AdjustableParams` is one strand's limits as the caller states them, turned into
// the engine's `StrandSearchParams`; `MplxParams` the multiplex limits of the pair tests.
//
// Each threshold field is listed once, in an X-macro table with its type, the default of the
// command-line tool, its unit and meaning. The table's order is the order in which the Java
// binding reads the fields, and the tool's parameter file lists them in the same order.
//
// Units: free energies in kcal/mol (negative = stable), temperatures in degrees Celsius,
// priming efficiencies on the library's priming scale (a perfectly matched 20-mer scores
// about 600), homology and G content in percent, lengths in letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/search_codes.h"

namespace tavrel {

// X(type, name, tool default, unit, meaning)

// Acceptable values (no penalty at or beyond them), floats.
#define TAVREL_OK_FLOATS(X)                                                                              \
  X(float, mOK_3Dimer, -5.0f, "kcal/mol", "3'-end self-dimer dG from which on no penalty applies")         \
  X(float, mOK_Dimer, -8.0f, "kcal/mol", "self-dimer dG from which on no penalty applies")                 \
  X(float, mOK_3LoopDG, -2.0f, "kcal/mol", "3'-end hairpin dG from which on no penalty applies")            \
  X(float, mOK_LoopDG, -3.0f, "kcal/mol", "hairpin dG from which on no penalty applies")                    \
  X(float, mOK_3Stability, -7.0f, "kcal/mol", "ideal dG of the 3'-terminal five letters")                   \
  X(float, mOK_5Stability, -8.0f, "kcal/mol", "ideal dG of the 5'-terminal five letters")                   \
  X(float, mOK_SiRNAStability, -15.0f, "kcal/mol", "ideal dG of siRNA letters 3 to 14")                     \
  X(float, mOK_GCClamp, -7.0f, "kcal/mol", "most stable pentamer dG up to which no penalty applies")         \
  X(float, mOK_TemplateLoopDG, -6.0f, "kcal/mol", "template loop dG in a product without penalty")          \
  X(float, mOK_3Dimer_Pairs, -5.0f, "kcal/mol", "3'-end dimer dG between partners without penalty")          \
  X(float, mOK_TemplateGCMax, 60.0f, "%", "product GC content up to which no penalty applies")               \
  X(float, mOK_TemplateGCMin, 40.0f, "%", "product GC content from which on no penalty applies")             \
  X(float, mOK_TmDiff, 2.0f, "C", "Tm difference of partner primers without penalty")                        \
  X(float, mOK_PrimerProbeDiff, 2.0f, "C", "deviation of the primer-probe Tm difference without penalty")    \
  X(float, mOK_LoopPrimersDiff, 2.0f, "C", "deviation of the loop-primer Tm difference without penalty")

// Acceptable values, ints (the gap value follows them, see mOK_PrimersGap).
#define TAVREL_OK_INTS(X)                                                                                \
  X(std::int32_t, mOK_FPE, 150, "PE", "false priming efficiency up to which no penalty applies")            \
  X(std::int32_t, mOK_ConsensusPE, 400, "PE", "consensus priming efficiency from which on no penalty")      \
  X(std::int32_t, mOK_Homology, 50, "%", "homology elsewhere up to which no penalty applies")                \
  X(std::int32_t, mOK_ConsensusHomology, 95, "%", "consensus homology from which on no penalty applies")     \
  X(std::int32_t, mOK_MSeqRepeats, 3, "letters", "mononucleotide run without penalty")                       \
  X(std::int32_t, mOK_DSeqRepeats, 2, "repeats", "dinucleotide repeats without penalty")                     \
  X(std::int32_t, mOK_LenOfRepeat, 4, "letters", "repeated stretch length without penalty")                  \
  X(std::int32_t, mOK_Degeneracy, 1, "variants", "degeneracy of the site without penalty")                   \
  X(std::int32_t, mOK_SequenceFrq, 5, "count", "weighted 3'-end k-mer frequency without penalty")            \
  X(std::int32_t, mOK_GBases, 40, "%", "G content without penalty")                                          \
  X(std::int32_t, mOK_PEDiff, 100, "PE", "priming efficiency difference of partners without penalty")        \
  X(std::int32_t, mOK_PCRProductSize, 200, "letters", "product length without penalty")

// Score weights: what a test adds to an oligo's raw score when fully met.
#define TAVREL_SCORE_WEIGHTS(X)                                                                          \
  X(std::int16_t, mScore_OligoLength, 50, "points", "weight of the length term")                            \
  X(std::int16_t, mScore_3Dimer, 100, "points", "weight of the 3'-end self-dimer test")                     \
  X(std::int16_t, mScore_Dimer, 50, "points", "weight of the self-dimer test")                              \
  X(std::int16_t, mScore_3LoopDG, 100, "points", "weight of the 3'-end hairpin test")                       \
  X(std::int16_t, mScore_LoopDG, 50, "points", "weight of the hairpin test")                                \
  X(std::int16_t, mScore_3Stability, 100, "points", "weight of the 3'-end stability test")                  \
  X(std::int16_t, mScore_5Stability, 50, "points", "weight of the 5'-end stability test")                   \
  X(std::int16_t, mScore_SiRNAStability, 100, "points", "weight of the siRNA stability test")               \
  X(std::int16_t, mScore_GCClamp, 50, "points", "weight of the GC clamp test")                              \
  X(std::int16_t, mScore_OligoTm, 200, "points", "weight of the Tm test")                                   \
  X(std::int16_t, mScore_FPE, 100, "points", "weight of the false priming test")                            \
  X(std::int16_t, mScore_ConsensusPE, 100, "points", "weight of the consensus priming test")                \
  X(std::int16_t, mScore_Homology, 100, "points", "weight of the homology test")                            \
  X(std::int16_t, mScore_ConsensusHomology, 100, "points", "weight of the consensus homology test")         \
  X(std::int16_t, mScore_MSeqRepeats, 50, "points", "weight of the mononucleotide run test")                \
  X(std::int16_t, mScore_DSeqRepeats, 50, "points", "weight of the dinucleotide repeat test")               \
  X(std::int16_t, mScore_LenOfRepeat, 50, "points", "weight of the repeated stretch test")                  \
  X(std::int16_t, mScore_Degeneracy, 50, "points", "weight of the ambiguous bases test")                    \
  X(std::int16_t, mScore_SequenceFrq, 50, "points", "weight of the frequent oligos test")                   \
  X(std::int16_t, mScore_GBases, 50, "points", "weight of the G bases test")

// Penalty caps of the pair and set terms (the gap cap follows them).
#define TAVREL_PENALTY_CAPS(X)                                                                           \
  X(std::int16_t, mMaxPenalty_3Dimer_Pairs, 100, "points", "largest partner dimer penalty")                 \
  X(std::int16_t, mMaxPenalty_TemplateLoopDG, 100, "points", "largest template loop penalty")               \
  X(std::int16_t, mMaxPenalty_TmDiff, 100, "points", "largest partner Tm difference penalty")               \
  X(std::int16_t, mMaxPenalty_PEDiff, 100, "points", "largest priming efficiency difference penalty")       \
  X(std::int16_t, mMaxPenalty_PrimerProbeDiff, 100, "points", "largest primer-probe Tm penalty")            \
  X(std::int16_t, mMaxPenalty_LoopPrimersDiff, 100, "points", "largest loop-primer Tm penalty")             \
  X(std::int16_t, mMaxPenalty_TemplateGCMax, 100, "points", "largest high product GC penalty")              \
  X(std::int16_t, mMaxPenalty_TemplateGCMin, 100, "points", "largest low product GC penalty")               \
  X(std::int16_t, mMaxPenalty_PCRProductSize, 100, "points", "largest product length penalty")

// Penalties per unit of deviation (the gap penalty follows them).
#define TAVREL_PENALTIES(X)                                                                              \
  X(float, mPenalty_OligoLength, 10.0f, "points/letter", "per letter from the middle of the length range")  \
  X(float, mPenalty_3Dimer, 20.0f, "points/(kcal/mol)", "3'-end self-dimer")                                \
  X(float, mPenalty_Dimer, 10.0f, "points/(kcal/mol)", "self-dimer")                                        \
  X(float, mPenalty_3LoopDG, 20.0f, "points/(kcal/mol)", "3'-end hairpin")                                  \
  X(float, mPenalty_LoopDG, 10.0f, "points/(kcal/mol)", "hairpin")                                          \
  X(float, mPenalty_3Stability, 25.0f, "points/(kcal/mol)", "3'-end stability")                             \
  X(float, mPenalty_5Stability, 10.0f, "points/(kcal/mol)", "5'-end stability")                             \
  X(float, mPenalty_SiRNAStability, 10.0f, "points/(kcal/mol)", "siRNA stability")                          \
  X(float, mPenalty_GCClamp, 10.0f, "points/(kcal/mol)", "GC clamp")                                        \
  X(float, mPenalty_OligoTm, 40.0f, "points/C", "distance from the target Tm")                              \
  X(float, mPenalty_FPE, 1.0f, "points/PE", "false priming efficiency")                                     \
  X(float, mPenalty_ConsensusPE, 1.0f, "points/PE", "consensus priming efficiency")                         \
  X(float, mPenalty_Homology, 2.0f, "points/%", "homology elsewhere")                                       \
  X(float, mPenalty_ConsensusHomology, 2.0f, "points/%", "consensus homology")                              \
  X(float, mPenalty_MSeqRepeats, 15.0f, "points/letter", "mononucleotide run")                              \
  X(float, mPenalty_DSeqRepeats, 15.0f, "points/repeat", "dinucleotide repeats")                            \
  X(float, mPenalty_LenOfRepeat, 10.0f, "points/letter", "repeated stretch")                                \
  X(float, mPenalty_Degeneracy, 10.0f, "points/variant", "degeneracy")                                      \
  X(float, mPenalty_SequenceFrq, 1.0f, "points/count", "3'-end k-mer frequency")                            \
  X(float, mPenalty_GBases, 2.0f, "points/%", "G content")                                                  \
  X(float, mPenalty_3Dimer_Pairs, 20.0f, "points/(kcal/mol)", "3'-end dimer between partners")              \
  X(float, mPenalty_TemplateLoopDG, 20.0f, "points/(kcal/mol)", "template loop near a primer")              \
  X(float, mPenalty_TmDiff, 25.0f, "points/C", "Tm difference of partner primers")                          \
  X(float, mPenalty_PEDiff, 0.5f, "points/PE", "priming efficiency difference of partners")                 \
  X(float, mPenalty_PrimerProbeDiff, 25.0f, "points/C", "primer-probe Tm difference deviation")             \
  X(float, mPenalty_PCRProductSize, 0.5f, "points/letter", "product length deviation")                      \
  X(float, mPenalty_LoopPrimersDiff, 25.0f, "points/C", "loop-primer Tm difference deviation")              \
  X(float, mPenalty_TemplateGCMax, 5.0f, "points/%", "product GC content above the acceptable maximum")     \
  X(float, mPenalty_TemplateGCMin, 5.0f, "points/%", "product GC content below the acceptable minimum")

// The three gap values share one member each: for nested primers the caller's "...PrimersGap"
// fields (gap between outer and inner primers), for every other method "...PrimerProbeGap".
#define TAVREL_GAP_FIELDS(X)                                                                             \
  X(std::int32_t, mOK_PrimersGap, 20, "letters", "primer-probe (nested: outer-inner) gap without penalty")  \
  X(std::int16_t, mMaxPenalty_PrimersGap, 100, "points", "largest gap penalty")                             \
  X(float, mPenalty_PrimersGap, 2.0f, "points/letter", "gap deviation")

// Conditions and limits read after the target Tm, in the binding's order.
#define TAVREL_SEARCH_VALUES(X)                                                                          \
  X(float, mDegrC, 37.0f, "C", "temperature of the free energies")                                          \
  X(float, mSaltConc, 0.0f, "mM", "monovalent-equivalent salt (the tool computes it from Na and Mg)")       \
  X(float, mLogSaltConc, 0.0f, "", "salt term of the Tm formula (computed by the tool)")                    \
  X(float, mLnConc, 0.0f, "", "oligo concentration term of the Tm formula (computed by the tool)")          \
  X(std::int32_t, mMaxPair, 50, "results", "largest number of pairs or sets kept")                          \
  X(std::int32_t, mMaxDegeneracy, 256, "variants", "largest degeneracy of an oligo site")                   \
  X(std::int32_t, mTemplateWindowSize, 50, "letters", "window of the template structure analysis")         \
  X(std::int32_t, mGap, 50, "letters", "cover mode: largest uncovered stretch between products")

// Switches, in the binding's order (mInverse is read only for the compatible-pair methods
// outside cover mode).
#define TAVREL_SEARCH_SWITCHES(X)                                                                        \
  X(bool, mSearchUpper, true, "", "search the upper strand")                                                \
  X(bool, mSearchLower, true, "", "search the lower strand")                                                \
  X(bool, mSelectMode, true, "", "scan the template (off: re-examine the oligos already found)")            \
  X(bool, mPenalize, false, "", "penalise pair terms")                                                      \
  X(bool, mPenalizeTm, false, "", "penalise pair terms, the Tm difference included")                        \
  X(bool, mSpreadSequencingPrimers, false, "", "spread sequencing primers along the template")              \
  X(bool, mSpreadHybridizationProbes, false, "", "spread hybridization probes along the template")          \
  X(bool, mNoOverlappingOligos, false, "", "results may not overlap")                                       \
  X(bool, mAllowOnlyOne, false, "", "an oligo may serve only one result")                                   \
  X(bool, mNoMultProducts, false, "", "reject sets whose primers make several products")                    \
  X(bool, mCover, false, "", "cover the selected region with products")                                     \
  X(bool, mOverlappingProducts, false, "", "products of a set may overlap")                                 \
  X(bool, mWithinRange, false, "", "false priming and homology only within the strand's range")             \
  X(bool, mInverse, false, "", "compatible pairs: inverse search")

// One strand's limits as the caller states them (fields of the strand parameters object).
#define TAVREL_ADJUSTABLE_PARAMS(X)                                                                      \
  X(std::int32_t, mMinOligoLength, 18, "letters", "shortest oligo")                                         \
  X(std::int32_t, mMaxOligoLength, 25, "letters", "longest oligo")                                          \
  X(std::int32_t, mFPEff, 250, "PE", "largest false priming efficiency")                                    \
  X(std::int32_t, mConsensusEff, 300, "PE", "smallest consensus priming efficiency")                        \
  X(std::int32_t, mHomology, 70, "%", "largest homology of a probe elsewhere")                              \
  X(std::int32_t, mConsensusHomology, 90, "%", "smallest consensus homology")                               \
  X(std::int32_t, mMSeqRepeats, 4, "letters", "longest mononucleotide run (a run of r letters counts r-1)") \
  X(std::int32_t, mDSeqRepeats, 3, "repeats", "most dinucleotide repeats")                                  \
  X(std::int32_t, mMaxLenOfRepeatedSequence, 6, "letters", "longest repeated stretch")                      \
  X(std::int32_t, mFrqThreshold, 10, "count", "largest weighted 3'-end k-mer frequency")                    \
  X(std::int32_t, mMaxNumberOfGBases, 50, "%", "largest G content")                                         \
  X(float, m3DimLim, -6.0f, "kcal/mol", "most stable 3'-end self-dimer allowed")                            \
  X(float, mDimLim, -10.0f, "kcal/mol", "most stable self-dimer allowed")                                   \
  X(float, m3LoopLim, -3.0f, "kcal/mol", "most stable 3'-end hairpin allowed")                              \
  X(float, mLoopLim, -4.5f, "kcal/mol", "most stable hairpin allowed")                                      \
  X(float, mGCClamp, -6.0f, "kcal/mol", "least stable most-stable pentamer allowed")                        \
  X(float, m3Stability, -7.0f, "kcal/mol", "centre of the 3'-end stability band")                           \
  X(float, m3StabilityRange, 2.0f, "kcal/mol", "half width of the 3'-end stability band")                   \
  X(float, m5Stability, -8.0f, "kcal/mol", "centre of the 5'-end stability band")                           \
  X(float, m5StabilityRange, 3.0f, "kcal/mol", "half width of the 5'-end stability band")                   \
  X(float, mSiRNAStability, -15.0f, "kcal/mol", "centre of the siRNA stability band")                       \
  X(float, mSiRNAStabilityRange, 5.0f, "kcal/mol", "half width of the siRNA stability band")                \
  X(float, mTmRange, 3.0f, "C", "half width of the Tm band around the target Tm")

// The multiplex limits of the pair tests (and the product length limit they overwrite).
#define TAVREL_MPLX_PARAMS(X)                                                                            \
  X(float, m3DimLim, -6.0f, "kcal/mol", "most stable 3'-end dimer between oligos of a set")                 \
  X(float, mTemplateLoopDGLim, -10.0f, "kcal/mol", "most stable template loop in a product")                  \
  X(float, mPrimerProbeDiff, 8.0f, "C", "how much hotter a probe melts than its primers")                   \
  X(float, mPrimerProbeDiffRange, 2.0f, "C", "tolerance of the primer-probe Tm difference")                  \
  X(float, mLoopPrimersDiff, 5.0f, "C", "Tm difference of loop primers")                                    \
  X(float, mLoopPrimersDiffRange, 2.0f, "C", "tolerance of the loop-primer Tm difference")

// The texts of the sequence constraints, each pair read when its switch is on.
#define TAVREL_CONSTRAINTS(X)                                        \
  X(mConstrUpperOligo, m5UpperOligo, m3UpperOligo)                   \
  X(mConstrLowerOligo, m5LowerOligo, m3LowerOligo)                   \
  X(mConstrTaqManProbe, m5TaqManProbe, m3TaqManProbe)                \
  X(mConstrBeaconProbe, m5BeaconProbe, m3BeaconProbe)

#define TAVREL_DECLARE_FIELD(type, name, def, unit, meaning) type name = type{};

struct SearchParameters {
  // The document's values.
  std::int32_t mSeqStartPos = 0;
  float mGCContent = 0.0f;
  bool mInBackground = false;
  // Strand windows (0-based inclusive), product limits, selected-region switch.
  std::int32_t mStartU = 0, mEndU = 0, mStartL = 0, mEndL = 0;
  std::int32_t mMinProdLen = 0, mMaxProdLen = 0;
  bool mUseSelReg = false;
  // The method and the background result limit.
  std::int8_t mSearchMethod = 0;
  std::int32_t mNumOfResultsPerFile = 0;

  TAVREL_OK_FLOATS(TAVREL_DECLARE_FIELD)
  TAVREL_OK_INTS(TAVREL_DECLARE_FIELD)
  TAVREL_SCORE_WEIGHTS(TAVREL_DECLARE_FIELD)
  TAVREL_PENALTY_CAPS(TAVREL_DECLARE_FIELD)
  TAVREL_PENALTIES(TAVREL_DECLARE_FIELD)
  TAVREL_GAP_FIELDS(TAVREL_DECLARE_FIELD)

  // The Tm the search aims at: the caller's batch Tm in background, else its medium Tm.
  float mTargetTm = 0.0f;
  // Only read in background mode ("mBatchOligoTm").
  float mBatchOligoTm = 0.0f;

  TAVREL_SEARCH_VALUES(TAVREL_DECLARE_FIELD)
  TAVREL_SEARCH_SWITCHES(TAVREL_DECLARE_FIELD)

  // Sub-search switches, indexed by the sub-search codes; as long as the caller's array.
  std::vector<std::uint8_t> mSubsearches;

  // Sequence constraints: the switches and the texts (empty = unset).
#define TAVREL_DECLARE_CONSTRAINT(flag, five, three) \
  bool flag = false;                                 \
  std::string five;                                  \
  std::string three;
  TAVREL_CONSTRAINTS(TAVREL_DECLARE_CONSTRAINT)
#undef TAVREL_DECLARE_CONSTRAINT

  // Whether sub-search s is on (false when its index lies outside the switches).
  bool subsearchOn(Subsearch s) const;
  void setSubsearch(Subsearch s, bool on);
};

struct AdjustableParams {
  TAVREL_ADJUSTABLE_PARAMS(TAVREL_DECLARE_FIELD)
};

// One strand's limits as the tests use them.
struct StrandSearchParams {
  std::int32_t mMinOligoLength = 0;
  std::int32_t mMaxOligoLength = 0;
  std::int32_t mFPEff = 0;
  std::int32_t mConsensusEff = 0;
  std::int32_t mHomology = 0;
  std::int32_t mConsensusHomology = 0;
  std::int32_t mMSeqRepeats = 0;
  std::int32_t mDSeqRepeats = 0;
  std::int32_t mMaxLenOfRepeatedSequence = 0;
  std::int32_t mFrqThreshold = 0;
  std::int32_t mMaxNumberOfGBases = 0;
  float m3DimLim = 0.0f;
  float mDimLim = 0.0f;
  float m3LoopLim = 0.0f;
  float mLoopLim = 0.0f;
  float mGCClamp = 0.0f;
  float m3StabilityMax = 0.0f, m3StabilityMin = 0.0f;
  float m5StabilityMax = 0.0f, m5StabilityMin = 0.0f;
  float mSiRNAStabilityMax = 0.0f, mSiRNAStabilityMin = 0.0f;
  float mTmMin = 0.0f, mTmMax = 0.0f;
};

// The bands as the caller states them: centre plus and minus range, Tm around targetTm.
StrandSearchParams makeStrandSearchParams(const AdjustableParams& a, float targetTm);

struct MplxParams {
  TAVREL_MPLX_PARAMS(TAVREL_DECLARE_FIELD)
};

#undef TAVREL_DECLARE_FIELD

}  // namespace tavrel
