#include "pairs/candidate_tests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "chem/duplex.h"
#include "chem/nucleotides.h"
#include "pairs/pair_search_cache.h"
#include "pairs/pair_search_state.h"
#include "pairs/set_admission.h"
#include "search/oligo_export.h"
#include "template/template_structure.h"

namespace tavrel {

namespace {

std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// One primer of a product: a list oligo's site, or a saved oligo with its text.
struct Side {
  std::int32_t pos = 0;
  std::int32_t length = 0;
  const std::string* savedText = nullptr;  // set for a saved oligo
};

// The sides of a product given by positions and lengths, a length of 0 naming a saved oligo:
// both 0 the two selected primers, one of them 0 the saved oligo.
void resolveSides(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll, Side& up,
                  Side& lo) {
  const PairSearchState& st = e.pairSearch();
  up = Side{u, lu, nullptr};
  lo = Side{l, ll, nullptr};
  if (lu == 0 && ll == 0) {
    up = Side{st.mSelectedUpper.mPos, st.mSelectedUpper.length(), &st.mSelectedUpper.mSequence};
    lo = Side{st.mSelectedLower.mPos, st.mSelectedLower.length(), &st.mSelectedLower.mSequence};
  } else if (lu == 0) {
    up = Side{u, st.mSavedOligo.length(), &st.mSavedOligo.mSequence};
  } else if (ll == 0) {
    lo = Side{l, st.mSavedOligo.length(), &st.mSavedOligo.mSequence};
  }
}

bool isGC(char c) { return c == 'G' || c == 'C'; }

// G and C letters of the template in [first, last), clipped to the template.
std::int32_t templateGC(const SearchExpert& e, std::int64_t first, std::int64_t last) {
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, e.sequenceLength());
  if (first >= last) return 0;
  const PairSearchCache& cache = const_cast<SearchExpert&>(e).pairSearchCache();
  if (cache.usable() && static_cast<std::size_t>(last) < cache.mGCBefore.size())
    return cache.mGCBefore[static_cast<std::size_t>(last)] - cache.mGCBefore[static_cast<std::size_t>(first)];
  std::int32_t n = 0;
  for (std::int64_t i = first; i < last; ++i) n += isGC(e.sequence()[i]) ? 1 : 0;
  return n;
}

std::int32_t sideGC(const SearchExpert& e, const Side& s) {
  if (s.savedText != nullptr) {
    std::int32_t n = 0;
    for (char c : *s.savedText) n += isGC(c) ? 1 : 0;
    return n;
  }
  return templateGC(e, s.pos, std::int64_t{s.pos} + s.length);
}

// complementBase of every byte, DNA and RNA, built once from it.
const char* complements(bool rna) {
  static const auto tables = [] {
    std::array<std::array<char, 256>, 2> t{};
    for (int mode = 0; mode < 2; ++mode)
      for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(mode)][static_cast<std::size_t>(c)] = complementBase(static_cast<char>(c), mode == 1);
    return t;
  }();
  return tables[rna ? 1 : 0].data();
}

// An oligo's text (oligoText) without a heap allocation for oligos of up to 255 letters.
class OligoTextBuffer {
 public:
  OligoTextBuffer(const SearchExpert& e, const Oligo& o, bool upper) {
    const std::int32_t length = o.mLength;
    if (length <= 0) return;
    if (length > kLocal) {
      mLong = oligoText(e, o, upper);
      mView = mLong;
      return;
    }
    const char* sequence = e.sequence();
    const std::int64_t n = e.sequenceLength();
    const char* complement = complements(e.rna());
    for (std::int32_t t = 0; t < length; ++t) {
      const std::int64_t at = upper ? std::int64_t{o.mPos} + t : std::int64_t{o.mPos} + length - 1 - t;
      char c = '*';
      if (sequence != nullptr && at >= 0 && at < n)
        c = upper ? sequence[at] : complement[static_cast<std::uint8_t>(sequence[at])];
      mLocal[t] = c;
    }
    mLocal[length] = '\0';
    mView = std::string_view(mLocal, static_cast<std::size_t>(length));
  }
  OligoTextBuffer(const OligoTextBuffer&) = delete;
  OligoTextBuffer& operator=(const OligoTextBuffer&) = delete;

  std::string_view view() const { return mView; }
  std::string text() const { return std::string(mView); }

 private:
  static constexpr std::int32_t kLocal = 255;
  char mLocal[kLocal + 1];
  std::string mLong;
  std::string_view mView;
};

// An oligo's text as a test reads it, made on first use (a check answered from a cell needs
// none).
class LazyOligoText {
 public:
  LazyOligoText(const SearchExpert& e, const Oligo& o, bool upper) : mE(e), mOligo(o), mUpper(upper) {}
  std::string_view view() {
    if (!mBuffer) mBuffer.emplace(mE, mOligo, mUpper);
    return mBuffer->view();
  }

 private:
  const SearchExpert& mE;
  const Oligo& mOligo;
  bool mUpper;
  std::optional<OligoTextBuffer> mBuffer;
};

void countSetTest(SearchExpert& e, SetTest t) {
  const int index = setTestIndex(t);
  std::vector<std::int32_t>& counts = e.setTestCounts();
  if (index >= 0 && static_cast<std::size_t>(index) < counts.size()) ++counts[static_cast<std::size_t>(index)];
}

// The 32-bit work mark of a template loop record.
std::int32_t markOf(const TemplateLoop& r) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(r.mark)); }
void setMark(TemplateLoop& r, std::int32_t v) { r.mark = static_cast<std::uint32_t>(v); }

// How a loop i settles with an earlier loop j that it intersects: of two loops with the same
// centre the more stable stays (j gives way on a tie); otherwise a loop more than 2 kcal/mol
// less stable than the other drops out (when that is i, its comparisons end), and loops
// within 2 kcal/mol of each other both count one overlap more.
enum class LoopClash { kBothCount, kDropJ, kDropI, kDropIAndStop };

LoopClash settleLoops(const TemplateLoop& ri, const TemplateLoop& rj, bool sameCentre) {
  if (sameCentre) return ri.dG <= rj.dG ? LoopClash::kDropJ : LoopClash::kDropI;
  if (ri.dG - rj.dG > 2.0f) return LoopClash::kDropIAndStop;
  if (rj.dG - ri.dG > 2.0f) return LoopClash::kDropJ;
  return LoopClash::kBothCount;
}

// Sets the marks as loop i and loop j settle; `uncountOverlapsOfJ` takes back the overlap
// that a dropped j had counted with each earlier loop. False when i's comparisons end.
template <class UncountOverlapsOfJ>
bool settleMarks(TemplateLoop& ri, TemplateLoop& rj, bool sameCentre, UncountOverlapsOfJ&& uncountOverlapsOfJ) {
  switch (settleLoops(ri, rj, sameCentre)) {
    case LoopClash::kDropI:
      setMark(ri, 0);
      return true;
    case LoopClash::kDropIAndStop:
      setMark(ri, 0);
      return false;
    case LoopClash::kBothCount:
      setMark(ri, markOf(ri) + 1);
      setMark(rj, markOf(rj) + 1);
      return true;
    case LoopClash::kDropJ:
      setMark(rj, 0);
      uncountOverlapsOfJ();
      return true;
  }
  return true;
}

