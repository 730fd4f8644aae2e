/*
 * Turns a setup record into the engine's working state and looks after that state between
 * searches. `setup` copies the parameters, settles switches that conflict, derives the selected
 * region and counters, and creates the site finders, which borrow the attached template instead of
 * copying it. The template must therefore be attached first, and the setters for strand limits,
 * siRNA ends and product length come after, because each setup overwrites or feeds what they set.
 * Oligos have one owner at a time, a list or `mKept`, and the pin and drop methods move them
 * between the two while results still point at them.
 */
#include "search/search_expert.h"

#include <algorithm>
#include <limits>

#include "chem/nucleotides.h"

namespace tavrel {

namespace {

// Whole, ordered intervals only: a trailing odd value and intervals whose end lies before
// their start are dropped, so that every reader of the list may take values in pairs.
std::vector<std::int32_t> wholeIntervals(const std::vector<std::int32_t>& flat) {
  std::vector<std::int32_t> out;
  out.reserve(flat.size());
  // Testing `i + 1` against the size covers the empty list and the odd tail without an unsigned
  // subtraction that could wrap. For {5, 9, 12, 10, 20} the pair 5..9 is kept, 12..10 is skipped
  // and 20 has no partner. A start equal to its end stays, as a one-letter interval.
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
    if (flat[i] > flat[i + 1]) continue;
    out.push_back(flat[i]);
    out.push_back(flat[i + 1]);
  }
  return out;
}

// Letters converted to the template's kind: T to U for RNA, U to T for DNA.
std::string convertedText(const std::string& text, bool rna) {
  std::string out = text;
  // Only capital T and U are exchanged; every other character, lower case included, passes
  // through, and an empty text stays empty.
  for (char& c : out) {
    if (rna && c == 'T') c = 'U';
    else if (!rna && c == 'U') c = 'T';
  }
  return out;
}

}  // namespace

// A null sequence or a negative length gives an empty template. Finders that already exist are not
// moved here; the next `setup` replaces them.
void SearchExpert::attachTemplate(const char* sequence, std::int32_t length, bool rna) {
  mSequence = sequence;
  mSequenceLength = sequence != nullptr ? std::max(length, 0) : 0;
  mRNA = rna;
}

SearchExpert::~SearchExpert() = default;  // the finders borrow the template and leave it alone

