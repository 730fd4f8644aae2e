// The passes of oligo lists over the sequences of other files and over consensus
// alignments, and their single-oligo forms.
#include "search/other_file_passes.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/search_settings.h"
#include "template/fasta_reader.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::randomSequence;
using testing::reverseComplement;

const std::string kTemplate = randomSequence(300, 7u);
constexpr std::int32_t kLength = 20;
constexpr std::int32_t kPosA = 20;   // oligo A's site
constexpr std::int32_t kPosB = 150;  // oligo B's site

std::string site(std::int32_t pos) { return kTemplate.substr(static_cast<std::size_t>(pos), kLength); }

// Unrelated letters with `insert` placed at `at`.
std::string withSite(std::size_t length, unsigned seed, const std::string& insert, std::size_t at) {
  std::string s = randomSequence(length, seed);
  s.replace(at, insert.size(), insert);
  return s;
}
std::string withSites(std::size_t length, unsigned seed, std::size_t atA, std::size_t atB) {
  std::string s = withSite(length, seed, site(kPosA), atA);
  s.replace(atB, kLength, site(kPosB));
  return s;
}
// A's site with two letters changed: it still primes, less well.
std::string mutatedA() {
  std::string m = site(kPosA);
  m[8] = m[8] == 'A' ? 'C' : 'A';
  m[12] = m[12] == 'G' ? 'T' : 'G';
  return m;
}

std::size_t idx(Subsearch s) { return static_cast<std::size_t>(subsearchIndex(s)); }

// An engine over kTemplate with the given sub-searches on.
struct Engine {
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine{kTemplate.data(), static_cast<std::int32_t>(kTemplate.size()), false};

  explicit Engine(std::initializer_list<Subsearch> on, Method method = Method::CompatiblePairs) {
    for (Subsearch s : on) settings.subsearches[static_cast<std::size_t>(s)] = true;
    settings.method = method;
  }
  // Setup and both strands' limits from the settings (call after changing them).
  Engine& setUp(const std::function<void(SearchSetup&)>& tweak = {}) {
    SearchSetup setup = makeSearchSetup(settings, static_cast<std::int32_t>(kTemplate.size()));
    if (tweak) tweak(setup);
    engine.setup(setup, true);
    engine.setAdjustableParams(true, settings.strand);
    engine.setAdjustableParams(false, settings.strand);
    return *this;
  }
  StrandState& strand(bool upper) { return engine.strand(upper); }
  // A new primer (or probe) list of the strand holding oligos at the given positions, each
  // with a deferred share of 100.
  List<Oligo*>& oligos(bool upper, std::initializer_list<std::int32_t> positions, bool consensus = false,
                       bool probes = false) {
    StrandState& st = strand(upper);
    OwnedList<Oligo*>& slot = probes ? st.mProbes : st.mPrimers;
    slot.reset(new List<Oligo*>());
    for (std::int32_t pos : positions) {
      Oligo* o = consensus ? new ConsensusOligo(pos, kLength) : new Oligo(pos, kLength);
      o->setAuxFloat(100.0f);
      slot->append(o);
    }
    return *slot;
  }
  std::int32_t hits(bool upper, Subsearch s) { return strand(upper).mSubsearchHits.at(idx(s)); }
};

std::vector<std::int32_t> positionsOf(const List<Oligo*>& list) {
  std::vector<std::int32_t> out;
  for (auto* n = list.head(); n != nullptr; n = n->mNext) out.push_back(n->mElement->mPos);
  return out;
}

std::unique_ptr<FastaReader> files(std::vector<std::vector<std::string>> f, std::int32_t bufferSize = 1000,
                                   std::int32_t offset = 0, std::int32_t start = 1) {
  return FastaReader::fromSequences(std::move(f), bufferSize, offset, start);
}

// A reader around another that counts reads, may misreport the current file and may act on
// each read (before the caller sees the chunk).
class WrappedReader : public Reader {
 public:
  explicit WrappedReader(std::unique_ptr<FastaReader> inner) : mInner(std::move(inner)) {
    mBufferSize = mInner->bufferSize();
    mOffset = mInner->offset();
  }
  ~WrappedReader() override { close(); }