// The penalty of the loops still marked among loops[indexAt(0)] .. loops[indexAt(n - 1)],
// clearing their marks; the indices of those that add to it go to `counted` (may be null)
// in that order.
template <class IndexAt>
float markedLoopsPenalty(const SearchParameters& p, std::span<TemplateLoop> loops, std::size_t n, IndexAt&& indexAt,
                         std::vector<std::size_t>* counted) {
  float penalty = 0.0f;
  for (std::size_t a = 0; a < n; ++a) {
    const auto k = static_cast<std::size_t>(indexAt(a));
    TemplateLoop& r = loops[k];
    if (markOf(r) <= 0) continue;
    setMark(r, 0);
    if (r.dG < p.mOK_TemplateLoopDG) {
      penalty += (p.mOK_TemplateLoopDG - r.dG) * p.mPenalty_TemplateLoopDG;
      if (counted != nullptr) counted->push_back(k);
    }
  }
  return penalty;
}

float gcPercentOf(float count, std::int32_t length) {
  return length > 0 ? count * 100.0f / static_cast<float>(length) : 0.0f;
}

// The score a result stores: below zero raised to 0, rounded half away from zero.
std::int16_t storedScore(float score) {
  if (!(score > 0.0f)) return 0;
  return static_cast<std::int16_t>(std::min(roundHalfAway(score), 32767.0f));
}

// The breakdown a test fills when the engine keeps the terms of admitted results.
PenaltyBreakdown* breakdownFor(const SearchExpert& e, PenaltyBreakdown& b, float start) {
  if (!e.penaltyLog().enabled()) return nullptr;
  b.start = start;
  return &b;
}

// The oligos of a result, as the penalty log keys them.
PenaltyLog::Key penaltyKeyOf(const Set* s) {
  if (const Pair* pair = asPair(s)) return {pair->mUpper, pair->mLower, nullptr, nullptr};
  if (const Tuple* tuple = asTuple(s)) return {tuple->mUpper, tuple->mLower, tuple->mUpperProbe, tuple->mLowerProbe};
  return {};
}

// Keeps the terms of a scored combination that the list stored: admitted, or written over
// an entry with the same primers (which answers false). A combination left out can only
// become a result by being scored again, so its terms are not kept. Now and then drops the
// combinations that are neither a result nor waiting to come back.
bool recorded(SearchExpert& e, bool admitted, const PenaltyBreakdown* terms, const Oligo* u, const Oligo* l,
              const Oligo* pu, const Oligo* pl) {
  if (terms == nullptr) return admitted;
  if (!admitted && !std::exchange(e.pairSearch().mStoredInPlace, false)) return admitted;
  PenaltyLog& log = e.penaltyLog();
  log.record({u, l, pu, pl}, *terms);
  if (log.wantsPruning()) {
    std::set<PenaltyLog::Key> live;
    if (e.sets())
      for (auto* node = e.sets()->head(); node != nullptr; node = node->mNext) live.insert(penaltyKeyOf(node->mElement));
    if (const auto& displaced = e.pairSearch().mDisplaced)
      for (auto* node = displaced->head(); node != nullptr; node = node->mNext)
        live.insert(penaltyKeyOf(node->mElement->mEntry));
    log.retain([&](const PenaltyLog::Key& k) { return live.count(k) > 0; });
  }
  return admitted;
}

// The template loop step: with the template-structure sub-search on, rejects (and stops the
// partners of the current outer oligo) when a loop inside the product is more stable than
// the multiplex limit, otherwise subtracts the capped loop penalty. With a cell, the penalty
// is weighed once and then read from the cell.
bool templateLoopStep(SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll,
                      float& score, PenaltyBreakdown* terms, LoopCell* cell = nullptr) {
  if (!e.subsearchOn(Subsearch::HighSecondaryStructureRegions)) return true;
  float penalty = 0.0f;
  if (cell != nullptr && cell->known) {
    penalty = cell->penalty;
  } else {
    bool stop = true;
    penalty = templateLoopPenalty(e, u, lu, l, ll, stop);
    if (stop) {
      e.pairSearch().mStopInner = true;
      return false;
    }
    if (cell != nullptr) *cell = {true, penalty};
  }
  countSetTest(e, SetTest::HighSecondaryStructureRegions);
  score -= noted(terms, PenaltyName::kTemplateLoops, cappedTerm(penalty, e.params().mMaxPenalty_TemplateLoopDG));
  return true;
}

// Whether the Tm difference d between a probe and a primer lies in the TaqMan window.
bool primerProbeFits(const MplxParams& m, float d) {
  return !(d < m.mPrimerProbeDiff - m.mPrimerProbeDiffRange || d > m.mPrimerProbeDiff + m.mPrimerProbeDiffRange);
}

// Whether the difference d between a beacon's stem Tm and a primer's Tm lies in its window.
bool loopPrimersFit(const MplxParams& m, float d) {
  return !(d < m.mLoopPrimersDiff - m.mLoopPrimersDiffRange || d > m.mLoopPrimersDiff + m.mLoopPrimersDiffRange);
}

// The TaqMan window of a probe of melting temperature tp with the two primers, upper first;
// each primer's primer-probe term is subtracted once it has passed.
bool taqManWindow(SearchExpert& e, float tp, float tmUpper, float tmLower, float& score, PenaltyBreakdown* terms) {
  const MplxParams& m = e.mplxParams();
  for (float tm : {tmUpper, tmLower}) {
    const float d = tp - tm;
    if (!primerProbeFits(m, d)) return false;
    score -= noted(terms, PenaltyName::kPrimerProbeTm, primerProbePenalty(e.params(), d, m.mPrimerProbeDiff));
  }
  countSetTest(e, SetTest::PrimerProbeDiff);
  return true;
}

// The outcome of a dimer check, from its cell when known (the texts are then not read), else
// checked and kept in the cell. It touches no search state.
DimerCell dimerOutcome(SearchExpert& e, std::string_view x, std::string_view y, DimerCell* cell) {
  if (cell != nullptr && cell->state != DimerCell::kUnknown) return *cell;
  const DimerCheck c = checkDimers(e, x, y);
  DimerCell outcome;
  outcome.state = c.passes ? DimerCell::kPasses : DimerCell::kFails;
  outcome.penalty = c.penalty;
  if (cell != nullptr) *cell = outcome;
  return outcome;
}

// A dimer check that rejects with a tuple failure code; with a cell, made once and then read
// from the cell.
bool dimerStep(SearchExpert& e, std::string_view x, std::string_view y, int failure, float& penalty,
               DimerCell* cell = nullptr) {
  const DimerCell outcome = dimerOutcome(e, x, y, cell);
  if (outcome.state == DimerCell::kFails) {
    e.pairSearch().mTupleFailure = failure;
    return false;
  }
  penalty = outcome.penalty;
  return true;
}

// The same, computed once per cache lifetime: a cached value that is not negative is used
// as it is; a positive new penalty is kept.
bool cachedDimerStep(SearchExpert& e, float& cache, std::string_view x, std::string_view y, int failure,
                     float& penalty, DimerCell* cell = nullptr) {
  if (!(cache < 0.0f)) {
    penalty = cache;
    return true;
  }
  if (!dimerStep(e, x, y, failure, penalty, cell)) return false;
  if (penalty > 0.0f) cache = penalty;
  return true;
}

// The GC terms of one product (low and high).
float gcPenalty(const SearchParameters& p, float gcPercent) {
  return gcLowPenalty(p, gcPercent) + gcHighPenalty(p, gcPercent);
}

// The Tm difference term when Tm differences are penalised, else the priming efficiency
// term when efficiencies are, else 0. The efficiencies are computed only when needed.
template <typename PE1, typename PE2>
float tmOrPEPenalty(const SearchParameters& p, float tm1, float tm2, PE1 pe1, PE2 pe2) {
  if (p.mPenalizeTm) return tmDiffPenalty(p, tm1, tm2);
  if (p.mPenalize) return peDiffPenalty(p, pe1(), pe2());
  return 0.0f;
}

}  // namespace

// ---- product geometry ----

