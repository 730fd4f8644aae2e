#include "chem/duplex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "chem/nucleotides.h"
#include "chem/pair_table.h"

namespace tavrel {
namespace {

// Single mismatches next to a pair, h / s in stability units: the step 5'-xy-3' whose x is
// paired and whose y faces y' on the other strand. DNA: Allawi & SantaLucia (1997, 1998),
// Peyret et al. (1999). The y' that pairs with y is absent (zero).
struct MismatchEntry {
  char xy[3];
  char yOpposite;
  Thermo dna;
  Thermo rna;
};

constexpr MismatchEntry kMismatches[] = {
    // 5'-xy-3'  y'    DNA h / s        RNA h / s
    {"AA", 'A', {-12, -17},   {-85, -228}},
    {"AA", 'C', {-23, -46},   {-56, -137}},
    {"AA", 'G', {6, 23},      {6, 23}},
    {"AC", 'A', {-53, -146},  {-54, -134}},
    {"AC", 'C', {0, 44},      {0, 44}},
    {"AC", 'T', {-7, -2},     {-7, -2}},
    {"AG", 'A', {7, 23},      {7, 23}},
    {"AG", 'G', {31, 95},     {31, 95}},
    {"AG", 'T', {-10, -9},    {66, 184}},
    {"AT", 'C', {12, 62},     {12, 62}},
    {"AT", 'G', {25, 83},     {57, 155}},
    {"AT", 'T', {27, 108},    {43, 189}},
    {"CA", 'A', {9, 42},      {50, 200}},
    {"CA", 'C', {-19, -37},   {-19, -37}},
    {"CA", 'G', {7, 23},      {70, 213}},
    {"CC", 'A', {-6, 6},      {-6, 6}},
    {"CC", 'C', {15, 72},     {15, 72}},
    {"CC", 'T', {8, 45},      {8, 45}},
    {"CG", 'A', {40, 132},    {31, 96}},
    {"CG", 'G', {49, 153},    {219, 662}},
    {"CG", 'T', {41, 117},    {105, 278}},
    {"CT", 'C', {15, 61},     {15, 61}},
    {"CT", 'G', {28, 80},     {76, 192}},
    {"CT", 'T', {50, 158},    {123, 410}},
    {"GA", 'A', {29, 98},     {45, 180}},
    {"GA", 'C', {-52, -142},  {-14, -36}},
    {"GA", 'G', {6, 10},      {114, 365}},
    {"GC", 'A', {7, 38},      {134, 416}},
    {"GC", 'C', {-36, -89},   {-30, -81}},
    {"GC", 'T', {-23, -54},   {104, 336}},
    {"GG", 'A', {-5, -32},    {53, 152}},
    {"GG", 'G', {60, 158},    {87, 198}},
    {"GG", 'T', {-33, -104},  {133, 355}},
    {"GT", 'C', {-52, -135},  {77, 264}},
    {"GT", 'G', {44, 123},    {102, 262}},
    {"GT", 'T', {22, 84},     {130, 415}},
    {"TA", 'A', {-47, -129},  {-72, -182}},
    {"TA", 'C', {-34, -80},   {-34, -80}},
    {"TA", 'G', {-7, -7},     {-7, -7}},
    {"TC", 'A', {-76, -202},  {-44, -107}},
    {"TC", 'C', {-61, -164},  {-61, -164}},
    {"TC", 'T', {-12, -7},    {-4, -8}},
    {"TG", 'A', {-30, -74},   {-30, -74}},
    {"TG", 'G', {-16, -36},   {-16, -36}},
    {"TG", 'T', {1, 17},      {81, 226}},
    {"TT", 'C', {-10, -7},    {-45, -98}},
    {"TT", 'G', {13, 53},     {66, 184}},
    {"TT", 'T', {-2, 15},     {19, 117}},
};

struct MismatchLookup {
  Thermo value[2][4][4][4] = {};  // [rna][x][y][y']
};

constexpr MismatchLookup buildMismatchLookup() {
  MismatchLookup lookup;
  for (const MismatchEntry& e : kMismatches) {
    const int x = acgtIndex(e.xy[0]), y = acgtIndex(e.xy[1]), o = acgtIndex(e.yOpposite);
    lookup.value[0][x][y][o] = e.dna;
    lookup.value[1][x][y][o] = e.rna;
  }
  return lookup;
}

constexpr MismatchLookup kMismatchLookup = buildMismatchLookup();

// ---- the pieces shared by the exhaustive and the fast search ---------------------------

// Pairing of diagonal position k straight from the letter functions (the reference).
struct DirectPairing {
  bool operator()(const DimerPair& pair, int p1, int p2, int k, bool rna) const {
    return pairsWith(pair.top[p1 + k], complementBase(pair.bottom[p2 - k], rna), rna);
  }
};

// The same answer from the pair table.
struct TablePairing {
  const PairTable& table;
  bool operator()(const DimerPair& pair, int p1, int p2, int k, bool rna) const {
    return table.pairs(pair.top[p1 + k], pair.bottom[p2 - k], rna);
  }
};

// The same answer from the diagonal's pairing bits (bit k: position k pairs), for diagonals
// of at most 64 positions.
struct MaskPairing {
  std::uint64_t bits;
  bool operator()(const DimerPair&, int, int, int k, bool) const { return ((bits >> k) & 1u) != 0; }
};

// Scans from k0 for the first run of two or more pairs. On success `c` holds the run with
// its nearest-neighbour and terminal sums, and `stop` the position where the scan stopped
// (the first unpaired position after the run, or n).
template <typename Pairing>
bool scanRun(const DimerPair& pair, Pairing paired, int k0, int p1, int p2, int n, bool rna,
             DuplexRecord& c, int& stop) {
  int counter = 0;
  float h = 0.0f, s = 0.0f;
  Thermo firstEnd, lastEnd;
  int k = k0;
  for (; k < n; ++k) {
    if (paired(pair, p1, p2, k, rna)) {
      if (counter == 0) {
        c.first = c.last = static_cast<std::int16_t>(k);
        c.pairs = 1;
        h = 0.0f;
        s = rna ? 15.0f : 0.0f;
        firstEnd = lastEnd = Thermo{};
        counter = 1;
      } else {
        c.last = static_cast<std::int16_t>(k);
        ++c.pairs;
        ++counter;
        if (counter == 2) {
          terminalCorrection(pair.top[p1 + c.first], firstEnd.h, firstEnd.s, true, rna);
          h += firstEnd.h;
          s += firstEnd.s;
        }
        h -= lastEnd.h;
        s -= lastEnd.s;
        terminalCorrection(pair.top[p1 + k], lastEnd.h, lastEnd.s, true, rna);
        h += lastEnd.h;
        s += lastEnd.s;
        const Thermo step = nnPairParams(pair.top[p1 + k - 1], pair.top[p1 + k], rna);
        h += step.h;
        s += step.s;
      }
    } else {
      if (counter >= 2) break;
      counter = 0;
    }
  }
  stop = k;
  if (counter < 2) return false;
  c.h = h;
  c.s = s;
  c.firstEnd = firstEnd;
  c.lastEnd = lastEnd;
  return true;
}

// Dangling-end terms of a run that touches either end of the diagonal (DNA complements),
// then its dG.
void finishRun(const DimerPair& pair, DuplexRecord& c, int p1, int p2, int n, float temperature) {
  const char* top = pair.top;
  const char* bottom = pair.bottom;
  if (c.first == 0) {
    Thermo d;
    bool any = false;
    if (p1 == 0 && p2 < pair.bottomLength - 1) {
      d = dangling5Params(complementBase(bottom[p2 + 1], false), complementBase(bottom[p2], false));
      any = true;
    } else if (p1 > 0 && p2 == pair.bottomLength - 1) {
      d = dangling3Params(complementBase(top[p1], false), complementBase(top[p1 - 1], false));
      any = true;
    }
    if (any) {
      c.h += d.h;
      c.s += d.s;
    }
  }
  if (c.last == n - 1) {
    Thermo d;
    bool any = false;
    if (p1 + n == pair.topLength && p2 - n >= 0) {
      d = dangling3Params(complementBase(bottom[p2 - n + 1], false),
                          complementBase(bottom[p2 - n], false));
      any = true;
    } else if (p1 + n < pair.topLength && p2 - n == -1) {
      d = dangling5Params(complementBase(top[p1 + n], false), complementBase(top[p1 + n - 1], false));
      any = true;
    }
    if (any) {
      c.h += d.h;
      c.s += d.s;
    }
  }
  c.dG = duplexDG(c.h, c.s, temperature);
}

// Mismatch term on the inner side of a chain's last pair at diagonal position `last`.
inline Thermo innerMismatchAfter(const DimerPair& pair, int p1, int p2, int last) {
  return mismatchParams(pair.top[p1 + last], pair.top[p1 + last + 1], pair.bottom[p2 - last - 1],
                        false);
}

// Mismatch term on the inner side of a run's first pair at diagonal position `first`.
inline Thermo innerMismatchBefore(const DimerPair& pair, int p1, int p2, int first) {
  return mismatchParams(pair.bottom[p2 - first], pair.bottom[p2 - first + 1],
                        pair.top[p1 + first - 1], false);
}

// Sums of a chain (h, s, last terminal term) joined with the run c through the loop
// between them: the two terminal terms that face the loop are weighted by f, the two
// mismatches beside it are added.
inline Thermo joinedSums(float bh, float bs, Thermo bLastEnd, const DuplexRecord& c, Thermo m1,
                         Thermo m2, float f) {
  Thermo j;
  j.h = bh - bLastEnd.h + c.h - c.firstEnd.h + m1.h + m2.h + (bLastEnd.h + c.firstEnd.h) * f;
  j.s = bs - bLastEnd.s + c.s - c.firstEnd.s + m1.s + m2.s + (bLastEnd.s + c.firstEnd.s) * f;
  return j;
}

// ---- the literal recursion ----------------------------------------------------------------

void exhaustive(const DimerPair& pair, DuplexRecord& b, int k0, int mode, int p1, int p2, int n,
                float temperature, bool collect, bool rna) {
  DuplexRecord c;
  int stop = n;
  if (!scanRun(pair, DirectPairing{}, k0, p1, p2, n, rna, c, stop)) return;
  if (rna) return;  // the diagonal search reports nothing for RNA
  finishRun(pair, c, p1, p2, n, temperature);
  if (collect) c.positions = makePositions(p1 + c.first, p1 + c.last);

  if (b.empty()) {
    b = std::move(c);
    exhaustive(pair, b, stop, mode, p1, p2, n, temperature, collect, false);
    return;
  }

  const Thermo m1 = innerMismatchAfter(pair, p1, p2, b.last);
  const Thermo m2 = innerMismatchBefore(pair, p1, p2, c.first);
  const float f = loopEndFactor(c.first - b.last - 1);
  const Thermo joined = joinedSums(b.h, b.s, b.lastEnd, c, m1, m2, f);
  const float dGJ = duplexDG(joined.h, joined.s, temperature);

  if (mode == kDuplexAnchoredLast && c.last == n - 1) {
    if (dGJ <= c.dG) mergeDuplex(b, c, joined.h, joined.s, dGJ, collect);
    else b = std::move(c);
    return;
  }
  if (mode == kDuplexAnchoredFirst && b.first == 0) {
    DuplexRecord b0 = b.copy();
    mergeDuplex(b, c, joined.h, joined.s, dGJ, collect);
    exhaustive(pair, b0, stop, mode, p1, p2, n, temperature, collect, false);
    exhaustive(pair, b, stop, mode, p1, p2, n, temperature, collect, false);
    if (!(b.dG < b0.dG)) b = std::move(b0);
    return;
  }
  DuplexRecord b0 = b.copy();
  DuplexRecord cJoined = c.copy();
  mergeDuplex(b, cJoined, joined.h, joined.s, dGJ, collect);
  exhaustive(pair, b, stop, mode, p1, p2, n, temperature, collect, false);
  exhaustive(pair, b0, stop, mode, p1, p2, n, temperature, collect, false);
  exhaustive(pair, c, stop, mode, p1, p2, n, temperature, collect, false);
  if (b.dG <= b0.dG && b.dG <= c.dG) return;
  if (b0.dG <= b.dG && b0.dG <= c.dG) b = std::move(b0);
  else b = std::move(c);
}

// ---- the fast search ----------------------------------------------------------------------
//
// The recursion above returns, among all chains it can build, the one with the lowest dG,
// and among equal dG the one whose sequence of decisions comes first when decisions are
// ordered join < skip < restart (free mode, and mode 1 where the last run may only be
// joined or restarted at) or skip < join (mode -1 once the chain starts at position 0).
// Each chain has a dG of its own: the left-to-right fold of its runs through joinedSums.
//
// The fast search enumerates chains depth first and prunes with a lower bound: the chain's
// dG plus the best exact (double) dG change that any continuation can bring, less a margin
// that covers every float rounding the fold can make on the way. A chain is pruned only
// when even the bound is above the best dG found, so no chain that could win or tie is
// missed, and ties are settled by comparing decision sequences as the recursion would.

enum class Order { kFree, kAnchoredLast, kAnchoredFirst };

// A chain kept by the dynamic programme: its float sums and dG, its last run, and the
// state it extends (-1 for a chain of one run).
struct ChainState {
  float h = 0.0f, s = 0.0f, dG = 0.0f;
  int run = 0;
  int pred = -1;
  int depth = 1;  // runs in the chain
};

// A chain ending at the run in hand before it is kept: `pred` as in ChainState.
struct Candidate {
  float h, s, dG;
  int pred;
};

// Working space of the fast search, reused from diagonal to diagonal of one dimer search.
struct DiagonalScratch {
  std::vector<DuplexRecord> runs;  // the runs of the diagonal, with their own sums and dG
  // Join terms of the diagonal, the same for the three modes (prepareJoins):
  std::vector<Thermo> m1, m2;    // mismatch after each run's last / before its first pair
  std::vector<float> factor;     // loop-end factor of run j followed by run k, at j * r + k
  std::vector<double> delta;     // exact dG change of appending run k to a chain ending at j
  double margin = 0.0;           // bound on the float rounding of any fold on the diagonal
  std::vector<double> bestRest;  // best exact dG change of a continuation after run j
  std::vector<int> next;           // the run that continuation takes next (-1: stop)
  std::vector<int> chain, bestChain;
  std::vector<char> memberX, memberY;
  // The dynamic programme's states, those of run k at stateBegin[k] .. stateBegin[k + 1],
  // the far predecessors as a min-heap on their part of the join, and the candidates of a run.
  std::vector<ChainState> states;
  std::vector<int> stateBegin;
  std::vector<std::pair<double, int>> far, taken;
  std::vector<Candidate> candidates;
};

// All runs of the diagonal from k0, each with its dangling terms and dG (DNA only). None
// at a temperature so far outside any physical range that the dG of a chain of these runs
// could leave the float range: chains would then tie at an infinite dG.
void collectRuns(const DimerPair& pair, const PairTable& table, int k0, int p1, int p2, int n,
                 float temperature, std::vector<DuplexRecord>& runs, const std::uint64_t* mask = nullptr) {
  runs.clear();
  double hMax = 0, sMax = 0;
  if (mask != nullptr) {
    // Each run starts where two consecutive positions pair; the scan from there meets the
    // same letters and sums as the scan from k0, which passes lone pairs without a trace.
    const std::uint64_t pairs = *mask;
    const std::uint64_t twos = pairs & (pairs >> 1);
    for (int k = k0; k < n;) {
      const std::uint64_t ahead = k < 64 ? twos >> k : 0;
      if (ahead == 0) break;
      k += std::countr_zero(ahead);
      DuplexRecord c;
      int stop = n;
      scanRun(pair, MaskPairing{pairs}, k, p1, p2, n, false, c, stop);
      finishRun(pair, c, p1, p2, n, temperature);
      hMax += std::fabs(c.h) + 800;
      sMax += std::fabs(c.s) + 2500;
      runs.push_back(std::move(c));
      k = stop;
    }
  }
  for (int k = k0; mask == nullptr && k < n;) {
    DuplexRecord c;
    int stop = n;
    if (!scanRun(pair, TablePairing{table}, k, p1, p2, n, false, c, stop)) break;
    finishRun(pair, c, p1, p2, n, temperature);
    // The run and the most its joins can add: two mismatches, terminal and dangling terms.
    hMax += std::fabs(c.h) + 800;
    sMax += std::fabs(c.s) + 2500;
    runs.push_back(std::move(c));
    k = stop;
  }
  const double t = std::fabs(static_cast<double>(temperature) + 273.15) / 1000;
  if (!(0.1 * (hMax + t * sMax) < 1e37)) runs.clear();
}

// The decision at run i (1 .. r-1) that makes the recursion build the chain with the fewest
// detours: 0 join, 1 skip, 2 restart (anchored-first order: 0 skip, 1 join).
int decisionAt(int firstRun, const std::vector<char>& member, int i, Order order) {
  if (order == Order::kAnchoredFirst) return member[static_cast<std::size_t>(i)] ? 1 : 0;
  if (firstRun == 0 || i > firstRun) return member[static_cast<std::size_t>(i)] ? 0 : 1;
  return i < firstRun ? 0 : 2;
}

// Whether the recursion reaches chain x by an earlier sequence of decisions than chain y.
bool decidedEarlier(const std::vector<int>& x, const std::vector<int>& y, int r, Order order,
                    DiagonalScratch& scratch) {
  scratch.memberX.assign(static_cast<std::size_t>(r), 0);
  scratch.memberY.assign(static_cast<std::size_t>(r), 0);
  for (int i : x) scratch.memberX[static_cast<std::size_t>(i)] = 1;
  for (int i : y) scratch.memberY[static_cast<std::size_t>(i)] = 1;
  for (int i = 1; i < r; ++i) {
    const int dx = decisionAt(x.front(), scratch.memberX, i, order);
    const int dy = decisionAt(y.front(), scratch.memberY, i, order);
    if (dx != dy) return dx < dy;
  }
  return false;
}

// The join terms of every pair of runs of the diagonal, and the rounding margin.
void prepareJoins(const DimerPair& pair, DiagonalScratch& scratch, int p1, int p2,
                  float temperature) {
  const std::vector<DuplexRecord>& runs = scratch.runs;
  const int r = static_cast<int>(runs.size());
  const std::size_t size = static_cast<std::size_t>(r);
  scratch.m1.assign(size, Thermo{});
  scratch.m2.assign(size, Thermo{});
  scratch.factor.assign(size * size, 0.0f);
  scratch.delta.assign(size * size, 0.0);
  double pairs = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (i + 1 < size) scratch.m1[i] = innerMismatchAfter(pair, p1, p2, runs[i].last);
    if (i > 0) scratch.m2[i] = innerMismatchBefore(pair, p1, p2, runs[i].first);
    pairs += runs[i].pairs;
  }
  const double kelvin = static_cast<double>(temperature) + 273.15;
  for (int j = 0; j < r; ++j) {
    const DuplexRecord& b = runs[static_cast<std::size_t>(j)];
    const Thermo m1 = scratch.m1[static_cast<std::size_t>(j)];
    for (int k = j + 1; k < r; ++k) {
      const DuplexRecord& c = runs[static_cast<std::size_t>(k)];
      const Thermo m2 = scratch.m2[static_cast<std::size_t>(k)];
      const float f = loopEndFactor(c.first - b.last - 1);
      const float ph = (b.lastEnd.h + c.firstEnd.h) * f;  // the same float product as the fold
      const float ps = (b.lastEnd.s + c.firstEnd.s) * f;
      const double dh = -static_cast<double>(b.lastEnd.h) + c.h - c.firstEnd.h + m1.h + m2.h + ph;
      const double ds = -static_cast<double>(b.lastEnd.s) + c.s - c.firstEnd.s + m1.s + m2.s + ps;
      const std::size_t at = static_cast<std::size_t>(j * r + k);
      scratch.factor[at] = f;
      scratch.delta[at] = (dh - ds * kelvin / 1000) * -0.1;
    }
  }
  // Every partial sum of a fold is bounded by the absolute mass of the terms that enter it:
  // at most 125 (h) and 370 (s) per pair step, 2 x 37.2 / 2 x 105 terminal and 2 x 70 /
  // 2 x 200 dangling terms per run, and per join two mismatches (219 / 662), two terminal
  // terms and their weighted sum. Each join rounds six times in h and six in s, each time
  // by at most 2^-24 of the partial sum; the two dG roundings to float add 2^-24 of |dG|
  // each. The margin takes half as much again.
  const double t = std::fabs(kelvin) / 1000;
  const double hMax = 125.0 * pairs + 800.0 * r;
  const double sMax = 370.0 * pairs + 2500.0 * r;
  const double dGMax = 0.1 * (hMax + t * sMax);
  const double ulp = std::ldexp(1.0, -24);
  scratch.margin = 1.5 * (6.0 * r * ulp * dGMax + 2.0 * ulp * dGMax) + 1e-9;
}

class ChainSearch {
 public:
  ChainSearch(DiagonalScratch& scratch, float temperature, Order order)
      : mScratch(scratch), mRuns(scratch.runs), mR(static_cast<int>(scratch.runs.size())),
        mT(temperature), mOrder(order), mMargin(scratch.margin) {}