  std::int32_t readNext() override {
    const std::int32_t size = mInner->readNext();
    ++reads;
    mSeqLength = mInner->seqLength();
    mSeqStartPos = mInner->seqStartPos();
    mSequenceEnd = mInner->sequenceEnd();
    mDone = mInner->isDone();
    if (onRead) onRead(reads);
    return size;
  }
  const char* buffer() const override { return mInner->buffer(); }
  std::int32_t fileCount() override { return mInner->fileCount(); }
  std::int32_t currentFile() override { return fileOverride ? *fileOverride : mInner->currentFile(); }

  int reads = 0;
  std::optional<std::int32_t> fileOverride;
  std::function<void(int)> onRead;

 protected:
  void closeSource() override { mInner->close(); }
  void resetSource() override { mInner->reset(); }

 private:
  std::unique_ptr<FastaReader> mInner;
};

// The best priming efficiency of `oligo` (5' to 3') in `sequence`, in either orientation,
// found with a finder of its own.
std::int32_t bestPE(const std::string& oligo, const std::string& sequence) {
  HFPSExpert f;
  f.setRNA(false);
  f.usePECalculator();
  f.initHFPSExpert(6);
  f.borrowTemplate(sequence.data(), static_cast<std::int32_t>(sequence.size()));
  std::int32_t v = 0;
  if (f.findPrimingSites(oligo.c_str(), static_cast<int>(oligo.size()), '-')) v = std::max<std::int32_t>(v, f.bestSiteScore());
  f.clearSites();
  const std::string rc = reverseComplement(oligo);
  if (f.findPrimingSites(rc.c_str(), static_cast<int>(rc.size()), '+')) v = std::max<std::int32_t>(v, f.bestSiteScore());
  f.clearSites();
  return v;
}

// Seeds of unrelated letters (up to 400 of them) in which neither A nor B primes above 50.
constexpr unsigned kQuietA = 101u, kQuietB = 104u, kQuietC = 105u;

TEST(OtherFilePass, EliminatesOligosThatPrimeOrAreHomologousInAnotherFile) {
  // Primers are judged by false priming, probes (hybridization) by homology.
  for (const bool probes : {false, true}) {
    for (const bool upper : {true, false}) {
      SCOPED_TRACE(std::string(probes ? "probes " : "primers ") + (upper ? "upper" : "lower"));
      Engine e({Subsearch::ContinueInOtherFiles}, probes ? Method::Hybridization : Method::CompatiblePairs);
      e.setUp();
      // The strand's other list counts among the oligos entering the pass.
      List<Oligo*>& others = e.oligos(upper, {1, 2, 3}, false, !probes);
      List<Oligo*>& list = e.oligos(upper, {kPosA, kPosB}, false, probes);
      HFPSExpert& finder = *e.strand(upper).mFalsePriming;
      // File 1 is empty: it is read as one chunk without letters and still gets its entry.
      auto reader = files({{randomSequence(400, kQuietA)}, {}, {withSite(400, kQuietB, site(kPosA), 150)},
                           {randomSequence(300, kQuietC)}});
      otherFilePass(e.engine, list, upper, probes, true, *reader, nullptr);
      EXPECT_EQ(positionsOf(list), std::vector<std::int32_t>{kPosB});
      EXPECT_EQ(others.count(), 3);
      EXPECT_EQ(e.strand(upper).mOtherFileStats, (std::vector<std::int32_t>{5, 0, 5, 0, 4, 1, 4, 0}));
      EXPECT_EQ(e.hits(upper, Subsearch::ContinueInOtherFiles), 4);
      // The finder is back on the engine's template for the tests against the template.
      EXPECT_EQ(finder.templateLetters(), kTemplate.data());
      EXPECT_EQ(finder.templateLength(), static_cast<std::int32_t>(kTemplate.size()));
    }
  }
}

