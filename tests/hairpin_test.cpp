#include "chem/hairpin.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chem/nucleotides.h"
#include "chem/stability.h"

namespace tavrel {
namespace {

std::vector<short> entries(const PositionList* list) {
  std::vector<short> out;
  if (list == nullptr) return out;
  for (auto* node = list->head(); node != nullptr; node = node->mNext) out.push_back(node->mElement);
  return out;
}

std::int16_t run(HairpinStore& store, const std::string& seq, float temperature, float q,
                 bool listMode, bool collect = false, bool rna = false) {
  return findHairpins(store, seq.c_str(), static_cast<std::int16_t>(seq.size()), temperature, q,
                      listMode, collect, true, true, rna);
}

TEST(Hairpin, LoopPenalty) {
  EXPECT_EQ(loopPenalty("TTTT", 0, 3), 2.3f);  // lo[4]: an all-T loop
  EXPECT_FLOAT_EQ(loopPenalty("AAAA", 0, 3), 3.7f);  // hi[4]: an all-A loop
  EXPECT_FLOAT_EQ(loopPenalty("xTTx", 1, 2), 3.0f);  // lo[2], only the letters a .. b count
  // w = A/n + 2/3 G/n + 1/3 C/n: GC over two letters is half way.
  EXPECT_FLOAT_EQ(loopPenalty("GC", 0, 1), 3.0f + 0.5f * (4.4f - 3.0f));
  // Degenerate letters count by their share: W is half A, N a quarter of A, C and G.
  EXPECT_FLOAT_EQ(loopPenalty("WW", 0, 1), 3.0f + 0.5f * 1.4f);
  EXPECT_FLOAT_EQ(loopPenalty("NN", 0, 1), 3.0f + 0.25f * 1.4f * 2.0f);
  const std::string long45(45, 'A');
  EXPECT_FLOAT_EQ(loopPenalty(long45.c_str(), 0, 44), 10.6f + 5 * 0.02f);
  const std::string forty(40, 'G');
  EXPECT_FLOAT_EQ(loopPenalty(forty.c_str(), 0, 39), 10.6f);
}

TEST(Hairpin, FiveLettersHaveNone) {
  HairpinStore store;
  EXPECT_EQ(run(store, "GCAGC", 25.0f, 1.0f, false), 0);
  EXPECT_EQ(findHairpins(store, nullptr, 20, 25.0f, 1.0f, false, false, true, true, false), 0);
}

TEST(Hairpin, PerfectStemWithTetraloop) {
  // GCGC TTTT GCGC: four pairs, loop TTTT = lo[4] = 2.3. Stem sums: steps GC, CG, GC and two
  // strong ends: h = 98 + 106 + 98 - 1 - 1, s = 244 + 272 + 244 + 28 + 28.
  for (float q : {1.0f, 2.0f}) {
    HairpinStore store;
    ASSERT_EQ(run(store, "GCGCTTTTGCGC", 37.0f, q, false, true), 1);
    const HairpinRecord& best = store[0];
    EXPECT_EQ(best.pos, 0);
    EXPECT_EQ(best.cpos, 11);
    EXPECT_EQ(best.span, 4);
    EXPECT_EQ(best.pairs, 4);
    EXPECT_EQ(best.dG, hairpinScore(300.0f, 816.0f, 2.3f, 37.0f, q));
    EXPECT_FLOAT_EQ(best.dG, 2.3f / q - (300.0f - 310.15f * 0.816f) * 0.1f);
    EXPECT_EQ(best.Tm, hairpinTm(300.0f, 816.0f, 2.3f, q));
    EXPECT_EQ(best.atEnd3, 1);
    EXPECT_EQ(entries(best.positions.get()), (std::vector<short>{0, 3}));
    // The stem ends at the last letter, so the 3'-end slot holds the same hairpin, with its
    // own list.
    EXPECT_EQ(store[1].span, 4);
    EXPECT_EQ(store[1].dG, best.dG);
    EXPECT_EQ(entries(store[1].positions.get()), entries(best.positions.get()));
    EXPECT_NE(store[1].positions.get(), best.positions.get());
  }
  // With a loop of four A the loop term is hi[4].
  HairpinStore store;
  ASSERT_EQ(run(store, "GCGCAAAAGCGC", 37.0f, 1.0f, false), 1);
  EXPECT_EQ(store[0].span, 4);
  EXPECT_EQ(store[0].dG, hairpinScore(300.0f, 816.0f, loopPenalty("AAAA", 0, 3), 37.0f, 1.0f));
}

TEST(Hairpin, LoopsKeepAtLeastTwoLetters) {
  // GCGC A GCGC could pair with one unpaired letter; the innermost position never pairs.
  std::mt19937 rng(11);
  std::vector<std::string> seqs = {"GCGCAGCGC", "GGGGCCCC", "GGGGACCCC", "ACGTACGTACGT"};
  for (int i = 0; i < 40; ++i) {
    std::string s;
    for (int k = 0; k < 10 + i; ++k) s += "ACGT"[rng() % 4];
    seqs.push_back(s);
  }
  for (const std::string& seq : seqs) {
    HairpinStore store;
    const int count = run(store, seq, 0.0f, 1.0f, true);
    for (int x = 0; x < count; ++x) {
      const HairpinRecord& r = store[x];
      const int loop = r.cpos - r.pos - 2 * r.span + 1;
      EXPECT_GE(loop, 2) << seq << " " << r.pos << "-" << r.cpos;
      if (x > 0) {
        EXPECT_LE(store[x - 1].dG, r.dG) << seq;
      }
    }
  }
  HairpinStore store;
  ASSERT_EQ(run(store, "GCGCAGCGC", 0.0f, 1.0f, true), 1);
  EXPECT_EQ(store[0].span, 3);  // G-C, C-G, G-C around C A G
}

TEST(Hairpin, ListModeHoldsAtMostTwoHundredSorted) {
  std::mt19937 rng(5);
  std::string seq;
  for (int k = 0; k < 300; ++k) seq += "GC"[rng() % 2];
  HairpinStore store;
  const int count = run(store, seq, 0.0f, 4.0f, true);
  EXPECT_EQ(count, HairpinStore::kListCapacity);
  for (int x = 1; x < count; ++x) EXPECT_LE(store[x - 1].dG, store[x].dG);
}

HairpinRecord record(float dG, int pos, bool atEnd = false) {
  HairpinRecord r;
  r.pos = pos;
  r.cpos = pos + 10;
  r.span = 3;
  r.pairs = 3;
  r.dG = dG;
  r.atEnd3 = atEnd ? 1 : 0;
  r.positions = makePositions(pos, pos + 2);
  return r;
}

TEST(Hairpin, StoreListMode) {
  HairpinStore store(true);
  std::int16_t count = 0;
  // Equal scores keep the order they were found in.
  for (int pos : {1, 2, 3}) {
    HairpinRecord r = record(-1.0f, pos);
    storeHairpin(store, r, count, true);
  }
  HairpinRecord better = record(-2.0f, 9);
  storeHairpin(store, better, count, true);
  HairpinRecord empty;  // span 0: ignored
  storeHairpin(store, empty, count, true);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(store[0].pos, 9);
  EXPECT_EQ(store[1].pos, 1);
  EXPECT_EQ(store[2].pos, 2);
  EXPECT_EQ(store[3].pos, 3);

  // A full list: a better record pushes the last one out; a worse one is dropped unless it
  // is the only one at the 3' end.
  HairpinStore full(true);
  count = 0;
  for (int x = 0; x < HairpinStore::kListCapacity; ++x) {
    HairpinRecord r = record(static_cast<float>(x), x);
    storeHairpin(full, r, count, true);
  }
  HairpinRecord mid = record(10.5f, 1000);
  storeHairpin(full, mid, count, true);
  EXPECT_EQ(count, HairpinStore::kListCapacity);
  EXPECT_EQ(full[11].pos, 1000);
  EXPECT_EQ(full[HairpinStore::kListCapacity - 1].pos, 198);
  HairpinRecord worse = record(500.0f, 2000);
  storeHairpin(full, worse, count, true);
  EXPECT_EQ(full[HairpinStore::kListCapacity - 1].pos, 198);
  HairpinRecord worseAtEnd = record(500.0f, 3000, true);
  storeHairpin(full, worseAtEnd, count, true);
  EXPECT_EQ(full[HairpinStore::kListCapacity - 1].pos, 3000);
  HairpinRecord anotherAtEnd = record(600.0f, 4000, true);
  storeHairpin(full, anotherAtEnd, count, true);  // one at the 3' end is already kept
  EXPECT_EQ(full[HairpinStore::kListCapacity - 1].pos, 3000);
  EXPECT_EQ(count, HairpinStore::kListCapacity);
}

TEST(Hairpin, StoreSlotMode) {
  HairpinStore store(false);
  std::int16_t count = 0;
  HairpinRecord inner = record(-2.0f, 1);
  storeHairpin(store, inner, count, false);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(store[1].span, 0);  // not at the 3' end
  HairpinRecord endWeak = record(-1.0f, 2, true);
  storeHairpin(store, endWeak, count, false);
  EXPECT_EQ(store[0].pos, 1);  // slot 0 keeps the more stable one
  EXPECT_EQ(store[1].pos, 2);  // slot 1 takes the 3'-end hairpin and its list
  EXPECT_EQ(entries(store[1].positions.get()), (std::vector<short>{2, 4}));
  HairpinRecord tie = record(-2.0f, 3);
  storeHairpin(store, tie, count, false);
  EXPECT_EQ(store[0].pos, 1);  // ties keep the stored hairpin
  HairpinRecord endStrong = record(-3.0f, 4, true);
  storeHairpin(store, endStrong, count, false);
  EXPECT_EQ(store[0].pos, 4);
  EXPECT_EQ(store[1].pos, 4);
  EXPECT_NE(store[0].positions.get(), store[1].positions.get());
  EXPECT_EQ(count, 1);
}

TEST(Hairpin, LoopScaleFromSalt) {
  // 50 mM Na+ with 1.5 mM Mg2+ is about 205 mM monovalent-equivalent: a scale near 2.
  const float salt = calculateSaltConc(50.0f, 1.5f);
  EXPECT_NEAR(hairpinLoopScale(salt), 2.028f, 0.001f);
  EXPECT_FLOAT_EQ(hairpinLoopScale(100.0f), 1.0f);
  EXPECT_FLOAT_EQ(hairpinLoopScale(1000.0f), 4.3f);
  // 50 mM alone is just above zero; lower salt would turn negative and make loops
  // stabilising, so the scale is held at its floor.
  EXPECT_GT(hairpinLoopScale(50.0f), 0.0f);
  EXPECT_EQ(hairpinLoopScale(10.0f), kMinLoopScale);
  EXPECT_EQ(hairpinLoopScale(0.0f), kMinLoopScale);
  EXPECT_EQ(hairpinLoopScale(-5.0f), kMinLoopScale);
  EXPECT_EQ(hairpinLoopScale(std::nanf("")), kMinLoopScale);

  // A strong hairpin forms at realistic salt and not at the floor; a negative scale handed
  // to the search directly is held at the floor too, so loops never stabilise.
  const std::string seq = "GGGGCGCTTTTGCGCCCC";
  HairpinStore store;
  EXPECT_EQ(run(store, seq, 25.0f, hairpinLoopScale(salt), false), 1);
  EXPECT_EQ(run(store, seq, 25.0f, hairpinLoopScale(10.0f), false), 0);
  EXPECT_EQ(run(store, seq, 25.0f, -2.0f, false), 0);
}

TEST(Hairpin, InternalLoopJoinsStems) {
  // Two three-pair stems separated by an A.A mismatch fold as one hairpin of six pairs.
  const std::string seq = "GCGAGCGTTTTCGCACGC";
  HairpinStore store;
  ASSERT_EQ(run(store, seq, 37.0f, 2.0f, false, true), 1);
  EXPECT_EQ(store[0].pos, 0);
  EXPECT_EQ(store[0].cpos, 17);
  EXPECT_EQ(store[0].pairs, 6);
  EXPECT_EQ(store[0].span, 7);
  EXPECT_EQ(entries(store[0].positions.get()), (std::vector<short>{0, 2, 4, 6}));
}

// Three stems on one fold, where the outer stem alone beats both the middle stem and their
// join: the middle stem then becomes an inner continuation (the terminal term of its outer
// pair weighted by the loop-end factor of the internal loop towards the outer stem), is
// extended by the stem inside its own loop, and the extended stem is joined to the outer one
// again. Expected values are worked out by hand from the nearest-neighbour terms (h / s, DNA):
// steps AA 79/222, AC 84/224, AG 78/210, CC 80/199, CG 106/272, CT 78/210, GA 82/222,
// GC 98/244; terminal terms A/T -23.2/-41, C/G -1/28; single mismatches (paired letter, facing
// letters) T.A/A -47/-129, C.A/A 9/42, A.A/A -12/-17; loop-end factors 0.5 for an internal
// loop of 4, 0 for 1 or 2. Every fold uses its first and last letters, so no dangling term.
// Scores at 37 degrees with loop scale 2: L / 2 - (h - 310.15 x s / 1000) x 0.1.
struct ContinuationCase {
  const char* seq;
  int i, j;
  int first, last, pairs;
  double h, s;
  double scoreLoop;  // loop value the final score was taken with
  double loop;       // loop value the record keeps (its innermost loop)
  std::vector<short> positions;
  bool bestOfSequence;  // also the most stable hairpin that findHairpins keeps
};

TEST(Hairpin, InnerStemContinuesWhenOuterStemIsBest) {
  const ContinuationCase cases[] = {
      // CCCT AAAA AA A GCCCG TTT CGGGC A TT AAAA AGGG folded on (0, 34): stems at diagonal
      // positions 0..3, 8..9 and 11..15.
      // Outer stem B (CCCT): h = 80 + 80 + 78 - 1 - 23.2 = 213.8, s = 199 + 199 + 210 + 28 - 41
      //   = 595; loop 4..30 (27 letters) 9.58333: dG = 4.79167 - 2.92608 = 1.86559.
      // Middle stem C (AA): h = 79 - 46.4 = 32.6, s = 222 - 82 = 140; loop 10..24 =
      //   AGCCCGTTTCGGGCA, w = 2/15 + 2/3 x 5/15 + 1/3 x 5/15 = 7/15, Lc = 6.27 + 7/15 x 1.03
      //   = 6.75067: dG = 3.37533 + 1.08210 = 4.45743.
      // Join B + C (u = 4, f = 0.5, mismatches T.A/A twice): h = 213.8 + 23.2 + 32.6 + 23.2 - 94
      //   + (-23.2 - 23.2) x 0.5 = 175.6, s = 595 + 41 + 140 + 41 - 258 + (-41 - 41) x 0.5 = 518:
      //   dG = 3.37533 - 1.49423 = 1.88110, above B, so B is the most stable of the three.
      // C as a continuation: h = 32.6 + (-23.2) x (0.5 - 1) = 44.2, s = 140 + (-41) x (0.5 - 1)
      //   = 160.5, outer terminal term now -11.6 / -20.5; dG = 3.37533 + 0.55791 = 3.93324.
      // Inner stem D (GCCCG): h = 98 + 80 + 80 + 106 - 2 = 362, s = 244 + 199 + 199 + 272 + 56
      //   = 970; loop TTT = lo[3] = 2.2: dG = 1.1 - 6.11545 = -5.01545.
      // Join C + D (u = 1, f = 0, mismatches A.A/A and C.A/A): h = 44.2 + 23.2 + 362 + 1 - 12 + 9
      //   = 427.4, s = 160.5 + 41 + 970 - 28 - 17 + 42 = 1168.5: dG = 1.1 - 6.49897 = -5.39897,
      //   below both, so C takes D (7 pairs, loop 2.2).
      // Join B + extended C, with Lc again: h = 213.8 + 23.2 + 427.4 + 11.6 - 94 + (-23.2 - 11.6)
      //   x 0.5 = 564.6, s = 595 + 41 + 1168.5 + 20.5 - 258 + (-41 - 20.5) x 0.5 = 1536.25:
      //   dG = 3.37533 - 8.81321 = -5.43788, below both: one hairpin of 11 pairs.
      {"CCCTAAAAAAAGCCCGTTTCGGGCATTAAAAAGGG", 0, 34, 0, 15, 11, 564.6, 1536.25,
       6.27 + 7.0 / 15.0 * (7.3 - 6.27), 2.2, {0, 3, 8, 9, 11, 15}, true},
      // GC ATAA AA AA AAGAC TTTTT GTCTT AA TT AAAA GC folded on (0, 34): stems at diagonal
      // positions 0..1, 6..7 and 10..14 (the lone T-A pair at 3 is no stem).
      // Outer stem B (GC): h = 98 - 2 = 96, s = 244 + 56 = 300; loop 2..32 (31 letters: 16 A,
      //   2 G, 2 C), w = 18/31, L = 9.73 + 18/31 x 0.52 = 10.03194: dG = 5.01597 - 0.2955
      //   = 4.72047.
      // Middle stem C (AA): h = 32.6, s = 140; loop 8..26 (19 letters: 7 A, 2 G, 2 C), w = 9/19,
      //   Lc = 7.31 + 9/19 x 1.09 = 7.82632: dG = 3.91316 + 1.08210 = 4.99526.
      // Join B + C (u = 4, f = 0.5, mismatches C.A/A and T.A/A): h = 96 + 1 + 32.6 + 23.2 + 9 - 47
      //   + (-1 - 23.2) x 0.5 = 102.7, s = 300 - 28 + 140 + 41 + 42 - 129 + (28 - 41) x 0.5
      //   = 359.5: dG = 3.91316 + 0.87989 = 4.79305, so B (4.72047) is the most stable.
      // C as a continuation: h = 44.2, s = 160.5 (outer terminal term -11.6 / -20.5);
      //   dG = 3.91316 + 0.55791 = 4.47107.
      // Inner stem D (AAGAC): h = 79 + 78 + 82 + 84 - 23.2 - 1 = 298.8, s = 222 + 210 + 222 + 224
      //   - 41 + 28 = 865; loop TTTTT = lo[5] = 2.7: dG = 1.35 - 3.05203 = -1.70203.
      // Join C + D (u = 2, f = 0, mismatches A.A/A and T.A/A): h = 44.2 + 23.2 + 298.8 + 23.2 - 12
      //   - 47 = 330.4, s = 160.5 + 41 + 865 + 41 - 17 - 129 = 961.5: dG = 1.35 - 3.21908
      //   = -1.86908, so C takes D.
      // Join B + extended C: h = 96 + 1 + 330.4 + 11.6 + 9 - 47 + (-1 - 11.6) x 0.5 = 394.7,
      //   s = 300 - 28 + 961.5 + 20.5 + 42 - 129 + (28 - 20.5) x 0.5 = 1170.75: dG = 3.91316
      //   - 3.15919 = 0.75397. The extended C alone is now the most stable and is the result,
      //   its outer terminal term still weighted by 0.5.
      {"GCATAAAAAAAAGACTTTTTGTCTTAATTAAAAGC", 0, 34, 6, 14, 7, 330.4, 961.5, 2.7, 2.7,
       {6, 7, 10, 14}, true},
      // GGCAACCAGTCGCT folded on (0, 13): two stems, at diagonal positions 1..2 (G-C, C-G)
      // and 4..5 (A-T, C-G), and nothing inside the inner loop CA.
      // Outer stem B (GC): h = 96, s = 300; loop 3..10 = AACCAGTC, w = 3/8 + 2/3 x 1/8 + 1/3 x
      //   3/8 = 7/12, L = 3.93 + 7/12 x 1.17 = 4.6125: dG = 2.30625 - 0.2955 = 2.01075.
      // Inner stem C (AC): h = 84 - 23.2 - 1 = 59.8, s = 224 - 41 + 28 = 211; loop CA, w = 2/3,
      //   Lc = 3 + 2/3 x 1.4 = 3.93333: dG = 1.96667 + 0.56417 = 2.53083.
      // Join (u = 1, f = 0, mismatches C.A/C -19/-37 and T.C/A -76/-202): h = 96 + 1 + 59.8
      //   + 23.2 - 95 = 85, s = 300 - 28 + 211 + 41 - 239 = 285: dG = 1.96667 + 0.33928
      //   = 2.30594, between B and C, so B is the most stable.
      // C as a continuation loses its outer terminal term (f = 0): h = 59.8 + 23.2 = 83, s = 211
      //   + 41 = 252, dG = 1.96667 - 0.48422 = 1.48245. Nothing extends it, the join is
      //   unchanged (2.30594), and C, now below B, is the result.
      {"GGCAACCAGTCGCT", 0, 13, 4, 5, 2, 83.0, 252.0, 3.0 + 2.0 / 3.0 * (4.4 - 3.0),
       3.0 + 2.0 / 3.0 * (4.4 - 3.0), {4, 5}, false},
  };
  const float temperature = 37.0f, q = 2.0f;
  for (const ContinuationCase& c : cases) {
    SCOPED_TRACE(c.seq);
    const std::string seq = c.seq;
    const int len = static_cast<int>(seq.size());
    const double dG = c.scoreLoop / q - (c.h - 310.15 * c.s / 1000) * 0.1;
    const double tm = c.h * 1000 / c.s - c.loop * 10000 / (c.s * q) - 273.15;

    DuplexRecord b;
    findHairpinStem(0, b, seq.c_str(), len, c.i, c.j, temperature, q, true, true, true, false);
    EXPECT_EQ(b.first, c.first);
    EXPECT_EQ(b.last, c.last);
    EXPECT_EQ(b.pairs, c.pairs);
    EXPECT_NEAR(b.h, c.h, 1e-3);
    EXPECT_NEAR(b.s, c.s, 1e-3);
    EXPECT_NEAR(b.dG, dG, 1e-4);
    EXPECT_NEAR(b.loop, c.loop, 1e-5);
    EXPECT_EQ(entries(b.positions.get()), c.positions);

    if (!c.bestOfSequence) continue;
    // The same fold is the most stable hairpin of the whole sequence.
    HairpinStore store;
    ASSERT_EQ(run(store, seq, temperature, q, false, true), 1);
    const HairpinRecord& best = store[0];
    EXPECT_EQ(best.pos, c.i + c.first);
    EXPECT_EQ(best.cpos, c.j - c.first);
    EXPECT_EQ(best.span, c.last - c.first + 1);
    EXPECT_EQ(best.pairs, c.pairs);
    EXPECT_NEAR(best.dG, dG, 1e-4);
    EXPECT_NEAR(best.Tm, tm, 1e-3);
    EXPECT_EQ(entries(best.positions.get()), c.positions);
  }
}

TEST(Hairpin, RnaAdmitsWobblePairs) {
  // G.U pairs close the RNA stem; the same letters as DNA have no stem.
  const std::string seq = "GGGUUUUUUUCUC";
  HairpinStore store;
  const int rnaCount = run(store, seq, 0.0f, 2.0f, false, false, true);
  EXPECT_EQ(rnaCount, 1);
  EXPECT_EQ(run(store, seq, 0.0f, 2.0f, false, false, false), 0);
}

TEST(Hairpin, LongAntiDiagonalOfShortStemsNeedsLittleStack) {
  // 12,000 letters folding onto themselves with two pairs and one mismatch repeated: about
  // 2,000 stems on the central anti-diagonals, each waiting for the one inside it. The
  // search runs on a thread with a 256 KB stack, a quarter of a Java thread's default.
  std::mt19937 rng(8);
  const int half = 6000;
  std::string top(half, 'A');
  for (char& c : top) c = "ACGT"[rng() % 4];
  std::string bottom(half, 'A');
  for (int k = 0; k < half; ++k) {
    const char want = complementBase(top[static_cast<std::size_t>(k)], false);
    char letter = want;
    if (k % 3 == 2) {
      while (letter == want) letter = "ACGT"[rng() % 4];
    }
    bottom[static_cast<std::size_t>(half - 1 - k)] = letter;
  }
  const std::string seq = top + "TTTT" + bottom;
  HairpinStore store(false);
  int count = -1;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  struct Job {
    HairpinStore* store;
    const std::string* seq;
    int* count;
  } job{&store, &seq, &count};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* j = static_cast<Job*>(arg);
                  *j->count = findHairpins(*j->store, j->seq->c_str(),
                                           static_cast<std::int16_t>(j->seq->size()), 25.0f, 2.0f,
                                           false, true, true, true, false);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(count, 1);
  EXPECT_GT(store[0].pairs, 3000);
}

}  // namespace
}  // namespace tavrel