std::int32_t productLength(std::int32_t sequenceLength, std::int32_t u, std::int32_t lu, std::int32_t l,
                           std::int32_t ll) {
  const std::int64_t U = u, LU = lu, L = l, LL = ll, N = sequenceLength;
  if (U > L + LL - 1) return clampToInt32(std::max(L + LL, LL) + std::max(N - U, LU));
  if (U + LU - 1 < L) return clampToInt32(L - U + LL);
  return 0;
}

std::int32_t productLength(const SearchExpert& e, const Oligo* upper, const Oligo* lower) {
  // A missing side is the saved oligo, at its own position (both missing: the selected
  // primers, which resolveSides places itself).
  const std::int32_t savedPos = e.pairSearch().mSavedOligo.mPos;
  Side up, lo;
  resolveSides(e, upper ? upper->mPos : savedPos, upper ? upper->mLength : 0, lower ? lower->mPos : savedPos,
               lower ? lower->mLength : 0, up, lo);
  return productLength(e.sequenceLength(), up.pos, up.length, lo.pos, lo.length);
}

std::int32_t productGCCount(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll) {
  Side up, lo;
  resolveSides(e, u, lu, l, ll, up, lo);
  const std::int64_t U = up.pos, LU = up.length, L = lo.pos, LL = lo.length, N = e.sequenceLength();
  std::int32_t between = 0;
  if (U > L + LL - 1) {
    between = templateGC(e, 0, std::min(N, L)) + templateGC(e, std::max<std::int64_t>(U + LU, 0), N);
  } else if (U + LU - 1 < L) {
    between = templateGC(e, std::max<std::int64_t>(U + LU, 0), std::min(L, N));
  } else {
    return 0;
  }
  return sideGC(e, up) + sideGC(e, lo) + between;
}

namespace {

// The marks and the penalty of the loops inside a product that does not pass the template's
// end, from those loops alone: `m` of them, the a-th at place indexOf(a) in the list (rising)
// and recordOf(a). The walk over every loop gives a loop outside the mark 0 (and at most takes
// more from it), so it never takes part in a comparison or in the sum; visiting the loops
// inside in list order gives the comparisons, the marks and the float sum of that walk. Only
// the distance of two places counts (loops fewer than `window` places apart are compared).
template <class IndexOf, class RecordOf>
float insideLoopsPenalty(const SearchParameters& p, std::int64_t window, float limit, std::ptrdiff_t m,
                         IndexOf&& indexOf, RecordOf&& recordOf, bool stopAtFirst, bool& stop,
                         std::vector<std::size_t>* counted) {
  auto intersect = [&](const TemplateLoop& a, const TemplateLoop& b) { return a.pos <= b.cpos && b.pos <= a.cpos; };
  std::ptrdiff_t firstInWindow = 0;
  for (std::ptrdiff_t a = 0; a < m; ++a) {
    const std::int64_t i = indexOf(a);
    TemplateLoop& ri = recordOf(a);
    if (ri.dG < limit) {
      stop = true;
      if (stopAtFirst) return 0.0f;
    }
    setMark(ri, 1);
    while (indexOf(firstInWindow) < i - window + 1 && firstInWindow < a) ++firstInWindow;
    for (std::ptrdiff_t b = firstInWindow; b < a; ++b) {
      const std::int64_t j = indexOf(b);
      TemplateLoop& rj = recordOf(b);
      if (markOf(rj) <= 0) continue;
      if (!intersect(ri, rj)) continue;
      const bool sameCentre = std::int64_t{rj.pos} - ri.pos == std::int64_t{ri.cpos} - rj.cpos;
      const bool goOn = settleMarks(ri, rj, sameCentre, [&] {
        for (std::ptrdiff_t c = 0; c < a; ++c) {
          const std::int64_t k = indexOf(c);
          if (k < j - window + 1 || k == j || !intersect(recordOf(c), rj)) continue;
          setMark(recordOf(c), markOf(recordOf(c)) - 1);
        }
      });
      if (!goOn) break;
    }
  }
  float penalty = 0.0f;
  for (std::ptrdiff_t a = 0; a < m; ++a) {
    TemplateLoop& r = recordOf(a);
    if (markOf(r) <= 0) continue;
    setMark(r, 0);
    if (r.dG < p.mOK_TemplateLoopDG) {
      penalty += (p.mOK_TemplateLoopDG - r.dG) * p.mPenalty_TemplateLoopDG;
      if (counted != nullptr) counted->push_back(static_cast<std::size_t>(indexOf(a)));
    }
  }
  return penalty;
}

// templateLoopPenalty of a product u .. last that does not pass the template's end, from the
// loops inside it, found through the index of the loops by their first letter.
float loopPenaltyInside(SearchExpert& e, std::int64_t u, std::int64_t last, bool stopAtFirst, bool& stop,
                        std::vector<std::size_t>* counted) {
  PairSearchCache& cache = e.pairSearchCache();
  std::span<TemplateLoop> loops = e.templateStructure().templateLoops();
  auto record = [&](std::int64_t k) -> TemplateLoop& { return loops[static_cast<std::size_t>(k)]; };

  std::vector<std::int32_t>& inside = cache.mInside;
  inside.clear();
  const std::vector<std::int32_t>& byPos = cache.mLoopsByPos;
  auto at = std::partition_point(byPos.begin(), byPos.end(), [&](std::int32_t k) { return record(k).pos < u; });
  for (; at != byPos.end() && record(*at).pos <= last; ++at)
    if (record(*at).cpos <= last) inside.push_back(*at);
  if (inside.empty()) return 0.0f;
  std::sort(inside.begin(), inside.end());
  return insideLoopsPenalty(
      e.params(), e.params().mTemplateWindowSize, e.mplxParams().mTemplateLoopDGLim,
      static_cast<std::ptrdiff_t>(inside.size()), [&](std::ptrdiff_t a) { return std::int64_t{inside[static_cast<std::size_t>(a)]}; },
      [&](std::ptrdiff_t a) -> TemplateLoop& { return record(inside[static_cast<std::size_t>(a)]); }, stopAtFirst, stop,
      counted);
}

// The same from the loops found on demand (LazyTemplateLoops); `counted` gets their places
// relative to the first loop looked at.
float lazyLoopPenalty(SearchExpert& e, LazyTemplateLoops& lazy, std::int64_t u, std::int64_t last, bool stopAtFirst,
                      bool& stop, std::vector<std::size_t>* counted) {
  std::vector<LazyTemplateLoops::Entry>& inside = e.pairSearchCache().mLazyInside;
  lazy.inside(u, last, inside);
  if (inside.empty()) return 0.0f;
  return insideLoopsPenalty(
      e.params(), e.params().mTemplateWindowSize, e.mplxParams().mTemplateLoopDGLim,
      static_cast<std::ptrdiff_t>(inside.size()), [&](std::ptrdiff_t a) { return inside[static_cast<std::size_t>(a)].index; },
      [&](std::ptrdiff_t a) -> TemplateLoop& { return *inside[static_cast<std::size_t>(a)].record; }, stopAtFirst,
      stop, counted);
}

// The lowest score in the result list.
std::int16_t lowestScore(const List<Set*>& sets) {
  std::int16_t low = 0;
  bool first = true;
  for (auto* node = sets.head(); node != nullptr; node = node->mNext) {
    std::int16_t score = 0;
    if (const Pair* pair = asPair(node->mElement)) score = pair->mScore;
    else if (const Tuple* tuple = asTuple(node->mElement)) score = tuple->mScore;
    if (first || score < low) low = score;
    first = false;
  }
  return low;
}

// For a caller that reads only the results (PairSearchCache::mSkipHopeless): whether a plain
// pair search's candidate whose score is `score` so far can no longer change the full result
// list, the terms still to come only lowering it.
bool cannotEnterFullList(SearchExpert& e, float score) {
  const PairSearchCache& cache = e.pairSearchCache();
  if (!cache.usable() || !cache.mSkipHopeless || !cache.mResultsUnused || !pairTermsNeverRaise(e.params()))
    return false;
  std::int16_t lowest = 0;
  return fullListLowest(e, lowest) && storedScore(score) <= lowest;
}

// Whether admitting a pair (or a triple or quadruple) of this score to the full result list
// would append it and remove it again at once (a duplicate scores at least as well, so it
// would not be replaced either).
bool admissionChangesNothing(SearchExpert& e, std::int16_t score) {
  PairSearchCache& cache = e.pairSearchCache();
  if (!cache.usable() || !cache.mResultsUnused) return false;
  std::int16_t lowest = 0;
  return fullListLowest(e, lowest) && score <= lowest;
}

}  // namespace