TEST(OtherFilePass, WithoutEliminationKeepsEveryOligoAndOnlyLowersTheDeferredShare) {
  Engine e({Subsearch::ContinueInOtherFiles});
  e.settings.params.mPenalty_FPE = 0.1f;
  e.settings.params.mWithinRange = true;
  e.setUp([](SearchSetup& s) {
    s.params.mStartU = 10;
    s.params.mEndU = 200;
  });
  List<Oligo*>& list = e.oligos(true, {kPosA, kPosB});
  const std::string other = withSite(400, kQuietB, site(kPosA), 150);
  otherFilePass(e.engine, list, true, false, false, *files({{randomSequence(400, kQuietA)}, {other}}), nullptr);
  // A primes in the second file beyond the limit, yet stays; nothing is counted.
  EXPECT_EQ(positionsOf(list), (std::vector<std::int32_t>{kPosA, kPosB}));
  EXPECT_TRUE(e.strand(true).mOtherFileStats.empty());
  EXPECT_EQ(e.hits(true, Subsearch::ContinueInOtherFiles), 0);
  EXPECT_FLOAT_EQ(list.tail()->mElement->auxFloat(), 100.0f);

  // Under a limit it stays below, A's share falls to the weight of its site there.
  e.strand(true).mParams.mFPEff = 1000;
  otherFilePass(e.engine, list, true, false, false, *files({{randomSequence(400, kQuietA)}, {other}}), nullptr);
  const std::int32_t pe = bestPE(site(kPosA), other);
  ASSERT_GT(pe, 250);
  EXPECT_NEAR(list.head()->mElement->auxFloat(), 100.0f - static_cast<float>(pe - 150) * 0.1f, 1e-3f);
  EXPECT_FLOAT_EQ(list.tail()->mElement->auxFloat(), 100.0f);
  // The finder is back on the strand's range.
  const HFPSExpert& finder = *e.strand(true).mFalsePriming;
  EXPECT_EQ(finder.templateLetters(), kTemplate.data() + 10);
  EXPECT_EQ(finder.templateLength(), 191);
}

TEST(OtherFilePass, OverlappingChunksFindASiteAcrossTheirBorder) {
  // A's site at 90..109 of a 200-letter sequence read in chunks of 102: without overlap the
  // border splits it 12 + 8 and neither part primes beyond the limit.
  const std::string other = withSite(200, kQuietA, site(kPosA), 90);
  ASSERT_LT(bestPE(site(kPosA), other.substr(0, 102)), 250);
  ASSERT_LT(bestPE(site(kPosA), other.substr(102)), 250);
  for (const auto& [offset, survives] : {std::pair{0, true}, std::pair{30, false}}) {
    Engine e({Subsearch::ContinueInOtherFiles});
    e.setUp();
    List<Oligo*>& list = e.oligos(true, {kPosA});
    otherFilePass(e.engine, list, true, false, true, *files({{other}}, 102, offset), nullptr);
    EXPECT_EQ(list.count(), survives ? 1 : 0) << "offset " << offset;
  }
}

TEST(OtherFilePass, BeaconProbesAreAlsoTestedWithTheirStems) {
  // The file holds B's last four letters followed by the 3' stem: B alone does not prime
  // there, the beacon text (stems around B) does.
  Engine e({Subsearch::ContinueInOtherFiles}, Method::Beacons);
  e.settings.params.mConstrBeaconProbe = true;
  e.settings.params.m5BeaconProbe = "CCGAGCGTGC";
  e.settings.params.m3BeaconProbe = "GCACGCTCGG";
  e.setUp();
  const std::string tail = site(kPosB).substr(kLength - 4) + "GCACGCTCGG";
  const std::string other = withSite(300, kQuietA, tail, 100);
  ASSERT_LT(bestPE(site(kPosB), other), 250);
  ASSERT_GT(bestPE("CCGAGCGTGC" + site(kPosB) + "GCACGCTCGG", other), 250);
  for (const bool probes : {false, true}) {
    List<Oligo*>& list = e.oligos(true, {kPosB}, false, probes);
    otherFilePass(e.engine, list, true, probes, true, *files({{other}}), nullptr);
    EXPECT_EQ(list.count(), probes ? 0 : 1) << (probes ? "probe list" : "primer list");
  }
}

