// The search engine: one per sequence document.
//
// The engine holds the template (borrowed from its owner), the parameters of the last setup,
// the per-strand limits, windows, search regions, false-priming finders, result lists and
// counters, the result set of the pair and set searches, and the interrupt word. It is plain
// C++: the Java binding, the tool and the tests fill the same parameter records
// (`SearchSetup`, `AdjustableParams`, `MplxParams`) and call the same operations.
//
// Per-strand state lives in one record per strand (`StrandState`, index 0 upper, 1 lower), so
// that each algorithm is written once; `Strand` names the index.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "pairs/pair_search_state.h"
#include "pairs/penalty_terms.h"
#include "priming/hfps_expert.h"
#include "search/list.h"
#include "search/records.h"
#include "search/search_codes.h"
#include "search/search_parameters.h"
#include "template/template_structure.h"
#include "template/cover_state.h"
#include "search/structure_cache.h"
#include "pairs/pair_search_cache.h"
#include "search/site_value_memo.h"

namespace tavrel {

enum class Strand : int { Upper = 0, Lower = 1 };
constexpr Strand strandOf(bool upper) { return upper ? Strand::Upper : Strand::Lower; }

// What one setup hands the engine. `params` holds the values as the caller states them; the
// engine derives the rest (see `SearchExpert::setup`). The optional members are present
// only when the caller read them.
struct SearchSetup {
  SearchParameters params;
  // The caller's selected region (flat start/end list), read when its switch is on and the
  // caller has one; otherwise the stored region stays as it was.
  std::optional<std::vector<std::int32_t>> selectedRegion;
  // Full setup only: the template's internal stability graph (tenths of kcal/mol per
  // pentamer start), the k-mer frequency graph and its k, and the k-mer frequency table.
  std::optional<std::vector<std::int16_t>> internalStability;
  std::optional<std::vector<std::int16_t>> frequencies;
  std::int32_t frequencyOligoLength = 0;
  std::optional<std::vector<std::int16_t>> frqTable;
  std::int32_t frqTableOligoLength = 0;
  // The template holds ambiguous letters.
  bool degenerate = false;
  // The caller could not complete the reading; the engine keeps its earlier state.
  bool failed = false;
};

struct StrandState {
  // Current search window (moved by setSearchRanges) and the range of the last setup.
  std::int32_t mStart = 0, mEnd = 0;
  std::int32_t mRangeStart = 0, mRangeEnd = 0;
  StrandSearchParams mParams;
  // Where an oligo of the strand may start (flat start/end list), when set.
  std::optional<std::vector<std::int32_t>> mSearchRegion;
  std::unique_ptr<HFPSExpert> mFalsePriming;
  OwnedList<Oligo*> mPrimers;
  OwnedList<Oligo*> mProbes;
  // Cover mode: the primers of earlier rounds, in oligo order.
  OwnedList<Oligo*> mEarlierPrimers;
  // Candidates examined since the last clean-up (one per candidate and role).
  std::int32_t mFound = 0;
  // Per sub-search counters of passing candidates.
  std::vector<std::int32_t> mSubsearchHits;
  // Per-file statistics of the passes over other files: 2 ints per file.
  std::vector<std::int32_t> mOtherFileStats;
  std::vector<std::int32_t> mConsensusPrimerStats;
  std::vector<std::int32_t> mConsensusProbeStats;
};

class SearchExpert {
 public:
  // The template letters are borrowed and must outlive the engine.
  SearchExpert() = default;
  SearchExpert(const char* sequence, std::int32_t length, bool rna) { attachTemplate(sequence, length, rna); }
  void attachTemplate(const char* sequence, std::int32_t length, bool rna);
  virtual ~SearchExpert();
  SearchExpert(const SearchExpert&) = delete;
  SearchExpert& operator=(const SearchExpert&) = delete;

  // ---- setup ----
  // Takes the parameters of one setup and derives the engine's state from them: product
  // and pair limits, the selected region built from the strand windows when cover or spread
  // mode needs one, the oligo kind, the sub-search counters (full setup), the graphs, the
  // set-test counters, the false-priming finders and the constraint texts. Returns whether
  // the template is degenerate. Values that make no sense are made safe here (see the .cpp).
  bool setup(const SearchSetup& in, bool fullSetup);
  // One strand's limits; uses the target Tm of the last setup.
  void setAdjustableParams(bool upper, const AdjustableParams& a);
  // siRNA searches: replaces the upper-oligo end constraints (empty = unset), unconverted.
  void setSiRNAConstraints(const std::string& fivePrime, const std::string& threePrime);
  void setMplxParams(const MplxParams& m, std::int32_t maxProdLen);
  void setSearchRanges(bool upper, std::int32_t start, std::int32_t end);
  // One region for both strands (flat start/end list; whole intervals only).
  void setSearchRegion(const std::vector<std::int32_t>& region);
  void setConstructorType(char type) { mOligoType = type; }

