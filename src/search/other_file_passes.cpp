#include "search/other_file_passes.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chem/nucleotides.h"
#include "search/oligo_scoring.h"
#include "search/oligo_tests.h"
#include "search/search_codes.h"

namespace tavrel {

namespace {

using OligoIterator = List<Oligo*>::ListIterator;

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The strand's false-priming finder, lent to a pass or a single-oligo test: it is pointed at
// chunk after chunk, and at the end it gets back exactly the template it had (the engine's
// template or the strand's range, as setup made it), because the same finder serves the
// false-priming and homology tests against the engine's own template afterwards. A strand
// without a finder (a setup that did not need one for it) gets a temporary finder, made the
// way setup makes them, that lives only as long as the pass.
class ChunkFinder {
 public:
  ChunkFinder(SearchExpert& e, bool upper) {
    StrandState& st = e.strand(upper);
    if (st.mFalsePriming) {
      mFinder = st.mFalsePriming.get();
      mSavedLetters = mFinder->templateLetters();
      mSavedLength = mFinder->templateLength();
    } else {
      mOwn = std::make_unique<HFPSExpert>();
      mOwn->setRNA(e.rna());
      mOwn->usePECalculator();
      mOwn->initHFPSExpert(6);
      mFinder = mOwn.get();
    }
  }
  ~ChunkFinder() {
    if (!mOwn) mFinder->borrowTemplate(mSavedLetters, mSavedLength);
  }
  ChunkFinder(const ChunkFinder&) = delete;
  ChunkFinder& operator=(const ChunkFinder&) = delete;

  HFPSExpert& finder() { return *mFinder; }
  void point(const char* letters, std::int32_t length) { mFinder->borrowTemplate(letters, length); }

 private:
  HFPSExpert* mFinder = nullptr;
  std::unique_ptr<HFPSExpert> mOwn;
  const char* mSavedLetters = nullptr;
  std::int32_t mSavedLength = 0;
};

// Halves the progress weight for the length of a consensus pass.
class HalvedWeight {
 public:
  explicit HalvedWeight(SearchProgress* progress) : mProgress(progress) {
    if (mProgress == nullptr) return;
    mSaved = mProgress->weight();
    mProgress->setWeight(mSaved * 0.5f);
  }
  ~HalvedWeight() {
    if (mProgress != nullptr) mProgress->setWeight(mSaved);
  }
  HalvedWeight(const HalvedWeight&) = delete;
  HalvedWeight& operator=(const HalvedWeight&) = delete;

 private:
  SearchProgress* mProgress;
  float mSaved = 1.0f;
};

// The strand's other result list (probes for a primer list and the reverse): found by
// identity when `list` is one of the strand's lists, else by the kind the caller names.
const List<Oligo*>* otherListOf(const StrandState& st, const List<Oligo*>& list, bool listHoldsProbes) {
  if (&list == st.mPrimers.get()) return st.mProbes.get();
  if (&list == st.mProbes.get()) return st.mPrimers.get();
  return listHoldsProbes ? st.mPrimers.get() : st.mProbes.get();
}

// The eliminating passes' bookkeeping: the per-file statistics (entry 2f = oligos left after
// file f, 2f + 1 = oligos eliminated by it) and the strand's counter of the sub-search (the
// oligos entering the pass, less those eliminated). File indices come from the reader's
// owner unchecked: one outside the statistics is ignored. Without elimination nothing is
// written.
class PassBookkeeping {
 public:
  PassBookkeeping(StrandState& st, std::vector<std::int32_t>* stats, Subsearch counter, const List<Oligo*>& list,
                  bool listHoldsProbes, Reader& reader)
      : mStats(stats) {
    if (mStats == nullptr) return;
    // At least one file; at most as many as an int array of two entries per file can hold.
    const std::int64_t files =
        std::clamp<std::int64_t>(reader.fileCount(), 1, std::numeric_limits<std::int32_t>::max() / 2);
    const std::size_t size = static_cast<std::size_t>(2 * files);
    if (mStats->size() != size) mStats->assign(size, 0);

    const List<Oligo*>* other = otherListOf(st, list, listHoldsProbes);
    mCount = list.count() + (other != nullptr && other != &list ? other->count() : 0);
    const int index = subsearchIndex(counter);
    if (index >= 0 && static_cast<std::size_t>(index) < st.mSubsearchHits.size()) {
      mHits = &st.mSubsearchHits[static_cast<std::size_t>(index)];
      *mHits = mCount;
    }
  }

  bool active() const { return mStats != nullptr; }

