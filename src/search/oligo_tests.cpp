#include "search/oligo_tests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/pair_table.h"
#include "chem/target_duplex.h"
#include "search/oligo_scoring.h"

namespace tavrel {

float roundToTenths(float v) { return roundHalfAway(10.0f * v) / 10.0f; }

namespace {

// Raises the strand's counter at index i (a sub-search's code), when there is one.
void countPassAt(StrandState& st, int i, int by) {
  if (i >= 0 && static_cast<std::size_t>(i) < st.mSubsearchHits.size()) st.mSubsearchHits[static_cast<std::size_t>(i)] += by;
}

}  // namespace

void countSubsearchPass(StrandState& st, Subsearch s, int by) { countPassAt(st, subsearchIndex(s), by); }

SubsearchSnapshot subsearchSnapshot(const SearchExpert& e) {
  SubsearchSnapshot s;
  for (int k = 0; k < kSubsearchCount; ++k) {
    const auto sub = static_cast<Subsearch>(k);
    if (e.subsearchOn(sub)) s.on |= 1u << k;
    s.index[static_cast<std::size_t>(k)] = subsearchIndex(sub);
  }
  s.deferredStart = deferredStart(e);
  s.deferredStartDual = deferredStartDual(e);
  s.tmTargetShifted = isMethod(e.params().mSearchMethod, Method::TaqManCompatibleWithSelectedPrimers);
  return s;
}

namespace {

// ---- small helpers ------------------------------------------------------------------------

// Oligo records hold at most 255 letters, so the strand forms keep their letters on the stack.
constexpr int kMaxOligoLetters = 255;

// Texts of the single-oligo evaluation feed the hairpin and dimer searches, whose lengths are
// 16-bit; longer texts are not evaluated.
constexpr std::int32_t kMaxTextLength = std::numeric_limits<std::int16_t>::max();

// The k of a k-mer table of 4^k 16-bit entries that is worth holding.
constexpr int kMaxTableK = 12;

// Weights of the 3'-end k-mers, from the 3' end inward.
constexpr float kFrequencyWeights[5] = {1.4f, 1.2f, 1.0f, 0.8f, 0.6f};

// round(10 x v) / 10, halves away from zero.

void addPositive(float& acc, float w) {
  if (w > 0.0f) acc += w;
}

// The three weight forms, in single precision.
float deviationWeight(std::int16_t score, float v, float ok, float penalty) {
  return static_cast<float>(score) - std::fabs(v - ok) * penalty;
}
float excessWeight(std::int16_t score, float v, float ok, float penalty) {
  return v > ok ? static_cast<float>(score) - (v - ok) * penalty : static_cast<float>(score);
}
float shortfallWeight(float w, float v, float ok, float penalty) {
  return v < ok ? w - (ok - v) * penalty : w;
}


// The reject code of the repeat tests: the molecular beacon scan still tries longer
// candidates at the same start (their stems change the picture), every other scan does not.
int repeatRejectCode(const SearchExpert& e) { return isMethod(e.params().mSearchMethod, Method::Beacons) ? 0 : -1; }

// Value of a per-position graph; positions the graph does not cover count 0 (the caller may
// hand a graph shorter than the template, or none).
float graphAt(const std::vector<std::int16_t>& graph, std::int32_t i) {
  return (i >= 0 && static_cast<std::size_t>(i) < graph.size()) ? static_cast<float>(graph[static_cast<std::size_t>(i)])
                                                                 : 0.0f;
}

// The largest of 0 and the graph's values at first .. last (positions it does not cover
// count 0).
float graphMaxAtLeastZero(const std::vector<std::int16_t>& graph, std::int32_t first, std::int32_t last) {
  if (first < 0 || last >= static_cast<std::int32_t>(graph.size())) {
    float m = 0.0f;
    for (std::int32_t i = first; i <= last; ++i) m = std::max(m, graphAt(graph, i));
    return m;
  }
  std::int16_t m = 0;
  for (std::int32_t i = first; i <= last; ++i) m = std::max(m, graph[static_cast<std::size_t>(i)]);
  return static_cast<float>(m);
}

// The length term: the weight less the penalty per letter of distance from the middle of the
// strand's length range; 0 when not positive.
float lengthTerm(const SearchParameters& p, const StrandSearchParams& P, std::int32_t length) {
  const std::int32_t middle = (P.mMinOligoLength + P.mMaxOligoLength) / 2;
  const std::int32_t d = std::abs(length - middle);
  const float w = static_cast<float>(p.mScore_OligoLength) - static_cast<float>(d) * p.mPenalty_OligoLength;
  return w > 0.0f ? w : 0.0f;
}

// ---- measures (each may stop as soon as its value exceeds `stopAbove`) --------------------

// Bit k: l[k] equals l[k + step], for k < n - step (at most 64 of them).
std::uint64_t sameLetterMask(const char* l, std::int32_t n, std::int32_t step) {
  std::uint64_t mask = 0;
  std::int32_t k = 0;
#if defined(__SSE2__)
  // Sixteen comparisons at a time, reading only letters before n.
  auto block = [&](std::int32_t at) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + at + step));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))} << at;
  };
  if (n - step >= 16) {
    for (; k + 16 + step <= n; k += 16) block(k);
    // The rest in one block that overlaps the last one.
    if (k + step < n) {
      block(n - step - 16);
      k = n - step;
    }
  }
#endif
  for (; k + step < n; ++k) mask |= std::uint64_t{l[k] == l[k + step]} << k;
  return mask;
}

// The length of the longest run of set bits: each step shortens every run by one.
std::int32_t longestRun(std::uint64_t bits) {
  std::int32_t length = 0;
  for (; bits != 0; ++length) bits &= bits >> 1;
  return length;
}