TEST(ConsensusPass, RemovesAnOligoBelowTheMinimumAtTheEndOfThatFile) {
  // Primers by priming efficiency, probes (hybridization) by homology, each with its own
  // statistics and counter.
  for (const bool forPrimers : {true, false}) {
    SCOPED_TRACE(forPrimers ? "primers" : "probes");
    const Subsearch sub = forPrimers ? Subsearch::ConsensusPrimers : Subsearch::ConsensusProbes;
    Engine e({sub}, forPrimers ? Method::CompatiblePairs : Method::Hybridization);
    e.setUp();
    List<Oligo*>& list = e.oligos(true, {kPosA, kPosB}, true, !forPrimers);
    // Three files of 300 letters, each read in two chunks (0..199 and 170..299); the second
    // lacks A's site.
    WrappedReader reader(files({{withSites(300, kQuietA, 20, 200)}, {withSite(300, kQuietB, site(kPosB), 100)},
                                {withSites(300, kQuietC, 230, 40)}},
                               200, 30));
    std::vector<std::int32_t> counts;  // oligos in the list when each chunk arrives
    reader.onRead = [&](int) { counts.push_back(list.count()); };
    consensusPass(e.engine, list, true, forPrimers, true, reader, nullptr);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{2, 2, 2, 2, 1, 1}));
    EXPECT_EQ(positionsOf(list), std::vector<std::int32_t>{kPosB});
    const auto& stats = forPrimers ? e.strand(true).mConsensusPrimerStats : e.strand(true).mConsensusProbeStats;
    EXPECT_EQ(stats, (std::vector<std::int32_t>{2, 0, 1, 1, 1, 0}));
    EXPECT_TRUE((forPrimers ? e.strand(true).mConsensusProbeStats : e.strand(true).mConsensusPrimerStats).empty());
    EXPECT_EQ(e.hits(true, sub), 1);
    // The survivor has one alignment per file, at its site's place in each.
    const auto* b = static_cast<const ConsensusOligo*>(list.head()->mElement);
    ASSERT_NE(b->mAlignments, nullptr);
    std::vector<std::int32_t> where;
    for (auto* n = b->mAlignments->head(); n != nullptr; n = n->mNext) where.push_back(n->mElement->mPos);
    EXPECT_EQ(where, (std::vector<std::int32_t>{200, 100, 40}));
  }
}

TEST(ConsensusPass, ScoresTheBestFileWhileTheSingleOligoTestScoresTheWorst) {
  Engine e({Subsearch::ConsensusPrimers});
  e.settings.strand.mConsensusEff = 250;
  e.settings.params.mScore_ConsensusPE = 100;
  e.settings.params.mOK_ConsensusPE = 1000;
  e.settings.params.mPenalty_ConsensusPE = 0.1f;
  e.setUp();
  const std::string a = site(kPosA);
  const std::vector<std::vector<std::string>> alignment = {{withSite(300, kQuietA, a, 60)},
                                                           {withSite(300, kQuietB, mutatedA(), 60)}};
  const std::int32_t best = bestPE(a, alignment[0][0]);
  const std::int32_t worst = bestPE(a, alignment[1][0]);
  ASSERT_GT(best, worst);
  ASSERT_GE(worst, 250);

  List<Oligo*>& list = e.oligos(true, {kPosA}, true);
  list.head()->mElement->mScore = 10.0f;
  consensusPass(e.engine, list, true, true, true, *files(alignment), nullptr);
  ASSERT_EQ(list.count(), 1);
  const auto* c = static_cast<const ConsensusOligo*>(list.head()->mElement);
  ASSERT_EQ(c->mAlignments->count(), 2);
  EXPECT_EQ(c->mAlignments->head()->mElement->mValue, best);
  EXPECT_EQ(c->mAlignments->tail()->mElement->mValue, worst);
  EXPECT_NEAR(c->mScore, 10.0f + 100.0f - static_cast<float>(1000 - best) * 0.1f, 1e-3f);

  float acc = 5.0f;
  EXPECT_EQ(consensusTest(e.engine, a.data(), kLength, true, true, *files(alignment), 250, acc), 1);
  EXPECT_NEAR(acc, 5.0f + 100.0f - static_cast<float>(1000 - worst) * 0.1f, 1e-3f);
  // A minimum above the worst file fails the test, which adds nothing; so does a file
  // without letters.
  acc = 5.0f;
  EXPECT_EQ(consensusTest(e.engine, a.data(), kLength, true, true, *files(alignment), worst + 1, acc), 0);
  EXPECT_EQ(consensusTest(e.engine, a.data(), kLength, true, true, *files({alignment[0], {}}), 250, acc), 0);
  EXPECT_FLOAT_EQ(acc, 5.0f);
  // The weight never goes below 0.
  e.engine.params().mPenalty_ConsensusPE = 100.0f;
  EXPECT_EQ(consensusTest(e.engine, a.data(), kLength, true, true, *files(alignment), 250, acc), 1);
  EXPECT_FLOAT_EQ(acc, 5.0f);
  EXPECT_EQ(e.strand(true).mFalsePriming->templateLetters(), kTemplate.data());
}