bool SearchExpert::setup(const SearchSetup& in, bool fullSetup) {
  // `p` aliases the stored copy, so the helpers called further down, which read `mParams`, see the
  // settled values and not the caller's.
  mParams = in.params;
  SearchParameters& p = mParams;

  for (int s = 0; s < 2; ++s) {
    StrandState& st = mStrands[s];
    st.mStart = s == 0 ? p.mStartU : p.mStartL;
    st.mEnd = s == 0 ? p.mEndU : p.mEndL;
    // The range keeps the setup's window after `setSearchRanges` has moved mStart and mEnd;
    // `pointFinderAtTemplate` relies on it.
    st.mRangeStart = st.mStart;
    st.mRangeEnd = st.mEnd;
  }
  // When the caller sends no region the earlier one stays. A region that loses all its intervals
  // here still counts as set, so none is built from the windows below.
  if (in.selectedRegion) mSelectedRegion = wholeIntervals(*in.selectedRegion);

  // In background mode the batch Tm replaces the target Tm. `setAdjustableParams` reads the
  // result, so strand limits computed before this setup still reflect the old target.
  p.mTargetTm = p.mInBackground ? p.mBatchOligoTm : p.mTargetTm;
  // The window of the template-structure analysis never exceeds the template.
  p.mTemplateWindowSize = std::clamp(p.mTemplateWindowSize, 0, mSequenceLength);
  // The two penalty switches are never both on: the Tm form wins.
  if (p.mPenalize && p.mPenalizeTm) p.mPenalize = false;
  else if (!p.mPenalize) p.mPenalizeTm = false;
  if (p.mNoOverlappingOligos) p.mAllowOnlyOne = false;
  if (!isCompatiblePairMethod(p.mSearchMethod) || p.mCover) p.mInverse = false;
  if (p.mInBackground) p.mMaxPair = p.mNumOfResultsPerFile;

  // Each spread switch counts only for its own method: a sequencing search with just the
  // hybridization switch on does not spread.
  mSpread = (isMethod(p.mSearchMethod, Method::Hybridization) && p.mSpreadHybridizationProbes) ||
            (isMethod(p.mSearchMethod, Method::Sequencing) && p.mSpreadSequencingPrimers);
  if ((p.mCover || mSpread) && !mSelectedRegion) buildSelectedRegionFromWindows();
  mOligoType = oligoTypeOf(p.mSearchMethod);

  if (fullSetup) {
    // Counters as long as the switches, and never shorter than the number of sub-searches,
    // so that clean-up and export can always walk that many.
    const std::size_t n = std::max<std::size_t>(p.mSubsearches.size(),
                                                static_cast<std::size_t>(std::max(numberOfSubsearches(), 0)));
    // The sub-search count is raised to at least zero before its cast, since a negative value
    // would turn into an enormous size.
    for (StrandState& st : mStrands) st.mSubsearchHits.assign(n, 0);
    if (in.internalStability) mInternalStability = *in.internalStability;
    if (in.frequencies) {
      mFrequencies = *in.frequencies;
      mFrequencyOligoLength = in.frequencyOligoLength;
    }
    // Methods that keep no set-test counters get an empty vector, so a reader has to check its
    // size before indexing.
    if (keepsSetTestCounts(p.mSearchMethod))
      mSetTestCounts.assign(static_cast<std::size_t>(std::max(numberOfSetTests(), 0)), 0);
    else
      mSetTestCounts.clear();
  }
  // The table and the frequency graph share one k-mer length field. When a full setup brings both,
  // the table's length is the one that remains.
  if (in.frqTable) {
    mFrqTable = *in.frqTable;
    mFrequencyOligoLength = in.frqTableOligoLength;
  }

  createFalsePrimingFinders(fullSetup);

  mConsensus = p.subsearchOn(Subsearch::ConsensusPrimers) || p.subsearchOn(Subsearch::ConsensusProbes);
// Applied to each constraint of the list, so that its letters match the template's: an end given
// as "ACT" becomes "ACU" for RNA. The flag argument is not used here.
#define TAVREL_CONVERT_CONSTRAINT(flag, five, three) \
  p.five = convertedText(p.five, mRNA);              \
  p.three = convertedText(p.three, mRNA);
  TAVREL_CONSTRAINTS(TAVREL_CONVERT_CONSTRAINT)
#undef TAVREL_CONVERT_CONSTRAINT

  mDegenerate = in.degenerate;
  mSetUp = true;
  return mDegenerate;
}

void SearchExpert::buildSelectedRegionFromWindows() {
  const StrandState& u = mStrands[0];
  const StrandState& l = mStrands[1];
  std::vector<std::int32_t> region;
  if (mParams.mSearchUpper && mParams.mSearchLower) {
    // Both ends are inclusive, so windows sharing a single position overlap. Windows 100..200 and
    // 150..300 merge into {100, 300}, while 100..200 and 400..500 stay two intervals, written in
    // ascending order whichever strand comes first.
    const bool overlap = !(u.mStart > l.mEnd || l.mStart > u.mEnd);
    if (overlap) {
      region = {std::min(u.mStart, l.mStart), std::max(u.mEnd, l.mEnd)};
    } else if (u.mStart <= l.mStart) {
      region = {u.mStart, u.mEnd, l.mStart, l.mEnd};
    } else {
      region = {l.mStart, l.mEnd, u.mStart, u.mEnd};
    }
  } else if (mParams.mSearchUpper) {
    region = {u.mStart, u.mEnd};
  } else {
    region = {l.mStart, l.mEnd};
  }
  mSelectedRegion = wholeIntervals(region);
}

