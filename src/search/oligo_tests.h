// The single-oligo tests: every enabled sub-search judges a candidate and adds its weight
// to the candidate's score.
//
// Three batteries run them:
//   - the strand battery (`testOligoOnStrand`), used by the oligo search for one candidate
//     in one role;
//   - the dual battery (`testOligoDual`), used by the TaqMan and beacon searches to judge a
//     candidate as a primer and as a probe at once;
//   - the single-oligo evaluation (`evaluateOligo`), used by the scoring of one oligo on
//     request, which never stops early.
//
// Result codes of the strand and dual batteries: 1 pass; 0 reject this candidate; -1 reject
// it and every longer candidate with the same start; -2 (ambiguous bases) the same, and in
// the beacon scan it also ends the probe role at that start.
//
// Weight forms (single precision, from the 16-bit weight, the acceptable value and the
// penalty): deviation w = score - |v - ok| x penalty; excess w = score - (v - ok) x penalty
// when v > ok; shortfall w = score - (ok - v) x penalty when v < ok. A weight is added only
// when positive.
#pragma once

#include <cstdint>

#include "priming/hfps_expert.h"
#include "search/records.h"
#include "search/search_expert.h"

namespace tavrel {

// ---- batteries ----

// The strand battery on candidate `o` (its mPos and mLength set) of the given strand. On
// success sets mTm and mScore (and the deferred share in mAux); counts passing tests in the
// strand's sub-search counters.
int testOligoOnStrand(SearchExpert& e, Oligo& o, bool upper);
// Runs the tests that the strand battery left for later on an oligo of a finished search's
// list (see `SearchExpert::deferCostlyTests`): a pending oligo gets the Tm and the score,
// normalized as the search normalizes, that the full battery gives, or is marked failed when
// one of those tests rejects it. Answers whether the oligo stands (settled and passing).
bool settleDeferredTests(SearchExpert& e, Oligo& o, bool upper);
// The first step of that: runs the hairpin and self-dimer tests of a pending oligo and leaves
// the false priming and homology searches for later (kSitesPending, the score a bound on what
// they leave), or settles it when those are off. Answers whether the oligo may still stand.
bool narrowDeferredTests(SearchExpert& e, Oligo& o, bool upper);

// The dual battery: asPrimer and asProbe are in/out (positive = the role is still alive);
// primerTm and probeTm receive each role's Tm term, which the caller adds to the score of
// the role it keeps.
int testOligoDual(SearchExpert& e, Oligo& o, bool upper, int& asPrimer, int& asProbe, float& primerTm,
                  float& probeTm);

// The single-oligo evaluation of `text` (oligo letters 5' to 3', `length` of them) placed
// at template index `start`, judged with the limits P. Returns the score without the
// deferred false-priming or homology share, which it leaves in `deferred`.
float evaluateOligo(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t start,
                    std::int32_t length, bool upper, bool primer, float& deferred);

// The starting value of the deferred share in the strand battery (and the single-oligo
// evaluation), and in the dual battery.
float deferredStart(const SearchExpert& e);
float deferredStartDual(const SearchExpert& e);

// ---- single-oligo forms used by the beacon scoring ----
// Each adds its weight to `acc` when positive and returns its pass code.

// Ambiguous bases of `text`: -1 when the degeneracy exceeds the engine's maximum.
int ambiguousBasesSingle(const SearchExpert& e, const char* text, std::int32_t length, float& acc);
// GC clamp: fails (0) when the most stable pentamer's dG (25 C, tenths) is above `limit`.
int gcClampSingle(const SearchExpert& e, const char* text, std::int32_t length, float limit, float& acc);
// Mononucleotide run: 1 or the reject code (-1, 0 for beacons).
int monoRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit, float& acc);
// Dinucleotide repeats: 1 or 0.
int diRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit, float& acc);
// Longest repeated stretch: 1 or the reject code (-1, 0 for beacons).
int sequenceRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit,
                          float& acc);

// ---- false priming and homology, also run against the sequences of other files ----

// The strand form of the false-priming (homology) test of candidate `o` with `finder`,
// lowering o.mAux to its weight. `otherTemplate`: the finder holds another sequence, so the
// best-site value is used in both searches (the candidate's own site is not in it).
// Returns 1 or 0.
int falsePrimingOnStrand(SearchExpert& e, Oligo& o, bool upper, HFPSExpert& finder, bool otherTemplate);
int homologyOnStrand(SearchExpert& e, Oligo& o, bool upper, HFPSExpert& finder, bool otherTemplate);

// The single-oligo forms on `text` (5' to 3'): `deferred` = min(deferred, weight); fails
// (0) when the measure exceeds `limit`.
int falsePrimingSingle(SearchExpert& e, const char* text, std::int32_t length, bool upper, HFPSExpert& finder,
                       std::int32_t limit, float& deferred, bool otherTemplate);
int homologySingle(SearchExpert& e, const char* text, std::int32_t length, bool upper, HFPSExpert& finder,
                   std::int32_t limit, float& deferred, bool otherTemplate);

// ---- shared pieces ----
// v rounded to tenths, halves away from zero.
float roundToTenths(float v);
// Raises the strand's counter of sub-search s by `by`, when the code names a counter.
void countSubsearchPass(StrandState& st, Subsearch s, int by = 1);
// Which sub-searches the engine has on and their counters' places, read through its
// predicates (a search keeps one in its structure cache while it runs).
SubsearchSnapshot subsearchSnapshot(const SearchExpert& e);

// ---- measures, exposed for the tests ----
// Longest run of equal letters counted as r - 1; most immediate repeats of a letter pair;
// longest stretch occurring at two start positions.
std::int32_t mononucleotideRun(const char* letters, std::int32_t length);
std::int32_t dinucleotideRepeats(const char* letters, std::int32_t length);
std::int32_t longestRepeat(const char* letters, std::int32_t length);

}  // namespace tavrel