TEST(ConsensusPass, AnAlignmentKeepsTheFirstBestSiteOfItsSequence) {
  // 80-letter chunks overlapping by 30 start at 0, 50, 100, 150 and 200: a weaker site lies in
  // the first, the best one at 90 in the second, an equal one at 205 in the fourth and fifth.
  // Positions count within the sequence; the reader numbers its first letter 100. A site
  // found with the oligo as it reads has the upper oligo's orientation '+' (lower: '-').
  struct Case {
    bool upper;
    bool reversedCopies;
    char strand;
  };
  for (const Case& k : {Case{true, false, '+'}, Case{true, true, '-'}, Case{false, false, '-'}, Case{false, true, '+'}}) {
    SCOPED_TRACE(std::string(k.upper ? "upper" : "lower") + (k.reversedCopies ? " reversed" : ""));
    auto orient = [&](const std::string& s) { return k.reversedCopies ? reverseComplement(s) : s; };
    std::string seq = randomSequence(240, kQuietA);
    seq.replace(5, kLength, orient(mutatedA()));
    seq.replace(90, kLength, orient(site(kPosA)));
    seq.replace(205, kLength, orient(site(kPosA)));
    const std::string letters = k.upper ? site(kPosA) : reverseComplement(site(kPosA));

    Engine e({Subsearch::ConsensusPrimers});
    e.setUp();
    List<Oligo*>& list = e.oligos(k.upper, {kPosA}, true);
    consensusPass(e.engine, list, k.upper, true, false, *files({{seq}}, 80, 30, 100), nullptr);
    const auto* c = static_cast<const ConsensusOligo*>(list.head()->mElement);
    ASSERT_NE(c->mAlignments, nullptr);
    ASSERT_EQ(c->mAlignments->count(), 1);
    const TAlignment& al = *c->mAlignments->head()->mElement;
    EXPECT_EQ(al.mPos, 90);
    EXPECT_EQ(al.mStartPos, 100);
    EXPECT_EQ(al.mStrand, k.strand);
    EXPECT_EQ(al.mValue, bestPE(letters, seq));
    EXPECT_EQ(al.mOligoText, letters);
    EXPECT_EQ(al.mSiteText.size(), letters.size());

    // Recording into an alignment that already holds an equal value changes nothing.
    HFPSExpert& finder = *e.strand(k.upper).mFalsePriming;
    TAlignment same = al;
    same.mPos = -7;
    finder.borrowTemplate(seq.data() + 200, 40);
    EXPECT_EQ(alignInChunk(e.engine, *c, k.upper, true, finder, same, 200, 100), al.mValue);
    EXPECT_EQ(same.mPos, -7);
    finder.borrowTemplate(kTemplate.data(), static_cast<std::int32_t>(kTemplate.size()));
  }
}