DimerCell* nestedDimerCell(SearchExpert& e, const Oligo* a, bool aUpper, const Oligo* b, bool bUpper) {
  PairSearchCache& cache = e.pairSearchCache();
  if (!cache.usable()) return nullptr;
  return cache.mDimers.cell(a, b, static_cast<std::uint8_t>((aUpper ? 2u : 0u) | (bUpper ? 1u : 0u)));
}

void prepareNestedDimers(SearchExpert& e) {
  PairSearchCache& cache = e.pairSearchCache();
  if (cache.usable()) cache.mDimers.prepare();
}

bool fullListLowest(SearchExpert& e, std::int16_t& lowest) {
  if (!e.sets()) return false;
  const std::int32_t count = e.sets()->count();
  if (count < 1 || count < e.params().mMaxPair) return false;
  PairSearchCache& cache = e.pairSearchCache();
  if (!cache.mMinKnown) {
    cache.mMinScore = lowestScore(*e.sets());
    cache.mMinKnown = cache.usable();
  }
  lowest = cache.mMinScore;
  return true;
}

bool pairTermsNeverRaise(const SearchParameters& p) {
  // A weight that is not a number gives terms that are not numbers, and a score that is not
  // a number is stored as 0: only a negative weight or cap can raise a score.
  for (float weight : {p.mPenalty_TemplateLoopDG, p.mPenalty_3Dimer_Pairs, p.mPenalty_TemplateGCMin,
                       p.mPenalty_TemplateGCMax, p.mPenalty_TmDiff, p.mPenalty_PEDiff})
    if (weight < 0.0f) return false;
  for (std::int16_t cap : {p.mMaxPenalty_TemplateLoopDG, p.mMaxPenalty_3Dimer_Pairs, p.mMaxPenalty_TemplateGCMin,
                           p.mMaxPenalty_TemplateGCMax, p.mMaxPenalty_TmDiff, p.mMaxPenalty_PEDiff})
    if (cap < 0) return false;
  return true;
}

std::int16_t pairScoreBound(float upperScore, float lowerScore) { return storedScore((upperScore + lowerScore) * 0.5f); }

bool nestedTermsNeverRaise(const SearchParameters& p) {
  return pairTermsNeverRaise(p) && !(p.mPenalty_PrimersGap < 0.0f) && p.mMaxPenalty_PrimersGap >= 0;
}

std::int16_t quadrupleScoreBound(float upperScore, float lowerScore, float innerUpperScore, float innerLowerScore) {
  return storedScore((upperScore + lowerScore + innerUpperScore + innerLowerScore) * 0.25f);
}

bool tripleTermsNeverRaise(const SearchParameters& p) {
  for (float weight : {p.mPenalty_PrimersGap, p.mPenalty_PCRProductSize, p.mPenalty_PrimerProbeDiff,
                       p.mPenalty_LoopPrimersDiff})
    if (weight < 0.0f) return false;
  for (std::int16_t cap : {p.mMaxPenalty_PrimersGap, p.mMaxPenalty_PCRProductSize, p.mMaxPenalty_PrimerProbeDiff,
                           p.mMaxPenalty_LoopPrimersDiff})
    if (cap < 0) return false;
  return pairTermsNeverRaise(p);
}

std::int16_t tripleScoreBound(float upperScore, float lowerScore, float probeScore) {
  return storedScore(((upperScore + lowerScore) + 4.0f * probeScore) / 6.0f);
}

TripleWindow::TripleWindow(const SearchExpert& e)
    : mMplx(e.mplxParams()),
      mTaqMan(isMethod(e.params().mSearchMethod, Method::TaqMan)),
      mBeacons(isMethod(e.params().mSearchMethod, Method::Beacons)) {}

bool TripleWindow::fits(const Oligo& upper, const Oligo& lower, const Oligo& probe) const {
  if (mTaqMan) return primerProbeFits(mMplx, probe.mTm - upper.mTm) && primerProbeFits(mMplx, probe.mTm - lower.mTm);
  if (mBeacons)
    return loopPrimersFit(mMplx, std::fabs(probe.auxFloat() - upper.mTm)) &&
           loopPrimersFit(mMplx, std::fabs(probe.auxFloat() - lower.mTm));
  return true;
}

float templateLoopPenalty(SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll,
                          bool& stop, std::vector<std::size_t>* counted) {
  const bool stopAtFirst = stop;
  stop = false;
  PairSearchCache& cache = e.pairSearchCache();
  if (cache.mLazyLoops != nullptr) {
    if (u < l) return lazyLoopPenalty(e, *cache.mLazyLoops, u, std::int64_t{l} + ll - 1, stopAtFirst, stop, counted);
    // A product through the template's end reads every loop: they are all found once and
    // kept by the engine as a scan keeps them.
    e.templateStructure().replaceTemplateLoops(cache.mLazyLoops->all());
    cache.mLazyLoops = nullptr;
  }
  std::span<TemplateLoop> loops = e.templateStructure().templateLoops();
  const auto count = static_cast<std::int64_t>(loops.size());
  if (count == 0) return 0.0f;
  const SearchParameters& p = e.params();
  const std::int64_t window = p.mTemplateWindowSize;
  const float limit = e.mplxParams().mTemplateLoopDGLim;

  const std::int64_t U = u, LU = lu, L = l, LL = ll, N = e.sequenceLength();
  const bool wrapping = U >= L;
  if (!wrapping && cache.usable() && cache.mLoopsIndexed && cache.mLoopsByPos.size() == loops.size())
    return loopPenaltyInside(e, U, L + LL - 1, stopAtFirst, stop, counted);
  const std::int64_t e1 = std::max(U + LU, N), e2 = L + LL - 1, lo = std::min<std::int64_t>(L, 0);
  auto inside = [&](const TemplateLoop& r) {
    if (!wrapping) return r.pos >= U && r.cpos <= L + LL - 1;
    return (r.pos >= U && (r.cpos <= e1 - 1 || r.cpos <= e2)) || (r.pos >= lo && r.cpos <= e2);
  };
  // In a product through the template's end, the part after the origin follows the end.
  auto shifted = [&](std::int64_t x) {
    if (wrapping && x < L + LL) {
      x += e1 - 1;
      if (L < 0) x -= L;
    }
    return x;
  };
  struct Interval {
    std::int64_t first, last;
  };
  auto intervalOf = [&](std::int64_t k) {
    const TemplateLoop& r = loops[static_cast<std::size_t>(k)];
    return Interval{shifted(r.pos), shifted(r.cpos)};
  };
  auto intersect = [](const Interval& a, const Interval& b) { return a.first <= b.last && b.first <= a.last; };
  auto record = [&](std::int64_t k) -> TemplateLoop& { return loops[static_cast<std::size_t>(k)]; };

  for (std::int64_t i = 0; i < count; ++i) {
    TemplateLoop& ri = record(i);
    if (!inside(ri)) {
      setMark(ri, 0);
      continue;
    }
    if (ri.dG < limit) {
      stop = true;
      if (stopAtFirst) return 0.0f;
    }
    setMark(ri, 1);
    const Interval ii = intervalOf(i);
    for (std::int64_t j = std::max<std::int64_t>(0, i - window + 1); j < i; ++j) {
      TemplateLoop& rj = record(j);
      if (markOf(rj) <= 0) continue;
      const Interval jj = intervalOf(j);
      if (!intersect(ii, jj)) continue;
      const bool goOn = settleMarks(ri, rj, jj.first - ii.first == ii.last - jj.last, [&] {
        for (std::int64_t k = std::max<std::int64_t>(0, j - window + 1); k < i; ++k) {
          if (k == j || !intersect(intervalOf(k), jj)) continue;
          setMark(record(k), markOf(record(k)) - 1);
        }
      });
      if (!goOn) break;
    }
  }
  return markedLoopsPenalty(p, loops, loops.size(), [](std::size_t a) { return a; }, counted);
}

