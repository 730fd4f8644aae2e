// The candidate tests of the pair search, and the product geometry and penalty terms that
// they share with the scorers of hand-made combinations.
//
// Every combination the pair search enumerates is judged by one test: a primer pair
// (`pairTest`), a partner of the saved primer (`savedPartnerTest`), primers with a probe
// (`probeTripleTest`), primers around the saved probe (`savedProbeTest`), a probe between
// the two selected primers (`selectedPrimersProbeTest`), outer and inner primers for nested
// PCR (`nestedTest`). A test rejects the candidate or scores it: the mean of the oligo
// scores (probes count four times in a triple) less capped penalties for template hairpin
// loops in the product, dimers between the oligos, product GC content, the Tm or priming
// efficiency difference of the primers, product size, gaps and the primer-probe Tm window.
// A scored candidate is offered to the result list (set_admission.h); the test answers
// whether it was admitted.
//
// All arithmetic is single-precision float. A cap is the 16-bit parameter as a float, and a
// capped term is min(term, cap).
//
// Oligos of the strand lists: an upper-strand oligo reads the template from mPos on; a
// lower-strand oligo is the reverse complement of the template stretch mPos .. mPos +
// mLength - 1. Where a side is "none" (a null oligo or a length of 0), it is a saved oligo
// of `PairSearchState`: the one side missing means `mSavedOligo`, both missing mean
// `mSelectedUpper` and `mSelectedLower`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/records.h"
#include "search/search_expert.h"
#include "search/search_parameters.h"