  // Leaves the winning chain (run indices in order) in scratch.bestChain.
  void run() {
    bestContinuations();
    seedIncumbent();
    std::vector<int>& chain = mScratch.chain;
    const int starts = mOrder == Order::kAnchoredFirst ? 1 : mR;
    for (int a = 0; a < starts; ++a) {
      const DuplexRecord& c = run(a);
      if (pruned(c.dG, a)) continue;
      chain.assign(1, a);
      extend(c.h, c.s, c.dG);
    }
  }

  float bestH() const { return mBestH; }
  float bestS() const { return mBestS; }
  float bestDG() const { return mBestDG; }

 private:
  const DuplexRecord& run(int i) const { return mRuns[static_cast<std::size_t>(i)]; }
  bool canEnd(int j) const { return mOrder != Order::kAnchoredLast || j == mR - 1; }
  double delta(int j, int k) const { return mScratch.delta[static_cast<std::size_t>(j * mR + k)]; }
  double bestRest(int j) const { return mScratch.bestRest[static_cast<std::size_t>(j)]; }

  Thermo join(float h, float s, int j, int k) const {
    return joinedSums(h, s, run(j).lastEnd, run(k), mScratch.m1[static_cast<std::size_t>(j)],
                      mScratch.m2[static_cast<std::size_t>(k)],
                      mScratch.factor[static_cast<std::size_t>(j * mR + k)]);
  }