// ---- texts and priming efficiency ----

std::string oligoText(const SearchExpert& e, const Oligo& o, bool upper) {
  return oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, o.mLength, upper);
}

std::string probeText(const SearchExpert& e, const Oligo& o, bool upper) {
  const SearchParameters& p = e.params();
  if (!isMethod(p.mSearchMethod, Method::Beacons)) return oligoText(e, o, upper);
  return p.m5BeaconProbe + oligoText(e, o, upper) + p.m3BeaconProbe;
}

PECalculator& pairPECalculator(SearchExpert& e) {
  std::unique_ptr<PECalculator>& calculator = e.pairSearch().mPECalculator;
  if (!calculator) {
    calculator = std::make_unique<PECalculator>();
    initPECalculator(*calculator, e.rna());
  }
  return *calculator;
}

std::int16_t perfectPE(SearchExpert& e, const std::string& text) { return pairPECalculator(e).perfectPE(text.c_str()); }

// ---- the dimer check ----

DimerCheck checkDimers(const SearchExpert& e, std::string_view x, std::string_view y) {
  const SearchParameters& p = e.params();
  // The dimer search counts letters in 16 bits; oligo texts are far shorter. Only the dimers
  // through either 3' end are read (slots A and B).
  x = x.substr(0, 32767);
  y = y.substr(0, 32767);
  DimerPair pair;
  pair.top = x.data();
  pair.bottom = y.data();
  pair.topLength = static_cast<std::int16_t>(x.size());
  pair.bottomLength = static_cast<std::int16_t>(y.size());
  findEndDimers(pair, p.mDegrC, e.rna());

  DimerCheck c;
  c.a = pair.slotA.length >= 1 ? pair.slotA.dG : 0.0f;
  c.b = pair.slotB.length >= 1 ? pair.slotB.dG : 0.0f;
  c.m = std::min(c.a, c.b);
  c.passes = !(e.mplxParams().m3DimLim > c.m);
  if (p.mOK_3Dimer_Pairs > c.m) {
    c.penalty = (p.mOK_3Dimer_Pairs - c.m) * p.mPenalty_3Dimer_Pairs;
    if (std::fabs(c.a - c.b) > 1.0f) c.penalty *= 2.0f;
  }
  return c;
}

float pairDimerPenalty(const SearchExpert& e, std::string_view x, std::string_view y) {
  return checkDimers(e, x, y).penalty;
}

// ---- penalty terms ----

float cappedTerm(float term, std::int16_t cap) { return std::min(term, static_cast<float>(cap)); }

float gcLowPenalty(const SearchParameters& p, float gcPercent) {
  if (!(gcPercent < p.mOK_TemplateGCMin)) return 0.0f;
  return cappedTerm((p.mOK_TemplateGCMin - gcPercent) * p.mPenalty_TemplateGCMin, p.mMaxPenalty_TemplateGCMin);
}

float gcHighPenalty(const SearchParameters& p, float gcPercent) {
  if (!(gcPercent > p.mOK_TemplateGCMax)) return 0.0f;
  return cappedTerm((gcPercent - p.mOK_TemplateGCMax) * p.mPenalty_TemplateGCMax, p.mMaxPenalty_TemplateGCMax);
}

float tmDiffPenalty(const SearchParameters& p, float tm1, float tm2) {
  const float d = std::fabs(tm1 - tm2);
  if (!(d > p.mOK_TmDiff)) return 0.0f;
  return cappedTerm((d - p.mOK_TmDiff) * p.mPenalty_TmDiff, p.mMaxPenalty_TmDiff);
}

float peDiffPenalty(const SearchParameters& p, std::int32_t pe1, std::int32_t pe2) {
  const std::int64_t d = std::llabs(std::int64_t{pe1} - pe2);
  if (d <= p.mOK_PEDiff) return 0.0f;
  return cappedTerm(static_cast<float>(d - p.mOK_PEDiff) * p.mPenalty_PEDiff, p.mMaxPenalty_PEDiff);
}

float productSizePenalty(const SearchParameters& p, std::int32_t length) {
  if (length <= p.mOK_PCRProductSize) return 0.0f;
  return cappedTerm(static_cast<float>(std::int64_t{length} - p.mOK_PCRProductSize) * p.mPenalty_PCRProductSize,
                    p.mMaxPenalty_PCRProductSize);
}

float gapPenalty(const SearchParameters& p, std::int32_t gap) {
  if (gap <= p.mOK_PrimersGap) return 0.0f;
  return cappedTerm(static_cast<float>(std::int64_t{gap} - p.mOK_PrimersGap) * p.mPenalty_PrimersGap,
                    p.mMaxPenalty_PrimersGap);
}

float primerProbePenalty(const SearchParameters& p, float d, float centre) {
  return cappedTerm(std::fabs(d - centre) * p.mPenalty_PrimerProbeDiff, p.mMaxPenalty_PrimerProbeDiff);
}

float loopPrimersPenalty(const SearchParameters& p, float d) {
  return cappedTerm(std::fabs(d - p.mOK_LoopPrimersDiff) * p.mPenalty_LoopPrimersDiff, p.mMaxPenalty_LoopPrimersDiff);
}

// ---- the candidate tests ----

namespace {

// A primer pair's terms after the template loops, in the pair test's order: the dimer check
// (false when it rejects; `passed` runs once it passes), then the dimer, GC and Tm or PE
// terms subtracted from `score` and noted in `terms` (may be null). `gc` gets the product's GC
// percent.
template <class Passed>
bool subtractTermsAfterLoops(SearchExpert& e, const Oligo& upper, const Oligo& lower, std::int32_t length,
                             float& score, PenaltyBreakdown* terms, float& gc, Passed&& passed) {
  const SearchParameters& p = e.params();
  const OligoTextBuffer upperTextBuffer(e, upper, true);
  const std::string_view upperText = upperTextBuffer.view();
  const OligoTextBuffer lowerTextBuffer(e, lower, false);
  const std::string_view lowerText = lowerTextBuffer.view();
  const DimerCheck dimers = checkDimers(e, upperText, lowerText);
  if (!dimers.passes) return false;
  passed();
  score -= noted(terms, PenaltyName::kDimers, cappedTerm(dimers.penalty, p.mMaxPenalty_3Dimer_Pairs));
  gc = gcPercentOf(static_cast<float>(productGCCount(e, upper.mPos, upper.mLength, lower.mPos, lower.mLength)),
                   length);
  score -= noted(terms, PenaltyName::kGCLow, gcLowPenalty(p, gc));
  score -= noted(terms, PenaltyName::kGCHigh, gcHighPenalty(p, gc));
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, tmOrPEPenalty(
      p, upper.mTm, lower.mTm, [&] { return perfectPE(e, std::string(upperText)); },
      [&] { return perfectPE(e, std::string(lowerText)); }));
  return true;
}

}  // namespace

