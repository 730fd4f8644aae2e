// Exchange of oligo lists and results with the caller: list order on import, what an export
// keeps, the best oligo, and the description of every exported result (indices, product
// lengths, annealing temperatures), including results whose oligos are gone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/stability.h"
#include "pairs/candidate_tests.h"
#include "pairs/list_export.h"
#include "search/search_settings.h"

namespace tavrel {
namespace {

// A template of 400 letters without repeats that would make the lists interesting: the
// tests only need positions and letters.
std::string testTemplate() {
  // Positions 46 apart carry the same letters, because the 46-letter unit is simply repeated. Nine
  // copies make 414 letters, and the cut to 400 gives the fixed length that the range checks in
  // the tests below rely on.
  std::string t;
  const char* unit = "ATGCGTACCTGATTGCAGCTAGGCTTACGATCGGATCCATGAACTG";
  while (t.size() < 400) t += unit;
  t.resize(400);
  return t;
}

// Bundles the template, the settings and an engine, so a test can fill the oligo and result lists
// by hand without running a search. `letters` is declared before `engine` because the engine is
// handed a raw pointer into it; members are destroyed in reverse order, so the letters outlive the
// engine.
struct Engine {
  std::string letters = testTemplate();
  SearchSettings settings = defaultSearchSettings();
  SearchExpert engine;
  explicit Engine(Method method = Method::CompatiblePairs) {
    // The method has to be in the settings before `makeSearchSetup` reads them.
    settings.method = method;
    engine.attachTemplate(letters.data(), static_cast<std::int32_t>(letters.size()), false);
    SearchSetup setup = makeSearchSetup(settings, static_cast<std::int32_t>(letters.size()));
    engine.setup(setup, false);
  }
  // Creates the strand's list on first use, so a list that no test code touched stays null rather
  // than empty. Some tests depend on that difference.
  List<Oligo*>& list(bool upper, bool probes) {
    OwnedList<Oligo*>& l = probes ? engine.strand(upper).mProbes : engine.strand(upper).mPrimers;
    if (!l) l.reset(new List<Oligo*>());
    return *l;
  }
  // Appends without sorting, so the order of the calls fixes the list index that a result export
  // reports. The list holds the returned pointer, which becomes invalid once the list deletes its
  // oligos. `mark` goes into the aux field, where 0 stands for an oligo not in use.
  Oligo* add(bool upper, bool probes, std::int32_t pos, int length, float score = 0.0f, std::int32_t mark = 1) {
    auto* o = new Oligo(pos, static_cast<std::uint8_t>(length));
    o->mScore = score;
    o->setAuxInt(mark);
    list(upper, probes).append(o);
    return o;
  }
  // Either side may be null, for a partner that is the engine's saved oligo instead of a list
  // entry. GC is given in tenths, so 512 means 51.2.
  Set* pair(Oligo* u, Oligo* l, std::int16_t score = 700, std::int16_t gc = 500) {
    auto* p = new Pair();
    p->mUpper = u;
    p->mLower = l;
    p->mScore = score;
    p->mGC = gc;
    sets().append(p);
    return p;
  }
  // Scores and GC values are fixed, since the tests tell tuples apart by which of the four oligos
  // are present. The inner GC of 520 differs from the outer 480, so mixing up the two would show.
  Tuple* tuple(Oligo* u, Oligo* l, Oligo* up, Oligo* lp) {
    auto* t = new Tuple();
    t->mUpper = u;
    t->mLower = l;
    t->mUpperProbe = up;
    t->mLowerProbe = lp;
    t->mScore = 600;
    t->mGC = 480;
    t->mInnerGC = 520;
    sets().append(t);
    return t;
  }
  List<Set*>& sets() {
    if (!engine.sets()) engine.sets().reset(new List<Set*>());
    return *engine.sets();
  }
};

// A null list and an empty one both give an empty vector, so tests that care whether the list
// exists check the pointer as well.
std::vector<std::pair<std::int32_t, int>> places(const OwnedList<Oligo*>& l) {
  std::vector<std::pair<std::int32_t, int>> v;
  if (l)
    for (auto* n = l->head(); n != nullptr; n = n->mNext) v.emplace_back(n->mElement->mPos, n->mElement->mLength);
  return v;
}

using Places = std::vector<std::pair<std::int32_t, int>>;

TEST(ListImport, InsertsByPositionThenLengthAndSkipsPlacesOutsideTheTemplate) {
  Engine e;
  // Of these eight places four survive: position -1, length 0 and length 256 (one more than the
  // 8-bit length can hold) are dropped, and so is {390, 11}, which would end at 401. {390, 10}
  // ends exactly at 400 and stays.
  const std::vector<OligoPlace> in = {{30, 20}, {10, 22}, {10, 18}, {-1, 20}, {5, 0},
                                      {5, 256}, {390, 11}, {390, 10}};
  importPlaces(e.engine, true, ImportPass{false, false, false}, in);
  EXPECT_EQ(places(e.engine.strand(true).mPrimers), (Places{{10, 18}, {10, 22}, {30, 20}, {390, 10}}));
  // A replacing pass empties the list first; an adding pass keeps what is there.
  importPlaces(e.engine, true, ImportPass{true, false, false}, {{50, 20}});
  // The added places are merged into the sorted order and not put at the end: {50, 19} lands
  // before the existing {50, 20} because equal positions are ordered by length.
  importPlaces(e.engine, true, ImportPass{true, false, true}, {{40, 20}, {50, 19}});
  EXPECT_EQ(places(e.engine.strand(true).mPrimers), (Places{{40, 20}, {50, 19}, {50, 20}}));
}

TEST(ListImport, PassesOfEachMethod) {
  struct Case {
    Method method;
    std::vector<ImportPass> passes;
  };
  auto same = [](const ImportPass& a, const ImportPass& b) {
    return a.fromProbeArray == b.fromProbeArray && a.intoProbes == b.intoProbes && a.addToList == b.addToList;
  };
  // The flags stand for fromProbeArray, intoProbes and addToList. Nested primers are the odd case:
  // their second pass reads the probe array but adds to the primer list, so it must not replace
  // what the first pass put there.
  const std::vector<Case> cases = {
      {Method::CompatiblePairs, {{false, false, false}}},
      {Method::Sequencing, {{false, false, false}}},
      {Method::Hybridization, {{true, true, false}}},
      {Method::SiRNA, {{true, true, false}}},
      {Method::TaqManCompatibleWithSelectedPrimers, {{true, true, false}}},
      {Method::TaqMan, {{false, false, false}, {true, true, false}}},
      {Method::Beacons, {{false, false, false}, {true, true, false}}},
      {Method::NestedPrimers, {{false, false, false}, {true, false, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<ImportPass> got = importPasses(methodByte(c.method));
    // Stops the test on a size mismatch, because the loop below indexes both vectors by the same
    // counter.
    ASSERT_EQ(got.size(), c.passes.size()) << kMethodNames[static_cast<int>(c.method)];
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(same(got[i], c.passes[i])) << kMethodNames[static_cast<int>(c.method)] << " pass " << i;
  }
}

TEST(ListImport, SetListKeepsTheCallersOrderAndForgetsWhatUsedTheOldOligos) {
  Engine e(Method::Hybridization);
  Oligo* old = e.add(true, true, 100, 20);
  Oligo* lower = e.add(false, true, 200, 20);
  e.pair(old, lower);
  e.engine.dbExport().reset(new List<TDBExport*>());
  e.engine.dbExport()->append(new TDBExport{7, old});

  // {300, 200} would end at 500, beyond the 400 letters, and is dropped. The other two keep the
  // given order, 30 before 10, where `importPlaces` would have sorted them.
  const std::vector<OligoPlace> in = {{30, 20}, {10, 22}, {300, 200}};
  replaceTargetList(e.engine, true, &in);  // the probe list under hybridization
  EXPECT_EQ(places(e.engine.strand(true).mProbes), (Places{{30, 20}, {10, 22}}));
  EXPECT_EQ(e.engine.sets()->count(), 0);
  // The export entry itself stays in its list; only its reference to the replaced oligo is
  // cleared.
  EXPECT_EQ(e.engine.dbExport()->head()->mElement->mOligo, nullptr);

  // A null list of places removes the target list altogether, instead of leaving an empty one.
  replaceTargetList(e.engine, true, nullptr);
  EXPECT_FALSE(e.engine.strand(true).mProbes);
}

TEST(ListExport, PrimerMethodsKeepOnlyUsedOligos) {
  Engine e(Method::CompatiblePairs);
  Oligo* used = e.add(true, false, 10, 20, 500, 1);
  e.add(true, false, 40, 20, 500, 0);
  Oligo* stale = e.add(true, false, 70, 20, 500, 0);  // mark 0 but a result names it
  Oligo* lower = e.add(false, false, 200, 20, 500, 1);
  e.add(true, true, 90, 20, 500, 0);
  e.pair(used, lower);
  e.pair(stale, lower);
  prepareOligoExport(e.engine, true);
  // The oligo at 40 goes because its mark is 0 and no result names it. The one at 70 also has mark
  // 0 but is saved by its pair.
  EXPECT_EQ(places(e.engine.strand(true).mPrimers), (Places{{10, 20}, {70, 20}}));
  EXPECT_EQ(e.engine.strand(true).mProbes->count(), 0);

  // Sequencing is not subject to this filter: the oligo stays although its mark is 0 and there are
  // no results.
  Engine s(Method::Sequencing);
  s.add(true, false, 10, 20, 500, 0);
  prepareOligoExport(s.engine, true);
  EXPECT_EQ(s.engine.strand(true).mPrimers->count(), 1);
}

// The current primers are appended as 50, 10 on purpose: the merged list has to come out sorted by
// position whatever order it started in. Afterwards the earlier list is gone, so its primers can't
// be folded in twice.
TEST(ListExport, CoverModeFoldsTheEarlierPrimersBack) {
  Engine e(Method::Sequencing);
  e.engine.params().mCover = true;
  e.add(true, false, 50, 20);
  e.add(true, false, 10, 20);
  StrandState& st = e.engine.strand(true);
  st.mEarlierPrimers.reset(new List<Oligo*>());
  st.mEarlierPrimers->append(new Oligo(5, 20));
  st.mEarlierPrimers->append(new Oligo(30, 20));
  prepareOligoExport(e.engine, true);
  EXPECT_EQ(places(st.mPrimers), (Places{{5, 20}, {10, 20}, {30, 20}, {50, 20}}));
  EXPECT_FALSE(st.mEarlierPrimers);
}

TEST(ListExport, BestOligoPrefersThePrimerOnATie) {
  Engine e(Method::TaqMan);
  EXPECT_EQ(bestOligo(e.engine, true), nullptr);
  e.add(true, false, 10, 20, 700);
  Oligo* primer = e.add(true, false, 30, 20, 800);
  e.add(true, true, 50, 20, 800);
  EXPECT_EQ(bestOligo(e.engine, true), primer);
  // A probe wins only with a strictly higher score: 800 against 800 left the primer in place, 801
  // replaces it.
  Oligo* probe = e.add(true, true, 70, 20, 801);
  EXPECT_EQ(bestOligo(e.engine, true), probe);
}

TEST(ResultExport, PairsNameTheirOligosByListIndex) {
  Engine e;
  e.add(true, false, 10, 20);
  Oligo* u = e.add(true, false, 30, 20);
  Oligo* l0 = e.add(false, false, 200, 20);
  Oligo* l1 = e.add(false, false, 250, 22);
  e.pair(u, l1, 750, 512);
  e.pair(u, l0, 740, 498);
  const std::vector<ExportedResult> r = planResultExport(e.engine);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].upper, 1);
  EXPECT_EQ(r[0].lower, 1);
  EXPECT_EQ(r[1].lower, 0);
  EXPECT_EQ(u->auxInt(), 1);  // numbering is left in mAux
  // Product length runs from the start of the upper oligo to the end of the lower one: 250 + 22 -
  // 30 = 242.
  EXPECT_EQ(r[0].length, 250 + 22 - 30);
  EXPECT_EQ(r[0].score, 750);
  EXPECT_EQ(r[0].gc, 512);

  const SearchParameters& p = e.engine.params();
  // The lower oligo's Tm is computed from its own strand's letters, hence offset 0 below, while
  // the upper one is read straight from the template at position 30.
  const std::string lowerLetters = oligoLetters(e.letters.data(), 400, false, 250, 22, false);
  const float upperTm = oligoTm(e.letters.data(), 30, 20, p.mLnConc, p.mLogSaltConc, false);
  const float lowerTm = oligoTm(lowerLetters.data(), 0, 22, p.mLnConc, p.mLogSaltConc, false);
  const float ta = optimalAnnealingTemp(242, upperTm, lowerTm, 51.2f, p.mLogSaltConc);
  // Annealing temperatures are exported as whole tenths of a degree, so the expected value is
  // scaled by 10 and rounded the same way.
  EXPECT_EQ(r[0].annealing10, static_cast<std::int16_t>(roundHalfAway(10.0f * ta)));
}

TEST(ResultExport, ResultsWhoseOligosAreGoneAreSkipped) {
  Engine e;
  Oligo* u = e.add(true, false, 30, 20);
  Oligo* l = e.add(false, false, 200, 20);
  e.pair(u, l);
  Oligo* u2 = e.add(true, false, 40, 20);
  e.pair(u2, l);
  // The engine's clean-up of one strand deletes its oligos while the results still name them.
  e.engine.strand(true).mPrimers.reset();
  // Both pairs now hold dangling upper pointers, and reading through them would be undefined
  // behaviour. The lower oligo still being in its list is not enough to keep a result.
  EXPECT_TRUE(planResultExport(e.engine).empty());
}

TEST(ResultExport, PartnerResultsUseTheSavedOligoTm) {
  Engine e(Method::CompatibleWithForward);
  PairSearchState& ps = e.engine.pairSearch();
  ps.mSavedOligo.mSequence = e.letters.substr(30, 20);
  ps.mSavedOligo.mPos = 30;
  // This Tm is set by hand, so the annealing check below passes only if the export takes 58.0 from
  // the saved oligo rather than working out a value from its letters.
  ps.mSavedOligo.mTm = 58.0f;
  Oligo* l = e.add(false, false, 200, 20);
  e.pair(nullptr, l, 700, 500);
  const std::vector<ExportedResult> r = planResultExport(e.engine);
  ASSERT_EQ(r.size(), 1u);
  // Index -1 says that the side is not in the list. Its position still counts for the length: 200
  // + 20 - 30 = 190.
  EXPECT_EQ(r[0].upper, -1);
  EXPECT_EQ(r[0].length, 200 + 20 - 30);
  // The engine's own product length places the missing side at the saved oligo's position.
  EXPECT_EQ(productLength(e.engine, nullptr, l), 200 + 20 - 30);
  const SearchParameters& p = e.engine.params();
  const std::string lowerLetters = oligoLetters(e.letters.data(), 400, false, 200, 20, false);
  const float lowerTm = oligoTm(lowerLetters.data(), 0, 20, p.mLnConc, p.mLogSaltConc, false);
  const float ta = optimalAnnealingTemp(190, 58.0f, lowerTm, 50.0f, p.mLogSaltConc);
  EXPECT_EQ(r[0].annealing10, static_cast<std::int16_t>(roundHalfAway(10.0f * ta)));
}

TEST(ResultExport, TriplesAndQuadruples) {
  Engine t(Method::TaqManCompatibleWithLower);
  t.engine.setConstructorType('T');
  Oligo* u = t.add(true, false, 30, 20);
  Oligo* l = t.add(false, false, 250, 20);
  Oligo* up = t.add(true, true, 100, 24);
  Oligo* lp = t.add(false, true, 120, 24);
  t.tuple(u, l, up, lp);         // both probes: the upper one
  t.tuple(u, l, nullptr, lp);    // the lower probe
  // With no probe in the tuple the index is -1, and the side comes from the method, here the lower
  // one.
  t.tuple(u, l, nullptr, nullptr);  // the saved probe: side of the method
  std::vector<ExportedResult> r = planResultExport(t.engine);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].probeUpper);
  EXPECT_EQ(r[0].probe, 0);
  EXPECT_FALSE(r[1].probeUpper);
  EXPECT_EQ(r[1].probe, 0);
  EXPECT_FALSE(r[2].probeUpper);
  EXPECT_EQ(r[2].probe, -1);

