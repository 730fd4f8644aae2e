// Scoring of imported oligos and combinations: the per-mille scale of imported lists, the
// member texts handed to the combination scorers, which members each kind scores, product
// GC, and the progress of the combination phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem/nucleotides.h"
#include "pairs/candidate_tests.h"
#include "pairs/db_import.h"
#include "search/oligo_export.h"
#include "search/oligo_scoring.h"
#include "search/search_settings.h"

namespace tavrel {
namespace {

// These tests import hand-built oligos and combinations and check the scores, member texts, GC
// values and progress that come out. Engine owns a search over a fixed 600-letter template and
// lets a test append oligos, then the pairs or tuples that point to them. RecordingScorer stands
// in for the chemistry: it stores the members it is handed and answers constants, so a test sees
// which combinations were scored and in what order. RecordingSink does the same for progress
// values. The constructor type has to be set before scoring, because it selects the kind of
// combination.
std::string testTemplate() {
  std::string t;
  const char* unit = "ATGCGTACCTGATTGCAGCTAGGCTTACGATCGGATCCATGAACTGGGCCAT";
  while (t.size() < 600) t += unit;
  t.resize(600);
  return t;
}

// Members are destroyed in reverse order, so letters, whose data pointer goes to attachTemplate,
// outlives engine. Keep it declared first.
struct Engine {
  std::string letters = testTemplate();
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  explicit Engine(Method method = Method::CompatiblePairs) {
    // The method has to be in settings before makeSearchSetup reads them in the last step.
    settings.method = method;
    engine.attachTemplate(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    engine.setup(makeSearchSetup(settings, static_cast<std::int32_t>(letters.size())), false);
  }
  // The strand's list is created on first use and owns the oligo. The returned pointer is good
  // only while that list lives.
  Oligo* add(bool upper, bool probes, std::int32_t pos, int length, float score) {
    OwnedList<Oligo*>& l = probes ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers;
    if (!l) l.reset(new List<Oligo*>());
    auto* o = new Oligo(pos, static_cast<std::uint8_t>(length));
    o->mScore = score;
    l->append(o);
    return o;
  }
  // Any member may be null, which is how tests describe incomplete combinations. For nested
  // primers the two probe places hold the inner primers.
  Tuple* tuple(Oligo* u, Oligo* l, Oligo* up, Oligo* lp) {
    if (!engine.sets()) engine.sets().reset(new List<Set*>());
    auto* t = new Tuple();
    t->mUpper = u;
    t->mLower = l;
    t->mUpperProbe = up;
    t->mLowerProbe = lp;
    engine.sets()->append(t);
    return t;
  }
  // Pairs go into the same sets() list that tuple() fills.
  Pair* pair(Oligo* u, Oligo* l) {
    if (!engine.sets()) engine.sets().reset(new List<Set*>());
    auto* p = new Pair();
    p->mUpper = u;
    p->mLower = l;
    engine.sets()->append(p);
    return p;
  }
};

// Records what the import hands to the scorers and answers fixed scores.
class RecordingScorer : public CombinationScorer {
 public:
  struct Call {
    char kind;
    std::vector<ImportedMember> members;
    bool probeIsUpper = false;
  };
  // Mutable because the scorer interface is const and each call still has to be recorded.
  mutable std::vector<Call> calls;
  float pair(SearchExpert&, const ImportedMember& u, const ImportedMember& l) const override {
    calls.push_back({'P', {u, l}});
    // The fixed answers have fractions on purpose: a stored 611 shows that scores are cut, where
    // rounding would give 612.
    return 611.7f;
  }
  float triple(SearchExpert&, const ImportedMember& u, const ImportedMember& l, const ImportedMember& p,
               bool probeIsUpper) const override {
    calls.push_back({'T', {u, l, p}, probeIsUpper});
    return 522.9f;
  }
  float quadruple(SearchExpert&, const ImportedMember& u, const ImportedMember& l, const ImportedMember& u2,
                  const ImportedMember& l2) const override {
    calls.push_back({'Q', {u, l, u2, l2}});
    return 433.2f;
  }
};

class RecordingSink : public ProgressSink {
 public:
  // Holds the reported values in order; the stage is checked on arrival and the last argument is
  // ignored.
  std::vector<std::int32_t> values;
  void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t) override {
    EXPECT_EQ(stage, 0);
    values.push_back(value);
  }
};

TEST(DBImport, ListsWithoutPassesAddTheDeferredShareBeforeTheScale) {
  Engine e;
  Oligo* o = e.add(true, false, 10, 20, 30.0f);
  // The auxiliary float carries the deferred share, so the sum to be scaled is 30 - 5 = 25.
  o->setAuxFloat(-5.0f);
  const float maximum = e.engine.maxAttainableScore();
  // The expected value divides by the maximum, so a zero has to stop the test here.
  ASSERT_GT(maximum, 0.0f);
  rescoreImportedList(e.engine, e.engine.strand(true).mPrimers.get(), true, false, nullptr, nullptr, nullptr);
  EXPECT_EQ(o->mScore, roundHalfAway(25.0f * 1000.0f / maximum));

  // Beacon probes are scored per mille when they are made.
  Engine b(Method::Beacons);
  Oligo* probe = b.add(true, true, 10, 20, 640.0f);
  rescoreImportedList(b.engine, b.engine.strand(true).mProbes.get(), true, true, nullptr, nullptr, nullptr);
  EXPECT_EQ(probe->mScore, 640.0f);
  EXPECT_FLOAT_EQ(importPassWeight(e.engine), 0.01f);
}

TEST(DBImport, MemberTextsAndBeaconStems) {
  Engine e(Method::Beacons);
  // The two stems differ in length, 5 and 7 letters, so a mix-up of the ends shows in the
  // positions below.
  e.engine.params().m5BeaconProbe = "CGCGA";
  e.engine.params().m3BeaconProbe = "TCGCGAA";
  const Oligo o(100, 12);
  const std::string site = e.letters.substr(100, 12);
  std::string rc = site;
  reverseComplementInPlace(rc.data(), 12, false);

  ImportedMember m = importedMember(e.engine, o, true, false);
  EXPECT_EQ(m.text, site);
  EXPECT_EQ(m.pos, 100);
  m = importedMember(e.engine, o, false, false);
  EXPECT_EQ(m.text, rc);
  m = importedMember(e.engine, o, true, true);
  EXPECT_EQ(m.text, "CGCGA" + site + "TCGCGAA");
  // On the upper strand the 5' stem lies to the left of the site: 100 - 5 = 95.
  EXPECT_EQ(m.pos, 95);
  m = importedMember(e.engine, o, false, true);
  EXPECT_EQ(m.text, "CGCGA" + rc + "TCGCGAA");
  // The lower strand reads the other way, so its 3' stem is the one on the left: 100 - 7 = 93.
  EXPECT_EQ(m.pos, 93);
}

TEST(DBImport, PairsGetTheirScoreAndProductGC) {
  Engine e;
  Oligo* u = e.add(true, false, 20, 20, 812.6f);
  Oligo* l = e.add(false, false, 200, 20, 700.0f);
  Pair* p = e.pair(u, l);
  RecordingScorer scorer;
  scoreImportedSets(e.engine, scorer, nullptr);
  ASSERT_EQ(scorer.calls.size(), 1u);
  // The member's score is cut to a whole number too: 812.6 becomes 812.
  EXPECT_EQ(scorer.calls[0].members[0].score, 812);
  EXPECT_EQ(scorer.calls[0].members[1].pos, 200);
  EXPECT_EQ(p->mScore, 611);
  std::int32_t gc = 0;
  // The product runs from the upper primer's start to the lower primer's end, 20 up to but not
  // including 200 + 20, so 200 letters. Each G or C adds 5 per mille.
  for (int i = 20; i < 220; ++i) gc += e.letters[i] == 'G' || e.letters[i] == 'C';
  EXPECT_EQ(p->mGC, static_cast<std::int16_t>(roundHalfAway(gc * 1000.0f / 200.0f)));

  // Overlapping members have no product: GC 0.
  Oligo* o = e.add(false, false, 30, 20, 700.0f);
  EXPECT_EQ(importedProductGC(e.engine, *u, *o), 0);
}

TEST(DBImport, TriplesScoreTheUpperProbeFirstAndQuadruplesNeedBothInnerPrimers) {
  Engine t(Method::TaqMan);
  t.engine.setConstructorType('T');
  Oligo* u = t.add(true, false, 20, 20, 800);
  Oligo* l = t.add(false, false, 200, 20, 800);
  Oligo* up = t.add(true, true, 80, 24, 900);
  Oligo* lp = t.add(false, true, 120, 24, 900);
  // With both probes present only the upper one is scored, so this tuple makes one call and not
  // two.
  Tuple* both = t.tuple(u, l, up, lp);
  Tuple* lowerOnly = t.tuple(u, l, nullptr, lp);
  Tuple* none = t.tuple(u, l, nullptr, nullptr);
  // A stale score, to show that a tuple without probes is set to 0 and not just skipped.
  none->mScore = 77;
  RecordingScorer scorer;
  scoreImportedSets(t.engine, scorer, nullptr);
  // One call for both and one for lowerOnly; the tuple without probes never reaches the scorer.
  ASSERT_EQ(scorer.calls.size(), 2u);
  EXPECT_TRUE(scorer.calls[0].probeIsUpper);
  EXPECT_EQ(scorer.calls[0].members[2].pos, 80);
  EXPECT_FALSE(scorer.calls[1].probeIsUpper);
  EXPECT_EQ(both->mScore, 522);
  EXPECT_EQ(lowerOnly->mScore, 522);
  EXPECT_EQ(none->mScore, 0);

  Engine q(Method::NestedPrimers);
  q.engine.setConstructorType('Q');
  Oligo* ou = q.add(true, false, 10, 20, 800);
  Oligo* ol = q.add(false, false, 400, 20, 800);
  Oligo* iu = q.add(true, true, 60, 20, 800);
  Oligo* il = q.add(false, true, 300, 20, 800);
  Tuple* full = q.tuple(ou, ol, iu, il);
  // One inner primer is missing, so no call is made and both score and inner GC become 0. The
  // outer product still exists, so its GC equals that of the full tuple.
  Tuple* half = q.tuple(ou, ol, iu, nullptr);
  RecordingScorer qs;
  scoreImportedSets(q.engine, qs, nullptr);
  ASSERT_EQ(qs.calls.size(), 1u);
  EXPECT_EQ(full->mScore, 433);
  EXPECT_EQ(full->mInnerGC, importedProductGC(q.engine, *iu, *il));
  EXPECT_NE(full->mInnerGC, 0);
  EXPECT_EQ(half->mScore, 0);
  EXPECT_EQ(half->mInnerGC, 0);
  EXPECT_EQ(half->mGC, full->mGC);
}

TEST(DBImport, CombinationsWithDeletedOligosAreLeftAlone) {
  Engine e;
  Oligo* u = e.add(true, false, 20, 20, 800);
  Oligo* l = e.add(false, false, 200, 20, 800);
  Pair* p = e.pair(u, l);
  p->mScore = 5;
  // From here on mUpper dangles, so the import has to recognise the deleted oligo without reading
  // through the pointer.
  e.engine.strand(true).mPrimers.reset();  // deletes u; the pair still names it
  RecordingScorer scorer;
  scoreImportedSets(e.engine, scorer, nullptr);
  EXPECT_TRUE(scorer.calls.empty());
  EXPECT_EQ(p->mScore, 5);
}

TEST(DBImport, CombinationProgressEveryTenthFromSevenHundred) {
  Engine e;
  Oligo* u = e.add(true, false, 20, 20, 800);
  Oligo* l = e.add(false, false, 200, 20, 800);
  // Twenty-five is no multiple of ten, so the last five pairs bring no report of their own.
  for (int i = 0; i < 25; ++i) e.pair(u, l);
  RecordingScorer scorer;
  RecordingSink sink;
  scoreImportedSets(e.engine, scorer, &sink);
  // Each pair is worth 300 / 25 = 12 steps above 700: after ten pairs 700 + 120 = 820, after
  // twenty 940.
  EXPECT_EQ(sink.values, (std::vector<std::int32_t>{820, 940}));
  // Nothing is reported while an interrupt is pending; other kinds score nothing.
  e.engine.interrupt(1);
  RecordingSink quiet;
  scoreImportedSets(e.engine, scorer, &quiet);
  EXPECT_TRUE(quiet.values.empty());
  e.engine.reset();
  e.engine.setConstructorType('X');
  // The first run left its 25 calls here, which would hide whether the unknown kind scores
  // anything.
  scorer.calls.clear();
  scoreImportedSets(e.engine, scorer, nullptr);
  EXPECT_TRUE(scorer.calls.empty());
}

}  // namespace
}  // namespace tavrel
