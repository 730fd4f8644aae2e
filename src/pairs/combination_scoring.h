// Scores of hand-made combinations: a primer pair, a pair with a probe (triple), outer and
// inner primer pairs (quadruple), for oligos that need not be in any result list.
//
// Each oligo is given by its letters (5' to 3' as synthesised: a lower-strand oligo is the
// reverse complement of its template stretch), its lowest template position and its own
// score. The score is the mean of the oligo scores (a probe counts four times) less the
// capped penalty terms of the pair candidate tests (candidate_tests.h): template loops in the
// product, dimers between the oligos, product GC, Tm or priming efficiency difference, and
// for triples and quadruples product size, gaps and the probe's Tm against the primers.
//
// Unlike the candidate tests a scorer never rejects for a dimer or a Tm window: it only
// lowers the score, and stops with 0 as soon as the running score reaches 0 after a stage.
// It touches neither the result list nor any counter; it may create the engine's priming
// efficiency calculator and it uses the work marks of the template loop records. The result is the score rounded half away from zero, never below 0.
//
// Texts must hold 1 to kMaxScoredOligo letters; any other length scores 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "pairs/penalty_terms.h"
#include "search/search_expert.h"

namespace tavrel {

// The longest text a scorer takes (the dimer and hairpin searches count in 16 bits).
inline constexpr std::int32_t kMaxScoredOligo = 32767;

struct ScoredOligo {
  std::string_view text;   // letters 5' to 3'
  std::int32_t pos = 0;    // lowest template position it covers
  std::int16_t score = 0;  // its own score
};

// When `terms` is given it receives the starting mean, each term that lowered the score (in
// the order subtracted) and, for a 0 given before any term, the reason.
float pairScore(SearchExpert& e, const ScoredOligo& upper, const ScoredOligo& lower,
                PenaltyBreakdown* terms = nullptr);
// Under the plain, forward-partner and reverse-partner methods the probe is ignored and the
// result is the pair score; under methods without probes (other than TaqMan and beacons) it
// is 0.
float tripleScore(SearchExpert& e, const ScoredOligo& upper, const ScoredOligo& lower, const ScoredOligo& probe,
                  bool probeIsUpper, PenaltyBreakdown* terms = nullptr);
float quadrupleScore(SearchExpert& e, const ScoredOligo& outerUpper, const ScoredOligo& outerLower,
                     const ScoredOligo& innerUpper, const ScoredOligo& innerLower, PenaltyBreakdown* terms = nullptr);

// The measures the scorers take of a text at its position: its melting temperature with the
// template site (rounded to tenths, 0 when no duplex forms), and its actual priming
// efficiency against the site (the text's own letters where the site leaves the template).
float scoredOligoTm(const SearchExpert& e, const ScoredOligo& o, bool upper);
std::int32_t scoredOligoPE(SearchExpert& e, const ScoredOligo& o, bool upper);

}  // namespace tavrel