// The longest run of letters equal to the one before, as a scan that stops once the run is
// above `stopAbove` reports it (then the first value above it).
std::int32_t monoRun(const char* l, std::int32_t n, std::int32_t stopAbove) {
  std::int32_t best = 0;
  if (n <= 65) {
    best = longestRun(sameLetterMask(l, n, 1));
  } else {
    std::int32_t run = 0;
    for (std::int32_t i = 0; i + 1 < n; ++i) {
      run = l[i] == l[i + 1] ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(best, std::max<std::int64_t>(std::int64_t{stopAbove} + 1, 1)));
}

// The pair at i repeats at i + 2, i + 4, ... while every letter equals the one two before it:
// with r the number of consecutive positions from i + 2 on whose letter equals the one two
// before, the count is r / 2, counted for pairs that end before the last letter. The largest
// is half the longest run of such positions: a run that starts at the last letter has one
// position, and counts 0 either way.
std::int32_t diRepeats(const char* l, std::int32_t n, std::int32_t) {
  if (n <= 66) return longestRun(sameLetterMask(l, n, 2)) / 2;
  std::int32_t best = 0;
  std::int32_t run = 0;  // consecutive positions from j on whose letter equals the one two before
  for (std::int32_t j = n - 1; j >= 2; --j) {
    run = l[j] == l[j - 2] ? run + 1 : 0;
    if (j - 2 + 3 < n) best = std::max(best, run / 2);
  }
  return best;
}

// The common prefix of the suffixes at i and i + d is the run of equal letters along shift d
// starting at i, so the largest one over all i < j is the longest such run over all shifts:
// O(n^2) letter comparisons instead of one prefix walk per pair.
std::int32_t repeatLength(const char* l, std::int32_t n, std::int32_t stopAbove) {
  std::int32_t best = 0;
  for (std::int32_t d = 1; n - d > best; ++d) {
    std::int32_t run = 0;
    for (std::int32_t k = 0; k + d < n; ++k) {
      if (l[k] != l[k + d]) {
        run = 0;
        continue;
      }
      if (++run > best) {
        best = run;
        if (best > stopAbove) return best;
      }
    }
  }
  return best;
}

// Smallest pentamer free energy (25 C, no end terms) of the text, starting from 0, in tenths.
float mostStablePentamer(const char* text, std::int32_t length, bool rna) {
  float g = 0.0f;
  for (std::int32_t i = 0; i + 5 <= length; ++i) g = std::min(g, oligoDG(text, i, 5, 25.0f, rna, false));
  return roundToTenths(g);
}

// Free energy (25 C, no end terms) of the five letters from `start`, in tenths; 0 for a text
// shorter than five letters.
float pentamerDG(const char* text, std::int32_t length, std::int32_t start, bool rna) {
  if (length < 5) return 0.0f;
  return roundToTenths(oligoDG(text, start, 5, 25.0f, rna, false));
}

// ---- sequence constraints ----------------------------------------------------------------

struct ConstraintTexts {
  const std::string* five;
  const std::string* three;
};

// The constraint texts of one strand's oligos (siRNA texts replace the upper ones at setup).
ConstraintTexts oligoTexts(const SearchParameters& p, bool upper) {
  return upper ? ConstraintTexts{&p.m5UpperOligo, &p.m3UpperOligo} : ConstraintTexts{&p.m5LowerOligo, &p.m3LowerOligo};
}
ConstraintTexts probeTexts(const SearchParameters& p) { return {&p.m5TaqManProbe, &p.m3TaqManProbe}; }

// 1 when both texts match (an empty text always does); otherwise `longer` for a text longer
// than the oligo, `mismatch5` or `mismatch3` for a letter that does not match.
int matchConstraints(const char* letters, std::int32_t length, ConstraintTexts t, int mismatch5, int mismatch3,
                     int longer5, int longer3) {
  const std::string& five = *t.five;
  if (!five.empty()) {
    if (static_cast<std::int64_t>(five.size()) > length) return longer5;
    for (std::size_t i = 0; i < five.size(); ++i)
      if (!matchesDegenerate(five[i], letters[i])) return mismatch5;
  }
  const std::string& three = *t.three;
  if (!three.empty()) {
    if (static_cast<std::int64_t>(three.size()) > length) return longer3;
    const char* end = letters + length;
    const std::size_t n = three.size();
    for (std::size_t i = 1; i <= n; ++i)
      if (!matchesDegenerate(three[n - i], end[-static_cast<std::ptrdiff_t>(i)])) return mismatch3;
  }
  return 1;
}

// Strand forms: the mismatch at the end that sits at the candidate's start position in the
// template (the 5' end of an upper oligo, the 3' end of a lower one) rules out every longer
// candidate at that start (-1); a mismatch at the other end only this one (0).
int strandConstraints(const char* letters, std::int32_t length, ConstraintTexts t, bool upper) {
  return matchConstraints(letters, length, t, upper ? -1 : 0, upper ? 0 : -1, 0, 0);
}

// ---- hairpins and dimers -------------------------------------------------------------------

// The hairpin store of the searches, one per thread, so that the scan allocates nothing per
// candidate.
HairpinStore& hairpinScratch() {
  thread_local HairpinStore store(false);
  return store;
}

struct HairpinOutcome {
  bool tooStable;     // slot 0 below the hairpin limit or slot 1 below the 3'-end limit
  bool has3EndLoop;   // slot 1 holds a hairpin
  float weight;       // the combined weight (may be negative)
  LeastDG best, at3;  // the most stable hairpin (slot 0) and 3'-end hairpin (slot 1)
};

// Where a candidate's letters come from: its strand and the template positions of its 5'- and
// 3'-terminal letters (the keys of the structure cache).
struct CandidateEnds {
  bool upper;
  std::int32_t five;
  std::int32_t three;
  // The DNA pairing of the oligo letters with themselves, built when first needed.
  DiagonalPairing* dnaPairing;
  bool dnaPairingBuilt = false;
  // What the structure cache keeps for the two ends, looked up when first needed.
  EndStructures* fiveKept = nullptr;
  EndStructures* threeKept = nullptr;
  bool looked = false;
};

// The cache's entries for both ends of the candidate; false when the cache cannot answer.
bool keptEnds(StructureCache& cache, CandidateEnds& ends) {
  if (!ends.looked) {
    ends.looked = true;
    ends.fiveKept = cache.at(ends.upper, StructureCache::End::FivePrime, ends.five);
    ends.threeKept = cache.at(ends.upper, StructureCache::End::ThreePrime, ends.three);
  }
  return ends.fiveKept != nullptr && ends.threeKept != nullptr && !ends.fiveKept->unusable &&
         !ends.threeKept->unusable;
}

const DiagonalPairing& dnaPairingOf(CandidateEnds& ends, const char* letters, std::int32_t length) {
  if (!ends.dnaPairingBuilt) {
    ends.dnaPairing->build(letters, length, letters, length, false);
    ends.dnaPairingBuilt = true;
  }
  return *ends.dnaPairing;
}

// The most stable hairpin anywhere and at the 3' end of the oligo letters, as findHairpins
// finds them (slot mode, both dangles), from the structure cache: the outer pairs at the 5'
// end (0, j), j = 5 .. length - 2, and at the 3' end (length - u, length - 1), u = 5 ..
// length - 1, folded in per end; the whole-length pair (0, length - 1) computed here. (Those
// are findHairpins' outer pairs; at the 3' end it also visits u = 4 for odd lengths, an
// anti-diagonal of four letters where no stem of two pairs fits.) False when the cache
// cannot answer.
bool cachedHairpins(SearchExpert& e, const char* letters, std::int32_t length, CandidateEnds& ends, LeastDG& anywhere,
                    LeastDG& atEnd) {
  StructureCache& cache = e.structureCache();
  if (!cache.isOpen() || length < 6 || length - 1 >= cache.capacity() || !keptEnds(cache, ends)) return false;
  EndStructures* five = ends.fiveKept;
  EndStructures* three = ends.threeKept;
  const SearchParameters& p = e.params();
  const float loopScale = hairpinLoopScale(p.mSaltConc);
  const float q = loopScale > kMinLoopScale ? loopScale : kMinLoopScale;  // as findHairpins holds it
  const bool rna = e.rna();
  DiagonalPairing rnaPairing;
  if (rna) rnaPairing.build(letters, length, letters, length, true);
  const DiagonalPairing& pairing = rna ? rnaPairing : dnaPairingOf(ends, letters, length);
  LoopCounts loops;
  loops.build(letters, length);
  HairpinOffer offer;
  auto search = [&](int i, int j) {
    offerOfOuterPair(letters, length, &pairing, &loops, i, j, p.mDegrC, q, true, true, rna, offer);
    return !(offer.present && std::isnan(offer.dG));
  };
  for (std::int32_t j = five->hairpinsUpTo + 1; j <= length - 2; ++j) {
    LeastDG least = five->hairpinsAnywhere[static_cast<std::size_t>(j - 1)];
    if (j >= 5) {
      if (!search(0, j)) return five->unusable = true, false;
      least.fold(offer.present, offer.dG);
    }
    five->hairpinsAnywhere[static_cast<std::size_t>(j)] = least;
    five->hairpinsUpTo = j;
  }
  for (std::int32_t u = three->hairpinsUpTo + 1; u <= length - 1; ++u) {
    LeastDG least = three->hairpinsAnywhere[static_cast<std::size_t>(u - 1)];
    LeastDG leastAtEnd = three->hairpinsAtEnd[static_cast<std::size_t>(u - 1)];
    if (u >= 5) {
      if (!search(length - u, length - 1)) return three->unusable = true, false;
      least.fold(offer.present, offer.dG);
      leastAtEnd.fold(offer.present && offer.first == 0, offer.dG);
    }
    three->hairpinsAnywhere[static_cast<std::size_t>(u)] = least;
    three->hairpinsAtEnd[static_cast<std::size_t>(u)] = leastAtEnd;
    three->hairpinsUpTo = u;
  }
  if (!search(0, length - 1)) return false;
  anywhere = five->hairpinsAnywhere[static_cast<std::size_t>(length - 2)];
  anywhere.fold(three->hairpinsAnywhere[static_cast<std::size_t>(length - 1)]);
  anywhere.fold(offer.present, offer.dG);
  atEnd = three->hairpinsAtEnd[static_cast<std::size_t>(length - 1)];
  atEnd.fold(offer.present && offer.first == 0, offer.dG);
  return true;
}

// The most stable self-dimer anywhere (slot C) and through the 3' end (slot A), as findDimers
// finds them (skipSecondEnd on, collecting off), from the structure cache: the diagonals below
// the middle one (t = 1 .. n - 2) folded in at the 5' end, those above it by their number of
// positions (d = 2 .. n - 1) at the 3' end, the middle one (t = n - 1) computed here. False
// when the cache cannot answer.
bool cachedDimers(SearchExpert& e, const char* letters, std::int32_t n, CandidateEnds& ends, LeastDG& anywhere,
                  LeastDG& atEnd) {
  StructureCache& cache = e.structureCache();
  const SearchParameters& p = e.params();
  if (!cache.isOpen() || e.rna() || !std::isfinite(p.mDegrC) || n < 2 || n - 1 >= cache.capacity() ||
      !keptEnds(cache, ends))
    return false;
  EndStructures* five = ends.fiveKept;
  EndStructures* three = ends.threeKept;
  DimerPair pair;
  pair.top = pair.bottom = letters;
  pair.topLength = pair.bottomLength = static_cast<std::int16_t>(n);
  const DiagonalPairing& pairing = dnaPairingOf(ends, letters, n);
  DiagonalOffer offer;
  auto search = [&](int t) {
    offerOfDiagonal(pair, &pairing, t, p.mDegrC, true, false, offer);
    return !(offer.anywhere.present && std::isnan(offer.anywhere.dG)) &&
           !(offer.topEnd.present && std::isnan(offer.topEnd.dG));
  };
  for (std::int32_t t = five->dimersUpTo + 1; t <= n - 2; ++t) {
    LeastDG least = five->dimersAnywhere[static_cast<std::size_t>(t - 1)];
    if (!search(t)) return five->unusable = true, false;
    least.fold(offer.anywhere.present, offer.anywhere.dG);  // no chain below the middle reaches the 3' end
    five->dimersAnywhere[static_cast<std::size_t>(t)] = least;
    five->dimersUpTo = t;
  }
  for (std::int32_t d = three->dimersUpTo + 1; d <= n - 1; ++d) {
    LeastDG least = three->dimersAnywhere[static_cast<std::size_t>(d - 1)];
    LeastDG leastAtEnd = three->dimersAtEnd[static_cast<std::size_t>(d - 1)];
    if (d >= 2) {
      if (!search(2 * n - 1 - d)) return three->unusable = true, false;
      least.fold(offer.anywhere.present, offer.anywhere.dG);
      leastAtEnd.fold(offer.topEnd.present, offer.topEnd.dG);
    }
    three->dimersAnywhere[static_cast<std::size_t>(d)] = least;
    three->dimersAtEnd[static_cast<std::size_t>(d)] = leastAtEnd;
    three->dimersUpTo = d;
  }
  if (!search(n - 1)) return false;
  anywhere = five->dimersAnywhere[static_cast<std::size_t>(n - 2)];
  anywhere.fold(three->dimersAnywhere[static_cast<std::size_t>(n - 1)]);
  anywhere.fold(offer.anywhere.present, offer.anywhere.dG);
  atEnd = three->dimersAtEnd[static_cast<std::size_t>(n - 1)];
  atEnd.fold(offer.topEnd.present, offer.topEnd.dG);
  return true;
}

// The most stable hairpin and the most stable 3'-end hairpin of the oligo letters. The loop
// scale follows the salt: (log10(salt) - 2.0) x 3.3 + 1.0. At low salt (about 50 mM and less,
// e.g. 50 mM Na+ without Mg2+) that falls to zero or below, which would make every loop
// stabilising; hairpinLoopScale holds it at a tiny positive floor instead, where any loop
// costs so much that no hairpin forms: such conditions judge no oligo by its hairpins.
// Within a search the structure cache answers for candidates of the scan (`ends` set).
HairpinOutcome hairpinTest(SearchExpert& e, const char* letters, std::int32_t length, float loopLim, float loop3Lim,
                           CandidateEnds* ends = nullptr) {
  const SearchParameters& p = e.params();
  // The most stable hairpin (slot 0) and the most stable one at the 3' end (slot 1).
  LeastDG best, at3;
  if (ends == nullptr || !cachedHairpins(e, letters, length, *ends, best, at3)) {
    HairpinStore& store = hairpinScratch();
    const std::int16_t found =
        findHairpins(store, letters, static_cast<std::int16_t>(length), p.mDegrC, hairpinLoopScale(p.mSaltConc), false,
                     false, true, true, e.rna());
    best = LeastDG{found > 0 && store[0].span > 0, store[0].dG};
    at3 = LeastDG{found > 0 && store[1].span > 0, store[1].dG};
  }
  const bool has0 = best.present;
  const bool has1 = at3.present;
  HairpinOutcome out{};
  out.best = best;
  out.at3 = at3;
  out.tooStable = (has0 && best.dG < loopLim) || (has1 && at3.dG < loop3Lim);
  out.has3EndLoop = has1;
  float w = static_cast<float>(p.mScore_LoopDG) + static_cast<float>(p.mScore_3LoopDG);
  if (has0) w = shortfallWeight(w, roundToTenths(best.dG), p.mOK_LoopDG, p.mPenalty_LoopDG);
  if (has1) w = shortfallWeight(w, roundToTenths(at3.dG), p.mOK_3LoopDG, p.mPenalty_3LoopDG);
  out.weight = w;
  return out;
}

struct DimerOutcome {
  bool tooStable;
  float weight;
  LeastDG anywhere, atEnd;  // the most stable self-dimer (slot C) and through the 3' end (slot A)
};

// The most stable self-dimer at the 3' end (slot A) and anywhere (slot C).
DimerOutcome dimerTest(SearchExpert& e, const char* letters, std::int32_t length, float dim3Lim, float dimLim,
                       CandidateEnds* ends = nullptr) {
  const SearchParameters& p = e.params();
  // The most stable self-dimer anywhere (slot C) and through the 3' end (slot A).
  LeastDG slotC, slotA;
  if (ends == nullptr || !cachedDimers(e, letters, length, *ends, slotC, slotA)) {
    DimerPair pair;
    pair.top = pair.bottom = letters;
    pair.topLength = pair.bottomLength = static_cast<std::int16_t>(length);
    findDimers(pair, p.mDegrC, true, false, e.rna());
    slotA = LeastDG{!pair.slotA.empty(), pair.slotA.dG};
    slotC = LeastDG{!pair.slotC.empty(), pair.slotC.dG};
  }
  DimerOutcome out{false, static_cast<float>(p.mScore_3Dimer), slotC, slotA};
  if (slotA.present) {
    if (slotA.dG < dim3Lim) out.tooStable = true;
    out.weight = shortfallWeight(out.weight, roundToTenths(slotA.dG), p.mOK_3Dimer, p.mPenalty_3Dimer);
  }
  out.weight += static_cast<float>(p.mScore_Dimer);
  if (slotC.present) {
    if (slotC.dG < dimLim) out.tooStable = true;
    out.weight = shortfallWeight(out.weight, roundToTenths(slotC.dG), p.mOK_Dimer, p.mPenalty_Dimer);
  }
  return out;
}

// ---- false priming and homology ------------------------------------------------------------

struct SiteTest {
  bool homology;
  std::int32_t limit;
  std::int16_t score;
  std::int32_t ok;
  float penalty;
};

SiteTest falsePrimingTest(const SearchParameters& p, std::int32_t limit) {
  return {false, limit, p.mScore_FPE, p.mOK_FPE, p.mPenalty_FPE};
}
SiteTest homologyTest(const SearchParameters& p, std::int32_t limit) {
  return {true, limit, p.mScore_Homology, p.mOK_Homology, p.mPenalty_Homology};
}

float siteWeight(const SiteTest& t, std::int32_t value) {
  const float w = excessWeight(t.score, static_cast<float>(value), static_cast<float>(t.ok), t.penalty);
  return w > 0.0f ? w : 0.0f;
}

// One search of `letters` in the finder; the value of the best site, or of the second best
// when the best is the oligo's own site; 0 when no site was kept. The sites are cleared.
std::int32_t siteValue(const SearchExpert& e, HFPSExpert& finder, const char* letters, std::int32_t length,
                       char orientation, bool second, bool inRanges, const SiteTest& t) {
  const bool kept = t.homology ? finder.findHomologousSites(letters, length, orientation)
                               : finder.findPrimingSites(letters, length, orientation);
  std::int32_t value = 0;
  if (kept) {
    const auto& region = e.selectedRegion();
    const std::int32_t* r = region ? region->data() : nullptr;
    const int n = region ? static_cast<int>(region->size()) : 0;
    if (second) value = inRanges ? finder.secondSiteScoreInRanges(r, n) : finder.secondSiteScore();
    else value = inRanges ? finder.bestSiteScoreInRanges(r, n) : finder.bestSiteScore();
  }
  finder.clearSites();
  return value;
}

// The strand form: the site letters in the candidate's own orientation ("-" for an upper
// oligo, "+" for a lower one), where the oligo's own site is the best one and the second
// decides, then their reverse complement, where the best site decides. A value above the
// limit rejects at once; the deferred share is still lowered to the weight of that value, so
// that a pass that only scores (and does not eliminate) sees it. Within the engine's own
// template, whose rejected candidates are dropped, the searches stop as soon as a value is
// known to lie above the limit, and the value then stands for any above it.
int siteTestOnStrand(SearchExpert& e, Oligo& o, bool upper, HFPSExpert& finder, bool otherTemplate,
                     const SiteTest& t) {
  const std::int32_t len = o.mLength;
  if (len < 1 || o.mPos < 0 || o.mPos > e.sequenceLength() - len) return 0;
  // The site letters and their reverse complement.
  char site[kMaxOligoLetters + 1], complement[kMaxOligoLetters + 1];
  std::copy_n(e.sequence() + o.mPos, len, site);
  site[len] = '\0';
  std::copy_n(site, len + 1, complement);
  reverseComplementInPlace(complement, len, e.rna());
  const SearchParameters& p = e.params();
  // Sites limited to the selected region only within the engine's own template.
  const bool inRanges = !otherTemplate && p.mWithinRange && p.mUseSelReg;
  auto lower = [&](std::int32_t value) { o.setAuxFloat(std::min(o.auxFloat(), siteWeight(t, value))); };

  // Within the engine's template, the values may come from (or go to) the test's memo shared
  // with the other strand's scan.
  const SiteScoring scoring = t.homology ? SiteScoring::Homology : SiteScoring::PrimingEfficiency;
  SiteValueMemo& shared = e.valueMemo(t.homology);
  SiteValueMemo* memo = (!otherTemplate && shared.active()) ? &shared : nullptr;
  auto valueOf = [&](bool reverse) -> std::int32_t {
    // The site letters: the candidate's own site is the best one, the second counts.
    const bool second = !reverse && !otherTemplate;
    const char orientation = (upper != reverse) ? '-' : '+';
    const int side = orientation == '-' ? 0 : 1;
    const char* const letters = reverse ? complement : site;
    std::int16_t values[2];
    if (memo != nullptr && memo->find(o.mPos, len, reverse, values)) return values[side];
    // A search follows. The scan tries the lengths of a start from the shortest up: their
    // site letters are prefixes of the longest one's, which the finder may gather at once.
    if (!reverse && !otherTemplate) {
      const std::int32_t longest =
          std::min({e.strand(upper).mParams.mMaxOligoLength, kMaxOligoLetters, e.sequenceLength() - o.mPos});
      if (longest > len) finder.expectLonger(e.sequence() + o.mPos, longest);
    }
    if (memo == nullptr) {
      if (otherTemplate || inRanges) return siteValue(e, finder, letters, len, orientation, second, inRanges, t);
      // Within the engine's template a value above the limit rejects whatever it is.
      SiteValues v;
      finder.searchSiteValuesAbove(letters, len, second, t.limit, v, orientation, scoring);
      return second ? v.second[side] : v.best[side];
    }
    const auto& region = e.selectedRegion();
    SiteValues v;
    if (inRanges)
      finder.searchSiteValues(letters, len, scoring, region ? region->data() : nullptr,
                              region ? static_cast<int>(region->size()) : 0, v);
    else  // a value above either strand's limit rejects whatever it is
      finder.searchSiteValuesAbove(letters, len, second, memo->rejectAbove(), v, 0, scoring);
    const std::int16_t* pick = second ? (inRanges ? v.secondInRanges : v.second) : (inRanges ? v.bestInRanges : v.best);
    values[0] = pick[0];
    values[1] = pick[1];
    memo->store(o.mPos, len, reverse, values);
    return values[side];
  };

  // Either value above the limit rejects, and the value of a candidate that passes is the
  // larger of the two, so the order of the searches changes nothing but the work done: within
  // the engine's template, where a rejected candidate is dropped, the reverse complement comes
  // first. Its best site rejects more often than the second site of the site letters (any
  // other copy of the letters' reverse complement, as in an inverted repeat, is a best site
  // there), and a search stops as soon as one site lies above the limit. Elsewhere the
  // deferred share is lowered to the value that rejected first, the site letters' before their
  // reverse complement's.
  const bool reverseFirst = !otherTemplate && e.reverseSiteSearchFirst();
  std::int32_t value = 0;
  for (const bool reverse : {reverseFirst, !reverseFirst}) {
    const std::int32_t v = valueOf(reverse);
    if (v > t.limit) {
      lower(v);
      return 0;
    }
    value = std::max(value, v);
  }
  lower(value);
  return 1;
}

// Scratch text of the single-oligo forms (one per thread; reused, so no allocation per call
// once it has grown).
std::string& textScratch() {
  thread_local std::string text;
  return text;
}

// The single-oligo form on the oligo letters (5' to 3'): with "-" and then their reverse
// complement with "+". The oligo's own site is in the first search for an upper oligo and in
// the second for a lower one; that search takes the second-best site (unless the finder holds
// another sequence). The sites are not limited to the selected region here.
int siteTestSingle(SearchExpert& e, const char* text, std::int32_t length, bool upper, HFPSExpert& finder,
                   float& deferred, bool otherTemplate, const SiteTest& t) {
  if (text == nullptr || length < 1) return 1;
  std::string& copy = textScratch();
  copy.assign(text, static_cast<std::size_t>(length));
  const std::int32_t first = siteValue(e, finder, copy.c_str(), length, '-', upper && !otherTemplate, false, t);
  reverseComplementInPlace(copy.data(), length, e.rna());
  const std::int32_t second = siteValue(e, finder, copy.c_str(), length, '+', !upper && !otherTemplate, false, t);
  const std::int32_t value = std::max(std::max(first, 0), second);
  deferred = std::min(deferred, siteWeight(t, value));
  return value > t.limit ? 0 : 1;
}

// ---- the batteries -------------------------------------------------------------------------

// The roles of the dual battery (null for the strand battery).
struct DualRoles {
  int& asPrimer;
  int& asProbe;
  float& primerTm;
  float& probeTm;
  int alive() const { return (asPrimer > 0 ? 1 : 0) + (asProbe > 0 ? 1 : 0); }
  int result() const { return std::max(asPrimer, asProbe); }
};

// Whether the strand battery leaves its costly tests for later: asked by the caller, and
// possible only where none of the later tests can end a start (the sequence constraints can)
// and no pass after the scan reads the scores (other files, consensus alignments), and where
// no weight can raise a score (then the full weights bound what the tests add).
bool costlyTestsDeferred(const SearchExpert& e, const SubsearchSnapshot& on) {
  if (!e.deferCostlyTests()) return false;
  const SearchParameters& p = e.params();
  for (Subsearch s : {Subsearch::SequenceConstraints, Subsearch::ContinueInOtherFiles, Subsearch::ConsensusPrimers,
                      Subsearch::ConsensusProbes})
    if (on.has(s)) return false;
  for (float penalty : {p.mPenalty_LoopDG, p.mPenalty_3LoopDG, p.mPenalty_3Dimer, p.mPenalty_Dimer})
    if (penalty < 0.0f) return false;
  return true;
}

int runBattery(SearchExpert& e, Oligo& o, bool upper, DualRoles* dual) {
  const SearchParameters& p = e.params();
  StrandState& st = e.strand(upper);
  const StrandSearchParams& P = st.mParams;
  const std::int32_t len = o.mLength;
  const std::int32_t pos = o.mPos;
  const char* seq = e.sequence();
  const std::int32_t seqLen = e.sequenceLength();
  const bool rna = e.rna();

  // A site that does not lie inside the template cannot be judged; every longer candidate at
  // the same start sticks out as well.
  if (seq == nullptr || len < 1) return 0;
  if (pos < 0 || pos > seqLen - len) return -1;

  const char* site = seq + pos;
  // The oligo letters: the site's for an upper oligo, made when first needed for a lower one
  // (only the structure and constraint tests read them).
  char lowerLetters[kMaxOligoLetters + 1];
  const char* oligoLetters = nullptr;
  auto letters = [&]() {
    if (oligoLetters == nullptr) {
      if (upper) {
        oligoLetters = site;
      } else {
        reverseComplementInto(site, lowerLetters, len, rna);
        lowerLetters[len] = '\0';
        oligoLetters = lowerLetters;
      }
    }
    return oligoLetters;
  };

  // The sub-searches as the search read them when it started (read now outside a search).
  SubsearchSnapshot fresh;
  const SubsearchSnapshot* snapshot = e.structureCache().subsearches();
  if (snapshot == nullptr) {
    fresh = subsearchSnapshot(e);
    snapshot = &fresh;
  }
  auto on = [&](Subsearch s) { return snapshot->has(s); };
  auto passed = [&](Subsearch s) {
    countPassAt(st, snapshot->index[static_cast<std::size_t>(s)], dual ? dual->alive() : 1);
  };
  DiagonalPairing pairing;
  CandidateEnds ends{upper, upper ? pos : pos + len - 1, upper ? pos + len - 1 : pos, &pairing};

  o.setAuxFloat(dual ? snapshot->deferredStartDual : snapshot->deferredStart);
  o.mDeferred = Oligo::kSettled;
  float acc = 0.0f;
  if (!dual || dual->asPrimer > 0) acc = lengthTerm(p, P, len);

  // 1. Ambiguous bases.
  if (on(Subsearch::AmbiguousBases)) {
    if (e.degenerate()) {
      const double D = degeneracyProduct(seq, pos, len);
      if (D > p.mMaxDegeneracy) return -2;
      float w = static_cast<float>(p.mScore_Degeneracy);
      if (D > p.mOK_Degeneracy)
        w = static_cast<float>(p.mScore_Degeneracy) -
            (static_cast<float>(D) - static_cast<float>(p.mOK_Degeneracy)) * p.mPenalty_Degeneracy;
      addPositive(acc, w);
    } else {
      addPositive(acc, static_cast<float>(p.mScore_Degeneracy));
    }
    passed(Subsearch::AmbiguousBases);
  }

  // 2. G bases of the oligo (the C of the site for a lower oligo).
  if (on(Subsearch::GBases)) {
    const char g = upper ? 'G' : 'C';
    const std::int32_t count = static_cast<std::int32_t>(std::count(site, site + len, g));
    const std::int32_t percent = static_cast<std::int32_t>(count * 100.0 / len);
    if (percent > P.mMaxNumberOfGBases) return 0;
    addPositive(acc, excessWeight(p.mScore_GBases, static_cast<float>(percent), static_cast<float>(p.mOK_GBases),
                                  p.mPenalty_GBases));
    passed(Subsearch::GBases);
  }

  // 3. Tm limits (the Tm is stored even when the test is off). In a scan the next length at a
  // start adds one nearest-neighbour step to the sums of the last one.
  Thermo steps;
  TmSteps* last = e.structureCache().tmSteps(upper);
  if (last != nullptr && last->start == pos && last->length == len - 1 && len >= 2) {
    const Thermo step = nnPairParams(seq[pos + len - 2], seq[pos + len - 1], rna);
    steps = last->steps;
    steps.h += step.h;
    steps.s += step.s;
  } else if (last != nullptr && last->start == pos && last->length == len) {
    steps = last->steps;
  } else {
    steps = duplexSums(seq, pos, len, rna, false);
  }
  if (last != nullptr) *last = TmSteps{pos, len, steps};
  const float tm =
      roundToTenths(oligoTmWithDanglingFromSteps(steps, seq, seqLen, pos, len, p.mLnConc, p.mLogSaltConc, upper, rna));
  if (!dual) o.mTm = tm;
  if (on(Subsearch::TmLimits)) {
    const MplxParams& m = e.mplxParams();
    if (!dual) {
      if (tm < P.mTmMin || tm > P.mTmMax) return 0;
      float x = tm - p.mTargetTm;
      if (snapshot->tmTargetShifted) x -= m.mPrimerProbeDiff;
      addPositive(acc, deviationWeight(p.mScore_OligoTm, x, 0.0f, p.mPenalty_OligoTm));
    } else {
      if (dual->asPrimer > 0) {
        if (P.mTmMin <= tm && tm <= P.mTmMax) {
          const float w = deviationWeight(p.mScore_OligoTm, tm - p.mTargetTm, 0.0f, p.mPenalty_OligoTm);
          if (w > 0.0f) dual->primerTm = w;
        } else {
          dual->asPrimer = 0;
        }
      }
      if (dual->asProbe > 0) {
        const float low = m.mPrimerProbeDiff + P.mTmMin - m.mPrimerProbeDiffRange;
        const float high = m.mPrimerProbeDiff + P.mTmMax + m.mPrimerProbeDiffRange;
        if (low <= tm && tm <= high) {
          const float w =
              deviationWeight(p.mScore_OligoTm, tm - p.mTargetTm - m.mPrimerProbeDiff, 0.0f, p.mPenalty_OligoTm);
          if (w > 0.0f) dual->probeTm = w;
        } else {
          dual->asProbe = 0;
        }
      }
      if (dual->alive() == 0) return dual->result();
    }
    passed(Subsearch::TmLimits);
  }
  if (dual) o.mTm = tm;

  const std::vector<std::int16_t>& stability = e.internalStability();

  // 4. GC clamp: the most stable pentamer of the site.
  if (on(Subsearch::GCClamp)) {
    float m = 0.0f;
    m = graphMaxAtLeastZero(stability, pos, pos + len - 5);
    if (m < -10.0f * P.mGCClamp) return 0;
    addPositive(acc, excessWeight(p.mScore_GCClamp, m / -10.0f, p.mOK_GCClamp, p.mPenalty_GCClamp));
    passed(Subsearch::GCClamp);
  }

  // 5. and 6. End stabilities: the terminal pentamers of the site (an oligo shorter than five
  // letters has none; its value counts 0).
  const std::int32_t rightEnd = pos + len - 5;
  if (on(Subsearch::ThreeEndStability)) {
    const float s3 = len < 5 ? 0.0f : graphAt(stability, upper ? rightEnd : pos) / -10.0f;
    if (!(P.m3StabilityMin <= s3 && s3 <= P.m3StabilityMax)) return 0;
    addPositive(acc, deviationWeight(p.mScore_3Stability, s3, p.mOK_3Stability, p.mPenalty_3Stability));
    passed(Subsearch::ThreeEndStability);
  }
  if (on(Subsearch::FiveEndStability)) {
    const float s5 = len < 5 ? 0.0f : graphAt(stability, upper ? pos : rightEnd) / -10.0f;
    if (!(P.m5StabilityMin <= s5 && s5 <= P.m5StabilityMax)) return 0;
    addPositive(acc, deviationWeight(p.mScore_5Stability, s5, p.mOK_5Stability, p.mPenalty_5Stability));
    passed(Subsearch::FiveEndStability);
  }

  // 7. siRNA stability of oligo letters 3 to 14.
  if (on(Subsearch::SiRNAStability)) {
    if (len < 14) return 0;
    const std::int32_t start = upper ? pos + 2 : pos + len - 14;
    const float g = roundToTenths(oligoDG(seq, start, 12, p.mDegrC, rna, false));
    if (!(P.mSiRNAStabilityMin <= g && g <= P.mSiRNAStabilityMax)) return 0;
    addPositive(acc, deviationWeight(p.mScore_SiRNAStability, g, p.mOK_SiRNAStability, p.mPenalty_SiRNAStability));
    passed(Subsearch::SiRNAStability);
  }

  // 8. Frequent oligos: the weighted frequencies of the k-mers at the 3' end. Without k-mers
  // (k unknown, or an oligo shorter than k) the test passes with its full weight; positions
  // the frequency graph does not cover count 0.
  if (on(Subsearch::FrequentOligos)) {
    const std::int32_t k = e.frequencyOligoLength();
    const std::int32_t n = k < 1 ? 0 : (len >= k + 4 ? 5 : len - k + 1);
    if (n < 1) {
      addPositive(acc, static_cast<float>(p.mScore_SequenceFrq));
    } else {
      const std::vector<std::int16_t>& frq = e.frequencies();
      float sum = 0.0f;
      for (std::int32_t j = 0; j < n; ++j)
        sum += kFrequencyWeights[j] * graphAt(frq, upper ? pos + len - k - j : pos + j);
      const float F = sum / static_cast<float>(n);
      if (F > static_cast<float>(P.mFrqThreshold)) return 0;
      addPositive(acc, excessWeight(p.mScore_SequenceFrq, F, static_cast<float>(p.mOK_SequenceFrq),
                                    p.mPenalty_SequenceFrq));
    }
    passed(Subsearch::FrequentOligos);
  }

  // 9. Mono- and dinucleotide repeats of the site letters.
  if (on(Subsearch::MonoDiNucleotideRepeats)) {
    const std::int32_t r1 = monoRun(site, len, P.mMSeqRepeats);
    if (r1 > P.mMSeqRepeats) return repeatRejectCode(e);
    addPositive(acc, excessWeight(p.mScore_MSeqRepeats, static_cast<float>(r1), static_cast<float>(p.mOK_MSeqRepeats),
                                  p.mPenalty_MSeqRepeats));
    const std::int32_t r2 = diRepeats(site, len, P.mDSeqRepeats);
    if (r2 > P.mDSeqRepeats) return repeatRejectCode(e);
    addPositive(acc, excessWeight(p.mScore_DSeqRepeats, static_cast<float>(r2), static_cast<float>(p.mOK_DSeqRepeats),
                                  p.mPenalty_DSeqRepeats));
    passed(Subsearch::MonoDiNucleotideRepeats);
  }

  // 10. Sequence repeats.
  if (on(Subsearch::SequenceRepeats)) {
    const std::int32_t L = repeatLength(site, len, P.mMaxLenOfRepeatedSequence);
    if (L > P.mMaxLenOfRepeatedSequence) return repeatRejectCode(e);
    addPositive(acc, excessWeight(p.mScore_LenOfRepeat, static_cast<float>(L), static_cast<float>(p.mOK_LenOfRepeat),
                                  p.mPenalty_LenOfRepeat));
    passed(Subsearch::SequenceRepeats);
  }

  // Tests 11, 12, 14 and 15 left for later: each rejects with 0 (this candidate alone) and
  // adds at most its full weight, or leaves the deferred share at most at its start.
  const bool deferring = !dual && costlyTestsDeferred(e, *snapshot);
  if (deferring && !e.deferSiteTestsOnly()) {
    if (on(Subsearch::HairpinFreeOligos))
      addPositive(acc, static_cast<float>(p.mScore_LoopDG) + static_cast<float>(p.mScore_3LoopDG));
    if (on(Subsearch::DuplexFreeOligos))
      addPositive(acc, static_cast<float>(p.mScore_3Dimer) + static_cast<float>(p.mScore_Dimer));
    o.mDeferred = Oligo::kPending;
    o.mScore = acc + o.auxFloat();
    return 1;
  }

  // 11. Hairpins.
  StructureRecords::Values measured;
  if (on(Subsearch::HairpinFreeOligos)) {
    const HairpinOutcome h = hairpinTest(e, letters(), len, P.mLoopLim, P.m3LoopLim, &ends);
    if (h.tooStable) return 0;
    addPositive(acc, h.weight);
    passed(Subsearch::HairpinFreeOligos);
    measured.hairpins = true;
    measured.hairpin = h.best;
    measured.hairpin3 = h.at3;
  }

  // 12. Self-dimers.
  if (on(Subsearch::DuplexFreeOligos)) {
    const DimerOutcome d = dimerTest(e, letters(), len, P.m3DimLim, P.mDimLim, &ends);
    if (d.tooStable) return 0;
    addPositive(acc, d.weight);
    passed(Subsearch::DuplexFreeOligos);
    measured.dimers = true;
    measured.dimer = d.anywhere;
    measured.dimer3 = d.atEnd;
  }
  // Kept for a caller that reports them, for a candidate that passes, within a search (whose
  // conditions the records hold).
  auto recordStructures = [&]() {
    if ((measured.hairpins || measured.dimers) && e.structureCache().isOpen() && e.structureRecords().enabled())
      e.structureRecords().record(upper, pos, len, measured);
  };

  // 13. Sequence constraints.
  if (on(Subsearch::SequenceConstraints)) {
    if (!dual) {
      const ConstraintTexts t = isMethod(p.mSearchMethod, Method::TaqManCompatibleWithSelectedPrimers)
                                    ? probeTexts(p)
                                    : oligoTexts(p, upper);
      const int r = strandConstraints(letters(), len, t, upper);
      if (r < 1) return r;
    } else {
      if (dual->asPrimer > 0) {
        const int r = strandConstraints(letters(), len, oligoTexts(p, upper), upper);
        if (r < 1) dual->asPrimer = r;
      }
      if (dual->asProbe > 0) {
        const int r = strandConstraints(letters(), len, probeTexts(p), upper);
        if (r < 1) dual->asProbe = r;
      }
      if (dual->alive() == 0) return dual->result();
    }
    passed(Subsearch::SequenceConstraints);
  }

  // 14. and 15. False priming and homology in the template (skipped when the strand has no
  // finder: the setup creates one whenever either test is on). Left for later, they leave at
  // most the deferred share's start.
  if (deferring && st.mFalsePriming &&
      (on(Subsearch::FalsePrimingOligos) || on(Subsearch::HomologousProbes))) {
    o.mDeferred = Oligo::kSitesPending;
    o.mScore = acc + o.auxFloat();
    recordStructures();
    return 1;
  }
  if (on(Subsearch::FalsePrimingOligos) && st.mFalsePriming) {
    if (falsePrimingOnStrand(e, o, upper, *st.mFalsePriming, false) < 1) return 0;
    passed(Subsearch::FalsePrimingOligos);
  }
  if (on(Subsearch::HomologousProbes) && st.mFalsePriming) {
    if (homologyOnStrand(e, o, upper, *st.mFalsePriming, false) < 1) return 0;
    passed(Subsearch::HomologousProbes);
  }

  o.mScore = acc;
  if (!on(Subsearch::ContinueInOtherFiles)) o.mScore += o.auxFloat();
  recordStructures();
  return 1;
}

}  // namespace

