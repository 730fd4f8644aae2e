#include "chem/duplex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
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
};

// All runs of the diagonal from k0, each with its dangling terms and dG (DNA only).
void collectRuns(const DimerPair& pair, const PairTable& table, int k0, int p1, int p2, int n,
                 float temperature, std::vector<DuplexRecord>& runs, const std::uint64_t* mask = nullptr) {
  runs.clear();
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
      runs.push_back(std::move(c));
      k = stop;
    }
    return;
  }
  for (int k = k0; k < n;) {
    DuplexRecord c;
    int stop = n;
    if (!scanRun(pair, TablePairing{table}, k, p1, p2, n, false, c, stop)) break;
    finishRun(pair, c, p1, p2, n, temperature);
    runs.push_back(std::move(c));
    k = stop;
  }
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

// The most stable chain of the collected runs that the mode admits, into `best` (which is
// empty on entry); nothing when there is no run. prepareJoins must have run on the runs.
void chooseChain(DiagonalScratch& scratch, int mode, int p1, int n,
                 float temperature, bool collect, DuplexRecord& best) {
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
  if (runs.size() > 1) {
    ChainSearch search(scratch, temperature, order);
    search.run();
    firstRun = &runs[static_cast<std::size_t>(scratch.bestChain.front())];
    lastRun = &runs[static_cast<std::size_t>(scratch.bestChain.back())];
    h = search.bestH();
    s = search.bestS();
    dG = search.bestDG();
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
  if (scratch.runs.size() > 1) prepareJoins(pair, scratch, p1, p2, temperature);
  DuplexRecord c;
  chooseChain(scratch, kDuplexFree, p1, n, temperature, collect, c);
  storeDimerSlot(pair.slotC, c, p1 + c.first, p2 - c.first);
  c.clear();

  const auto paired = [&](int topIndex, int bottomIndex) {
    return table.pairs(pair.top[topIndex], pair.bottom[bottomIndex], false);
  };
  if (p1 + n == pair.topLength && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2)) {
    chooseChain(scratch, kDuplexAnchoredLast, p1, n, temperature, collect, c);
    storeDimerSlot(pair.slotA, c, p1 + c.first, p2 - c.first);
    c.clear();
  }
  if (!skipSecondEnd && p2 == pair.bottomLength - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1)) {
    chooseChain(scratch, kDuplexAnchoredFirst, p1, n, temperature, collect, c);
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
  if (scratch.runs.size() > 1) prepareJoins(pair, scratch, p1, p2, temperature);
  DuplexRecord c;
  chooseChain(scratch, kDuplexFree, p1, n, temperature, false, c);
  out.anywhere = chainOf(c);
  c.clear();
  const auto paired = [&](int topIndex, int bottomIndex) {
    return table.pairs(pair.top[topIndex], pair.bottom[bottomIndex], false);
  };
  if (p1 + n == pair.topLength && paired(p1 + n - 1, p2 - n + 1) && paired(p1 + n - 2, p2 - n + 2)) {
    chooseChain(scratch, kDuplexAnchoredLast, p1, n, temperature, false, c);
    out.topEnd = chainOf(c);
    c.clear();
  }
  if (!skipSecondEnd && p2 == pair.bottomLength - 1 && paired(p1, p2) && paired(p1 + 1, p2 - 1)) {
    chooseChain(scratch, kDuplexAnchoredFirst, p1, n, temperature, false, c);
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

void DuplexRecord::clear() { *this = DuplexRecord{}; }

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
  if (scratch.runs.size() > 1) prepareJoins(pair, scratch, p1, p2, temperature);
  chooseChain(scratch, mode, p1, n, temperature, collect, best);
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
    if (scratch.runs.size() > 1) prepareJoins(pair, scratch, p1, p2, temperature);
    DuplexRecord c;
    if (topEnd) {
      chooseChain(scratch, kDuplexAnchoredLast, p1, n, temperature, false, c);
      storeChain(pair.slotA, chainOf(c), p1 + c.first, p2 - c.first);
      c.clear();
    }
    if (bottomEnd) {
      chooseChain(scratch, kDuplexAnchoredFirst, p1, n, temperature, false, c);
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