bool pairTest(SearchExpert& e, Oligo* upper, Oligo* lower, std::int32_t length) {
  if (upper == nullptr || lower == nullptr) return false;
  const SearchParameters& p = e.params();
  float score = (upper->mScore + lower->mScore) * 0.5f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  ++e.pairTests();

  // Cover mode: a product inside one covered stretch adds nothing.
  const auto& covered = e.coverState().mCovered;
  if (p.mCover && covered && !covered->notWithinOneInterval(upper->mPos, lower->mPos + lower->mLength - 1))
    return false;
  if (!templateLoopStep(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength, score, terms)) return false;
  // A caller that reads only the results: the terms still to come only lower the score.
  if (cannotEnterFullList(e, score)) return false;

  float gc = 0.0f;
  if (!subtractTermsAfterLoops(e, *upper, *lower, length, score, terms, gc,
                               [&] { countSetTest(e, SetTest::Compatibility); }))
    return false;
  const std::int16_t stored = storedScore(score);
  if (admissionChangesNothing(e, stored)) return false;
  if (auto* log = e.pairSearchCache().mAdmissions) log->push_back({upper, lower, stored, 0});
  const bool admitted = recorded(e, addPair(e, upper, lower, stored, gc), terms, upper, lower, nullptr, nullptr);
  e.pairSearchCache().mMinKnown = false;
  return admitted;
}

// Chunks of windows worth finding for a bound (about what one false priming search costs).
constexpr std::int64_t kFewChunks = 1;

std::int16_t pairScoreOfTerms(SearchExpert& e, const Oligo& upper, const Oligo& lower, std::int32_t length,
                              LoopTerm loops) {
  const SearchParameters& p = e.params();
  float score = (upper.mScore + lower.mScore) * 0.5f;
  const LazyTemplateLoops* lazy = e.pairSearchCache().mLazyLoops;
  if (loops == LoopTerm::kIfFound && lazy != nullptr &&
      lazy->missing(upper.mPos, std::int64_t{lower.mPos} + lower.mLength - 1) > kFewChunks)
    loops = LoopTerm::kLeftOut;
  if (loops != LoopTerm::kLeftOut && e.subsearchOn(Subsearch::HighSecondaryStructureRegions)) {
    bool stop = true;
    const float penalty = templateLoopPenalty(e, upper.mPos, upper.mLength, lower.mPos, lower.mLength, stop);
    if (stop) return -1;
    score -= cappedTerm(penalty, p.mMaxPenalty_TemplateLoopDG);
  }
  float gc = 0.0f;
  if (!subtractTermsAfterLoops(e, upper, lower, length, score, nullptr, gc, [] {})) return -1;
  return storedScore(score);
}

bool savedPartnerTest(SearchExpert& e, Oligo* candidate, bool savedIsUpper, std::int32_t length) {
  if (candidate == nullptr) return false;
  const SearchParameters& p = e.params();
  const SavedOligoInfo& saved = e.pairSearch().mSavedOligo;
  const std::int32_t ls = saved.length();
  float score = (saved.mScore + candidate->mScore) * 0.5f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  ++e.pairTests();

  const std::int32_t u = savedIsUpper ? saved.mPos : candidate->mPos;
  const std::int32_t lu = savedIsUpper ? ls : candidate->mLength;
  const std::int32_t l = savedIsUpper ? candidate->mPos : saved.mPos;
  const std::int32_t ll = savedIsUpper ? candidate->mLength : ls;
  if (!templateLoopStep(e, u, lu, l, ll, score, terms)) return false;

  const OligoTextBuffer candidateTextBuffer(e, *candidate, !savedIsUpper);
  const std::string_view candidateText = candidateTextBuffer.view();
  const DimerCheck dimers = savedIsUpper ? checkDimers(e, saved.mSequence, candidateText)
                                         : checkDimers(e, candidateText, saved.mSequence);
  if (!dimers.passes) return false;
  countSetTest(e, SetTest::Compatibility);
  score -= noted(terms, PenaltyName::kDimers, cappedTerm(dimers.penalty, p.mMaxPenalty_3Dimer_Pairs));

  // Product letters beyond the template on the saved oligo's side count as the expected G
  // and C content per letter.
  const std::int32_t count = savedIsUpper ? productGCCount(e, saved.mPos, 0, candidate->mPos, candidate->mLength)
                                          : productGCCount(e, candidate->mPos, candidate->mLength, saved.mPos, 0);
  std::int64_t outside = savedIsUpper ? -(std::int64_t{saved.mPos} + ls) : std::int64_t{saved.mPos} - e.sequenceLength();
  outside = std::max<std::int64_t>(outside, 0);
  const float gc = gcPercentOf(static_cast<float>(count) + static_cast<float>(outside) * p.mGCContent, length);
  score -= noted(terms, PenaltyName::kGCLow, gcLowPenalty(p, gc));
  score -= noted(terms, PenaltyName::kGCHigh, gcHighPenalty(p, gc));
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, tmOrPEPenalty(
      p, candidate->mTm, saved.mTm, [&] { return perfectPE(e, std::string(candidateText)); },
      [&] { return static_cast<std::int32_t>(saved.mPE); }));
  return savedIsUpper
             ? recorded(e, addPair(e, nullptr, candidate, storedScore(score), gc), terms, nullptr, candidate, nullptr,
                        nullptr)
             : recorded(e, addPair(e, candidate, nullptr, storedScore(score), gc), terms, candidate, nullptr, nullptr,
                        nullptr);
}