  // Best exact dG change any admissible continuation of a chain ending at j can bring.
  void bestContinuations() {
    const std::size_t r = static_cast<std::size_t>(mR);
    mScratch.bestRest.assign(r, 0.0);
    mScratch.next.assign(r, -1);
    for (int j = mR - 1; j >= 0; --j) {
      double best = 0.0;
      int next = -1;
      bool have = canEnd(j);
      for (int k = j + 1; k < mR; ++k) {
        const double v = delta(j, k) + bestRest(k);
        if (!have || v < best) {
          best = v;
          next = k;
          have = true;
        }
      }
      mScratch.bestRest[static_cast<std::size_t>(j)] = best;
      mScratch.next[static_cast<std::size_t>(j)] = next;
    }
  }

  // Whether no completion of a chain with this dG (float) ending at j, or of a chain whose
  // exact dG is this bound, can reach or tie the best dG found.
  bool pruned(double dG, int j) const {
    return mHaveBest && dG + bestRest(j) - mMargin > mBestDG;
  }

  // The chain that the exact arithmetic prefers, folded in float: a tight first bound.
  void seedIncumbent() {
    int a = 0;
    double best = 0.0;
    const int starts = mOrder == Order::kAnchoredFirst ? 1 : mR;
    for (int i = 0; i < starts; ++i) {
      const double v = run(i).dG + bestRest(i);
      if (i == 0 || v < best) {
        best = v;
        a = i;
      }
    }
    std::vector<int>& chain = mScratch.chain;
    chain.assign(1, a);
    float h = run(a).h, s = run(a).s, dG = run(a).dG;
    for (int j = a; mScratch.next[static_cast<std::size_t>(j)] >= 0;) {
      const int k = mScratch.next[static_cast<std::size_t>(j)];
      const Thermo joined = join(h, s, j, k);
      h = joined.h;
      s = joined.s;
      dG = duplexDG(h, s, mT);
      chain.push_back(k);
      j = k;
    }
    consider(h, s, dG);
  }