TEST(Passes, StopReadingOnceEveryOligoIsEliminated) {
  Engine e({Subsearch::ContinueInOtherFiles, Subsearch::ConsensusPrimers});
  e.setUp();
  // Both oligos prime in the first file.
  List<Oligo*>& list = e.oligos(true, {kPosA, kPosB});
  WrappedReader reader(files({{withSites(300, kQuietA, 20, 200)}, {randomSequence(300, kQuietB)},
                              {randomSequence(300, kQuietC)}, {randomSequence(300, kQuietA)}}));
  otherFilePass(e.engine, list, true, false, true, reader, nullptr);
  EXPECT_EQ(reader.reads, 1);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(e.strand(true).mOtherFileStats, (std::vector<std::int32_t>{0, 2, 0, 0, 0, 0, 0, 0}));

  // Neither has a site in the first file of the alignment, read in two chunks.
  List<Oligo*>& consensus = e.oligos(true, {kPosA, kPosB}, true);
  WrappedReader alignment(files({{randomSequence(300, kQuietA)}, {withSites(300, kQuietB, 20, 200)},
                                 {withSites(300, kQuietC, 20, 200)}},
                                200, 30));
  consensusPass(e.engine, consensus, true, true, true, alignment, nullptr);
  EXPECT_EQ(alignment.reads, 2);
  EXPECT_EQ(consensus.count(), 0);
  EXPECT_EQ(e.strand(true).mConsensusPrimerStats, (std::vector<std::int32_t>{0, 2, 0, 0, 0, 0}));
}

