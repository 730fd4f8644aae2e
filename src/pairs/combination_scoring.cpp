/*
 * Scores a given combination of oligos: a primer pair, a pair with a probe, or outer and inner
 * primers. Each scorer starts a Running at the mean of the oligo scores, gives 0 with a reason
 * when letters, positions or method do not fit, then subtracts the penalty terms of
 * candidate_tests.h and stops once the score is no longer above 0. The same Running fills the
 * caller's optional breakdown, so the order of the subtractions decides which terms a stopped
 * score shows. Tms and priming efficiencies are worked out from the oligo's text and its template
 * site.
 */
#include "pairs/combination_scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "chem/hairpin.h"
#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "pairs/candidate_tests.h"
#include "search/oligo_tests.h"

namespace tavrel {

namespace {

// Gaps are computed in 64 bits because two 32-bit positions can differ by more than 32 bits hold;
// a gap of 4,000,000,000 becomes 2,147,483,647 instead of wrapping to a negative number.
std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t lengthOf(const ScoredOligo& o) { return static_cast<std::int32_t>(o.text.size()); }

// The scorers check this before they call lengthOf or productLength, so the lengths used there are
// at least 1. That matters because a length of 0 would name a saved oligo in productGCCount.
bool usable(const ScoredOligo& o) { return !o.text.empty() && o.text.size() <= static_cast<std::size_t>(kMaxScoredOligo); }

// The running score of one scorer and the terms it has subtracted.
struct Running {
  float score = 0.0f;
  // Null when the caller wants no breakdown; the object belongs to the caller.
  PenaltyBreakdown* terms = nullptr;