  void consider(float h, float s, float dG) {
    if (mHaveBest && !(dG < mBestDG) &&
        !(dG == mBestDG && decidedEarlier(mScratch.chain, mScratch.bestChain, mR, mOrder, mScratch)))
      return;
    mHaveBest = true;
    mScratch.bestChain = mScratch.chain;
    mBestH = h;
    mBestS = s;
    mBestDG = dG;
  }

  void extend(float h, float s, float dG) {
    const int j = mScratch.chain.back();
    if (pruned(dG, j)) return;
    if (canEnd(j)) consider(h, s, dG);
    for (int k = j + 1; k < mR; ++k) {
      // Any completion through run k is a completion of this chain: bounded by the exact
      // change of the join before the join is folded.
      if (pruned(static_cast<double>(dG) + delta(j, k), k)) continue;
      const Thermo joined = join(h, s, j, k);
      const float dGJ = duplexDG(joined.h, joined.s, mT);
      if (pruned(dGJ, k)) continue;
      mScratch.chain.push_back(k);
      extend(joined.h, joined.s, dGJ);
      mScratch.chain.pop_back();
    }
  }

  DiagonalScratch& mScratch;
  const std::vector<DuplexRecord>& mRuns;
  int mR;
  float mT;
  Order mOrder;
  double mMargin;
  bool mHaveBest = false;
  float mBestH = 0.0f, mBestS = 0.0f, mBestDG = 0.0f;
};

// ---- the dynamic programme over the runs ----------------------------------------------------
//
// A chain's continuation depends on the chain only through its float sums (h, s) and its
// last run, and the recursion's tie order between two chains that share a continuation is
// decided by their prefixes. So the runs are taken left to right, and for each run k the
// search keeps the chains ending at k that could still lead to the winner.
//
// Why a chain B ending at k can be dropped when it trails the best chain A ending at k by
// more than the proven window of run k: every continuation appends the same terms to both,
// each join by six float additions to h and six to s. Rounding to nearest is monotone, and
// each addition rounds A's and B's partial sums by at most half a unit in the last place of
// the largest sum the diagonal can reach, so one addition moves the difference of the two
// sums by at most one such unit: after m joins the h and s differences have drifted by at
// most 6 m units each. dG is 0.1 x (s (T + 273.15) / 1000 - h) rounded once to float, so
// B's final dG minus A's is at least their difference at k less 0.1 x 6 m (u_h + u_s
// |T + 273.15| / 1000) less two dG roundings. With m the number of runs after k, a chain
// beyond that window ends strictly above A's continuation: it can neither win nor tie.
// Nothing else is dropped, so a search within the proven window gives the recursion's result.
//
// The proven window grows with the runs still to come, and on long diagonals of many short
// runs whose joins cost about what they bring, the chains within it multiply. So each
// diagonal is first searched within the proven window under a budget of chains kept and
// folded per run; a diagonal that exceeds it is searched again within a narrow window of
// 32 units in the last place of the diagonal's largest sums (many times the drift two folds
// of the same terms from different starting sums show in practice, but not a proof) with at
// most the budget's chains per run, the best by dG. chainSearchStats() counts those
// diagonals. Random oligos of up to about a thousand letters stay within the proven window
// (and nearly all diagonals of 2,000-letter ones); the adversarial families (poly-G against
// (CCA)n, periodic self-dimers) leave it from a few hundred letters on, and the differential
// tests check the narrow window against the recursion and the branch and bound there.
//
// The predecessors of run k are found without trying every earlier run: a join across a
// loop of six or more unpaired positions weights the facing terminal terms by 1, so its
// exact dG change splits into a part of the earlier chain and a part of run k. Those chains
// are kept in a min-heap on their part, and only the ones that can come within the window
// of the best candidate are folded. The few runs closer than six positions are folded
// directly.

// The narrow window, in units in the last place of the diagonal's largest sums.
constexpr double kWindowUlps = 32;
// The narrow window's limits: the most chains kept for one run, and the most far
// predecessors folded for it.
constexpr int kMaxStates = 64;
constexpr std::size_t kMaxFarFolds = 2 * static_cast<std::size_t>(kMaxStates);
// The budget of the proven window: the most chains kept for one run, and the work per run
// over the whole diagonal (chains folded and steps taken comparing decision orders), small
// enough that a diagonal which gives up costs about as much again as its narrow search.
constexpr std::size_t kProvenStates = 64;
constexpr long long kWorkPerRun = 8;
// Diagonals of more runs go to the narrow window at once: the proven window has grown so
// wide there (it widens with the runs still to come and the size of the sums) that the
// budget would run out on nearly all of them.
constexpr std::size_t kProvenRuns = 120;

// The spacing of floats at magnitude x (at least that of 1): 2^(e - 23) for x in [2^e,
// 2^(e+1)). x is finite and not negative.
inline double floatSpacingAt(double x) {
  if (!(x >= 1.0)) return 0x1p-23;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t exponent = (bits >> 52) & 0x7ff;  // e + 1023
  return std::bit_cast<double>((exponent - 23) << 52);
}

class ChainProgramme {
 public:
  // `proven`: search within the proven window, giving up when the budget is exceeded;
  // otherwise within the narrow window, keeping the best chains by dG beyond the budget.
  ChainProgramme(const DimerPair& pair, DiagonalScratch& scratch, int p1, int p2,
                 float temperature, Order order, bool proven)
      : mPair(pair), mScratch(scratch), mRuns(scratch.runs),
        mR(static_cast<int>(scratch.runs.size())), mP1(p1), mP2(p2), mT(temperature),
        mOrder(order), mKelvin(static_cast<double>(temperature) + 273.15), mProven(proven) {}

  // Leaves the winning chain (run indices in order) in scratch.bestChain and its sums here.
  // False, with nothing chosen, when a search within the proven window exceeded the budget.
  bool run() {
    mismatches();
    bounds();
    return search();
  }

  // After run() gave up: the search again within the narrow window (the diagonal's
  // mismatches and bounds are those already found).
  void runNarrow() {
    mProven = false;
    mWork = 0;
    mMostStates = 0;
    search();
  }

  float bestH() const { return mBestH; }
  float bestS() const { return mBestS; }
  float bestDG() const { return mBestDG; }
  int mostStates() const { return mMostStates; }
  // Whether the result was found within the proven window.
  bool proven() const { return mProven; }

 private:
  bool search() {
    std::vector<ChainState>& pool = mScratch.states;
    std::vector<int>& begin = mScratch.stateBegin;
    std::vector<std::pair<double, int>>& far = mScratch.far;
    pool.clear();
    far.clear();
    begin.assign(static_cast<std::size_t>(mR) + 1, 0);
    int farRuns = 0;  // runs 0 .. farRuns-1 are in `far`
    for (int k = 0; k < mR; ++k) {
      const DuplexRecord& c = runAt(k);
      while (farRuns < k && runAt(farRuns).last <= c.first - 7) {
        addFar(farRuns);
        ++farRuns;
      }
      std::vector<Candidate>& cands = mScratch.candidates;
      cands.clear();
      float bound = std::numeric_limits<float>::infinity();
      if (mOrder != Order::kAnchoredFirst || k == 0) {
        cands.push_back(Candidate{c.h, c.s, c.dG, -1});
        bound = c.dG;
      }
      for (int j = farRuns; j < k; ++j) {
        for (int i = stateBegin(j); i < stateEnd(j); ++i) {
          cands.push_back(fold(i, k));
          bound = std::min(bound, cands.back().dG);
        }
      }
      if (!far.empty()) {
        // `far` is a min-heap on the chain's part: the chains that can come within the window
        // are taken off in increasing order, folded, and put back.
        const Thermo m2 = m2At(k);
        const double partK = exactDG(static_cast<double>(c.h) + m2.h, static_cast<double>(c.s) + m2.s);
        const double best = far.front().first + partK + mEps;
        const double limit = std::min(static_cast<double>(bound), best) + window(k) + mEps - partK;
        std::vector<std::pair<double, int>>& taken = mScratch.taken;
        taken.clear();
        while (!far.empty() && far.front().first <= limit) {
          if (!mProven && taken.size() == kMaxFarFolds) break;
          std::pop_heap(far.begin(), far.end(), std::greater<>());
          taken.push_back(far.back());
          far.pop_back();
          cands.push_back(fold(taken.back().second, k));
          bound = std::min(bound, cands.back().dG);
        }
        for (const auto& entry : taken) {
          far.push_back(entry);
          std::push_heap(far.begin(), far.end(), std::greater<>());
        }
      }
      if (!keep(k, bound)) return false;
      if (overBudget()) return false;
      begin[static_cast<std::size_t>(k) + 1] = static_cast<int>(pool.size());
    }
    choose();
    return true;
  }