TEST(Passes, ACurrentFileOutsideTheStatisticsIsIgnored) {
  for (const std::int32_t file : {2, -1, 1 << 30}) {
    SCOPED_TRACE(file);
    Engine e({Subsearch::ContinueInOtherFiles, Subsearch::ConsensusPrimers});
    e.setUp();
    List<Oligo*>& list = e.oligos(true, {kPosA, kPosB}, true);
    WrappedReader reader(
        files({{withSite(400, kQuietB, site(kPosA), 150)}, {withSite(300, kQuietC, site(kPosA), 100)}}));
    reader.fileOverride = file;
    otherFilePass(e.engine, list, true, false, true, reader, nullptr);
    EXPECT_EQ(positionsOf(list), std::vector<std::int32_t>{kPosB});
    EXPECT_EQ(e.strand(true).mOtherFileStats, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(e.hits(true, Subsearch::ContinueInOtherFiles), 1);
    // B has no site in the alignment.
    consensusPass(e.engine, list, true, true, true, reader, nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(e.strand(true).mConsensusPrimerStats, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(e.hits(true, Subsearch::ConsensusPrimers), 0);
  }
}

TEST(ConsensusPass, AnEmptyFileHoldsNoSiteAndAPlainOligoIsLeftAlone) {
  Engine e({Subsearch::ConsensusPrimers});
  e.setUp();
  List<Oligo*>& list = e.oligos(true, {kPosA, kPosB}, true);
  list.append(new Oligo(kPosA, kLength));  // not a consensus oligo: no alignments to record
  list.tail()->mElement->mScore = 3.0f;
  consensusPass(e.engine, list, true, true, true, *files({{withSites(300, kQuietA, 20, 200)}, {}}), nullptr);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(dynamic_cast<ConsensusOligo*>(list.head()->mElement), nullptr);
  EXPECT_FLOAT_EQ(list.head()->mElement->mScore, 3.0f);
  EXPECT_EQ(e.strand(true).mConsensusPrimerStats, (std::vector<std::int32_t>{3, 0, 1, 2}));
}

TEST(Passes, AnInterruptStopsThePassBetweenOligos) {
  Engine e({Subsearch::ContinueInOtherFiles, Subsearch::ConsensusPrimers});
  e.setUp();
  List<Oligo*>& list = e.oligos(true, {kPosA, kPosB}, true);
  const std::string both = withSites(300, kQuietA, 20, 200);
  const std::int32_t bit = interruptBit(Interrupt::Search);

  // Pending before the pass: nothing is read.
  e.engine.interrupt(bit);
  WrappedReader before(files({{both}}));
  otherFilePass(e.engine, list, true, false, true, before, nullptr);
  EXPECT_EQ(before.reads, 0);
  e.engine.reset();

  // Raised while the first chunk is read: no oligo is tested on it, nothing more is read.
  for (const bool consensus : {false, true}) {
    WrappedReader during(files({{both}, {both}}));
    during.onRead = [&](int) { e.engine.interrupt(bit); };
    if (consensus) consensusPass(e.engine, list, true, true, true, during, nullptr);
    else otherFilePass(e.engine, list, true, false, true, during, nullptr);
    EXPECT_EQ(during.reads, 1);
    EXPECT_EQ(list.count(), 2);
    e.engine.reset();
  }
  EXPECT_EQ(static_cast<const ConsensusOligo*>(list.head()->mElement)->mAlignments, nullptr);
  EXPECT_EQ(e.strand(true).mFalsePriming->templateLetters(), kTemplate.data());
}

struct Reports : ProgressSink {
  std::vector<std::int32_t> values;
  void updateProgress(std::int32_t, std::int32_t value, std::int32_t) override { values.push_back(value); }
};

TEST(Passes, ProgressStepsPerChunkAndTheConsensusPassHalvesItsWeight) {
  Engine e({Subsearch::ContinueInOtherFiles, Subsearch::ConsensusPrimers});
  e.setUp();
  Reports reports;
  SearchProgress progress(&reports, e.engine.interruptWord(), 0);
  progress.beginPhase(1);
  progress.setWeight(0.2f);

  // Three files of 400 letters in two chunks each: a chunk covers half its sequence, so each
  // file adds 1000 x 0.2 whatever the number of oligos; A is eliminated in the second.
  List<Oligo*>& list = e.oligos(true, {kPosA, kPosB});
  otherFilePass(e.engine, list, true, false, true,
                *files({{randomSequence(400, kQuietA)}, {withSite(400, kQuietB, site(kPosA), 150)},
                        {randomSequence(400, kQuietC)}},
                       200),
                &progress);
  EXPECT_NEAR(progress.progress(), 600.0f, 1e-2f);
  EXPECT_EQ(reports.values.back(), 600);

  // Weight 0.1 during the consensus pass: 100 per file for the alignments, plus one step
  // of 500 x 0.1 for A, eliminated at the end of the second file.
  progress.jumpTo(0.0f, 0);
  List<Oligo*>& consensus = e.oligos(true, {kPosA, kPosB}, true);
  consensusPass(e.engine, consensus, true, true, true,
                *files({{withSites(300, kQuietA, 20, 200)}, {withSite(300, kQuietB, site(kPosB), 100)},
                        {withSites(300, kQuietC, 20, 200)}}),
                &progress);
  EXPECT_NEAR(progress.progress(), 350.0f, 1e-2f);
  EXPECT_FLOAT_EQ(progress.weight(), 0.2f);
}

TEST(OtherFileTest, LowersTheDeferredShareAndStopsAtTheFirstFailingChunk) {
  Engine e({Subsearch::ContinueInOtherFiles});
  e.settings.params.mPenalty_FPE = 0.1f;
  e.setUp();
  const std::string a = site(kPosA);
  const std::string other = withSite(400, kQuietB, a, 150);
  auto make = [&] {
    return std::make_unique<WrappedReader>(
        files({{randomSequence(400, kQuietA)}, {other}, {randomSequence(400, kQuietC)}}));
  };
  // The walk is not rewound: it stops at the second file, and a second test goes on from there.
  auto reader = make();
  float deferred = 100.0f;
  EXPECT_EQ(otherFileTest(e.engine, a.data(), kLength, true, *reader, 250, deferred), 0);
  EXPECT_EQ(reader->reads, 2);
  deferred = 100.0f;
  EXPECT_EQ(otherFileTest(e.engine, a.data(), kLength, true, *reader, 250, deferred), 1);
  EXPECT_EQ(reader->reads, 3);
  EXPECT_FLOAT_EQ(deferred, 100.0f);

  deferred = 100.0f;
  EXPECT_EQ(otherFileTest(e.engine, a.data(), kLength, true, *make(), 1000, deferred), 1);
  EXPECT_NEAR(deferred, 100.0f - static_cast<float>(bestPE(a, other) - 150) * 0.1f, 1e-3f);
  EXPECT_EQ(e.strand(true).mFalsePriming->templateLetters(), kTemplate.data());
}

}  // namespace
}  // namespace tavrel