  // Resets the caller's breakdown, so terms of an earlier call do not linger. As the scorers
  // construct this before their checks, even a rejected combination shows its starting mean.
  Running(float start, PenaltyBreakdown* b) : score(start), terms(b) {
    if (terms != nullptr) *terms = PenaltyBreakdown{start, {}, {}};
  }
  // Subtracts a term; false when the score has reached 0 (the scorer then stops).
  bool subtract(const char* name, float value) {
    score -= noted(terms, name, value);
    return score > 0.0f;
  }
  // The result is 0 whatever score was reached, and terms already noted stay in the breakdown
  // beside the reason.
  float cutOff(const char* why) {
    if (terms != nullptr) terms->cutOff = why;
    return 0.0f;
  }
  float result() const { return score > 0.0f ? roundHalfAway(score) : 0.0f; }
};

// The template loop term over a product (no rejection), when the sub-search is on.
float templateLoopTerm(SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll) {
  if (!e.subsearchOn(Subsearch::HighSecondaryStructureRegions)) return 0.0f;
  // Passed in as false, so a loop beyond the multiplex limit does not end the sum early, and the
  // answer left in it is ignored: here such a loop only costs points, up to the cap.
  bool stop = false;
  return cappedTerm(templateLoopPenalty(e, u, lu, l, ll, stop), e.params().mMaxPenalty_TemplateLoopDG);
}

// GC percent of the product from (u, lu) to (l, ll) of the given length: the template's G
// and C letters, and the expected content for product positions beyond either template end.
float productGCPercent(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll,
                       std::int32_t length) {
  // productGCCount counts nothing for positions off the template, so those between the primers are
  // estimated. With u = -30, lu = 20 and the lower primer inside the template, positions -10 to -1
  // are outside; a mGCContent of 0.5 adds 5 to the count.
  const float count = static_cast<float>(productGCCount(e, u, lu, l, ll));
  std::int64_t outside = 0;
  if (std::int64_t{u} + lu < 0) outside += -(std::int64_t{u} + lu);
  if (l > e.sequenceLength()) outside += std::int64_t{l} - e.sequenceLength();
  const float total = count + static_cast<float>(outside) * e.params().mGCContent;
  return length > 0 ? total * 100.0f / static_cast<float>(length) : 0.0f;
}

// Also answers the high name when the content is within limits and the term is 0.
const char* gcTermName(const SearchParameters& p, float gc) {
  return gcLowPenalty(p, gc) > 0.0f ? PenaltyName::kGCLow : PenaltyName::kGCHigh;
}

// The Tm difference term of two Tms (penalising Tm differences), else the priming efficiency
// term of two efficiencies (penalising those), else 0; the name of the term applied.
struct DiffTerm {
  float value = 0.0f;
  const char* name = PenaltyName::kTmDiff;
};

// The order of the arguments matters: a is measured as an upper-strand oligo and b as a
// lower-strand one. mPenalizeTm wins when both flags are set, and the other measure is then not
// computed.
DiffTerm diffTerm(SearchExpert& e, const ScoredOligo& a, const ScoredOligo& b) {
  const SearchParameters& p = e.params();
  if (p.mPenalizeTm) return {tmDiffPenalty(p, scoredOligoTm(e, a, true), scoredOligoTm(e, b, false)), PenaltyName::kTmDiff};
  if (p.mPenalize) return {peDiffPenalty(p, scoredOligoPE(e, a, true), scoredOligoPE(e, b, false)), PenaltyName::kPEDiff};
  return {};
}

// Whether two template stretches share a position.
bool overlap(const ScoredOligo& a, const ScoredOligo& b) {
  // The stretches are half-open, so oligos that merely touch do not overlap: position 10 with
  // length 20 ends before position 30.
  return std::int64_t{a.pos} < std::int64_t{b.pos} + lengthOf(b) && std::int64_t{b.pos} < std::int64_t{a.pos} + lengthOf(a);
}

// Uncapped, and without the multiplex limit check; callers take the largest over their oligo pairs
// first and cap afterwards.
float dimerPenalty(const SearchExpert& e, const ScoredOligo& x, const ScoredOligo& y) {
  return pairDimerPenalty(e, x.text, y.text);
}

// The stem of a beacon: when the text's most stable hairpin pairs its first letter with its
// last, that hairpin's Tm rounded to tenths.
bool beaconStemTm(const SearchExpert& e, std::string_view text, float& stemTm) {
  if (text.size() < 2) return false;
  // The view need not end in a null character, which the C string passed below requires.
  const std::string letters(text);
  HairpinStore store(false);
  const SearchParameters& p = e.params();
  const std::int16_t stored = findHairpins(store, letters.c_str(), static_cast<std::int16_t>(letters.size()), p.mDegrC,
                                           hairpinLoopScale(p.mSaltConc), false, false, true, true, e.rna());
  const HairpinRecord& best = store[0];
  // The stem must close the whole text: for 25 letters the hairpin has to pair position 0 with
  // position 24. Otherwise stemTm is left as the caller set it.
  if (stored < 1 || best.span <= 0 || best.pos != 0 || best.cpos != static_cast<std::int32_t>(letters.size()) - 1)
    return false;
  stemTm = roundToTenths(best.Tm);
  return true;
}

}  // namespace

// Tm of the text against the template stretch at its own position, so mismatches with the template
// count. 0 stands both for an unusable oligo and for no duplex found.
float scoredOligoTm(const SearchExpert& e, const ScoredOligo& o, bool upper) {
  if (!usable(o)) return 0.0f;
  const SearchParameters& p = e.params();
  const std::string text(o.text);
  const TargetDuplexResult d = oligoTargetDuplex(text.c_str(), e.sequence(), e.sequenceLength(), o.pos, lengthOf(o),
                                                 p.mDegrC, p.mLnConc, p.mLogSaltConc, upper, e.rna());
  return d.found ? roundToTenths(d.Tm) : 0.0f;
}

std::int32_t scoredOligoPE(SearchExpert& e, const ScoredOligo& o, bool upper) {
  if (!usable(o)) return 0;
  const std::string text(o.text);
  const std::int64_t n = lengthOf(o);
  // Starting from the oligo's own letters makes positions beyond the template ends count as
  // matches.
  std::string site(text);
  for (std::int64_t i = 0; i < n; ++i) {
    // A lower-strand oligo reads its stretch backwards: at position 100 with 20 letters, its first
    // letter faces template position 119 and its last faces 100.
    const std::int64_t at = upper ? std::int64_t{o.pos} + i : std::int64_t{o.pos} + n - 1 - i;
    if (at < 0 || at >= e.sequenceLength()) continue;
    const char c = e.sequence()[at];
    site[static_cast<std::size_t>(i)] = upper ? c : complementBase(c, e.rna());
  }
  return pairPECalculator(e).actualPE(text.c_str(), site.c_str(), '-');
}

// The checks run from letters to overlap to score, and the first that fails gives the reason.
float pairScore(SearchExpert& e, const ScoredOligo& upper, const ScoredOligo& lower, PenaltyBreakdown* terms) {
  const SearchParameters& p = e.params();
  Running run((upper.score + lower.score) * 0.5f, terms);
  if (!usable(upper) || !usable(lower)) return run.cutOff("an oligo without letters or too long");
  const std::int32_t lu = lengthOf(upper), ll = lengthOf(lower);
  const std::int32_t length = productLength(e.sequenceLength(), upper.pos, lu, lower.pos, ll);
  if (length == 0) return run.cutOff("the primers overlap");
  if (!(run.score > 0.0f)) return run.cutOff("the oligo scores are 0");

  if (!run.subtract(PenaltyName::kTemplateLoops, templateLoopTerm(e, upper.pos, lu, lower.pos, ll))) return 0.0f;
  if (!run.subtract(PenaltyName::kDimers, cappedTerm(dimerPenalty(e, upper, lower), p.mMaxPenalty_3Dimer_Pairs)))
    return 0.0f;
  const float gc = productGCPercent(e, upper.pos, lu, lower.pos, ll, length);
  // The result can be ignored because the next subtraction tests the same running score.
  run.subtract(PenaltyName::kGCLow, gcLowPenalty(p, gc));
  if (!run.subtract(PenaltyName::kGCHigh, gcHighPenalty(p, gc))) return 0.0f;
  const DiffTerm diff = diffTerm(e, upper, lower);
  // No check is needed after the last term, as result() turns a score at or below 0 into 0.
  run.subtract(diff.name, diff.value);
  return run.result();
}

float tripleScore(SearchExpert& e, const ScoredOligo& upper, const ScoredOligo& lower, const ScoredOligo& probe,
                  bool probeIsUpper, PenaltyBreakdown* terms) {
  const SearchParameters& p = e.params();
  const std::int8_t m = p.mSearchMethod;
  // For the methods that pair primers only, the probe is ignored entirely, its score included.
  if (isMethod(m, Method::CompatiblePairs) || isMethod(m, Method::CompatibleWithForward) ||
      isMethod(m, Method::CompatibleWithReverse))
    return pairScore(e, upper, lower, terms);
  const bool beacons = isMethod(m, Method::Beacons);
  const bool taqMan = isMethod(m, Method::TaqMan) || isMethod(m, Method::TaqManCompatibleWithUpper) ||
                      isMethod(m, Method::TaqManCompatibleWithLower) ||
                      isMethod(m, Method::TaqManCompatibleWithSelectedPrimers);

  // The probe weighs four times a primer: scores of 600, 600 and 900 start at (1200 + 3600) / 6 =
  // 800.
  Running run(((upper.score + lower.score) + 4.0f * probe.score) / 6.0f, terms);
  if (!taqMan && !beacons) return run.cutOff("the search method has no probes");
  if (!usable(upper) || !usable(lower) || !usable(probe)) return run.cutOff("an oligo without letters or too long");
  const std::int32_t lu = lengthOf(upper), ll = lengthOf(lower), lp = lengthOf(probe);
  // A length of 0 needs no check of its own, since the probe test below already rejects
  // overlapping primers.
  const std::int32_t length = productLength(e.sequenceLength(), upper.pos, lu, lower.pos, ll);
  if (!(run.score > 0.0f)) return run.cutOff("the oligo scores are 0");
  // The probe lies between the primers; it may touch either of them.
  if (std::int64_t{probe.pos} < std::int64_t{upper.pos} + lu || std::int64_t{probe.pos} + lp > lower.pos)
    return run.cutOff("the probe does not lie between the primers");

  if (!run.subtract(PenaltyName::kProductSize, productSizePenalty(p, length))) return 0.0f;
  if (!run.subtract(PenaltyName::kTemplateLoops, templateLoopTerm(e, upper.pos, lu, lower.pos, ll))) return 0.0f;
  // Only the tighter side counts. An upper primer at 100 with 20 letters, a probe at 130 with 25
  // and a lower primer at 175 leave gaps of 10 and 20, so 10 is used.
  const std::int64_t gap = std::min(std::int64_t{probe.pos} - lu - upper.pos, std::int64_t{lower.pos} - lp - probe.pos);
  if (!run.subtract(PenaltyName::kGap, gapPenalty(p, clampToInt32(gap)))) return 0.0f;
  const float dimers =
      std::max({dimerPenalty(e, upper, lower), dimerPenalty(e, upper, probe), dimerPenalty(e, lower, probe)});
  if (!run.subtract(PenaltyName::kDimers, cappedTerm(dimers, p.mMaxPenalty_3Dimer_Pairs))) return 0.0f;
  const float gc = productGCPercent(e, upper.pos, lu, lower.pos, ll, length);
  run.subtract(PenaltyName::kGCLow, gcLowPenalty(p, gc));
  if (!run.subtract(PenaltyName::kGCHigh, gcHighPenalty(p, gc))) return 0.0f;

  const float tmU = scoredOligoTm(e, upper, true), tmL = scoredOligoTm(e, lower, false);
  const float tmP = scoredOligoTm(e, probe, probeIsUpper);
  float stemTm = 0.0f;
  // A beacon without an end-to-end stem skips both the cut-off and the loop-primer term.
  if (beacons && beaconStemTm(e, probe.text, stemTm)) {
    // A beacon whose stem melts far from the probe itself does not work as one.
    if (std::fabs(stemTm - tmP) > 2.0f) return run.cutOff("the beacon's stem Tm differs from its Tm by more than 2");
    // The primer further from the wanted difference decides. With a stem at 65, primers at 58 and
    // 60 and a wanted difference of 5, the deviations are 2 and 0, so d is 2.
    const float d = std::max(std::fabs(std::fabs(stemTm - tmU) - p.mOK_LoopPrimersDiff),
                             std::fabs(std::fabs(stemTm - tmL) - p.mOK_LoopPrimersDiff));
    if (!run.subtract(PenaltyName::kLoopPrimersTm,
                      cappedTerm(d * p.mPenalty_LoopPrimersDiff, p.mMaxPenalty_LoopPrimersDiff)))
      return 0.0f;
  }
  if (taqMan) {
    // The difference is signed, probe minus primer, so a probe cooler than the primer is not
    // treated like a hotter one. Each primer has its own capped term.
    run.subtract(PenaltyName::kPrimerProbeTm, primerProbePenalty(p, tmP - tmU, p.mOK_PrimerProbeDiff));
    run.subtract(PenaltyName::kPrimerProbeTm, primerProbePenalty(p, tmP - tmL, p.mOK_PrimerProbeDiff));
  }
  // Same precedence as diffTerm, but reusing the Tms computed above; keep the two in step.
  if (p.mPenalizeTm) {
    run.subtract(PenaltyName::kTmDiff, tmDiffPenalty(p, tmU, tmL));
  } else if (p.mPenalize) {
    run.subtract(PenaltyName::kPEDiff, peDiffPenalty(p, scoredOligoPE(e, upper, true), scoredOligoPE(e, lower, false)));
  }
  return run.result();
}

float quadrupleScore(SearchExpert& e, const ScoredOligo& outerUpper, const ScoredOligo& outerLower,
                     const ScoredOligo& innerUpper, const ScoredOligo& innerLower, PenaltyBreakdown* terms) {
  const SearchParameters& p = e.params();
  const ScoredOligo &U = outerUpper, &L = outerLower, &U2 = innerUpper, &L2 = innerLower;
  Running run((U.score + L.score + U2.score + L2.score) * 0.25f, terms);
  if (!usable(U) || !usable(L) || !usable(U2) || !usable(L2)) return run.cutOff("an oligo without letters or too long");
  const std::int32_t n = e.sequenceLength();
  const std::int32_t length = productLength(n, U.pos, lengthOf(U), L.pos, lengthOf(L));
  const std::int32_t innerLength = productLength(n, U2.pos, lengthOf(U2), L2.pos, lengthOf(L2));
  if (length == 0 || innerLength == 0) return run.cutOff("primers of a pair overlap");
  if (!(run.score > 0.0f)) return run.cutOff("the oligo scores are 0");
  // Start positions are compared strictly, so equal starts are rejected too. With the overlap test
  // that follows, this keeps both outer-inner gaps at 0 or more.
  if (U.pos >= L.pos || U2.pos >= L.pos || U.pos >= U2.pos || L2.pos >= L.pos)
    return run.cutOff("the primers are not in the order outer, inner, inner, outer");
  if (overlap(U, U2) || overlap(L, L2)) return run.cutOff("an inner primer overlaps its outer primer");

  if (!run.subtract(PenaltyName::kTemplateLoops, templateLoopTerm(e, U.pos, lengthOf(U), L.pos, lengthOf(L))))
    return 0.0f;
  // Unlike the probe gaps of a triple, both sides are penalised, each with its own cap. An outer
  // primer at 100 with 20 letters and an inner one at 150 give a gap of 30.
  run.subtract(PenaltyName::kGap, gapPenalty(p, clampToInt32(std::int64_t{U2.pos} - (std::int64_t{U.pos} + lengthOf(U)))));
  if (!run.subtract(PenaltyName::kGap,
                    gapPenalty(p, clampToInt32(std::int64_t{L.pos} - (std::int64_t{L2.pos} + lengthOf(L2))))))
    return 0.0f;
  // All six pairings of the four primers are tried, and only the worst is charged.
  const float dimers = std::max({dimerPenalty(e, U, L), dimerPenalty(e, U, U2), dimerPenalty(e, L, U2),
                                 dimerPenalty(e, U, L2), dimerPenalty(e, L, L2), dimerPenalty(e, U2, L2)});
  if (!run.subtract(PenaltyName::kDimers, cappedTerm(dimers, p.mMaxPenalty_3Dimer_Pairs))) return 0.0f;
  const float gc = productGCPercent(e, U.pos, lengthOf(U), L.pos, lengthOf(L), length);
  const float innerGc = productGCPercent(e, U2.pos, lengthOf(U2), L2.pos, lengthOf(L2), innerLength);
  const float outerTerm = gcLowPenalty(p, gc) + gcHighPenalty(p, gc);
  const float innerTerm = gcLowPenalty(p, innerGc) + gcHighPenalty(p, innerGc);
  // Only the worse product is charged, under the name that fits its own GC content; a tie goes to
  // the outer one.
  if (!run.subtract(gcTermName(p, outerTerm >= innerTerm ? gc : innerGc), std::max(outerTerm, innerTerm))) return 0.0f;
  const DiffTerm outerDiff = diffTerm(e, U, L), innerDiff = diffTerm(e, U2, L2);
  // Both differences come from the same parameters and so carry the same name, whichever value is
  // larger.
  run.subtract(outerDiff.name, std::max(outerDiff.value, innerDiff.value));
  return run.result();
}

}  // namespace tavrel