  const DuplexRecord& runAt(int i) const { return mRuns[static_cast<std::size_t>(i)]; }
  int stateBegin(int j) const { return mScratch.stateBegin[static_cast<std::size_t>(j)]; }
  int stateEnd(int j) const { return mScratch.stateBegin[static_cast<std::size_t>(j) + 1]; }
  bool canEnd(int j) const { return mOrder != Order::kAnchoredLast || j == mR - 1; }
  double exactDG(double h, double s) const { return (h - s * mKelvin / 1000) * -0.1; }
  // How far a chain ending at run k may trail the best one ending there and be kept.
  double window(int k) const {
    return mProven ? mDriftPerJoin * (mR - 1 - k) + mFixedWindow : mNarrowWindow;
  }

  Thermo m1At(int j) const { return mScratch.m1[static_cast<std::size_t>(j)]; }
  Thermo m2At(int k) const { return mScratch.m2[static_cast<std::size_t>(k)]; }

  // The mismatches beside every run, once per diagonal.
  void mismatches() {
    const std::size_t size = static_cast<std::size_t>(mR);
    mScratch.m1.assign(size, Thermo{});
    mScratch.m2.assign(size, Thermo{});
    for (int i = 0; i < mR; ++i) {
      if (i + 1 < mR) mScratch.m1[static_cast<std::size_t>(i)] = innerMismatchAfter(mPair, mP1, mP2, runAt(i).last);
      if (i > 0) mScratch.m2[static_cast<std::size_t>(i)] = innerMismatchBefore(mPair, mP1, mP2, runAt(i).first);
    }
  }

  // The chain of state i joined with run k, folded as the recursion folds it.
  Candidate fold(int i, int k) {
    ++mWork;
    const ChainState& b = mScratch.states[static_cast<std::size_t>(i)];
    const DuplexRecord& c = runAt(k);
    const float f = loopEndFactor(c.first - runAt(b.run).last - 1);
    const Thermo joined = joinedSums(b.h, b.s, runAt(b.run).lastEnd, c, m1At(b.run), m2At(k), f);
    return Candidate{joined.h, joined.s, duplexDG(joined.h, joined.s, mT), i};
  }

  // Chains ending at run j become far predecessors: sorted by their part of the dG change.
  void addFar(int j) {
    const Thermo m1 = m1At(j);
    std::vector<std::pair<double, int>>& far = mScratch.far;
    for (int i = stateBegin(j); i < stateEnd(j); ++i) {
      const ChainState& b = mScratch.states[static_cast<std::size_t>(i)];
      const double part = exactDG(static_cast<double>(b.h) + m1.h, static_cast<double>(b.s) + m1.s);
      far.emplace_back(part, i);
      std::push_heap(far.begin(), far.end(), std::greater<>());
    }
  }

  // Bounds of the diagonal: the window, and the largest gap between the float dG of a far
  // join and the sum of its two exact parts. Every partial sum of a fold is bounded by the
  // absolute mass of the terms of all runs and joins of the diagonal.
  void bounds() {
    double hMax = 0, sMax = 0;
    for (int j = 0; j < mR; ++j) {
      const DuplexRecord& c = runAt(j);
      const Thermo m1 = m1At(j), m2 = m2At(j);
      hMax += std::fabs(c.h) + std::fabs(m1.h) + std::fabs(m2.h) +
              3 * (std::fabs(c.firstEnd.h) + std::fabs(c.lastEnd.h));
      sMax += std::fabs(c.s) + std::fabs(m1.s) + std::fabs(m2.s) +
              3 * (std::fabs(c.firstEnd.s) + std::fabs(c.lastEnd.s));
    }
    const double t = std::fabs(mKelvin) / 1000;
    const double dGMax = 0.1 * (hMax + t * sMax);
    const auto ulp = floatSpacingAt;
    // Six roundings of h and of s in a join, one of dG, and the terminal pair summed in float.
    mEps = 0.1 * (4 * ulp(hMax) + t * 4 * ulp(sMax)) + ulp(dGMax) + 1e-9;
    // The window (see above): a unit of the binade above the mass, as a partial sum's
    // rounding may carry it just past the mass; the double arithmetic of dG is far below
    // the last term.
    mDriftPerJoin = 0.1 * 6 * (ulp(2 * hMax) + t * ulp(2 * sMax));
    mFixedWindow = 2 * ulp(2 * dGMax) + 1e-6;
    mNarrowWindow = 0.1 * (kWindowUlps * ulp(hMax) + t * kWindowUlps * ulp(sMax)) + 4 * ulp(dGMax);
  }

  // The chain order of the recursion: materialises the chain of a candidate (pred, then k).
  void chainOf(int pred, int k, std::vector<int>& out) const {
    out.clear();
    out.push_back(k);
    for (int i = pred; i >= 0; i = mScratch.states[static_cast<std::size_t>(i)].pred)
      out.push_back(mScratch.states[static_cast<std::size_t>(i)].run);
    std::reverse(out.begin(), out.end());
  }

  bool overBudget() const { return mProven && mWork > kWorkPerRun * mR; }

  int depthAfter(int pred) const {
    return pred < 0 ? 1 : mScratch.states[static_cast<std::size_t>(pred)].depth + 1;
  }

  // Whether the recursion reaches the chain predX + k before the chain predY + k (two
  // different chains). Their decisions agree up to where the chains part: from the state
  // they share last, the one going on to the nearer run joins where the other skips, so it
  // comes first, and in the anchored-first order, which tries skipping first, the other one.
  // Chains with different first runs are compared on their decision sequences.
  bool earlier(int predX, int predY, int k) {
    const std::vector<ChainState>& states = mScratch.states;
    const auto depth = [&](int i) { return i < 0 ? 0 : states[static_cast<std::size_t>(i)].depth; };
    int a = predX, b = predY, nextA = k, nextB = k;
    while (depth(a) > depth(b)) {
      ++mWork;
      nextA = states[static_cast<std::size_t>(a)].run;
      a = states[static_cast<std::size_t>(a)].pred;
    }
    while (depth(b) > depth(a)) {
      ++mWork;
      nextB = states[static_cast<std::size_t>(b)].run;
      b = states[static_cast<std::size_t>(b)].pred;
    }
    while (a != b) {
      ++mWork;
      nextA = states[static_cast<std::size_t>(a)].run;
      a = states[static_cast<std::size_t>(a)].pred;
      nextB = states[static_cast<std::size_t>(b)].run;
      b = states[static_cast<std::size_t>(b)].pred;
    }
    if (a >= 0) return mOrder == Order::kAnchoredFirst ? nextA > nextB : nextA < nextB;
    mWork += mR;
    chainOf(predX, k, mScratch.chain);
    chainOf(predY, k, mScratch.bestChain);
    return decidedEarlier(mScratch.chain, mScratch.bestChain, mR, mOrder, mScratch);
  }