  // ---- interrupts ----
  void interrupt(std::int32_t bits) { mInterruptMask.fetch_or(bits, std::memory_order_relaxed); }
  void reset() { mInterruptMask.store(0, std::memory_order_relaxed); }
  void reset(std::int32_t bits) { mInterruptMask.fetch_and(~bits, std::memory_order_relaxed); }
  bool interrupted() const { return mInterruptMask.load(std::memory_order_relaxed) != 0; }
  std::int32_t interruptMask() const { return mInterruptMask.load(std::memory_order_relaxed); }
  const std::atomic<std::int32_t>* interruptWord() const { return &mInterruptMask; }

  // ---- clean-up and results ----
  void cleanup(bool upper);
  void cleanup();
  bool success(bool upper) const;
  const std::optional<std::vector<std::int32_t>>& selectedRegion() const { return mSelectedRegion; }
  std::int32_t selectedRegionSize() const;

  // ---- queries used by the searches ----
  float maxAttainableScore() const;
  bool isInSearchRegion(std::int32_t start, std::int32_t length, bool upper) const;
  bool subsearchOn(Subsearch s) const { return mParams.subsearchOn(s); }
  // The finder that answers priming-site queries: the upper one, else the lower one, else a
  // new upper finder over the whole template.
  HFPSExpert& primingSiteFinder();

  // ---- state ----
  const char* sequence() const { return mSequence; }
  std::int32_t sequenceLength() const { return mSequenceLength; }
  bool rna() const { return mRNA; }
  const SearchParameters& params() const { return mParams; }
  SearchParameters& params() { return mParams; }
  StrandState& strand(Strand s) { return mStrands[static_cast<int>(s)]; }
  const StrandState& strand(Strand s) const { return mStrands[static_cast<int>(s)]; }
  StrandState& strand(bool upper) { return strand(strandOf(upper)); }
  const StrandState& strand(bool upper) const { return strand(strandOf(upper)); }
  const MplxParams& mplxParams() const { return mMplxParams; }
  char oligoType() const { return mOligoType; }
  bool isSetUp() const { return mSetUp; }
  bool degenerate() const { return mDegenerate; }
  bool spread() const { return mSpread; }
  bool consensus() const { return mConsensus; }
  const std::vector<std::int16_t>& internalStability() const { return mInternalStability; }
  const std::vector<std::int16_t>& frequencies() const { return mFrequencies; }
  const std::vector<std::int16_t>& frqTable() const { return mFrqTable; }
  std::int32_t frequencyOligoLength() const { return mFrequencyOligoLength; }
  std::vector<std::int32_t>& setTestCounts() { return mSetTestCounts; }
  const std::vector<std::int32_t>& setTestCounts() const { return mSetTestCounts; }
  std::int32_t& pairTests() { return mPairTests; }
  // Records of oligos made on request (database import), in creation order.
  OwnedList<TDBExport*>& dbExport() { return mDBExport; }
  // The strand record that scores oligos asked for one at a time (-1: none chosen yet).
  int scoringStrand() const { return mScoringStrand; }
  void setScoringStrand(int s) { mScoringStrand = s; }
  MplxParams& mplxParams() { return mMplxParams; }
  // Points the strand's false-priming finder back at its own template (the whole template,
  // or the strand's range when false priming is limited to it).
  void pointFinderAtTemplate(bool upper);
  OwnedList<Set*>& sets() { return mSets; }
  const OwnedList<Set*>& sets() const { return mSets; }
  // Oligos that results name. The pair search's results (kept from call to call in cover
  // mode) and the database import's records name oligos of the lists, which the oligo and
  // pair searches drop from as they go (a new scan replaces a list, a re-examination or a
  // retention rule removes oligos). A named oligo that a search drops is kept, in no list,
  // until nothing names it: `pinNamedOligos` notes the named oligos when a search starts
  // (and frees the kept ones that nothing names any more), `dropOligo` deletes an oligo that
  // is not noted and keeps one that is, `dropOligos` does that for a whole list and deletes
  // the list, `unpinOligos` ends the search's notes. Kept oligos go with the engine.
  void pinNamedOligos();
  void unpinOligos() { mPinned.clear(); }
  void dropOligo(Oligo* o);
  void dropOligos(OwnedList<Oligo*>& list);
  // The oligos kept that way (for tests).
  std::size_t keptOligoCount() const { return mKept.size(); }
  // State of the pair search and its candidate tests.
  PairSearchState& pairSearch() { return mPairSearch; }
  const PairSearchState& pairSearch() const { return mPairSearch; }
  // Palindromes, stems and the template loop list (scan bounds and records).
  TemplateStructure& templateStructure() { return mTemplateStructure; }
  const TemplateStructure& templateStructure() const { return mTemplateStructure; }
  // Cover mode: covered and uncovered stretches and the gaps still open.
  CoverState& coverState() { return mCoverState; }
  const CoverState& coverState() const { return mCoverState; }
  // Self-structures shared by overlapping candidates, open while a search runs.
  StructureCache& structureCache() { return mStructureCache; }
  // Work tables of the pair search, open while one runs.
  PairSearchCache& pairSearchCache() { return mPairSearchCache; }
  // False-priming values shared between the strands' scans, open while an oligo search runs;
  // the same for homology values; `valueMemo` gives the one of a test.
  SiteValueMemo& siteValueMemo() { return mSiteValueMemo; }
  SiteValueMemo& homologyValueMemo() { return mHomologyValueMemo; }
  SiteValueMemo& valueMemo(bool homology) { return homology ? mHomologyValueMemo : mSiteValueMemo; }
  // The hairpins and self-dimers the scans measured, kept for a caller that reports them (off
  // unless turned on), and the conditions they are measured under now.
  StructureRecords& structureRecords() { return mStructureRecords; }
  StructureRecords::Conditions structureConditions() const {
    return StructureRecords::Conditions{sequence(), sequenceLength(), params().mDegrC, params().mSaltConc, rna()};
  }
  // Set by a caller that reads only the pair search's results (not the oligo lists or the
  // counters): the strand battery then leaves the costly tests (hairpins, self-dimers, false
  // priming and homology in the template) for later where that cannot change which oligos the
  // scan examines, and stores a bound on the score they would leave; the pair search runs
  // them (`settleDeferredTests`) only on the oligos that could still enter its results.
  bool& deferCostlyTests() { return mDeferCostlyTests; }
  bool deferCostlyTests() const { return mDeferCostlyTests; }
  // While set (by `narrowDeferredTests`), only the false priming and homology searches are
  // left for later.
  bool& deferSiteTestsOnly() { return mDeferSiteTestsOnly; }
  bool deferSiteTestsOnly() const { return mDeferSiteTestsOnly; }
  // How the false priming and homology tests search, for tests and checks: the finders' way of
  // finding word hits (for the finders of the last setup and those later ones create) and
  // whether the search takes its shortcuts (on by default). With them the strands share their
  // values, within the engine's template a candidate's reverse complement is searched before
  // its site letters (either value above the limit drops the candidate, so only the work done
  // differs), and the finders reuse alignment rows between overlapping oligos. Without them
  // every candidate searches the finder itself, its site letters first, every band afresh and
  // one cell at a time: the reference.
  void setSiteSearchMode(HFPSExpert::ScanMode mode, bool shortcuts);
  bool reverseSiteSearchFirst() const { return mSiteSearchShortcuts; }
  // The penalty terms of the results the pair search admitted (when turned on).
  PenaltyLog& penaltyLog() { return mPenaltyLog; }
  const PenaltyLog& penaltyLog() const { return mPenaltyLog; }