// ---- deferred share ----------------------------------------------------------------------------

float deferredStart(const SearchExpert& e) {
  const SearchParameters& p = e.params();
  const bool other = e.subsearchOn(Subsearch::ContinueInOtherFiles);
  const bool probeSide = usesProbeSide(p.mSearchMethod);
  if (e.subsearchOn(Subsearch::FalsePrimingOligos) || (other && !probeSide)) return p.mScore_FPE;
  if (e.subsearchOn(Subsearch::HomologousProbes) || (other && probeSide)) return p.mScore_Homology;
  return 0.0f;
}

float deferredStartDual(const SearchExpert& e) {
  const SearchParameters& p = e.params();
  if (e.subsearchOn(Subsearch::FalsePrimingOligos) || e.subsearchOn(Subsearch::ContinueInOtherFiles))
    return p.mScore_FPE;
  return 0.0f;
}

// ---- batteries -------------------------------------------------------------------------------

int testOligoOnStrand(SearchExpert& e, Oligo& o, bool upper) { return runBattery(e, o, upper, nullptr); }

namespace {

// The battery again on a plain record of the oligo's site, leaving for later what `sitesOnly`
// says (nothing, or the false priming and homology searches): the structure cache is closed,
// so the tests compute what the scan's cache would have given.
bool rerunBattery(SearchExpert& e, Oligo& o, bool upper, bool sitesOnly) {
  struct Restore {
    SearchExpert& e;
    bool defer, sites;
    ~Restore() {
      e.deferCostlyTests() = defer;
      e.deferSiteTestsOnly() = sites;
    }
  } restore{e, e.deferCostlyTests(), e.deferSiteTestsOnly()};
  e.deferCostlyTests() = sitesOnly;
  e.deferSiteTestsOnly() = sitesOnly;
  Oligo full(o.mPos, o.mLength);
  if (runBattery(e, full, upper, nullptr) < 1) {
    o.mDeferred = Oligo::kFailed;
    return false;
  }
  o.mTm = full.mTm;
  o.mScore = normalizedScore(full.mScore, e.maxAttainableScore());
  o.setAuxInt(full.auxInt());
  o.mDeferred = full.mDeferred;
  return true;
}

}  // namespace

