#include "chem/hairpin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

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

TEST(Hairpin, RnaAdmitsWobblePairs) {
  // G.U pairs close the RNA stem; the same letters as DNA have no stem.
  const std::string seq = "GGGUUUUUUUCUC";
  HairpinStore store;
  const int rnaCount = run(store, seq, 0.0f, 2.0f, false, false, true);
  EXPECT_EQ(rnaCount, 1);
  EXPECT_EQ(run(store, seq, 0.0f, 2.0f, false, false, false), 0);
}

}  // namespace
}  // namespace tavrel
