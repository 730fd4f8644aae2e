/*
 * Computes oligo scores, as a sum of sub-search contributions that `normalizedScore` brings to a
 * scale where the attainable maximum is 1000. `oligoScore` handles one text at once: it picks the
 * parameter record, then hands over to the beacon or the ordinary scorer. `createOligo` instead
 * stores an oligo in its strand's list, with any deferred part of the score set aside in the
 * oligo's aux float. `rescoreList` later adds that part, runs the passes over other files and
 * normalizes the whole list. The parameter record chosen first is remembered in the engine and
 * used for later oligos of both strands.
 */
#include "search/oligo_scoring.h"

#include <cmath>
#include <limits>
#include <memory>

#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/target_duplex.h"
#include "search/oligo_export.h"
#include "search/oligo_tests.h"
#include "search/other_file_passes.h"

namespace tavrel {

std::string beaconText(const SearchExpert& e, const Oligo& o, bool upper, std::int32_t& position) {
  const SearchParameters& p = e.params();
  const std::string letters = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, o.mLength, upper);
  // `position` is the lowest template index the text spans. A lower-strand text runs towards lower
  // indexes, so its 3' stem lies on the left. With the oligo at 50, a 5' stem of 6 and a 3' stem
  // of 4, it is 44 for upper and 46 for lower.
  const std::int32_t leading = static_cast<std::int32_t>(upper ? p.m5BeaconProbe.size() : p.m3BeaconProbe.size());
  position = o.mPos - leading;
  return p.m5BeaconProbe + letters + p.m3BeaconProbe;
}


namespace {

// The duplex Tm of a text with its template site, rounded to tenths; 0 when none forms.
float duplexTm(const SearchExpert& e, const char* text, std::int32_t position, std::int32_t length, bool upper) {
  const SearchParameters& p = e.params();
  const TargetDuplexResult d = oligoTargetDuplex(text, e.sequence(), e.sequenceLength(), position, length, p.mDegrC,
                                                 p.mLnConc, p.mLogSaltConc, upper, e.rna());
  return d.found ? roundToTenths(d.Tm) : 0.0f;
}

// The stem of the text's most stable hairpin when it pairs the first letter with the last:
// its Tm rounded to tenths; false otherwise.
bool endToEndStem(const SearchExpert& e, const char* text, std::int32_t length, float& stemTm) {
  // The length is passed on as a 16-bit value, so a longer text is refused rather than wrapped.
  if (length < 2 || length > std::numeric_limits<std::int16_t>::max()) return false;
  HairpinStore store(false);
  const std::int16_t stored =
      findHairpins(store, text, static_cast<std::int16_t>(length), e.params().mDegrC,
                   hairpinLoopScale(e.params().mSaltConc), false, false, true, true, e.rna());
  const HairpinRecord& slot = store[0];
  // The stem must close the molecule: first letter at 0 paired with the last at length - 1.
  // `stemTm` is written only on success.
  if (stored < 1 || slot.span <= 0 || slot.pos != 0 || slot.cpos != length - 1) return false;
  stemTm = roundToTenths(slot.Tm);
  return true;
}

// The loop of a beacon text: the letters between the two stems.
void beaconLoop(const SearchExpert& e, const char* text, std::int32_t length, const char*& loop,
                std::int32_t& loopLength) {
  const auto five = static_cast<std::int32_t>(e.params().m5BeaconProbe.size());
  const auto three = static_cast<std::int32_t>(e.params().m3BeaconProbe.size());
  // Both lines guard against a text shorter than its stems. With two stems of 6, a text of 30
  // letters has its loop at 6 with length 18; one of 10 letters gets length 0, and the pointer
  // stays inside the text.
  loop = text + std::min(five, length);
  loopLength = std::max(length - five - three, 0);
}

}  // namespace

// Adds up the weights of the same sub-searches that `scoreBeaconProbe` runs. The two must change
// together, or the normalized beacon score loses its scale.
float maxBeaconScore(const SearchExpert& e) {
  const SearchParameters& p = e.params();
  float sum = 0.0f;
  if (p.subsearchOn(Subsearch::AmbiguousBases)) sum += p.mScore_Degeneracy;
  if (p.subsearchOn(Subsearch::GCClamp)) sum += p.mScore_GCClamp;
  if (p.subsearchOn(Subsearch::MonoDiNucleotideRepeats))
    sum += static_cast<float>(p.mScore_MSeqRepeats + p.mScore_DSeqRepeats);
  if (p.subsearchOn(Subsearch::SequenceRepeats)) sum += p.mScore_LenOfRepeat;
  return sum;
}