 private:
  void buildSelectedRegionFromWindows();
  void createFalsePrimingFinders(bool fullSetup);
  // The finder's word-hit mode, band reuse and band kernel as `setSiteSearchMode` asked.
  void applySiteSearchMode(HFPSExpert& finder) const;

  const char* mSequence = nullptr;
  std::int32_t mSequenceLength = 0;
  bool mRNA = false;

  SearchParameters mParams;
  StrandState mStrands[2];
  MplxParams mMplxParams{};
  std::optional<std::vector<std::int32_t>> mSelectedRegion;
  char mOligoType = 'P';
  bool mSpread = false;
  bool mConsensus = false;
  bool mDegenerate = false;
  bool mSetUp = false;

  std::vector<std::int16_t> mInternalStability;
  std::vector<std::int16_t> mFrequencies;
  std::vector<std::int16_t> mFrqTable;
  std::int32_t mFrequencyOligoLength = 0;

  std::vector<std::int32_t> mSetTestCounts;
  std::int32_t mPairTests = 0;
  OwnedList<Set*> mSets;
  OwnedList<TDBExport*> mDBExport;
  std::unordered_set<const Oligo*> mPinned;
  std::vector<std::unique_ptr<Oligo>> mKept;
  int mScoringStrand = -1;
  PairSearchState mPairSearch;
  TemplateStructure mTemplateStructure;
  CoverState mCoverState;
  PenaltyLog mPenaltyLog;
  bool mDeferCostlyTests = false;
  bool mDeferSiteTestsOnly = false;
  HFPSExpert::ScanMode mFinderScanMode = HFPSExpert::ScanMode::Auto;
  bool mSiteSearchShortcuts = true;

  std::atomic<std::int32_t> mInterruptMask{0};
  StructureCache mStructureCache;
  PairSearchCache mPairSearchCache;
  SiteValueMemo mSiteValueMemo;
  SiteValueMemo mHomologyValueMemo{true};
  StructureRecords mStructureRecords;
};

}  // namespace tavrel