bool narrowDeferredTests(SearchExpert& e, Oligo& o, bool upper) {
  if (o.mDeferred != Oligo::kPending) return o.mDeferred != Oligo::kFailed;
  return rerunBattery(e, o, upper, true);
}

bool settleDeferredTests(SearchExpert& e, Oligo& o, bool upper) {
  if (o.mDeferred == Oligo::kSettled) return true;
  if (o.mDeferred == Oligo::kFailed) return false;
  return rerunBattery(e, o, upper, false);
}

int testOligoDual(SearchExpert& e, Oligo& o, bool upper, int& asPrimer, int& asProbe, float& primerTm,
                  float& probeTm) {
  primerTm = 0.0f;
  probeTm = 0.0f;
  DualRoles roles{asPrimer, asProbe, primerTm, probeTm};
  return runBattery(e, o, upper, &roles);
}

float evaluateOligo(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t start,
                    std::int32_t length, bool upper, bool primer, float& deferred) {
  const SearchParameters& p = e.params();
  const bool rna = e.rna();
  deferred = deferredStart(e);
  // Nothing to judge, or a text too long for the structure searches: no score.
  if (text == nullptr || length < 1 || length > kMaxTextLength) return 0.0f;
  auto on = [&](Subsearch s) { return e.subsearchOn(s); };

  float acc = lengthTerm(p, P, length);

  if (on(Subsearch::AmbiguousBases)) ambiguousBasesSingle(e, text, length, acc);

  if (on(Subsearch::GBases)) {
    const std::int32_t count = static_cast<std::int32_t>(std::count(text, text + length, 'G'));
    const std::int32_t percent = static_cast<std::int32_t>(count * 100.0 / length);
    addPositive(acc, excessWeight(p.mScore_GBases, static_cast<float>(percent), static_cast<float>(p.mOK_GBases),
                                  p.mPenalty_GBases));
  }

  // The band of the Tm test only decides its pass flag, which the evaluation does not use.
  if (on(Subsearch::TmLimits)) {
    const TargetDuplexResult d = oligoTargetDuplex(text, e.sequence(), e.sequenceLength(), start, length, p.mDegrC,
                                                   p.mLnConc, p.mLogSaltConc, upper, rna);
    const float tm = roundToTenths(d.found ? d.Tm : 0.0f);
    const MplxParams& m = e.mplxParams();
    float x;
    if (!primer && isTaqManMethod(p.mSearchMethod)) x = tm - m.mPrimerProbeDiff - p.mTargetTm;
    else x = tm - p.mTargetTm;
    addPositive(acc, deviationWeight(p.mScore_OligoTm, x, 0.0f, p.mPenalty_OligoTm));
  }

  if (on(Subsearch::GCClamp)) gcClampSingle(e, text, length, P.mGCClamp, acc);

  if (on(Subsearch::ThreeEndStability)) {
    const float s3 = pentamerDG(text, length, length - 5, rna);
    addPositive(acc, deviationWeight(p.mScore_3Stability, s3, p.mOK_3Stability, p.mPenalty_3Stability));
  }
  if (on(Subsearch::FiveEndStability)) {
    const float s5 = pentamerDG(text, length, 0, rna);
    addPositive(acc, deviationWeight(p.mScore_5Stability, s5, p.mOK_5Stability, p.mPenalty_5Stability));
  }

  if (on(Subsearch::SiRNAStability) && length >= 14) {
    const float g = roundToTenths(oligoDG(text, 2, 12, p.mDegrC, rna, false));
    addPositive(acc, deviationWeight(p.mScore_SiRNAStability, g, p.mOK_SiRNAStability, p.mPenalty_SiRNAStability));
  }

  // Frequent oligos from the k-mer table: the mean of a k-mer's and its reverse complement's
  // entries. A table that does not hold 4^k entries (or a k outside 1..12) gives no
  // frequencies: every one counts 0.
  if (on(Subsearch::FrequentOligos)) {
    const std::int32_t k = e.frequencyOligoLength();
    const std::int32_t n = k < 1 ? 0 : (length >= k + 4 ? 5 : length - k + 1);
    if (n < 1) {
      addPositive(acc, static_cast<float>(p.mScore_SequenceFrq));
    } else {
      const std::vector<std::int16_t>& table = e.frqTable();
      const bool usable = k <= kMaxTableK && table.size() >= (std::size_t{1} << (2 * k));
      // Java's short table holds unsigned counts.
      const auto* entries = reinterpret_cast<const std::uint16_t*>(table.data());
      float sum = 0.0f;
      char rc[kMaxTableK];
      for (std::int32_t j = 0; usable && j < n; ++j) {
        const char* kmer = text + (length - k - j);
        reverseComplementInto(kmer, rc, k, rna);
        const std::int32_t both = std::int32_t{kmerTableValue(kmer, k, entries)} + kmerTableValue(rc, k, entries);
        sum += kFrequencyWeights[j] * roundHalfAway(static_cast<float>(both) * 0.5f);
      }
      const float F = sum / static_cast<float>(n);
      addPositive(acc, excessWeight(p.mScore_SequenceFrq, F, static_cast<float>(p.mOK_SequenceFrq),
                                    p.mPenalty_SequenceFrq));
    }
  }

  if (on(Subsearch::MonoDiNucleotideRepeats)) {
    monoRepeatsSingle(e, text, length, P.mMSeqRepeats, acc);
    diRepeatsSingle(e, text, length, P.mDSeqRepeats, acc);
  }
  if (on(Subsearch::SequenceRepeats)) sequenceRepeatsSingle(e, text, length, P.mMaxLenOfRepeatedSequence, acc);

  if (on(Subsearch::HairpinFreeOligos)) addPositive(acc, hairpinTest(e, text, length, P.mLoopLim, P.m3LoopLim).weight);
  if (on(Subsearch::DuplexFreeOligos)) addPositive(acc, dimerTest(e, text, length, P.m3DimLim, P.mDimLim).weight);

  if (on(Subsearch::SequenceConstraints)) {
    const int r = matchConstraints(text, length, oligoTexts(p, upper), -1, 0, 0, 0);
    if (r < 1 && !isMethod(p.mSearchMethod, Method::SiRNA)) return 0.0f;
  }

  // The finders exist whenever these tests are on (the setup creates both for a scoring
  // setup); without one the test is skipped.
  HFPSExpert* finder = e.strand(upper).mFalsePriming.get();
  if (on(Subsearch::FalsePrimingOligos) && finder)
    falsePrimingSingle(e, text, length, upper, *finder, P.mFPEff, deferred, false);
  if (on(Subsearch::HomologousProbes) && finder)
    homologySingle(e, text, length, upper, *finder, P.mHomology, deferred, false);
  return acc;
}