float normalizedScore(float raw, float maximum) {
  // Written as a negated comparison so that a NaN maximum is caught as well as zero and negative
  // ones.
  if (!(maximum > 0.0f)) return 0.0f;  // nothing can be scored: no sub-search carries weight
  // A raw 45 out of 60 gives 750. A product that overflows to infinity ends as 0 in the next line.
  const float v = raw * 1000.0f / maximum;
  return std::isfinite(v) ? roundHalfAway(v) : 0.0f;
}

void normalizeScores(List<Oligo*>& list, float maximum) {
  // Scores are replaced in place, so a second call would scale them again.
  for (auto* node = list.head(); node != nullptr; node = node->mNext)
    node->mElement->mScore = normalizedScore(node->mElement->mScore, maximum);
}

float scoreSingleOligo(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t position,
                       std::int32_t length, bool upper, bool primer, Reader* readerA, Reader* readerB) {
  float deferred = 0.0f;
  // `evaluateOligo` returns one part of the score and leaves the other in `deferred`. Failing here
  // returns before any other file is read.
  float s = evaluateOligo(e, P, text, position, length, upper, primer, deferred);
  if (s <= 0.0f) return 0.0f;
  const SearchParameters& p = e.params();
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles) && readerA != nullptr) {
    // The limit follows the search method: homology where it uses the probe side, priming
    // efficiency elsewhere.
    const std::int32_t limit = usesProbeSide(p.mSearchMethod) ? P.mHomology : P.mFPEff;
    otherFileTest(e, text, length, upper, *readerA, limit, deferred);
  }
  // Added outside the reader test, so the deferred part from `evaluateOligo` counts even when
  // there is no other file.
  s += deferred;
  // With both consensus sub-searches on, only the primer one runs. `rescoreList` keeps the same
  // precedence.
  if (p.subsearchOn(Subsearch::ConsensusPrimers)) {
    if (readerB != nullptr) consensusTest(e, text, length, upper, true, *readerB, P.mConsensusEff, s);
  } else if (p.subsearchOn(Subsearch::ConsensusProbes)) {
    if (readerB != nullptr) consensusTest(e, text, length, upper, false, *readerB, P.mConsensusHomology, s);
  }
  // Checked again because the score has changed since the first test.
  if (s <= 0.0f) return 0.0f;
  return normalizedScore(s, e.maxAttainableScore());
}

float scoreBeaconProbe(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t position,
                       std::int32_t length, bool upper) {
  float stemTm = 0.0f;
  // The structural conditions come first: without a closing stem, or with a badly matched one, the
  // score is 0 whatever the other tests would give.
  if (!endToEndStem(e, text, length, stemTm)) return 0.0f;
  const float tm = duplexTm(e, text, position, length, upper);
  // Stem and target duplex must melt within 2 degrees of each other: 64.0 against 61.5 differs by
  // 2.5 and scores 0. A missing duplex has Tm 0, so a stem above 2 degrees fails too.
  if (std::fabs(stemTm - tm) > 2.0f) return 0.0f;
  const SearchParameters& p = e.params();
  const char* loop = nullptr;
  std::int32_t loopLength = 0;
  beaconLoop(e, text, length, loop, loopLength);
  float a = 0.0f;
  // Ambiguity and GC clamp look at the loop alone; the repeat tests read the whole text, stems
  // included. The return codes are ignored here, while `testBeaconProbe` stops on them.
  if (p.subsearchOn(Subsearch::AmbiguousBases)) ambiguousBasesSingle(e, loop, loopLength, a);
  if (p.subsearchOn(Subsearch::GCClamp)) gcClampSingle(e, loop, loopLength, P.mGCClamp, a);
  if (p.subsearchOn(Subsearch::MonoDiNucleotideRepeats)) {
    monoRepeatsSingle(e, text, length, P.mMSeqRepeats, a);
    diRepeatsSingle(e, text, length, P.mDSeqRepeats, a);
  }
  if (p.subsearchOn(Subsearch::SequenceRepeats)) sequenceRepeatsSingle(e, text, length, P.mMaxLenOfRepeatedSequence, a);
  return normalizedScore(a, maxBeaconScore(e));
}