void SearchExpert::createFalsePrimingFinders(bool fullSetup) {
  const SearchParameters& p = mParams;
  // Old finders go before the early return, so a setup that needs none leaves none behind.
  for (StrandState& st : mStrands) st.mFalsePriming.reset();
  const bool needed = p.subsearchOn(Subsearch::FalsePrimingOligos) || p.subsearchOn(Subsearch::HomologousProbes) ||
                      p.subsearchOn(Subsearch::ContinueInOtherFiles) || p.subsearchOn(Subsearch::ConsensusPrimers) ||
                      p.subsearchOn(Subsearch::ConsensusProbes);
  if (!needed) return;
  // Priming efficiency is needed for primer tests. A pass over other files counts as one unless
  // the method is hybridization.
  const bool withPE = p.subsearchOn(Subsearch::FalsePrimingOligos) || p.subsearchOn(Subsearch::ConsensusPrimers) ||
                      (p.subsearchOn(Subsearch::ContinueInOtherFiles) &&
                       !isMethod(p.mSearchMethod, Method::Hybridization));
  for (int s = 0; s < 2; ++s) {
    // A full setup skips a strand that is not searched; any other setup creates both finders.
    if (fullSetup && !(s == 0 ? p.mSearchUpper : p.mSearchLower)) continue;
    StrandState& st = mStrands[s];
    auto finder = std::make_unique<HFPSExpert>();
    finder->setRNA(mRNA);
    if (withPE) finder->usePECalculator();
    finder->initHFPSExpert(6);
    applySiteSearchMode(*finder);
    // The finder must be stored first: `pointFinderAtTemplate` works on the strand's member and
    // returns at once when it is null.
    st.mFalsePriming = std::move(finder);
    pointFinderAtTemplate(s == 0);
  }
}

void SearchExpert::setSiteSearchMode(HFPSExpert::ScanMode mode, bool shortcuts) {
  mFinderScanMode = mode;
  mSiteSearchShortcuts = shortcuts;
  mSiteValueMemo.setEnabled(shortcuts);
  mHomologyValueMemo.setEnabled(shortcuts);
  for (StrandState& st : mStrands)
    if (st.mFalsePriming) applySiteSearchMode(*st.mFalsePriming);
}

void SearchExpert::applySiteSearchMode(HFPSExpert& finder) const {
  finder.setScanMode(mFinderScanMode);
  finder.setBandReuse(mSiteSearchShortcuts);
  finder.setVectorBands(mSiteSearchShortcuts);
}

void SearchExpert::pointFinderAtTemplate(bool upper) {
  StrandState& st = strand(upper);
  if (!st.mFalsePriming) return;
  const char* letters = mSequence;
  std::int32_t length = mSequenceLength;
  if (mParams.mWithinRange) {
    // The strand's range, clipped to the template (an empty template when nothing is left).
    const std::int32_t first = std::max(st.mRangeStart, 0);
    const std::int32_t last = std::min(st.mRangeEnd, mSequenceLength - 1);
    // With a range of 90..250 on a 200-letter template, first is 90, last is 199 and the length is
    // 110. If nothing is left the length is 0 and the pointer stays at the template's start, not
    // beyond its end.
    length = first <= last ? last - first + 1 : 0;
    if (length > 0) letters += first;
  }
  // Already there: keep the finder's word index of the template.
  if (st.mFalsePriming->templateLetters() == letters && st.mFalsePriming->templateLength() == length) return;
  st.mFalsePriming->borrowTemplate(letters, length);
}

void SearchExpert::setAdjustableParams(bool upper, const AdjustableParams& a) {
  strand(upper).mParams = makeStrandSearchParams(a, mParams.mTargetTm);
}

void SearchExpert::setSiRNAConstraints(const std::string& fivePrime, const std::string& threePrime) {
  // The next `setup` overwrites both texts, so this call has to follow it.
  mParams.m5UpperOligo = fivePrime;
  mParams.m3UpperOligo = threePrime;
}

void SearchExpert::setMplxParams(const MplxParams& m, std::int32_t maxProdLen) {
  mMplxParams = m;
  mParams.mMaxProdLen = maxProdLen;
}

void SearchExpert::setSearchRanges(bool upper, std::int32_t start, std::int32_t end) {
  // Only the search window moves; the range given to the site finder stays that of the setup.
  StrandState& st = strand(upper);
  st.mStart = start;
  st.mEnd = end;
}

