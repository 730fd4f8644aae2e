#include "chem/duplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chem/nucleotides.h"

namespace tavrel {
namespace {

// The pair points into the strings, which must outlive it.
DimerPair pairOf(const std::string& top, const std::string& bottom) {
  DimerPair pair;
  pair.top = top.c_str();
  pair.bottom = bottom.c_str();
  pair.topLength = static_cast<std::int16_t>(top.size());
  pair.bottomLength = static_cast<std::int16_t>(bottom.size());
  return pair;
}

std::vector<short> entries(const PositionList* list) {
  std::vector<short> out;
  if (list == nullptr) return out;
  for (auto* node = list->head(); node != nullptr; node = node->mNext) out.push_back(node->mElement);
  return out;
}

constexpr float kT37 = 37.0f;

TEST(Duplex, MismatchTable) {
  struct Case {
    const char* step;
    char opposite;
    bool rna;
    float h, s;
  };
  const Case cases[] = {
      {"AA", 'A', false, -12, -17}, {"AA", 'A', true, -85, -228}, {"CG", 'G', true, 219, 662},
      {"TC", 'A', false, -76, -202}, {"GT", 'C', false, -52, -135}, {"TT", 'T', true, 19, 117},
      {"AG", 'T', false, -10, -9},   // G.T faces each other: still a mismatch entry
      {"AA", 'T', false, 0, 0},      // y' pairs with y
      {"CG", 'C', true, 0, 0},       // y' pairs with y
      {"AU", 'A', false, 0, 0},      // only A, C, G, T are known
      {"NA", 'A', false, 0, 0},
  };
  for (const Case& c : cases) {
    const Thermo t = mismatchParams(c.step[0], c.step[1], c.opposite, c.rna);
    EXPECT_EQ(t.h, c.h) << c.step << c.opposite;
    EXPECT_EQ(t.s, c.s) << c.step << c.opposite;
  }
}

TEST(Duplex, LoopEndFactor) {
  const float expected[] = {0.0f, 0.0f, 0.0f, 0.33f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
  for (int u = 0; u < 9; ++u) EXPECT_EQ(loopEndFactor(u), expected[u]) << u;
  EXPECT_EQ(loopEndFactor(-1), 1.0f);
}

TEST(Duplex, NoTwoConsecutivePairsLeavesSlotsEmpty) {
  // A pairs only with T: A against A and C has no pair at all.
  const std::string a = "AAAACCCAAAC", b = "AACCCAAACCA";
  DimerPair pair = pairOf(a, b);
  findDimers(pair, kT37, false, true, false);
  for (const DimerSlot* slot : {&pair.slotA, &pair.slotB, &pair.slotC}) {
    EXPECT_EQ(slot->length, 0);
    EXPECT_EQ(slot->positions, nullptr);
  }
  // Single pairs never count: AC against AC has one pair (C.G is absent, A.T is absent).
  const std::string c = "AC";
  DimerPair two = pairOf(c, c);
  findDimers(two, kT37, true, false, false);
  EXPECT_TRUE(two.slotC.empty());
}

TEST(Duplex, TwoPairRunAtDiagonalStartGetsBottomDangle) {
  // Diagonal p1 = 0, p2 = 2, n = 3: G.C, C.G, then A against A. bottom[3] = T overhangs.
  const std::string top = "GCA", bottom = "AGCT";
  const DimerPair pair = pairOf(top, bottom);
  DuplexRecord c;
  findDuplexOnDiagonal(pair, c, 0, kDuplexFree, 0, 2, 3, kT37, true, false);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.first, 0);
  EXPECT_EQ(c.last, 1);
  EXPECT_EQ(c.pairs, 2);
  // -1 (G end) - 1 (C end) + 98 (GC step) + 52 (A dangling 5' of G, complements of T and C)
  EXPECT_EQ(c.h, 148.0f);
  EXPECT_EQ(c.s, 28.0f + 28.0f + 244.0f + 150.0f);
  EXPECT_EQ(c.dG, duplexDG(148.0f, 450.0f, kT37));
  EXPECT_FLOAT_EQ(c.dG, -0.84325f);
  EXPECT_EQ(entries(c.positions.get()), (std::vector<short>{0, 1}));
}

TEST(Duplex, RunsJoinedThroughLoops) {
  // Self-dimers on the full diagonal: GC..GC runs separated by one A.A mismatch (factor 0)
  // or by four unpaired positions (factor 0.5). Both mismatches are CA/A: 9 / 42.
  struct Case {
    std::string seq;
    float h, s;
  };
  const Case cases[] = {
      {"GCAGC", 96 + 1 + 96 + 1 + 9 + 9 + 0.0f, 300 - 28 + 300 - 28 + 42 + 42 + 0.0f},
      {"GCAAAAGC", 96 + 1 + 96 + 1 + 9 + 9 - 1.0f, 300 - 28 + 300 - 28 + 42 + 42 + 28.0f},
  };
  for (const Case& k : cases) {
    const DimerPair pair = pairOf(k.seq, k.seq);
    const int n = static_cast<int>(k.seq.size());
    DuplexRecord c;
    findDuplexOnDiagonal(pair, c, 0, kDuplexFree, 0, n - 1, n, kT37, true, false);
    ASSERT_FALSE(c.empty()) << k.seq;
    EXPECT_EQ(c.first, 0);
    EXPECT_EQ(c.last, n - 1);
    EXPECT_EQ(c.pairs, 4);
    EXPECT_EQ(c.h, k.h) << k.seq;
    EXPECT_EQ(c.s, k.s) << k.seq;
    EXPECT_EQ(entries(c.positions.get()), (std::vector<short>{0, 1, static_cast<short>(n - 2),
                                                              static_cast<short>(n - 1)}));
  }
}

TEST(Duplex, TieBetweenJoinedChainAndShorterChain) {
  // Full diagonal of CAGCCTCT / AGACGCTG: run CAGC (0 .. 3), a C.C mismatch, run TCT
  // (5 .. 7); no dangling ends. At this temperature the joined chain and the first run alone
  // have the same dG (the second run alone is far weaker).
  const std::string top = "CAGCCTCT", bottom = "AGACGCTG";
  const DimerPair pair = pairOf(top, bottom);
  const float temperature = 0x1.6ec89ap+5f;  // about 45.848 deg C
  DuplexRecord firstRun;  // the diagonal cut before the mismatch: the first run alone
  findDuplexOnDiagonal(pair, firstRun, 0, kDuplexFree, 0, 7, 4, temperature, false, false);
  ASSERT_EQ(firstRun.last, 3);
  EXPECT_EQ(firstRun.h, 259.0f);
  EXPECT_EQ(firstRun.s, 737.0f);

  // Free search: the tie keeps the joined chain.
  DuplexRecord fast, slow;
  findDuplexOnDiagonal(pair, fast, 0, kDuplexFree, 0, 7, 8, temperature, true, false);
  findDuplexOnDiagonalExhaustive(pair, slow, 0, kDuplexFree, 0, 7, 8, temperature, true, false);
  for (const DuplexRecord* r : {&fast, &slow}) {
    EXPECT_EQ(r->first, 0);
    EXPECT_EQ(r->last, 7);
    EXPECT_EQ(r->pairs, 7);
    EXPECT_EQ(r->dG, firstRun.dG);
    EXPECT_NE(r->h, firstRun.h);
    EXPECT_EQ(entries(r->positions.get()), (std::vector<short>{0, 3, 5, 7}));
  }

  // Anchored at the first position, a chain replaces the one without its later run only when
  // strictly more stable: the tie keeps the first run alone.
  DuplexRecord anchoredFast, anchoredSlow;
  findDuplexOnDiagonal(pair, anchoredFast, 0, kDuplexAnchoredFirst, 0, 7, 8, temperature, false,
                       false);
  findDuplexOnDiagonalExhaustive(pair, anchoredSlow, 0, kDuplexAnchoredFirst, 0, 7, 8, temperature,
                                 false, false);
  for (const DuplexRecord* r : {&anchoredFast, &anchoredSlow}) {
    EXPECT_EQ(r->last, 3);
    EXPECT_EQ(r->pairs, 4);
    EXPECT_EQ(r->h, 259.0f);
  }

  // Anchored at the last position: run CT (0 .. 1), a T.C mismatch, run ACAGC (3 .. 7) that
  // reaches the end. Here the joined chain ties with the last run alone and is kept.
  const std::string top2 = "CTTACAGC", bottom2 = "GCTGTCAG";
  const DimerPair pair2 = pairOf(top2, bottom2);
  const float temperature2 = 0x1.5f1c28p+4f;  // about 21.944 deg C
  DuplexRecord lastRun;
  findDuplexOnDiagonal(pair2, lastRun, 3, kDuplexFree, 0, 7, 8, temperature2, false, false);
  ASSERT_EQ(lastRun.first, 3);
  DuplexRecord endFast, endSlow;
  findDuplexOnDiagonal(pair2, endFast, 0, kDuplexAnchoredLast, 0, 7, 8, temperature2, true, false);
  findDuplexOnDiagonalExhaustive(pair2, endSlow, 0, kDuplexAnchoredLast, 0, 7, 8, temperature2, true,
                                 false);
  for (const DuplexRecord* r : {&endFast, &endSlow}) {
    EXPECT_EQ(r->first, 0);
    EXPECT_EQ(r->last, 7);
    EXPECT_EQ(r->pairs, 7);
    EXPECT_EQ(r->dG, lastRun.dG);
    EXPECT_NE(r->h, lastRun.h);
    EXPECT_EQ(entries(r->positions.get()), (std::vector<short>{0, 1, 3, 7}));
  }
}

TEST(Duplex, SelfComplementaryThreePrimeEnd) {
  const std::string seq = "TTTTTTGGCC";
  DimerPair pair = pairOf(seq, seq);
  findDimers(pair, kT37, true, true, false);
  // GGCC against GGCC: diagonal p1 = 6, p2 = 9; 3' dangles on both sides (T beyond G).
  const float h = 256.0f + 49.0f + 49.0f, s = 698.0f + 138.0f + 138.0f;
  for (const DimerSlot* slot : {&pair.slotA, &pair.slotC}) {
    EXPECT_EQ(slot->topPos, 6);
    EXPECT_EQ(slot->bottomPos, 9);
    EXPECT_EQ(slot->length, 4);
    EXPECT_EQ(slot->pairs, 4);
    EXPECT_EQ(slot->h, h);
    EXPECT_EQ(slot->s, s);
    EXPECT_FLOAT_EQ(slot->dG, -5.19139f);
    EXPECT_EQ(entries(slot->positions.get()), (std::vector<short>{6, 9}));
  }
  EXPECT_NE(pair.slotA.positions.get(), pair.slotC.positions.get());  // each its own list
  EXPECT_TRUE(pair.slotB.empty());  // skipped for a self-dimer

  // Without skipping, the bottom's 3' end is the same dimer seen from the other strand.
  findDimers(pair, kT37, false, false, false);
  EXPECT_EQ(pair.slotB.length, 4);
  EXPECT_EQ(pair.slotB.topPos, 6);
  EXPECT_EQ(pair.slotB.dG, pair.slotA.dG);
  EXPECT_EQ(pair.slotA.positions, nullptr);  // not collecting
}

TEST(Duplex, RnaFindsNothing) {
  const std::string seq = "GGGCCCGGGCCC";
  DimerPair pair = pairOf(seq, seq);
  findDimers(pair, kT37, false, true, true);
  EXPECT_TRUE(pair.slotA.empty());
  EXPECT_TRUE(pair.slotB.empty());
  EXPECT_TRUE(pair.slotC.empty());
}

TEST(Duplex, ShortAndDegenerateInputs) {
  const std::string one = "G", three = "GCC";
  DimerPair pair = pairOf(one, three);  // L1 + L2 = 4 but every diagonal has one position
  findDimers(pair, kT37, false, true, false);
  EXPECT_TRUE(pair.slotC.empty());
  DimerPair none;  // null sequences
  findDimers(none, kT37, false, true, false);
  EXPECT_TRUE(none.slotC.empty());
  // A temperature that is not a number finds nothing instead of comparing NaNs.
  const std::string ggcc = "GGCC";
  DimerPair gc = pairOf(ggcc, ggcc);
  findDimers(gc, std::nanf(""), false, false, false);
  EXPECT_TRUE(gc.slotC.empty());
}

TEST(Duplex, StoreDimerSlotKeepsFirstOfEqualDimers) {
  DimerSlot slot;
  DuplexRecord c;
  c.first = 2;
  c.last = 5;
  c.pairs = 4;
  c.dG = -3.0f;
  c.positions = makePositions(2, 5);
  storeDimerSlot(slot, c, 7, 9);
  EXPECT_EQ(slot.length, 4);
  EXPECT_EQ(slot.topPos, 7);
  EXPECT_EQ(entries(slot.positions.get()), (std::vector<short>{2, 5}));
  DuplexRecord tie;
  tie.first = 0;
  tie.last = 1;
  tie.pairs = 2;
  tie.dG = -3.0f;
  storeDimerSlot(slot, tie, 1, 1);
  EXPECT_EQ(slot.topPos, 7);
  tie.dG = -3.5f;
  storeDimerSlot(slot, tie, 1, 1);
  EXPECT_EQ(slot.topPos, 1);
  EXPECT_EQ(slot.positions, nullptr);  // the old list went with the old dimer
}

// ---- the fast chain search against the literal recursion ------------------------------

void expectSame(const DuplexRecord& fast, const DuplexRecord& slow, const std::string& what) {
  ASSERT_EQ(fast.empty(), slow.empty()) << what;
  if (slow.empty()) return;
  EXPECT_EQ(fast.first, slow.first) << what;
  EXPECT_EQ(fast.last, slow.last) << what;
  EXPECT_EQ(fast.pairs, slow.pairs) << what;
  // Bit for bit: the same chain folded in the same order.
  EXPECT_EQ(std::memcmp(&fast.h, &slow.h, sizeof(float)), 0) << what << " h " << fast.h << " " << slow.h;
  EXPECT_EQ(std::memcmp(&fast.s, &slow.s, sizeof(float)), 0) << what;
  EXPECT_EQ(std::memcmp(&fast.dG, &slow.dG, sizeof(float)), 0) << what;
  EXPECT_EQ(fast.firstEnd.h, slow.firstEnd.h) << what;
  EXPECT_EQ(fast.lastEnd.s, slow.lastEnd.s) << what;
  EXPECT_EQ(entries(fast.positions.get()), entries(slow.positions.get())) << what;
}

void expectSameSlot(const DimerSlot& fast, const DimerSlot& slow, const std::string& what) {
  EXPECT_EQ(fast.topPos, slow.topPos) << what;
  EXPECT_EQ(fast.bottomPos, slow.bottomPos) << what;
  EXPECT_EQ(fast.length, slow.length) << what;
  EXPECT_EQ(fast.pairs, slow.pairs) << what;
  EXPECT_EQ(std::memcmp(&fast.h, &slow.h, sizeof(float)), 0) << what;
  EXPECT_EQ(std::memcmp(&fast.s, &slow.s, sizeof(float)), 0) << what;
  EXPECT_EQ(std::memcmp(&fast.dG, &slow.dG, sizeof(float)), 0) << what;
  EXPECT_EQ(entries(fast.positions.get()), entries(slow.positions.get())) << what;
}

// Searches every diagonal within the chain search's narrow window while in scope (long
// diagonals alone reach it otherwise).
struct NarrowWindow {
  explicit NarrowWindow(bool on) { chainSearchStats().narrowOnly = on; }
  ~NarrowWindow() { chainSearchStats().narrowOnly = false; }
};

// findDuplexOnDiagonal in either window of the chain search against a reference record.
void expectBothWindowsGive(const DuplexRecord& reference, const DimerPair& pair, int mode, int p1,
                           int p2, int n, float temperature, bool collect, const std::string& what) {
  for (bool narrow : {false, true}) {
    NarrowWindow window(narrow);
    DuplexRecord fast;
    findDuplexOnDiagonal(pair, fast, 0, mode, p1, p2, n, temperature, collect, false);
    expectSame(fast, reference, what + (narrow ? " narrow" : ""));
  }
}

// The three slots of findDimers against the reference built on the recursion, with the
// chain search in either window.
void compareDimers(const std::string& top, const std::string& bottom, float temperature,
                   bool collect) {
  DimerPair slow = pairOf(top, bottom);
  const bool self = top == bottom;
  findDimersExhaustive(slow, temperature, self, collect, false);
  for (bool narrow : {false, true}) {
    NarrowWindow window(narrow);
    DimerPair fast = pairOf(top, bottom);
    findDimers(fast, temperature, self, collect, false);
    const std::string what = top + "/" + bottom + (narrow ? " narrow" : "");
    expectSameSlot(fast.slotA, slow.slotA, what + " A");
    expectSameSlot(fast.slotB, slow.slotB, what + " B");
    expectSameSlot(fast.slotC, slow.slotC, what + " C");
  }
}

// Every diagonal of the pair in the three modes, at a few temperatures.
int compareAllDiagonals(const std::string& top, const std::string& bottom, bool collect) {
  const DimerPair pair = pairOf(top, bottom);
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  int found = 0;
  for (float temperature : {25.0f, 37.0f, 61.5f}) {
    for (int t = 1; t <= l1 + l2 - 3; ++t) {
      const int p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
      const int p2 = t <= l2 - 1 ? t : l2 - 1;
      const int n = std::min(p2 + 1, l1 - p1);
      if (n < 2) continue;
      for (int mode : {kDuplexFree, kDuplexAnchoredLast, kDuplexAnchoredFirst}) {
        DuplexRecord slow;
        findDuplexOnDiagonalExhaustive(pair, slow, 0, mode, p1, p2, n, temperature, collect, false);
        expectBothWindowsGive(slow, pair, mode, p1, p2, n, temperature, collect,
                              top + "/" + bottom + " t=" + std::to_string(t) + " mode=" +
                                  std::to_string(mode) + " T=" + std::to_string(temperature));
        if (!slow.empty()) ++found;
      }
    }
  }
  return found;
}

std::string randomOligo(std::mt19937& rng, int length, const char* alphabet) {
  const int size = static_cast<int>(std::strlen(alphabet));
  std::uniform_int_distribution<int> pick(0, size - 1);
  std::string s;
  for (int i = 0; i < length; ++i) s += alphabet[pick(rng)];
  return s;
}

// A partner whose full antiparallel diagonal against `top` follows the pattern: 'P' a pair,
// anything else a mismatch (a random non-complementary letter).
std::string partnerFor(std::mt19937& rng, const std::string& top, const std::string& pattern) {
  std::string bottom(top.size(), 'A');
  const int n = static_cast<int>(top.size());
  std::uniform_int_distribution<int> pick(0, 3);
  for (int k = 0; k < n; ++k) {
    const char want = complementBase(top[static_cast<std::size_t>(k)], false);
    char letter = want;
    if (pattern[static_cast<std::size_t>(k)] != 'P') {
      while (letter == want) letter = "ACGT"[pick(rng)];
    }
    bottom[static_cast<std::size_t>(n - 1 - k)] = letter;
  }
  return bottom;
}

TEST(DuplexChainSearch, MatchesTheRecursionOnRandomOligos) {
  std::mt19937 rng(20240611);
  int found = 0;
  for (int i = 0; i < 300; ++i) {
    std::uniform_int_distribution<int> length(2, 24);
    const char* alphabet = i % 5 == 0 ? "ACGTN" : (i % 7 == 0 ? "GC" : "ACGT");
    const std::string a = randomOligo(rng, length(rng), alphabet);
    const std::string b = randomOligo(rng, length(rng), alphabet);
    found += compareAllDiagonals(a, b, i % 2 == 0);
    found += compareAllDiagonals(a, a, i % 2 == 1);
    compareDimers(a, b, 37.0f, i % 2 == 0);
    compareDimers(a, a, 50.0f, true);
  }
  EXPECT_GT(found, 1000);
}

TEST(DuplexChainSearch, MatchesTheRecursionOnManyRunDiagonals) {
  std::mt19937 rng(7);
  const char* motifs[] = {"PPM", "PPMM", "PPPM", "PPMPPMM", "PPMMMM", "PPPPMPPM", "PPMMMMMMM"};
  for (int i = 0; i < 150; ++i) {
    const std::string motif = motifs[i % 7];
    std::string pattern;
    const int length = 12 + i % 16;
    while (static_cast<int>(pattern.size()) < length) pattern += motif;
    pattern.resize(static_cast<std::size_t>(length));
    // Periodic letters give identical runs, hence exact ties between chains.
    const std::string top = i % 3 == 0 ? randomOligo(rng, length, "ACGT")
                                       : std::string("GCAGCAGCAGCAGCAGCAGCAGCAGCAGCA").substr(0, length);
    const std::string bottom = partnerFor(rng, top, pattern);
    compareAllDiagonals(top, bottom, i % 2 == 0);
    compareDimers(top, bottom, 37.0f, true);
  }
  // Self-complementary repeats.
  for (const char* repeat : {"ACGTACGTACGTACGTACGT", "GCGCGCGCGCGCGCGCGC", "AATTAATTAATTAATTAA",
                             "GGCCAAGGCCAAGGCCAA", "CAGCTGCAGCTGCAGCTG"}) {
    compareAllDiagonals(repeat, repeat, true);
    compareDimers(repeat, repeat, 25.0f, true);
  }
}

TEST(DuplexChainSearch, MatchesTheRecursionAtTieTemperatures) {
  // Chains of unlike runs almost never tie at a round temperature, so the tie rules of the
  // modes would go unchecked. Here the chains that win somewhere on a diagonal are collected,
  // and the two searches are compared at the float temperatures where two of them have the
  // same dG.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> runLength(2, 5), gapLength(1, 4), runCount(2, 4);
  int ties = 0;
  for (int i = 0; i < 300; ++i) {
    std::string pattern;
    for (int r = runCount(rng); r > 0; --r) {
      pattern += std::string(static_cast<std::size_t>(runLength(rng)), 'P');
      if (r > 1) pattern += std::string(static_cast<std::size_t>(gapLength(rng)), 'M');
    }
    const std::string top = randomOligo(rng, static_cast<int>(pattern.size()), "ACGT");
    // Half the time a letter beyond the diagonal's start on the bottom adds a dangling term.
    const std::string bottom = partnerFor(rng, top, pattern) + (i % 2 == 0 ? "A" : "");
    const DimerPair pair = pairOf(top, bottom);
    const int n = static_cast<int>(top.size()), p2 = n - 1;
    std::vector<Thermo> chains;
    for (int mode : {kDuplexFree, kDuplexAnchoredLast, kDuplexAnchoredFirst}) {
      for (float temperature : {-150.0f, -50.0f, 0.0f, 25.0f, 50.0f, 75.0f, 100.0f, 150.0f, 250.0f}) {
        DuplexRecord r;
        findDuplexOnDiagonalExhaustive(pair, r, 0, mode, 0, p2, n, temperature, false, false);
        bool known = r.empty();
        for (const Thermo& t : chains) known = known || (t.h == r.h && t.s == r.s);
        if (!known) chains.push_back(Thermo{r.h, r.s});
      }
    }
    for (std::size_t x = 0; x < chains.size(); ++x) {
      for (std::size_t y = x + 1; y < chains.size(); ++y) {
        const Thermo a = chains[x], b = chains[y];
        if (a.s == b.s) continue;
        const double crossing = 1000.0 * (a.h - b.h) / (a.s - b.s) - 273.15;
        if (!(crossing > -200.0 && crossing < 300.0)) continue;
        float temperature = static_cast<float>(crossing);
        for (int u = 0; u < 2000; ++u) temperature = std::nextafter(temperature, -1000.0f);
        for (int u = 0; u < 4000; ++u, temperature = std::nextafter(temperature, 1000.0f)) {
          if (duplexDG(a.h, a.s, temperature) != duplexDG(b.h, b.s, temperature)) continue;
          ++ties;
          for (int mode : {kDuplexFree, kDuplexAnchoredLast, kDuplexAnchoredFirst}) {
            DuplexRecord slow;
            findDuplexOnDiagonalExhaustive(pair, slow, 0, mode, 0, p2, n, temperature, true, false);
            expectBothWindowsGive(slow, pair, mode, 0, p2, n, temperature, true,
                                  top + "/" + bottom + " mode=" + std::to_string(mode));
          }
          break;
        }
      }
    }
  }
  EXPECT_GT(ties, 100);
}

TEST(DuplexChainSearch, SixtyLetterAdversarialPairCompletes) {
  // Twenty runs on one diagonal: 3^20 branches for the recursion, a few hundred joins here.
  std::mt19937 rng(3);
  std::string pattern;
  while (pattern.size() < 60) pattern += "PPM";
  std::string top;
  for (int i = 0; i < 20; ++i) top += "GCA";
  const std::string bottom = partnerFor(rng, top, pattern);
  DimerPair pair = pairOf(top, bottom);
  findDimers(pair, kT37, false, true, false);
  EXPECT_FALSE(pair.slotC.empty());
  EXPECT_GE(pair.slotC.pairs, 20);
}

// ---- long and adversarial diagonals ---------------------------------------------------------

std::string repeated(const std::string& unit, int length) {
  std::string s;
  while (static_cast<int>(s.size()) < length) s += unit;
  s.resize(static_cast<std::size_t>(length));
  return s;
}

// Every diagonal of the pair in the three modes against the branch and bound, which is exact
// but too slow for the recursion's reach to matter at these lengths.
void compareWithBranchAndBound(const std::string& top, const std::string& bottom,
                               float temperature) {
  const DimerPair pair = pairOf(top, bottom);
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  for (int t = 1; t <= l1 + l2 - 3; ++t) {
    const int p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
    const int p2 = t <= l2 - 1 ? t : l2 - 1;
    const int n = std::min(p2 + 1, l1 - p1);
    if (n < 2) continue;
    for (int mode : {kDuplexFree, kDuplexAnchoredLast, kDuplexAnchoredFirst}) {
      DuplexRecord reference;
      findDuplexOnDiagonalBranchAndBound(pair, reference, 0, mode, p1, p2, n, temperature, true,
                                         false);
      expectBothWindowsGive(reference, pair, mode, p1, p2, n, temperature, true,
                            top.substr(0, 12) + ".../" + bottom.substr(0, 12) + "... t=" +
                                std::to_string(t) + " mode=" + std::to_string(mode));
    }
  }
}

TEST(DuplexChainSearch, MatchesTheRecursionOnAdversarialFamilies) {
  // Poly-G against (CCA)n: every diagonal holds identical runs of two pairs; periodic
  // self-dimers; partners that repeat a motif of pairs and mismatches on every diagonal.
  std::mt19937 rng(11);
  for (int length : {12, 18, 24, 27}) {
    const std::string g(static_cast<std::size_t>(length), 'G');
    compareAllDiagonals(g, repeated("CCA", length), length % 2 == 0);
    compareAllDiagonals(repeated("CCA", length), g, true);
    compareDimers(g, repeated("CCA", length), 37.0f, true);
    compareDimers(g, repeated("CCAC", length), 25.0f, true);
  }
  for (const char* unit : {"GC", "CAG", "GGCC", "CAGCTG", "GCGCAT"}) {
    const std::string s = repeated(unit, 26);
    compareAllDiagonals(s, s, true);
    compareDimers(s, s, 37.0f, true);
  }
  for (const char* motif : {"PPM", "PPPM", "PPMM", "PPMPPMMM"}) {
    const std::string top = randomOligo(rng, 28, "ACGT");
    const std::string bottom = partnerFor(rng, top, repeated(motif, 28));
    compareAllDiagonals(top, bottom, true);
    compareDimers(top, bottom, 37.0f, true);
  }
}

TEST(DuplexChainSearch, MatchesTheBranchAndBoundOnLongerDiagonals) {
  // Lengths where the recursion takes hours; the branch and bound still finishes on these.
  std::mt19937 rng(5);
  for (int length : {60, 90}) {
    compareWithBranchAndBound(std::string(static_cast<std::size_t>(length), 'G'),
                              repeated("CCA", length), 37.0f);
    const std::string gc = repeated("GGCC", length);
    compareWithBranchAndBound(gc, gc, 25.0f);
  }
  for (int i = 0; i < 6; ++i) {
    const std::string top = randomOligo(rng, 150, "ACGT");
    compareWithBranchAndBound(top, randomOligo(rng, 150, "ACGT"), 37.0f);
    compareWithBranchAndBound(top, top, 61.5f);
    const std::string motif = i % 2 == 0 ? "PPM" : "PPPMM";
    compareWithBranchAndBound(top.substr(0, 45), partnerFor(rng, top.substr(0, 45), repeated(motif, 45)),
                              37.0f);
  }
}

TEST(DuplexChainSearch, LongRandomAndPeriodicPairsStayWithinTheProvenWindow) {
  // The proven window is exact by its argument, not by sampling: these whole searches,
  // thousands of diagonals of up to a hundred runs, need no narrow window, so their
  // results are the recursion's. (Diagonals of more runs go to the narrow window at once,
  // and partners repeating two pairs and a mismatch over hundreds of letters leave the
  // proven window's budget.)
  std::mt19937 rng(23);
  chainSearchStats() = {};
  for (int i = 0; i < 4; ++i) {
    const std::string top = randomOligo(rng, 400, "ACGT");
    const std::string bottom = randomOligo(rng, 400, "ACGT");
    DimerPair pair = pairOf(top, bottom);
    findDimers(pair, kT37, false, true, false);
    DimerPair self = pairOf(top, top);
    findDimers(self, kT37, true, true, false);
  }
  const std::string g300(300, 'G'), cca = repeated("CCA", 300);
  DimerPair g = pairOf(g300, cca);
  findDimers(g, kT37, false, true, false);
  const std::string cagctg = repeated("CAGCTG", 300);
  DimerPair periodic = pairOf(cagctg, cagctg);
  findDimers(periodic, kT37, true, true, false);
  const ChainSearchStats stats = chainSearchStats();
  EXPECT_GT(stats.diagonals, 5000);
  EXPECT_EQ(stats.narrow, 0);
}

TEST(DuplexChainSearch, LongAdversarialPairsStayFast) {
  // 2,000 letters: poly-G against (CCA)n (667 runs on the longest diagonals) and a partner
  // with two pairs and a mismatch repeated along the full diagonal. Each used to take
  // minutes to hours; now they finish in well under a second (bench/long_duplex_bench.cpp
  // measures it), and the suite's time-out is what would catch a return of the blow-up.
  std::mt19937 rng(17);
  const std::string g(2000, 'G');
  const std::string cca = repeated("CCA", 2000);
  const std::string top = randomOligo(rng, 2000, "ACGT");
  const std::string bottom = partnerFor(rng, top, repeated("PPM", 2000));
  DimerPair gPair = pairOf(g, cca);
  findDimers(gPair, kT37, false, false, false);
  DimerPair motifPair = pairOf(top, bottom);
  findDimers(motifPair, kT37, false, true, false);
  EXPECT_GE(gPair.slotC.pairs, 1300);
  EXPECT_GE(motifPair.slotC.pairs, 1000);
}

}  // namespace
}  // namespace tavrel