// ---- single-oligo forms ------------------------------------------------------------------------

int ambiguousBasesSingle(const SearchExpert& e, const char* text, std::int32_t length, float& acc) {
  const SearchParameters& p = e.params();
  if (!e.degenerate() || text == nullptr || length < 1) {
    addPositive(acc, static_cast<float>(p.mScore_Degeneracy));
    return 1;
  }
  const double D = degeneracyProduct(text, 0, length);
  float w = static_cast<float>(p.mScore_Degeneracy);
  if (D > p.mOK_Degeneracy)
    w = static_cast<float>(p.mScore_Degeneracy) -
        (static_cast<float>(D) - static_cast<float>(p.mOK_Degeneracy)) * p.mPenalty_Degeneracy;
  addPositive(acc, w);
  return D > p.mMaxDegeneracy ? -1 : 1;
}

int gcClampSingle(const SearchExpert& e, const char* text, std::int32_t length, float limit, float& acc) {
  const SearchParameters& p = e.params();
  const float G = text == nullptr ? 0.0f : mostStablePentamer(text, length, e.rna());
  addPositive(acc, excessWeight(p.mScore_GCClamp, G, p.mOK_GCClamp, p.mPenalty_GCClamp));
  return G > limit ? 0 : 1;
}

int monoRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit, float& acc) {
  const SearchParameters& p = e.params();
  const std::int32_t r1 = mononucleotideRun(text, length);
  addPositive(acc, excessWeight(p.mScore_MSeqRepeats, static_cast<float>(r1), static_cast<float>(p.mOK_MSeqRepeats),
                                p.mPenalty_MSeqRepeats));
  return r1 > limit ? repeatRejectCode(e) : 1;
}

int diRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit, float& acc) {
  const SearchParameters& p = e.params();
  const std::int32_t r2 = dinucleotideRepeats(text, length);
  addPositive(acc, excessWeight(p.mScore_DSeqRepeats, static_cast<float>(r2), static_cast<float>(p.mOK_DSeqRepeats),
                                p.mPenalty_DSeqRepeats));
  return r2 > limit ? 0 : 1;
}

int sequenceRepeatsSingle(const SearchExpert& e, const char* text, std::int32_t length, std::int32_t limit,
                          float& acc) {
  const SearchParameters& p = e.params();
  const std::int32_t L = longestRepeat(text, length);
  addPositive(acc, excessWeight(p.mScore_LenOfRepeat, static_cast<float>(L), static_cast<float>(p.mOK_LenOfRepeat),
                                p.mPenalty_LenOfRepeat));
  return L > limit ? repeatRejectCode(e) : 1;
}

// ---- false priming and homology ----------------------------------------------------------------

int falsePrimingOnStrand(SearchExpert& e, Oligo& o, bool upper, HFPSExpert& finder, bool otherTemplate) {
  const StrandSearchParams& P = e.strand(upper).mParams;
  return siteTestOnStrand(e, o, upper, finder, otherTemplate, falsePrimingTest(e.params(), P.mFPEff));
}