  Engine q(Method::NestedPrimers);
  q.engine.setConstructorType('Q');
  Oligo* ou = q.add(true, false, 10, 20);
  Oligo* ol = q.add(false, false, 300, 20);
  // The inner primers of a nested result live in the probe lists. Outer length is 300 + 20 - 10 =
  // 310, inner length 250 + 20 - 60 = 210.
  Oligo* iu = q.add(true, true, 60, 20);
  Oligo* il = q.add(false, true, 250, 20);
  q.tuple(ou, ol, iu, il);
  q.tuple(ou, ol, iu, nullptr);
  r = planResultExport(q.engine);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].length, 310);
  EXPECT_EQ(r[0].innerLength, 210);
  EXPECT_NE(r[0].innerAnnealing10, 0);
  EXPECT_EQ(r[0].innerGC, 520);
  // Without an inner lower primer there is no inner product to measure, so its length and
  // annealing temperature are 0 while the result itself is still exported.
  EXPECT_EQ(r[1].innerLower, -1);
  EXPECT_EQ(r[1].innerLength, 0);
  EXPECT_EQ(r[1].innerAnnealing10, 0);
}

TEST(ListExport, AntisenseStrandOfAnSiRNAProbe) {
  Engine e(Method::SiRNA);
  const ExportContext c = exportContext(e.engine);
  Oligo probe(40, 21);
  probe.mScore = 812.0f;
  const JavaOligoArgs a = antisenseOligoArgs(c, probe);
  // The expected Tm comes from the letters of the opposite strand at the probe's own place, 21
  // letters from position 40.
  const std::string letters = oligoLetters(e.letters.data(), 400, false, 40, 21, false);
  const float tm = oligoTm(letters.data(), 0, 21, c.lnConc, c.logSaltConc, false);
  EXPECT_EQ(a.tm10, static_cast<std::int16_t>(roundHalfAway(tm * 10.0f)));
  EXPECT_EQ(a.stability3, threePrimeStability(c, probe, false, false));
  EXPECT_EQ(a.beacon, 0);
  EXPECT_EQ(a.score, 812);

  ConsensusOligo co(40, 4);
  co.mAlignments = new List<TAlignment*>();
  co.mAlignments->append(new TAlignment{5, 1, 80, '+', "A-CG", "AGCG"});
  // Turning reverses and complements both texts together, so gaps stay opposite the same letter:
  // A-CG reversed is GC-A, complemented CG-T; AGCG becomes CGCT.
  turnAlignments(co, false);
  const TAlignment& t = *co.mAlignments->head()->mElement;
  EXPECT_EQ(t.mOligoText, "CG-T");
  EXPECT_EQ(t.mSiteText, "CGCT");
  EXPECT_EQ(t.mStrand, '-');
}

TEST(ListExport, PentamerTableGivesTheSameOligoValues) {
  Engine e;
  ExportContext plain = exportContext(e.engine);
  const std::vector<std::int16_t> table = pentamerStabilityTable(e.letters.data(), 400, false);
  ExportContext fast = plain;
  // The context keeps only a raw pointer, so `table` has to stay alive while `fast` is in use.
  fast.pentamerStability = table.data();
  // The bound uses the longest length, 30, so the shorter oligos fit as well. Length 5 is the edge
  // case, holding exactly one pentamer.
  for (std::int32_t pos = 0; pos + 30 <= 400; pos += 7) {
    for (int length : {5, 18, 30}) {
      const Oligo o(pos, static_cast<std::uint8_t>(length));
      EXPECT_EQ(javaOligoArgs(plain, o, true, false).internalStability,
                javaOligoArgs(fast, o, true, false).internalStability)
          << pos << " " << length;
    }
  }
}

}  // namespace
}  // namespace tavrel