bool probeTripleTest(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* upperProbe, Oligo* lowerProbe,
                     std::int32_t length, const TripleCells& cells) {
  Oligo* probe = upperProbe != nullptr ? upperProbe : lowerProbe;
  if (upper == nullptr || lower == nullptr || probe == nullptr) return false;
  const bool probeIsUpper = upperProbe != nullptr;
  const SearchParameters& p = e.params();
  const MplxParams& m = e.mplxParams();
  PairSearchState& st = e.pairSearch();
  ++e.pairTests();

  // The probe's Tm window with the primers rejects most triples: checked before anything
  // else is made for the triple (the steps below check it again as they weigh it).
  const bool taqMan = isMethod(p.mSearchMethod, Method::TaqMan);
  const bool beacons = isMethod(p.mSearchMethod, Method::Beacons);
  if (!TripleWindow(e).fits(*upper, *lower, *probe)) return false;

  float score = ((upper->mScore + lower->mScore) + 4.0f * probe->mScore) / 6.0f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  if (taqMan) {
    if (!taqManWindow(e, probe->mTm, upper->mTm, lower->mTm, score, terms)) return false;
  } else if (beacons) {
    // The stem of the beacon against each primer.
    const float stemTm = probe->auxFloat();
    float term = 0.0f;
    for (const Oligo* primer : {upper, lower}) {
      const float d = std::fabs(stemTm - primer->mTm);
      if (!loopPrimersFit(m, d)) return false;
      term = std::max(term, loopPrimersPenalty(p, d));
    }
    score -= noted(terms, PenaltyName::kLoopPrimersTm, term);
    countSetTest(e, SetTest::LoopPrimersDiff);
  }
  score -= noted(terms, PenaltyName::kProductSize, productSizePenalty(p, length));
  if (!templateLoopStep(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength, score, terms, cells.loops))
    return false;

  // Arms of a beacon lie between the probe and the primers.
  const auto arm5 = beacons ? static_cast<std::int64_t>(p.m5BeaconProbe.size()) : 0;
  const auto arm3 = beacons ? static_cast<std::int64_t>(p.m3BeaconProbe.size()) : 0;
  const std::int64_t nearArm = probeIsUpper ? arm5 : arm3;
  const std::int64_t farArm = probeIsUpper ? arm3 : arm5;
  const std::int64_t gapUpper = std::int64_t{probe->mPos} - (std::int64_t{upper->mPos} + upper->mLength) - nearArm;
  const std::int64_t gapLower = std::int64_t{lower->mPos} - (std::int64_t{probe->mPos} + probe->mLength) - farArm;
  score -= noted(terms, PenaltyName::kGap, gapPenalty(p, clampToInt32(std::min(gapUpper, gapLower))));

  // The texts are needed only for the checks their cells do not hold (and the priming
  // efficiency terms).
  LazyOligoText upperText(e, *upper, true);
  LazyOligoText lowerText(e, *lower, false);
  auto known = [](const DimerCell* cell) { return cell != nullptr && cell->state != DimerCell::kUnknown; };
  const bool pairKnown = !(st.mPairDimerPenalty < 0.0f) || known(cells.primers);
  const std::string text =
      known(cells.upperProbe) && known(cells.lowerProbe) ? std::string() : probeText(e, *probe, probeIsUpper);
  float pairPenalty = 0.0f, upperPenalty = 0.0f, lowerPenalty = 0.0f;
  if (!cachedDimerStep(e, st.mPairDimerPenalty, pairKnown ? std::string_view() : upperText.view(),
                       pairKnown ? std::string_view() : lowerText.view(), TupleFailure::kPrimerPair, pairPenalty,
                       cells.primers) ||
      !dimerStep(e, known(cells.upperProbe) ? std::string_view() : upperText.view(), text,
                 TupleFailure::kUpperPrimerProbe, upperPenalty, cells.upperProbe) ||
      !dimerStep(e, known(cells.lowerProbe) ? std::string_view() : lowerText.view(), text,
                 TupleFailure::kLowerPrimerProbe, lowerPenalty, cells.lowerProbe))
    return false;
  score -= noted(terms, PenaltyName::kDimers,
                 cappedTerm(std::max({pairPenalty, upperPenalty, lowerPenalty}), p.mMaxPenalty_3Dimer_Pairs));
  countSetTest(e, SetTest::Compatibility);

  const float gc = gcPercentOf(
      static_cast<float>(productGCCount(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength)), length);
  score -= noted(terms, PenaltyName::kGCLow, gcLowPenalty(p, gc));
  score -= noted(terms, PenaltyName::kGCHigh, gcHighPenalty(p, gc));
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, tmOrPEPenalty(
      p, upper->mTm, lower->mTm, [&] { return perfectPE(e, std::string(upperText.view())); },
      [&] { return perfectPE(e, std::string(lowerText.view())); }));
  const std::int16_t stored = storedScore(score);
  if (admissionChangesNothing(e, stored)) return false;
  const bool admitted =
      recorded(e, addTriple(e, upper, lower, upperProbe, lowerProbe, stored, gc), terms, upper, lower, upperProbe,
               lowerProbe);
  e.pairSearchCache().mMinKnown = false;
  return admitted;
}

bool savedProbeTest(SearchExpert& e, Oligo* upper, Oligo* lower, std::int32_t length) {
  if (upper == nullptr || lower == nullptr) return false;
  const SearchParameters& p = e.params();
  PairSearchState& st = e.pairSearch();
  const SavedOligoInfo& probe = st.mSavedOligo;
  const std::int64_t s = probe.mPos, ls = probe.length();
  float score = ((upper->mScore + lower->mScore) + 4.0f * probe.mScore) / 6.0f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  ++e.pairTests();

  if (!taqManWindow(e, probe.mTm, upper->mTm, lower->mTm, score, terms)) return false;
  score -= noted(terms, PenaltyName::kProductSize, productSizePenalty(p, length));
  if (!templateLoopStep(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength, score, terms)) return false;
  score -= noted(terms, PenaltyName::kGap,
                 gapPenalty(p, clampToInt32(std::min(s - (std::int64_t{upper->mPos} + upper->mLength),
                                                     std::int64_t{lower->mPos} - (s + ls)))));

  const OligoTextBuffer upperTextBuffer(e, *upper, true);
  const std::string_view upperText = upperTextBuffer.view();
  const OligoTextBuffer lowerTextBuffer(e, *lower, false);
  const std::string_view lowerText = lowerTextBuffer.view();
  float pairPenalty = 0.0f, upperPenalty = 0.0f, lowerPenalty = 0.0f;
  if (!cachedDimerStep(e, st.mPairDimerPenalty, upperText, lowerText, TupleFailure::kPrimerPair, pairPenalty) ||
      !dimerStep(e, upperText, probe.mSequence, TupleFailure::kUpperPrimerProbe, upperPenalty) ||
      !dimerStep(e, lowerText, probe.mSequence, TupleFailure::kLowerPrimerProbe, lowerPenalty))
    return false;
  score -= noted(terms, PenaltyName::kDimers,
                 cappedTerm(std::max({pairPenalty, upperPenalty, lowerPenalty}), p.mMaxPenalty_3Dimer_Pairs));
  countSetTest(e, SetTest::Compatibility);

  const float gc = gcPercentOf(
      static_cast<float>(productGCCount(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength)), length);
  score -= noted(terms, PenaltyName::kGCLow, gcLowPenalty(p, gc));
  score -= noted(terms, PenaltyName::kGCHigh, gcHighPenalty(p, gc));
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, tmOrPEPenalty(
      p, upper->mTm, lower->mTm, [&] { return perfectPE(e, std::string(upperText)); }, [&] { return perfectPE(e, std::string(lowerText)); }));
  return recorded(e, addTriple(e, upper, lower, nullptr, nullptr, storedScore(score), gc), terms, upper, lower,
                  nullptr, nullptr);
}

bool selectedPrimersProbeTest(SearchExpert& e, Oligo* probe, bool probeIsUpper, std::int32_t length) {
  if (probe == nullptr) return false;
  const SearchParameters& p = e.params();
  PairSearchState& st = e.pairSearch();
  const SavedOligoInfo& su = st.mSelectedUpper;
  const SavedOligoInfo& sl = st.mSelectedLower;
  float score = ((su.mScore + sl.mScore) + 4.0f * probe->mScore) / 6.0f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  ++e.pairTests();

  if (!taqManWindow(e, probe->mTm, su.mTm, sl.mTm, score, terms)) return false;
  score -= noted(terms, PenaltyName::kProductSize, productSizePenalty(p, length));
  if (!templateLoopStep(e, su.mPos, su.length(), sl.mPos, sl.length(), score, terms)) return false;
  score -= noted(terms, PenaltyName::kGap,
                 gapPenalty(p, clampToInt32(std::min(std::int64_t{probe->mPos} - su.mPos - su.length(),
                                                     std::int64_t{sl.mPos} - probe->mLength - probe->mPos))));

  const std::string text = probeText(e, *probe, probeIsUpper);
  float pairPenalty = 0.0f, upperPenalty = 0.0f, lowerPenalty = 0.0f;
  if (!cachedDimerStep(e, st.mPairDimerPenalty, su.mSequence, sl.mSequence, TupleFailure::kPrimerPair, pairPenalty) ||
      !dimerStep(e, su.mSequence, text, TupleFailure::kUpperPrimerProbe, upperPenalty) ||
      !dimerStep(e, sl.mSequence, text, TupleFailure::kLowerPrimerProbe, lowerPenalty))
    return false;
  score -= noted(terms, PenaltyName::kDimers,
                 cappedTerm(std::max({pairPenalty, upperPenalty, lowerPenalty}), p.mMaxPenalty_3Dimer_Pairs));
  countSetTest(e, SetTest::Compatibility);

  const float gc = gcPercentOf(static_cast<float>(productGCCount(e, su.mPos, 0, sl.mPos, 0)), length);
  score -= noted(terms, PenaltyName::kGCLow, gcLowPenalty(p, gc));
  score -= noted(terms, PenaltyName::kGCHigh, gcHighPenalty(p, gc));
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, tmOrPEPenalty(
      p, su.mTm, sl.mTm, [&] { return perfectPE(e, su.mSequence); }, [&] { return perfectPE(e, sl.mSequence); }));

  // Appended as it is: the probes between two fixed primers do not compete for sites.
  auto* result = new Tuple();
  (probeIsUpper ? result->mUpperProbe : result->mLowerProbe) = probe;
  result->mScore = storedScore(score);
  result->mGC = gcTenths(gc);
  if (!e.sets()) e.sets().reset(new List<Set*>());
  e.sets()->append(result);
  if (e.sets()->count() > p.mMaxPair) removeWorstSet(e);
  return recorded(e, true, terms, nullptr, nullptr, probeIsUpper ? probe : nullptr, probeIsUpper ? nullptr : probe);
}