void SearchExpert::setSearchRegion(const std::vector<std::int32_t>& region) {
  std::vector<std::int32_t> whole = wholeIntervals(region);
  mStrands[0].mSearchRegion = whole;
  mStrands[1].mSearchRegion = std::move(whole);
}

void SearchExpert::pinNamedOligos() {
  mPinned.clear();
  if (mSets)
    for (auto* node = mSets->head(); node != nullptr; node = node->mNext) {
      const Set* set = node->mElement;
      if (const Pair* p = asPair(set)) mPinned.insert({p->mUpper, p->mLower});
      if (const Tuple* t = asTuple(set)) mPinned.insert({t->mUpper, t->mLower, t->mUpperProbe, t->mLowerProbe});
    }
  if (mDBExport)
    for (auto* node = mDBExport->head(); node != nullptr; node = node->mNext) mPinned.insert(node->mElement->mOligo);
  // Empty slots of pairs and tuples were inserted as null above and are removed here.
  mPinned.erase(nullptr);
  // This must follow the collection of all names, because it destroys each kept oligo that is not
  // in the set.
  std::erase_if(mKept, [&](const std::unique_ptr<Oligo>& o) { return mPinned.count(o.get()) == 0; });
}

void SearchExpert::dropOligo(Oligo* o) {
  // Ownership passes to this call either way, so an oligo may be dropped only once and must
  // already be out of any list that would delete it.
  if (o != nullptr && !mPinned.empty() && mPinned.count(o) != 0) mKept.emplace_back(o);
  else delete o;
}

void SearchExpert::dropOligos(OwnedList<Oligo*>& list) {
  if (!list) return;
  for (auto* node = list->head(); node != nullptr; node = node->mNext) dropOligo(node->mElement);
  // Releasing the pointer bypasses `ClearingDelete`, whose clear would delete the oligos again,
  // including those just moved to `mKept`.
  delete list.release();  // the nodes only: their records went above
}

void SearchExpert::cleanup(bool upper) {
  // After an interrupt, or in cover mode, the strand's lists and counters stay as they are.
  if (interrupted() || mParams.mCover) return;
  StrandState& st = strand(upper);
  // The pair search's results may still name the strand's oligos until `cleanup()`.
  pinNamedOligos();
  dropOligos(st.mPrimers);
  dropOligos(st.mProbes);
  unpinOligos();
  // Spread mode loses its oligos but keeps its counts running.
  if (mSpread) return;
  st.mFound = 0;
  std::fill(st.mSubsearchHits.begin(), st.mSubsearchHits.end(), 0);
  std::fill(st.mOtherFileStats.begin(), st.mOtherFileStats.end(), 0);
  std::fill(st.mConsensusPrimerStats.begin(), st.mConsensusPrimerStats.end(), 0);
  std::fill(st.mConsensusProbeStats.begin(), st.mConsensusProbeStats.end(), 0);
}

void SearchExpert::cleanup() {
  if (interrupted()) return;
  mPairTests = 0;
  std::fill(mSetTestCounts.begin(), mSetTestCounts.end(), 0);
  // Kept oligos outlive the results that named them until the next `pinNamedOligos` finds them
  // unnamed.
  if (!mParams.mCover) mSets.reset();
}

bool SearchExpert::success(bool upper) const {
  const StrandState& st = strand(upper);
  auto nonEmpty = [](const OwnedList<Oligo*>& list) { return list && list->count() > 0; };
  const std::int8_t m = mParams.mSearchMethod;
  if (isProbeOnlyMethod(m)) return nonEmpty(st.mProbes);
  // Plain TaqMan and beacon searches need both a primer and a probe. The TaqMan methods that start
  // from a given upper or lower primer fall through and need only a primer.
  if (isMethod(m, Method::TaqMan) || isMethod(m, Method::Beacons)) return nonEmpty(st.mPrimers) && nonEmpty(st.mProbes);
  return nonEmpty(st.mPrimers);
}