  void eliminated(std::int32_t file) {
    if (mStats == nullptr) return;
    --mCount;
    if (mHits != nullptr) *mHits = mCount;
    if (std::int32_t* entry = at(file, 1)) ++*entry;
  }

  void fileDone(std::int32_t file) {
    if (std::int32_t* entry = at(file, 0)) *entry = mCount;
  }

 private:
  std::int32_t* at(std::int32_t file, int which) {
    if (mStats == nullptr || file < 0) return nullptr;
    const std::size_t i = 2 * static_cast<std::size_t>(file) + static_cast<std::size_t>(which);
    return i < mStats->size() ? &(*mStats)[i] : nullptr;
  }

  std::vector<std::int32_t>* mStats;
  std::int32_t* mHits = nullptr;
  std::int32_t mCount = 0;
};

// The progress step of a chunk: the share of its sequence one chunk covers (at most the
// whole; the whole when the reader gives no length), spread over the oligos tested on it.
void setChunkStep(SearchProgress* progress, const Reader& reader, std::int32_t oligos) {
  if (progress == nullptr || oligos <= 0) return;
  float share = 1.0f;
  if (reader.seqLength() > 0 && reader.bufferSize() > 0)
    share = std::min(1.0f, static_cast<float>(reader.bufferSize()) / static_cast<float>(reader.seqLength()));
  progress->setStep(share * 1000.0f / static_cast<float>(oligos));
}

void progressItem(SearchProgress* progress, const List<Oligo*>& list) {
  if (progress != nullptr) progress->item(list.count());
}

// The site letters of `o` on the upper strand, or an empty text when the oligo does not lie
// inside the template.
std::string siteLetters(const SearchExpert& e, const Oligo& o) {
  if (e.sequence() == nullptr || o.mLength == 0 || o.mPos < 0 ||
      static_cast<std::int64_t>(o.mPos) + o.mLength > e.sequenceLength())
    return {};
  return std::string(e.sequence() + o.mPos, o.mLength);
}

bool findSites(HFPSExpert& finder, const std::string& text, bool forPrimers, char orientation) {
  const int length = static_cast<int>(text.size());
  return forPrimers ? finder.findPrimingSites(text.c_str(), length, orientation)
                    : finder.findHomologousSites(text.c_str(), length, orientation);
}

// The alignment of `c` for the current sequence: a new empty one when the sequence opens
// (or when the oligo has none yet), else the last one.
TAlignment& currentAlignment(ConsensusOligo& c, bool opening) {
  if (c.mAlignments == nullptr) c.mAlignments = new List<TAlignment*>();
  if (opening || c.mAlignments->tail() == nullptr) c.mAlignments->append(new TAlignment());
  return *c.mAlignments->tail()->mElement;
}

// The consensus weight of a value v: the full weight from the acceptable value on, less the
// penalty for each unit below it, never negative.
float consensusWeight(const SearchParameters& p, bool forPrimers, std::int32_t v) {
  const std::int32_t ok = forPrimers ? p.mOK_ConsensusPE : p.mOK_ConsensusHomology;
  const float penalty = forPrimers ? p.mPenalty_ConsensusPE : p.mPenalty_ConsensusHomology;
  float w = forPrimers ? p.mScore_ConsensusPE : p.mScore_ConsensusHomology;
  if (v < ok) w -= static_cast<float>(static_cast<std::int64_t>(ok) - v) * penalty;
  return std::max(w, 0.0f);
}

}  // namespace

void otherFilePass(SearchExpert& e, List<Oligo*>& list, bool upper, bool probes, bool eliminate, Reader& reader,
                   SearchProgress* progress) {
  StrandState& st = e.strand(upper);
  const std::int8_t method = e.params().mSearchMethod;
  const bool homology = usesProbeSide(method);
  const bool beacons = probes && isMethod(method, Method::Beacons);
  PassBookkeeping book(st, eliminate ? &st.mOtherFileStats : nullptr, Subsearch::ContinueInOtherFiles, list, probes,
                       reader);
  ChunkFinder chunks(e, upper);
  HFPSExpert& finder = chunks.finder();

  reader.reset();
  while (!reader.isDone() && !e.interrupted() && list.count() > 0) {
    const std::int32_t size = reader.readNext();
    const std::int32_t file = eliminate ? reader.currentFile() : -1;
    setChunkStep(progress, reader, list.count());
    if (size > 0) {
      chunks.point(reader.buffer(), size);
      std::unique_ptr<OligoIterator> it(list.iterator());
      while (it->hasNext() && !e.interrupted()) {
        Oligo* o = it->next();
        bool passed = true;
        if (beacons) {
          // The probe with its stems must not prime here either; its deferred share (the
          // float in mAux) is lowered like that of every other oligo.
          std::int32_t position = 0;
          const std::string text = beaconText(e, *o, upper, position);
          float deferred = o->auxFloat();
          passed = falsePrimingSingle(e, text.c_str(), static_cast<std::int32_t>(text.size()), upper, finder,
                                      st.mParams.mFPEff, deferred, true) > 0;
          o->setAuxFloat(deferred);
        }
        if (passed || !eliminate) {
          const int r = homology ? homologyOnStrand(e, *o, upper, finder, true)
                                 : falsePrimingOnStrand(e, *o, upper, finder, true);
          passed = passed && r > 0;
        }
        if (!passed && eliminate) {
          it->removeCurrent();
          e.dropOligo(o);
          book.eliminated(file);
        }
        progressItem(progress, list);
      }
    }
    if (eliminate) book.fileDone(file);
  }
}

void consensusPass(SearchExpert& e, List<Oligo*>& list, bool upper, bool forPrimers, bool eliminate, Reader& reader,
                   SearchProgress* progress) {
  StrandState& st = e.strand(upper);
  const std::int32_t minimum = forPrimers ? st.mParams.mConsensusEff : st.mParams.mConsensusHomology;
  HalvedWeight halved(progress);
  std::vector<std::int32_t>& stats = forPrimers ? st.mConsensusPrimerStats : st.mConsensusProbeStats;
  PassBookkeeping book(st, eliminate ? &stats : nullptr,
                       forPrimers ? Subsearch::ConsensusPrimers : Subsearch::ConsensusProbes, list, !forPrimers,
                       reader);
  ChunkFinder chunks(e, upper);
  HFPSExpert& finder = chunks.finder();

  reader.reset();
  bool opening = true;         // the next chunk opens a new sequence
  std::int64_t position = 0;   // position of the chunk within its sequence
  while (!reader.isDone() && !e.interrupted() && list.count() > 0) {
    const std::int32_t size = reader.readNext();
    const std::int32_t file = eliminate ? reader.currentFile() : -1;
    setChunkStep(progress, reader, list.count());
    if (opening) position = 0;
    if (size > 0) chunks.point(reader.buffer(), size);

    std::unique_ptr<OligoIterator> it(list.iterator());
    while (it->hasNext() && !e.interrupted()) {
      // Only consensus oligos can carry alignments: any other oligo is left alone (no
      // alignment, never eliminated, no consensus weight).
      if (auto* c = dynamic_cast<ConsensusOligo*>(it->next())) {
        TAlignment& a = currentAlignment(*c, opening);
        if (size > 0) alignInChunk(e, *c, upper, forPrimers, finder, a, saturate(position), reader.seqStartPos());
      }
      progressItem(progress, list);
    }
    if (size > 0) position += static_cast<std::int64_t>(size) - reader.offset();

    if (reader.sequenceEnd() && eliminate) {
      std::unique_ptr<OligoIterator> ends(list.iterator());
      while (ends->hasNext() && !e.interrupted()) {
        auto* c = dynamic_cast<ConsensusOligo*>(ends->next());
        if (c == nullptr || c->mAlignments == nullptr || c->mAlignments->tail() == nullptr) continue;
        if (c->mAlignments->tail()->mElement->mValue >= minimum) continue;
        ends->removeCurrent();
        e.dropOligo(c);  // releases its alignments (unless a result names it)
        book.eliminated(file);
        progressItem(progress, list);
      }
      book.fileDone(file);
    }
    opening = reader.sequenceEnd();
  }

  // Every oligo with alignments earns the consensus weight of its best sequence.
  const SearchParameters& p = e.params();
  for (auto* node = list.head(); node != nullptr; node = node->mNext) {
    auto* c = dynamic_cast<ConsensusOligo*>(node->mElement);
    if (c == nullptr || c->mAlignments == nullptr || c->mAlignments->count() == 0) continue;
    std::int32_t best = 0;
    for (auto* a = c->mAlignments->head(); a != nullptr; a = a->mNext) best = std::max<std::int32_t>(best, a->mElement->mValue);
    c->mScore += consensusWeight(p, forPrimers, best);
  }
}

int otherFileTest(SearchExpert& e, const char* text, std::int32_t length, bool upper, Reader& reader,
                  std::int32_t limit, float& deferred) {
  if (text == nullptr || length <= 0) return 1;
  const bool homology = usesProbeSide(e.params().mSearchMethod);
  ChunkFinder chunks(e, upper);
  HFPSExpert& finder = chunks.finder();
  while (!reader.isDone()) {
    const std::int32_t size = reader.readNext();
    if (size <= 0) continue;
    chunks.point(reader.buffer(), size);
    const int r = homology ? homologySingle(e, text, length, upper, finder, limit, deferred, true)
                           : falsePrimingSingle(e, text, length, upper, finder, limit, deferred, true);
    if (r <= 0) return 0;
  }
  return 1;
}

int consensusTest(SearchExpert& e, const char* text, std::int32_t length, bool upper, bool forPrimers, Reader& reader,
                  std::int32_t minimum, float& accumulator) {
  const SearchParameters& p = e.params();
  ChunkFinder chunks(e, upper);
  HFPSExpert& finder = chunks.finder();
  std::int32_t result = forPrimers ? p.mOK_ConsensusPE : p.mOK_ConsensusHomology;
  std::int32_t fileBest = 0;
  while (!reader.isDone()) {
    const std::int32_t size = reader.readNext();
    if (size > 0) {
      chunks.point(reader.buffer(), size);
      const std::int32_t v = bestSiteInChunk(e, text, length, forPrimers, finder);
      if (v < minimum) return 0;
      fileBest = std::max(fileBest, v);
    }
    if (reader.sequenceEnd()) {
      // A sequence without letters gave no value: the oligo has no site in it.
      if (fileBest < minimum) return 0;
      result = std::min(result, fileBest);
      fileBest = 0;
    }
  }
  accumulator += consensusWeight(p, forPrimers, result);
  return 1;
}

std::int32_t bestSiteInChunk(SearchExpert& e, const char* text, std::int32_t length, bool forPrimers,
                             HFPSExpert& finder) {
  if (text == nullptr || length <= 0) return 0;
  std::string t(text, static_cast<std::size_t>(length));
  std::int32_t v = 0;
  if (findSites(finder, t, forPrimers, '-')) v = std::max<std::int32_t>(0, finder.bestSiteScore());
  finder.clearSites();
  reverseComplementInPlace(t.data(), length, e.rna());
  if (findSites(finder, t, forPrimers, '+')) v = std::max<std::int32_t>(v, finder.bestSiteScore());
  finder.clearSites();
  return v;
}

std::int32_t alignInChunk(SearchExpert& e, const Oligo& o, bool upper, bool forPrimers, HFPSExpert& finder,
                          TAlignment& a, std::int32_t offset, std::int32_t start) {
  std::string t = siteLetters(e, o);
  if (t.empty()) return 0;
  struct Candidate {
    bool present = false;
    std::int16_t score = 0;
    char strand = '+';
    std::int32_t pos = 0;
    std::string oligoText, siteText;
  };
  auto take = [&](HFPSSite& s, char strand, std::int32_t sitePosition) {
    Candidate c;
    c.present = true;
    c.score = s.score;
    c.strand = strand;
    c.pos = saturate(static_cast<std::int64_t>(offset) + sitePosition);
    c.oligoText = std::move(s.alignedOligo);
    c.siteText = std::move(s.alignedTarget);
    return c;
  };

  // The oligo as it reads (upper: the site letters; lower: their reverse complement).
  Candidate first;
  if (findSites(finder, t, forPrimers, upper ? '-' : '+')) {
    if (HFPSSite* s = finder.bestSite())
      first = take(*s, upper ? '+' : '-', upper ? s->firstPosition : s->secondPosition);
  }
  finder.clearSites();
  // The other orientation, kept only when it scores higher.
  reverseComplementInPlace(t.data(), static_cast<int>(t.size()), e.rna());
  Candidate second;
  if (findSites(finder, t, forPrimers, upper ? '+' : '-')) {
    HFPSSite* s = finder.bestSite();
    if (s != nullptr && (!first.present || s->score > first.score))
      second = take(*s, upper ? '-' : '+', upper ? s->secondPosition : s->firstPosition);
  }
  finder.clearSites();

  Candidate& best = second.present ? second : first;
  if (!best.present) return 0;
  if (best.score > a.mValue) {
    a.mPos = best.pos;
    a.mStartPos = start;
    a.mValue = best.score;
    a.mStrand = best.strand;
    a.mOligoText = std::move(best.oligoText);
    a.mSiteText = std::move(best.siteText);
  }
  return best.score;
}

}  // namespace tavrel