int testBeaconProbe(SearchExpert& e, const char* text, std::int32_t position, std::int32_t length, bool upper,
                    float& tm, float& stemTm, float& score) {
  const SearchParameters& p = e.params();
  const StrandSearchParams& P = e.strand(upper).mParams;
  const char* loop = nullptr;
  std::int32_t loopLength = 0;
  beaconLoop(e, text, length, loop, loopLength);
  float a = 0.0f;
  int code = 1;
  // Runs a test only while all earlier ones have passed, and counts a pass for the strand. After
  // the first code below 1 the remaining calls do nothing, so the order of the `run` calls decides
  // which test gets the blame.
  auto run = [&](Subsearch s, auto test) {
    if (code < 1 || !p.subsearchOn(s)) return;
    code = test();
    if (code >= 1) countSubsearchPass(e.strand(upper), s);
  };
  run(Subsearch::AmbiguousBases, [&] { return ambiguousBasesSingle(e, loop, loopLength, a); });
  run(Subsearch::GCClamp, [&] { return gcClampSingle(e, loop, loopLength, P.mGCClamp, a); });
  run(Subsearch::MonoDiNucleotideRepeats, [&] {
    // The two repeat tests form one sub-search: the pass is counted only if both succeed, and a
    // failed first one skips the second.
    const int mono = monoRepeatsSingle(e, text, length, P.mMSeqRepeats, a);
    return mono < 1 ? mono : diRepeatsSingle(e, text, length, P.mDSeqRepeats, a);
  });
  run(Subsearch::SequenceRepeats,
      [&] { return sequenceRepeatsSingle(e, text, length, P.mMaxLenOfRepeatedSequence, a); });
  // Set before the early return, so a rejected probe still reports the raw sum gathered so far.
  // Unlike the result of `scoreBeaconProbe`, it is not normalized.
  score = a;
  if (code < 1) return code;
  // `tm` is written before the stem is checked, so it holds a value even when the stem gives -1;
  // after a failed sub-search it is left untouched.
  tm = duplexTm(e, text, position, length, upper);
  if (!endToEndStem(e, text, length, stemTm)) return -1;
  if (std::fabs(stemTm - tm) > 2.0f) return -1;
  return code;
}

std::int32_t createOligo(SearchExpert& e, std::int32_t id, std::int32_t position, std::int32_t length, bool upper,
                         bool primer, bool beacon) {
  const SearchParameters& p = e.params();
  const auto stem = beacon ? static_cast<std::int32_t>(p.m5BeaconProbe.size()) : 0;
  // The length limit is what `mLength` can hold in 8 bits. Comparing with sequenceLength - length
  // avoids an overflowing sum: 1000 letters and length 20 allow positions up to 980.
  if (position < 0 || length < 1 || length > 255 || position > e.sequenceLength() - length) return -1;
  // Held by a smart pointer until a list takes it, so an exception on the way does not leak the
  // oligo.
  std::unique_ptr<Oligo> o(e.consensus() ? new ConsensusOligo() : new Oligo());
  o->mPos = position;
  o->mLength = static_cast<std::uint8_t>(length);

  // The text: 5' stem, the oligo letters, as many letters of the 3' stem.
  std::string text = p.m5BeaconProbe.substr(0, static_cast<std::size_t>(stem));
  text += oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), position, length, upper);
  text += p.m3BeaconProbe.substr(0, static_cast<std::size_t>(stem));
  const auto textLength = static_cast<std::int32_t>(text.size());
  // The text starts one stem length to the left of the oligo: position 50 with a stem of 6 gives
  // 44.
  const std::int32_t textPosition = position - stem;

  // Without a stem the Tm comes from the template site and its neighbouring letters. With one, the
  // whole text is paired with the template, and a duplex that does not form gives 0.
  if (stem == 0) {
    o->mTm = oligoTmWithDangling(e.sequence(), e.sequenceLength(), position, length, p.mLnConc, p.mLogSaltConc, upper,
                                 e.rna());
  } else {
    const TargetDuplexResult d = oligoTargetDuplex(text.data(), e.sequence(), e.sequenceLength(), textPosition,
                                                   textLength, p.mDegrC, p.mLnConc, p.mLogSaltConc, upper, e.rna());
    o->mTm = d.found ? d.Tm : 0.0f;
  }

  // The record in use: the scoring record once one is chosen (the database import chooses
  // the upper one), else the strand's own.
  const StrandSearchParams& P = e.scoringStrand() >= 0 ? e.strand(e.scoringStrand() == 0).mParams : e.strand(upper).mParams;
  float deferred = 0.0f;
  // A lower-strand siRNA is scored as its upper-strand equivalent. The Tm was computed above for
  // the real strand, and the oligo is still filed under that strand below.
  if (isMethod(p.mSearchMethod, Method::SiRNA) && !upper) {
    reverseComplementInPlace(text.data(), textLength, e.rna());
    o->mScore = evaluateOligo(e, P, text.data(), textPosition, textLength, true, primer, deferred);
    // Kept apart from `mScore` until `rescoreList` adds it.
    o->setAuxFloat(deferred);
  } else if (isMethod(p.mSearchMethod, Method::Beacons) && !primer) {
    o->mScore = scoreBeaconProbe(e, P, text.data(), textPosition, textLength, upper);
    o->setAuxFloat(0.0f);
  } else {
    o->mScore = evaluateOligo(e, P, text.data(), textPosition, textLength, upper, primer, deferred);
    o->setAuxFloat(deferred);
  }

  StrandState& st = e.strand(upper);
  OwnedList<Oligo*>& list = primer ? st.mPrimers : st.mProbes;
  if (!list) list.reset(new List<Oligo*>());
  // From here the strand's list holds the oligo; the export entry refers to the same object, so it
  // must not outlive it.
  Oligo* kept = o.release();
  list->append(kept);
  if (!e.dbExport()) e.dbExport().reset(new List<TDBExport*>());
  e.dbExport()->append(new TDBExport{id, kept});
  // The index of the new export entry: the first gives 0, which leaves -1 free to mean a refused
  // site.
  return e.dbExport()->count() - 1;
}