std::int32_t SearchExpert::selectedRegionSize() const {
  if (!mSelectedRegion) return 0;
  std::int64_t total = 0;
  const auto& r = *mSelectedRegion;
  // Ends are inclusive: {10, 19, 30, 30} gives 10 + 1 = 11. The sum is 64-bit and clamped at the
  // end, and intervals that overlap are counted twice.
  for (std::size_t i = 0; i + 1 < r.size(); i += 2) total += std::int64_t{r[i + 1]} - r[i] + 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

float SearchExpert::maxAttainableScore() const {
  const SearchParameters& p = mParams;
  // The length weight always counts; the others count only while their sub-search is on.
  float sum = p.mScore_OligoLength;
  auto add = [&](Subsearch s, float w) {
    if (p.subsearchOn(s)) sum += w;
  };
  add(Subsearch::AmbiguousBases, p.mScore_Degeneracy);
  add(Subsearch::GBases, p.mScore_GBases);
  add(Subsearch::TmLimits, p.mScore_OligoTm);
  add(Subsearch::GCClamp, p.mScore_GCClamp);
  add(Subsearch::ThreeEndStability, p.mScore_3Stability);
  add(Subsearch::FiveEndStability, p.mScore_5Stability);
  add(Subsearch::SiRNAStability, p.mScore_SiRNAStability);
  add(Subsearch::FrequentOligos, p.mScore_SequenceFrq);
  add(Subsearch::MonoDiNucleotideRepeats, static_cast<float>(p.mScore_MSeqRepeats + p.mScore_DSeqRepeats));
  add(Subsearch::SequenceRepeats, p.mScore_LenOfRepeat);
  add(Subsearch::HairpinFreeOligos, static_cast<float>(p.mScore_3LoopDG + p.mScore_LoopDG));
  add(Subsearch::DuplexFreeOligos, static_cast<float>(p.mScore_3Dimer + p.mScore_Dimer));
  if (!usesProbeSide(p.mSearchMethod)) {
    // Both sub-searches feed one weight, so it is added once even when both are on.
    if (p.subsearchOn(Subsearch::FalsePrimingOligos) || p.subsearchOn(Subsearch::ContinueInOtherFiles))
      sum += p.mScore_FPE;
    add(Subsearch::ConsensusPrimers, p.mScore_ConsensusPE);
  } else {
    if (p.subsearchOn(Subsearch::HomologousProbes) || p.subsearchOn(Subsearch::ContinueInOtherFiles))
      sum += p.mScore_Homology;
    add(Subsearch::ConsensusProbes, p.mScore_ConsensusHomology);
  }
  return sum;
}

bool SearchExpert::isInSearchRegion(std::int32_t start, std::int32_t length, bool upper) const {
  const StrandState& st = strand(upper);
  const bool haveSelected = mSelectedRegion && !mSelectedRegion->empty();
  auto inSelected = [&] {
    return haveSelected && spanInRanges(mSelectedRegion->data(), static_cast<int>(mSelectedRegion->size()), start, length);
  };
  if (st.mSearchRegion) {
    const auto& r = *st.mSearchRegion;
    // The strand's own region limits only where the oligo starts, whereas the selected region is
    // tested with the whole span. When both exist the oligo must pass both, whatever `mUseSelReg`
    // says.
    if (!inRanges(r.data(), static_cast<int>(r.size()), start)) return false;
    return haveSelected ? inSelected() : true;
  }
  // With the switch on but no selected region, or an empty one, every oligo is refused.
  if (mParams.mUseSelReg) return inSelected();
  return true;
}

HFPSExpert& SearchExpert::primingSiteFinder() {
  if (mStrands[0].mFalsePriming) return *mStrands[0].mFalsePriming;
  if (mStrands[1].mFalsePriming) return *mStrands[1].mFalsePriming;
  auto finder = std::make_unique<HFPSExpert>();
  finder->borrowTemplate(mSequence, mSequenceLength);
  finder->setRNA(mRNA);
  finder->usePECalculator();
  finder->initHFPSExpert(6);
  applySiteSearchMode(*finder);
  // The new finder takes the upper slot, so later calls find it again. The returned reference is
  // valid only until the next `setup` resets the finders.
  mStrands[0].mFalsePriming = std::move(finder);
  return *mStrands[0].mFalsePriming;
}

}  // namespace tavrel