int homologyOnStrand(SearchExpert& e, Oligo& o, bool upper, HFPSExpert& finder, bool otherTemplate) {
  const StrandSearchParams& P = e.strand(upper).mParams;
  return siteTestOnStrand(e, o, upper, finder, otherTemplate, homologyTest(e.params(), P.mHomology));
}

int falsePrimingSingle(SearchExpert& e, const char* text, std::int32_t length, bool upper, HFPSExpert& finder,
                       std::int32_t limit, float& deferred, bool otherTemplate) {
  return siteTestSingle(e, text, length, upper, finder, deferred, otherTemplate, falsePrimingTest(e.params(), limit));
}

int homologySingle(SearchExpert& e, const char* text, std::int32_t length, bool upper, HFPSExpert& finder,
                   std::int32_t limit, float& deferred, bool otherTemplate) {
  return siteTestSingle(e, text, length, upper, finder, deferred, otherTemplate, homologyTest(e.params(), limit));
}

// ---- measures ----------------------------------------------------------------------------------

std::int32_t mononucleotideRun(const char* letters, std::int32_t length) {
  return letters == nullptr ? 0 : monoRun(letters, length, std::numeric_limits<std::int32_t>::max());
}

std::int32_t dinucleotideRepeats(const char* letters, std::int32_t length) {
  return letters == nullptr ? 0 : diRepeats(letters, length, std::numeric_limits<std::int32_t>::max());
}

std::int32_t longestRepeat(const char* letters, std::int32_t length) {
  return letters == nullptr ? 0 : repeatLength(letters, length, std::numeric_limits<std::int32_t>::max());
}

}  // namespace tavrel