  // The candidates within the window of the best one become the states of run k; of two
  // with the same sums, the one the recursion reaches first.
  // False when a search within the proven window exceeds the budget.
  bool keep(int k, float best) {
    std::vector<Candidate>& cands = mScratch.candidates;
    std::vector<ChainState>& pool = mScratch.states;
    const double limit = static_cast<double>(best) + window(k);
    const std::size_t first = pool.size();
    for (const Candidate& cand : cands) {
      if (static_cast<double>(cand.dG) > limit) continue;
      bool merged = false;
      for (std::size_t i = first; i < pool.size(); ++i) {
        ChainState& kept = pool[i];
        if (kept.h != cand.h || kept.s != cand.s) continue;
        if (earlier(cand.pred, kept.pred, k)) {
          kept.pred = cand.pred;
          kept.depth = depthAfter(cand.pred);
        }
        if (overBudget()) return false;
        merged = true;
        break;
      }
      if (merged) continue;
      if (mProven && pool.size() - first == kProvenStates) return false;
      pool.push_back(ChainState{cand.h, cand.s, cand.dG, k, cand.pred, depthAfter(cand.pred)});
    }
    mMostStates = std::max(mMostStates, static_cast<int>(pool.size() - first));
    if (pool.size() - first > static_cast<std::size_t>(kMaxStates)) {
      const auto from = pool.begin() + static_cast<std::ptrdiff_t>(first);
      std::stable_sort(from, pool.end(), [](const ChainState& a, const ChainState& b) { return a.dG < b.dG; });
      pool.resize(first + static_cast<std::size_t>(kMaxStates));
    }
    return true;
  }

  void choose() {
    const std::vector<ChainState>& pool = mScratch.states;
    int winner = -1;
    for (int i = 0; i < static_cast<int>(pool.size()); ++i) {
      const ChainState& st = pool[static_cast<std::size_t>(i)];
      if (!canEnd(st.run)) continue;
      if (winner >= 0) {
        const ChainState& w = pool[static_cast<std::size_t>(winner)];
        if (st.dG > w.dG) continue;
        if (st.dG == w.dG) {
          chainOf(st.pred, st.run, mScratch.chain);
          chainOf(w.pred, w.run, mScratch.bestChain);
          if (!decidedEarlier(mScratch.chain, mScratch.bestChain, mR, mOrder, mScratch)) continue;
        }
      }
      winner = i;
    }
    const ChainState& w = pool[static_cast<std::size_t>(winner)];
    chainOf(w.pred, w.run, mScratch.bestChain);
    mBestH = w.h;
    mBestS = w.s;
    mBestDG = w.dG;
  }

  const DimerPair& mPair;
  DiagonalScratch& mScratch;
  const std::vector<DuplexRecord>& mRuns;
  int mR;
  int mP1, mP2;
  float mT;
  Order mOrder;
  double mKelvin;
  bool mProven;
  long long mWork = 0;
  int mMostStates = 0;
  double mEps = 0.0, mDriftPerJoin = 0.0, mFixedWindow = 0.0, mNarrowWindow = 0.0;
  float mBestH = 0.0f, mBestS = 0.0f, mBestDG = 0.0f;
};

// The most stable chain of the collected runs that the mode admits, into `best` (which is
// empty on entry); nothing when there is no run. The branch and bound needs prepareJoins
// to have run on the runs.
void chooseChain(const DimerPair& pair, DiagonalScratch& scratch, int mode, int p1, int p2,
                 int n, float temperature, bool collect, bool branchAndBound,
                 DuplexRecord& best) {
  const std::vector<DuplexRecord>& runs = scratch.runs;
  if (runs.empty()) return;
  Order order = Order::kFree;
  if (mode == kDuplexAnchoredFirst && runs.front().first == 0) order = Order::kAnchoredFirst;
  if (mode == kDuplexAnchoredLast && runs.back().last == n - 1) order = Order::kAnchoredLast;

  const DuplexRecord* firstRun = &runs.front();
  const DuplexRecord* lastRun = firstRun;
  float h = firstRun->h, s = firstRun->s, dG = firstRun->dG;
  int pairs = firstRun->pairs;
  scratch.bestChain.assign(1, 0);
  if (runs.size() == 2 && !branchAndBound) {
    // Three chains at most: run 0, run 1, and the two joined; the lowest dG wins, and of equal
    // ones the one the recursion reaches first: joined, then run 0 alone, then run 1 alone
    // (skipping before joining in the anchored-first order). The dynamic programme makes
    // the same choice.
    const DuplexRecord& a = runs[0];
    const DuplexRecord& b = runs[1];
    const Thermo joined = joinedSums(a.h, a.s, a.lastEnd, b, innerMismatchAfter(pair, p1, p2, a.last),
                                     innerMismatchBefore(pair, p1, p2, b.first),
                                     loopEndFactor(b.first - a.last - 1));
    const float dGJ = duplexDG(joined.h, joined.s, temperature);
    int choice = 2;  // 0: run 0 alone, 1: run 1 alone, 2: joined
    if (order == Order::kAnchoredFirst) {
      if (!(dGJ < a.dG)) choice = 0;
    } else if (order == Order::kAnchoredLast) {
      if (b.dG < dGJ) choice = 1;
    } else {
      const float lowest = std::min(dGJ, std::min(a.dG, b.dG));
      choice = dGJ == lowest ? 2 : (a.dG == lowest ? 0 : 1);
    }
    if (choice == 2) {
      scratch.bestChain.assign({0, 1});
      h = joined.h;
      s = joined.s;
      dG = dGJ;
      lastRun = &b;
      pairs = a.pairs + b.pairs;
    } else if (choice == 1) {
      scratch.bestChain.assign(1, 1);
      firstRun = lastRun = &b;
      h = b.h;
      s = b.s;
      dG = b.dG;
      pairs = b.pairs;
    }
  } else if (runs.size() > 1) {
    if (branchAndBound) {
      ChainSearch search(scratch, temperature, order);
      search.run();
      h = search.bestH();
      s = search.bestS();
      dG = search.bestDG();
    } else {
      ChainSearchStats& stats = chainSearchStats();
      ++stats.diagonals;
      const bool proven = !stats.narrowOnly && runs.size() <= kProvenRuns;
      ChainProgramme search(pair, scratch, p1, p2, temperature, order, proven);
      if (!search.run()) search.runNarrow();
      if (!search.proven()) ++stats.narrow;
      h = search.bestH();
      s = search.bestS();
      dG = search.bestDG();
      stats.mostStates = std::max(stats.mostStates, search.mostStates());
    }
    firstRun = &runs[static_cast<std::size_t>(scratch.bestChain.front())];
    lastRun = &runs[static_cast<std::size_t>(scratch.bestChain.back())];
    pairs = 0;
    for (int i : scratch.bestChain) pairs += runs[static_cast<std::size_t>(i)].pairs;
  }
  best.first = firstRun->first;
  best.last = lastRun->last;
  best.pairs = static_cast<std::int16_t>(pairs);
  best.h = h;
  best.s = s;
  best.dG = dG;
  best.firstEnd = firstRun->firstEnd;
  best.lastEnd = lastRun->lastEnd;
  best.loop = lastRun->loop;
  best.positions.reset();
  if (collect) {
    best.positions = std::make_unique<PositionList>();
    for (int i : scratch.bestChain) {
      best.positions->append(static_cast<short>(p1 + runs[static_cast<std::size_t>(i)].first));
      best.positions->append(static_cast<short>(p1 + runs[static_cast<std::size_t>(i)].last));
    }
  }
}

// scanDiagonal on collected runs: the runs of a diagonal are the same for the three modes.
void scanDiagonalWith(DimerPair& pair, const PairTable& table, DiagonalScratch& scratch, int p1,
                      int p2, int n, float temperature, bool skipSecondEnd, bool collect,
                      bool rna, const std::uint64_t* mask = nullptr) {
  if (rna || !std::isfinite(temperature)) return;  // nothing is found for RNA
  collectRuns(pair, table, 0, p1, p2, n, temperature, scratch.runs, mask);
  if (scratch.runs.empty()) return;
  DuplexRecord c;
  chooseChain(pair, scratch, kDuplexFree, p1, p2, n, temperature, collect, false, c);
  storeDimerSlot(pair.slotC, c, p1 + c.first, p2 - c.first);
  c.clear();

  const auto paired = [&](int topIndex, int bottomIndex) {
    return table.pairs(pair.top[topIndex], pair.bottom[bottomIndex], false);
  };
  if (p1 + n == pair.topLength && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2)) {
    chooseChain(pair, scratch, kDuplexAnchoredLast, p1, p2, n, temperature, collect, false, c);
    storeDimerSlot(pair.slotA, c, p1 + c.first, p2 - c.first);
    c.clear();
  }
  if (!skipSecondEnd && p2 == pair.bottomLength - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1)) {
    chooseChain(pair, scratch, kDuplexAnchoredFirst, p1, p2, n, temperature, collect, false, c);
    storeDimerSlot(pair.slotB, c, p1 + c.first, p2 - c.first);
  }
}