namespace tavrel {

// ---- product geometry ----

// Length of the product from the upper primer (u, lu) to the lower primer (l, ll) on a
// template of n letters: when the upper primer starts after the lower one ends, the product
// runs through the template's end (circular) and is max(l + ll, ll) + max(n - u, lu);
// otherwise l - u + ll when the primers do not overlap; 0 when they do.
std::int32_t productLength(std::int32_t sequenceLength, std::int32_t u, std::int32_t lu, std::int32_t l,
                           std::int32_t ll);
// The same for list oligos, a null side naming the saved oligo (see above).
std::int32_t productLength(const SearchExpert& e, const Oligo* upper, const Oligo* lower);

// Number of 'G' and 'C' letters in the product: both primers' letters and the template
// between them (through the template's end for a circular product). A length of 0 names a
// saved oligo, whose text is counted. 0 when the primers overlap. Template positions outside
// the template count nothing.
std::int32_t productGCCount(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll);

// Penalty of the template hairpin loops lying inside the product (u, lu) .. (l, ll); loops
// that overlap a more stable loop near them (within the template window) do not count.
// `stop` in: return 0 at the first loop more stable than the multiplex limit; out: whether
// such a loop was met. Uncapped. 0 without template loop records. `counted`, when given,
// receives the indices of the loops that added to the penalty.
float templateLoopPenalty(SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll,
                          bool& stop, std::vector<std::size_t>* counted = nullptr);

// ---- oligo texts and priming efficiency ----

// The letters of a list oligo 5' to 3' on its strand (positions outside the template read
// '*').
std::string oligoText(const SearchExpert& e, const Oligo& o, bool upper);
// A probe's text: its letters, with the 5' and 3' beacon arm texts joined under the beacon
// method (an unset arm adds nothing).
std::string probeText(const SearchExpert& e, const Oligo& o, bool upper);
// Perfect priming efficiency of a text, with the engine's calculator (made on first use).
std::int16_t perfectPE(SearchExpert& e, const std::string& text);
// The engine's priming-efficiency calculator, made on first use with the template's kind.
PECalculator& pairPECalculator(SearchExpert& e);

// ---- the dimer check ----

struct DimerCheck {
  float a = 0.0f;  // dG of the most stable dimer through x's 3' end (0 when none)
  float b = 0.0f;  // dG of the most stable dimer through y's 3' end (0 when none)
  float m = 0.0f;  // min(a, b)
  bool passes = true;      // not more stable than the multiplex 3'-dimer limit
  float penalty = 0.0f;    // uncapped dimer penalty (pairDimerPenalty)
};

// The dimers of x (top) with y (bottom) at the search temperature; `passes` compares m with
// m3DimLim of the multiplex parameters.
DimerCheck checkDimers(const SearchExpert& e, std::string_view x, std::string_view y);
// The penalty alone: 0 unless m is below mOK_3Dimer_Pairs, then (ok - m) x
// mPenalty_3Dimer_Pairs, doubled when the two ends differ by more than 1 kcal/mol.
float pairDimerPenalty(const SearchExpert& e, std::string_view x, std::string_view y);

// ---- penalty terms (each capped) ----

float cappedTerm(float term, std::int16_t cap);
// Product GC content below mOK_TemplateGCMin / above mOK_TemplateGCMax (0 when inside).
float gcLowPenalty(const SearchParameters& p, float gcPercent);
float gcHighPenalty(const SearchParameters& p, float gcPercent);
// Tm difference of two primers beyond mOK_TmDiff.
float tmDiffPenalty(const SearchParameters& p, float tm1, float tm2);
// Priming efficiency difference beyond mOK_PEDiff (absolute 16-bit difference).
float peDiffPenalty(const SearchParameters& p, std::int32_t pe1, std::int32_t pe2);
// Product length beyond mOK_PCRProductSize.
float productSizePenalty(const SearchParameters& p, std::int32_t length);
// Primer-probe or outer-inner gap beyond mOK_PrimersGap.
float gapPenalty(const SearchParameters& p, std::int32_t gap);
// |d - centre| x mPenalty_PrimerProbeDiff for one primer (d = probe Tm - primer Tm).
float primerProbePenalty(const SearchParameters& p, float d, float centre);
// |d - mOK_LoopPrimersDiff| x mPenalty_LoopPrimersDiff for one primer (d = |stem Tm - primer Tm|).
float loopPrimersPenalty(const SearchParameters& p, float d);

// ---- the candidate tests ----
// Each counts itself in the engine's pair-test counter (`pairTests()`), and answers whether
// the candidate entered the result list.

bool pairTest(SearchExpert& e, Oligo* upper, Oligo* lower, std::int32_t length);
// The saved oligo is the upper primer (candidate from the lower list) or the lower one.
bool savedPartnerTest(SearchExpert& e, Oligo* candidate, bool savedIsUpper, std::int32_t length);
// The template loop term of one product, once weighed (a product with a loop that stops the
// search is never kept).
struct LoopCell {
  bool known = false;
  float penalty = 0.0f;
};
// Exactly one of the two probes is given: from the upper or from the lower probe list. The
// cells, when given, hold the dimer checks of the two primers and of the probe with the upper
// and with the lower primer, and the primers' template loop term (read when known, else
// filled).
struct TripleCells {
  DimerCell* primers = nullptr;
  DimerCell* upperProbe = nullptr;
  DimerCell* lowerProbe = nullptr;
  LoopCell* loops = nullptr;
};
bool probeTripleTest(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* upperProbe, Oligo* lowerProbe,
                     std::int32_t length, const TripleCells& cells = {});
bool savedProbeTest(SearchExpert& e, Oligo* upper, Oligo* lower, std::int32_t length);
bool selectedPrimersProbeTest(SearchExpert& e, Oligo* probe, bool probeIsUpper, std::int32_t length);
// The cells an enumeration keeps for the checks it meets again and again: the outer pair's
// dimer check and template loop term, the checks of the inner upper primer with each outer
// primer, and of the outer upper primer with the inner lower one. The other checks are kept
// in the search's table (`nestedDimerCell`).
struct QuadrupleCells {
  DimerCell* primers = nullptr;
  DimerCell* upperInner = nullptr;       // outer upper with inner upper
  DimerCell* lowerInner = nullptr;       // outer lower with inner upper
  DimerCell* upperInnerLower = nullptr;  // outer upper with inner lower
  LoopCell* loops = nullptr;
};
bool nestedTest(SearchExpert& e, Oligo* upper, Oligo* lower, Oligo* innerUpper, Oligo* innerLower,
                std::int32_t length, std::int32_t innerLength, const QuadrupleCells& cells = {});
// The nested search's cell for a dimer check of two list primers (a's text as an upper primer
// when aUpper, else as a lower one; b's likewise): with the work tables, kept for the search;
// without them, or when the table takes no new check, none (the check is then made on its
// own). Cells stay in place until `prepareNestedDimers`.
DimerCell* nestedDimerCell(SearchExpert& e, const Oligo* a, bool aUpper, const Oligo* b, bool bUpper);
// Grows the table or starts it afresh as it fills; only where no cell of it is held.
void prepareNestedDimers(SearchExpert& e);

// ---- bounds on what a primer pair can still change ----
// For a caller that reads only the result list (not the counters): once the list is full, a
// pair whose score cannot rise above the list's lowest score would be appended and removed
// again at once (or, as a duplicate, not replace the entry), so its test changes nothing.

// Whether no term `pairTest` subtracts can be negative (every weight and cap of the template
// loop, dimer, GC and Tm or PE difference terms at least 0): then no pair stores more than
// `pairScoreBound` of its primer scores.
bool pairTermsNeverRaise(const SearchParameters& p);
// The score stored for a mean of `upperScore` and `lowerScore` before any penalty, computed
// as `pairTest` does.
std::int16_t pairScoreBound(float upperScore, float lowerScore);
// The same for `nestedTest`: the terms above and the two gap terms (their weight and cap at
// least 0); then no quadruple stores more than `quadrupleScoreBound` of its primer scores.
bool nestedTermsNeverRaise(const SearchParameters& p);
std::int16_t quadrupleScoreBound(float upperScore, float lowerScore, float innerUpperScore, float innerLowerScore);
// The same for `probeTripleTest`: the terms of `pairTermsNeverRaise`, the probe window's
// (primer-probe or loop-primers Tm), the product size and the gap term; the bound is that of
// the triple's weighted mean before any penalty.
bool tripleTermsNeverRaise(const SearchParameters& p);
std::int16_t tripleScoreBound(float upperScore, float lowerScore, float probeScore);
// Whether a probe passes the triple's Tm window with the two primers (TaqMan: the probe's Tm
// against each primer's; beacons: the stem's), the first thing `probeTripleTest` checks.
class TripleWindow {
 public:
  explicit TripleWindow(const SearchExpert& e);
  bool fits(const Oligo& upper, const Oligo& lower, const Oligo& probe) const;

 private:
  const MplxParams& mMplx;
  bool mTaqMan, mBeacons;
};
// The score `pairTest` would store for the pair from its oligos' scores as they stand, or -1
// when the test rejects the pair (the dimer check, or a loop more stable than the limit).
// The template loop term (which only lowers a score) is left out, or weighed, or weighed when
// the loops found on demand are found there already, but for a chunk or so. Nothing is
// counted or admitted.
enum class LoopTerm { kLeftOut, kWeighed, kIfFound };
std::int16_t pairScoreOfTerms(SearchExpert& e, const Oligo& upper, const Oligo& lower, std::int32_t length,
                              LoopTerm loops);
// Whether the result list is full (at least mMaxPair entries, and at least one) and, when it
// is, its lowest score.
bool fullListLowest(SearchExpert& e, std::int16_t& lowest);

}  // namespace tavrel