void rescoreList(SearchExpert& e, List<Oligo*>* list, bool upper, bool probes, Reader* readerA, Reader* readerB,
                 SearchProgress* progress) {
  if (list == nullptr) return;
  const SearchParameters& p = e.params();
  if (p.subsearchOn(Subsearch::ContinueInOtherFiles)) {
    if (readerA != nullptr) otherFilePass(e, *list, upper, probes, false, *readerA, progress);
    // Runs even without a reader, since the deferred parts are already stored in the oligos. The
    // aux values are not reset, so calling this twice on a list would count them twice.
    for (auto* node = list->head(); node != nullptr; node = node->mNext)
      node->mElement->mScore += node->mElement->auxFloat();
  }
  if (readerB != nullptr) {
    if (p.subsearchOn(Subsearch::ConsensusPrimers)) consensusPass(e, *list, upper, true, false, *readerB, progress);
    else if (p.subsearchOn(Subsearch::ConsensusProbes)) consensusPass(e, *list, upper, false, false, *readerB, progress);
  }
  // Must stay last: the steps before it work on scores that have not been scaled yet.
  normalizeScores(*list, e.maxAttainableScore());
}

}  // namespace tavrel

namespace tavrel {

const StrandSearchParams& scoringParams(SearchExpert& e, bool upper) {
  // The first caller fixes the record for good: after an upper-strand oligo, a lower-strand one is
  // also scored with the upper record. `createOligo` follows the same choice.
  if (e.scoringStrand() < 0) e.setScoringStrand(upper ? 0 : 1);
  return e.strand(e.scoringStrand() == 0).mParams;
}

float oligoScore(SearchExpert& e, char* text, std::int32_t length, std::int32_t position, bool upper, bool primer,
                 Reader* readerA, Reader* readerB) {
  if (text == nullptr || length < 1) return 0.0f;
  // Chosen before the siRNA flip below, so a lower-strand siRNA that comes first selects the lower
  // record although its text is then scored as upper.
  const StrandSearchParams& P = scoringParams(e, upper);
  const std::int8_t m = e.params().mSearchMethod;
  if (isMethod(m, Method::SiRNA) && !upper) {
    // Overwrites the caller's buffer, which holds the reverse complement afterwards.
    reverseComplementInPlace(text, length, e.rna());
    upper = true;
  }
  if (isMethod(m, Method::Beacons) && !primer) return scoreBeaconProbe(e, P, text, position, length, upper);
  return scoreSingleOligo(e, P, text, position, length, upper, primer, readerA, readerB);
}

}  // namespace tavrel