DiagonalChain chainOf(const DuplexRecord& c) {
  DiagonalChain out;
  out.present = true;
  out.first = c.first;
  out.last = c.last;
  out.pairs = c.pairs;
  out.h = c.h;
  out.s = c.s;
  out.dG = c.dG;
  return out;
}

// storeDimerSlot for a chain without positions.
void storeChain(DimerSlot& slot, const DiagonalChain& c, int topPos, int bottomPos) {
  if (!c.present) return;
  if (!slot.empty() && !(c.dG < slot.dG)) return;
  slot.topPos = static_cast<std::int16_t>(topPos);
  slot.bottomPos = static_cast<std::int16_t>(bottomPos);
  slot.length = static_cast<std::int16_t>(c.last - c.first + 1);
  slot.pairs = c.pairs;
  slot.h = c.h;
  slot.s = c.s;
  slot.dG = c.dG;
  slot.positions.reset();
}

}  // namespace

ChainSearchStats& chainSearchStats() {
  thread_local ChainSearchStats stats;
  return stats;
}

// ---- one diagonal at a time -------------------------------------------------------------

void offerOfDiagonal(const DimerPair& pair, const DiagonalPairing* pairing, int t, float temperature,
                     bool skipSecondEnd, bool rna, DiagonalOffer& out) {
  out = DiagonalOffer{};
  if (rna || !std::isfinite(temperature) || pair.top == nullptr || pair.bottom == nullptr) return;
  const DimerDiagonal d = dimerDiagonal(pair, t);
  const int p1 = d.p1, p2 = d.p2, n = d.n;
  if (n < 2) return;
  const PairTable& table = PairTable::instance();
  thread_local DiagonalScratch scratch;
  std::uint64_t bits = 0;
  const bool masked = pairing != nullptr && pairing->usable();
  if (masked) {
    bits = pairing->diagonal(p1, p2, n);
    if ((bits & (bits >> 1)) == 0) return;
  }
  collectRuns(pair, table, 0, p1, p2, n, temperature, scratch.runs, masked ? &bits : nullptr);
  if (scratch.runs.empty()) return;
  DuplexRecord c;
  chooseChain(pair, scratch, kDuplexFree, p1, p2, n, temperature, false, false, c);
  out.anywhere = chainOf(c);
  c.clear();
  const auto paired = [&](int topIndex, int bottomIndex) {
    return table.pairs(pair.top[topIndex], pair.bottom[bottomIndex], false);
  };
  if (p1 + n == pair.topLength && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2)) {
    chooseChain(pair, scratch, kDuplexAnchoredLast, p1, p2, n, temperature, false, false, c);
    out.topEnd = chainOf(c);
    c.clear();
  }
  if (!skipSecondEnd && p2 == pair.bottomLength - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1)) {
    chooseChain(pair, scratch, kDuplexAnchoredFirst, p1, p2, n, temperature, false, false, c);
    out.bottomEnd = chainOf(c);
  }
}

void storeOffer(DimerPair& pair, int t, const DiagonalOffer& offer) {
  const DimerDiagonal d = dimerDiagonal(pair, t);
  storeChain(pair.slotC, offer.anywhere, d.p1 + offer.anywhere.first, d.p2 - offer.anywhere.first);
  storeChain(pair.slotA, offer.topEnd, d.p1 + offer.topEnd.first, d.p2 - offer.topEnd.first);
  storeChain(pair.slotB, offer.bottomEnd, d.p1 + offer.bottomEnd.first, d.p2 - offer.bottomEnd.first);
}

// ---- records ------------------------------------------------------------------------------

PositionListPtr copyPositions(const PositionList* list) {
  if (list == nullptr) return nullptr;
  auto copy = std::make_unique<PositionList>();
  copy->appendCopyOf(*list);
  return copy;
}

PositionListPtr makePositions(int a, int b) {
  auto list = std::make_unique<PositionList>();
  list->append(static_cast<short>(a));
  list->append(static_cast<short>(b));
  return list;
}


DuplexRecord DuplexRecord::copy() const {
  DuplexRecord r;
  r.first = first;
  r.last = last;
  r.pairs = pairs;
  r.h = h;
  r.s = s;
  r.dG = dG;
  r.firstEnd = firstEnd;
  r.lastEnd = lastEnd;
  r.loop = loop;
  r.positions = copyPositions(positions.get());
  return r;
}

void DimerSlot::clear() { *this = DimerSlot{}; }

// ---- terms --------------------------------------------------------------------------------

Thermo mismatchParams(char x, char y, char yOpposite, bool rna) {
  const int i = acgtIndex(x), j = acgtIndex(y), o = acgtIndex(yOpposite);
  if (i < 0 || j < 0 || o < 0) return Thermo{};
  return kMismatchLookup.value[rna ? 1 : 0][i][j][o];
}

float loopEndFactor(int u) {
  if (u < 0) return 1.0f;
  switch (u) {
    case 0: case 1: case 2: return 0.0f;
    case 3: return 0.33f;
    case 4: return 0.5f;
    case 5: return 0.75f;
    default: return 1.0f;
  }
}


// ---- searches -----------------------------------------------------------------------------

void mergeDuplex(DuplexRecord& b, DuplexRecord& c, float h, float s, float dG, bool collect) {
  b.last = c.last;
  b.h = h;
  b.s = s;
  b.dG = dG;
  b.pairs = static_cast<std::int16_t>(b.pairs + c.pairs);
  b.lastEnd = c.lastEnd;
  b.loop = c.loop;
  if (collect && c.positions) {
    if (!b.positions) b.positions = std::move(c.positions);
    else b.positions->appendAll(*c.positions);
  }
  c.clear();
}

void findDuplexOnDiagonalExhaustive(const DimerPair& pair, DuplexRecord& best, int k0, int mode,
                                    int p1, int p2, int n, float temperature, bool collect,
                                    bool rna) {
  exhaustive(pair, best, k0, mode, p1, p2, n, temperature, collect, rna);
}

void findDimersExhaustive(DimerPair& pair, float temperature, bool skipSecondEnd, bool collect,
                          bool rna) {
  pair.slotA.clear();
  pair.slotB.clear();
  pair.slotC.clear();
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  if (pair.top == nullptr || pair.bottom == nullptr) return;
  const auto paired = [&](int topIndex, int bottomIndex) {
    return pairsWith(pair.top[topIndex], complementBase(pair.bottom[bottomIndex], rna), rna);
  };
  for (int t = 1; t <= l1 + l2 - 3; ++t) {
    const int p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
    const int p2 = t <= l2 - 1 ? t : l2 - 1;
    const int n = std::min(p2 + 1, l1 - p1);
    if (n < 2) continue;
    DuplexRecord c;
    exhaustive(pair, c, 0, kDuplexFree, p1, p2, n, temperature, collect, rna);
    if (!c.empty()) storeDimerSlot(pair.slotC, c, p1 + c.first, p2 - c.first);
    c.clear();
    if (p1 + n == pair.topLength && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2)) {
      exhaustive(pair, c, 0, kDuplexAnchoredLast, p1, p2, n, temperature, collect, rna);
      if (!c.empty()) storeDimerSlot(pair.slotA, c, p1 + c.first, p2 - c.first);
      c.clear();
    }
    if (!skipSecondEnd && p2 == pair.bottomLength - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1)) {
      exhaustive(pair, c, 0, kDuplexAnchoredFirst, p1, p2, n, temperature, collect, rna);
      if (!c.empty()) storeDimerSlot(pair.slotB, c, p1 + c.first, p2 - c.first);
    }
  }
}