bool nestedTest(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* innerUpper, Oligo* innerLower,
                std::int32_t length, std::int32_t innerLength, const QuadrupleCells& cells) {
  if (upper == nullptr || lower == nullptr || innerUpper == nullptr || innerLower == nullptr) return false;
  const SearchParameters& p = e.params();
  PairSearchState& st = e.pairSearch();
  float score = (upper->mScore + lower->mScore + innerUpper->mScore + innerLower->mScore) * 0.25f;
  PenaltyBreakdown breakdown;
  PenaltyBreakdown* terms = breakdownFor(e, breakdown, score);
  ++e.pairTests();

  if (!templateLoopStep(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength, score, terms, cells.loops))
    return false;
  score -= noted(terms, PenaltyName::kGap,
                 gapPenalty(p, clampToInt32(std::int64_t{innerUpper->mPos} - upper->mLength - upper->mPos)));
  score -= noted(terms, PenaltyName::kGap,
                 gapPenalty(p, clampToInt32(std::int64_t{lower->mPos} - innerLower->mLength - innerLower->mPos)));

  // Each check of two primers in their roles is made once per search (with the work tables);
  // the texts are made only for the checks whose cells do not hold them yet.
  LazyOligoText u(e, *upper, true), l(e, *lower, false), u2(e, *innerUpper, true), l2(e, *innerLower, false);
  auto cellOr = [](DimerCell* given, auto lookUp) { return given != nullptr ? given : lookUp(); };
  auto check = [](float cache, DimerCell* cell, LazyOligoText& x, LazyOligoText& y) {
    const bool known = !(cache < 0.0f) || (cell != nullptr && cell->state != DimerCell::kUnknown);
    return std::pair<std::string_view, std::string_view>(known ? std::string_view() : x.view(),
                                                         known ? std::string_view() : y.view());
  };
  float pen6 = 0.0f, pen5 = 0.0f, pen4 = 0.0f, pen2 = 0.0f, pen3 = 0.0f, pen1 = 0.0f;
  auto cached = [&](float& cache, DimerCell* cell, LazyOligoText& x, LazyOligoText& y, int failure, float& pen) {
    const auto [a, b] = check(cache, cell, x, y);
    return cachedDimerStep(e, cache, a, b, failure, pen, cell);
  };
  auto plain = [&](DimerCell* cell, LazyOligoText& x, LazyOligoText& y, int failure, float& pen) {
    const auto [a, b] = check(-1.0f, cell, x, y);
    return dimerStep(e, a, b, failure, pen, cell);
  };
  if (!cached(st.mPairDimerPenalty,
              cellOr(cells.primers, [&] { return nestedDimerCell(e, upper, true, lower, false); }), u, l,
              TupleFailure::kPrimerPair, pen6) ||
      !cached(st.mUpperInnerDimerPenalty,
              cellOr(cells.upperInner, [&] { return nestedDimerCell(e, upper, true, innerUpper, true); }), u, u2,
              TupleFailure::kOuterUpperInnerUpper, pen5))
    return false;
  DimerCell* lowerInnerCell = cellOr(cells.lowerInner, [&] { return nestedDimerCell(e, lower, false, innerUpper, true); });
  // For a caller that reads only the results: a quadruple whose score can no longer rise
  // above the full list's lowest changes nothing but where the enumeration leaves its loops.
  // Of the checks still to come only a failing outer-lower/inner-upper check leaves one (and
  // only after the inner lower primer's checks with the outer ones have passed), so when that
  // check passes the rest need not be made.
  if (cannotEnterFullList(e, score)) {
    const auto [a, b] = check(st.mLowerInnerDimerPenalty, lowerInnerCell, l, u2);
    if (!(st.mLowerInnerDimerPenalty < 0.0f) || dimerOutcome(e, a, b, lowerInnerCell).state == DimerCell::kPasses)
      return false;
  }
  if (!plain(cellOr(cells.upperInnerLower, [&] { return nestedDimerCell(e, upper, true, innerLower, false); }), u, l2,
             TupleFailure::kOuterUpperInnerLower, pen4) ||
      !plain(nestedDimerCell(e, lower, false, innerLower, false), l, l2, TupleFailure::kOuterLowerInnerLower, pen2) ||
      !cached(st.mLowerInnerDimerPenalty, lowerInnerCell, l, u2, TupleFailure::kOuterLowerInnerUpper, pen3) ||
      !plain(nestedDimerCell(e, innerLower, false, innerUpper, true), l2, u2, TupleFailure::kInnerLowerInnerUpper,
             pen1))
    return false;
  score -= noted(terms, PenaltyName::kDimers,
                 cappedTerm(std::max({pen6, pen5, pen4, pen2, pen3, pen1}), p.mMaxPenalty_3Dimer_Pairs));
  countSetTest(e, SetTest::Compatibility);

  const float gc = gcPercentOf(
      static_cast<float>(productGCCount(e, upper->mPos, upper->mLength, lower->mPos, lower->mLength)), length);
  const float innerGc = gcPercentOf(static_cast<float>(productGCCount(e, innerUpper->mPos, innerUpper->mLength,
                                                                      innerLower->mPos, innerLower->mLength)),
                                    innerLength);
  const float outerGcTerm = gcPenalty(p, gc), innerGcTerm = gcPenalty(p, innerGc);
  const float gcTerm = std::max(outerGcTerm, innerGcTerm);
  const float gcOfTerm = outerGcTerm >= innerGcTerm ? gc : innerGc;
  score -= noted(terms, gcLowPenalty(p, gcOfTerm) > 0.0f ? PenaltyName::kGCLow : PenaltyName::kGCHigh, gcTerm);
  const float outerTerm = tmOrPEPenalty(
      p, upper->mTm, lower->mTm, [&] { return perfectPE(e, std::string(u.view())); },
      [&] { return perfectPE(e, std::string(l.view())); });
  const float innerTerm = tmOrPEPenalty(
      p, innerUpper->mTm, innerLower->mTm, [&] { return perfectPE(e, std::string(u2.view())); },
      [&] { return perfectPE(e, std::string(l2.view())); });
  score -= noted(terms, p.mPenalizeTm ? PenaltyName::kTmDiff : PenaltyName::kPEDiff, std::max(outerTerm, innerTerm));
  const std::int16_t stored = storedScore(score);
  if (admissionChangesNothing(e, stored)) return false;
  const bool admitted = recorded(e, addQuadruple(e, upper, lower, innerUpper, innerLower, stored, gc, innerGc),
                                 terms, upper, lower, innerUpper, innerLower);
  e.pairSearchCache().mMinKnown = false;
  return admitted;
}

}  // namespace tavrel