void findDuplexOnDiagonal(const DimerPair& pair, DuplexRecord& best, int k0, int mode, int p1,
                          int p2, int n, float temperature, bool collect, bool rna) {
  // Continuing a chain the caller already holds: the recursion itself.
  if (!best.empty()) {
    exhaustive(pair, best, k0, mode, p1, p2, n, temperature, collect, rna);
    return;
  }
  if (rna || !std::isfinite(temperature)) return;
  DiagonalScratch scratch;
  collectRuns(pair, PairTable::instance(), k0, p1, p2, n, temperature, scratch.runs);
  chooseChain(pair, scratch, mode, p1, p2, n, temperature, collect, false, best);
}

void findDuplexOnDiagonalBranchAndBound(const DimerPair& pair, DuplexRecord& best, int k0,
                                        int mode, int p1, int p2, int n, float temperature,
                                        bool collect, bool rna) {
  if (!best.empty()) {
    exhaustive(pair, best, k0, mode, p1, p2, n, temperature, collect, rna);
    return;
  }
  if (rna || !std::isfinite(temperature)) return;
  DiagonalScratch scratch;
  collectRuns(pair, PairTable::instance(), k0, p1, p2, n, temperature, scratch.runs);
  if (scratch.runs.size() > 1) prepareJoins(pair, scratch, p1, p2, temperature);
  chooseChain(pair, scratch, mode, p1, p2, n, temperature, collect, true, best);
}

void storeDimerSlot(DimerSlot& slot, DuplexRecord& c, int topPos, int bottomPos) {
  if (!slot.empty() && !(c.dG < slot.dG)) return;
  slot.topPos = static_cast<std::int16_t>(topPos);
  slot.bottomPos = static_cast<std::int16_t>(bottomPos);
  slot.length = static_cast<std::int16_t>(c.last - c.first + 1);
  slot.pairs = c.pairs;
  slot.h = c.h;
  slot.s = c.s;
  slot.dG = c.dG;
  slot.positions = std::move(c.positions);
}

void scanDiagonal(DimerPair& pair, int p1, int p2, int n, float temperature, bool skipSecondEnd,
                  bool collect, bool rna) {
  DiagonalScratch scratch;
  scanDiagonalWith(pair, PairTable::instance(), scratch, p1, p2, n, temperature, skipSecondEnd,
                   collect, rna);
}

void findEndDimers(DimerPair& pair, float temperature, bool rna) {
  pair.slotA.clear();
  pair.slotB.clear();
  pair.slotC.clear();
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  if (pair.top == nullptr || pair.bottom == nullptr || l1 < 2 || l2 < 2) return;
  if (rna || !std::isfinite(temperature)) return;  // nothing is found for RNA
  const PairTable& table = PairTable::instance();
  const auto paired = [&](int topIndex, int bottomIndex) {
    return table.pairs(pair.top[topIndex], pair.bottom[bottomIndex], false);
  };
  thread_local DiagonalScratch scratch;
  // The searches of diagonal t through top's 3' end (slot A) and bottom's (slot B).
  const auto search = [&](int t, bool topEnd, bool bottomEnd) {
    const DimerDiagonal d = dimerDiagonal(pair, t);
    const int p1 = d.p1, p2 = d.p2, n = d.n;
    collectRuns(pair, table, 0, p1, p2, n, temperature, scratch.runs);
    if (scratch.runs.empty()) return;
    DuplexRecord c;
    if (topEnd) {
      chooseChain(pair, scratch, kDuplexAnchoredLast, p1, p2, n, temperature, false, false, c);
      storeChain(pair.slotA, chainOf(c), p1 + c.first, p2 - c.first);
      c.clear();
    }
    if (bottomEnd) {
      chooseChain(pair, scratch, kDuplexAnchoredFirst, p1, p2, n, temperature, false, false, c);
      storeChain(pair.slotB, chainOf(c), p1 + c.first, p2 - c.first);
    }
  };
  if (l1 <= 64 && l2 <= 64) {
    // Diagonal t = j + l1 - 1 puts top's last letter opposite bottom[j] and the one before
    // it opposite bottom[j + 1]; diagonal t = i + l2 - 1 puts bottom's last letter opposite
    // top[i] and the one before it opposite top[i + 1]. Bits of the j and i whose two
    // outermost positions pair, then the diagonals in increasing t.
    std::uint64_t last = 0, beforeLast = 0;
    for (int j = 0; j < l2; ++j) {
      last |= std::uint64_t{paired(l1 - 1, j)} << j;
      beforeLast |= std::uint64_t{paired(l1 - 2, j)} << j;
    }
    std::uint64_t topEnds = last & (beforeLast >> 1);
    last = beforeLast = 0;
    for (int i = 0; i < l1; ++i) {
      last |= std::uint64_t{paired(i, l2 - 1)} << i;
      beforeLast |= std::uint64_t{paired(i, l2 - 2)} << i;
    }
    std::uint64_t bottomEnds = last & (beforeLast >> 1);
    while (topEnds != 0 || bottomEnds != 0) {
      const int tTop = topEnds != 0 ? std::countr_zero(topEnds) + l1 - 1 : l1 + l2;
      const int tBottom = bottomEnds != 0 ? std::countr_zero(bottomEnds) + l2 - 1 : l1 + l2;
      const int t = std::min(tTop, tBottom);
      if (tTop == t) topEnds &= topEnds - 1;
      if (tBottom == t) bottomEnds &= bottomEnds - 1;
      search(t, tTop == t, tBottom == t);
    }
    return;
  }
  // Diagonals from t = l1 - 1 on end at top's last letter, from t = l2 - 1 on start at
  // bottom's last letter; the earlier ones reach neither 3' end.
  for (int t = std::max(1, std::min(l1, l2) - 1); t <= l1 + l2 - 3; ++t) {
    const DimerDiagonal d = dimerDiagonal(pair, t);
    const int p1 = d.p1, p2 = d.p2, n = d.n;
    if (n < 2) continue;
    const bool topEnd = p1 + n == l1 && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2);
    const bool bottomEnd = p2 == l2 - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1);
    if (topEnd || bottomEnd) search(t, topEnd, bottomEnd);
  }
}

void findDimers(DimerPair& pair, float temperature, bool skipSecondEnd, bool collect, bool rna) {
  pair.slotA.clear();
  pair.slotB.clear();
  pair.slotC.clear();
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  if (pair.top == nullptr || pair.bottom == nullptr || l1 < 2 || l2 < 2) return;
  if (rna || !std::isfinite(temperature)) return;  // nothing is found for RNA
  const DiagonalPairing masks(pair.top, l1, pair.bottom, l2, false);
  if (!collect) {
    // Diagonal by diagonal, as a caller that keeps offers does.
    DiagonalOffer offer;
    for (int t = 1; t <= l1 + l2 - 3; ++t) {
      offerOfDiagonal(pair, &masks, t, temperature, skipSecondEnd, rna, offer);
      storeOffer(pair, t, offer);
    }
    return;
  }
  const PairTable& table = PairTable::instance();
  // The working space keeps its capacity from call to call.
  thread_local DiagonalScratch scratch;
  for (int t = 1; t <= l1 + l2 - 3; ++t) {
    const int p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
    const int p2 = t <= l2 - 1 ? t : l2 - 1;
    const int n = std::min(p2 + 1, l1 - p1);
    if (n < 2) continue;
    if (masks.usable()) {
      const std::uint64_t bits = masks.diagonal(p1, p2, n);
      if ((bits & (bits >> 1)) == 0) continue;  // no two consecutive pairs: no run, nothing stored
      scanDiagonalWith(pair, table, scratch, p1, p2, n, temperature, skipSecondEnd, collect, rna, &bits);
    } else {
      scanDiagonalWith(pair, table, scratch, p1, p2, n, temperature, skipSecondEnd, collect, rna);
    }
  }
}

}  // namespace tavrel
