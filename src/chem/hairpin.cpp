#include "chem/hairpin.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/pair_table.h"

namespace tavrel {
namespace {

// Hairpin loop terms (kcal/mol) by loop length n = 1 .. 40: hi for an all-A loop, lo for an
// all-T loop; other loops interpolate by composition.
struct LoopTerm {
  float hi;
  float lo;
};

constexpr LoopTerm kLoopTerms[41] = {
    //   hi      lo            n
    {0.0f, 0.0f},         //  0 (unused)
    {5.6f, 4.4f},         //  1
    {4.4f, 3.0f},         //  2
    {3.7f, 2.2f},         //  3
    {3.7f, 2.3f},         //  4
    {3.9f, 2.7f},         //  5
    {4.3f, 3.1f},         //  6
    {4.7f, 3.51f},        //  7
    {5.1f, 3.93f},        //  8
    {5.5f, 4.3f},         //  9
    {5.8f, 4.63f},        // 10
    {6.16f, 5.0f},        // 11
    {6.5f, 5.4f},         // 12
    {6.77f, 5.67f},       // 13
    {7.02f, 5.97f},       // 14
    {7.3f, 6.27f},        // 15
    {7.57f, 6.57f},       // 16
    {7.86f, 6.83f},       // 17
    {8.13f, 7.05f},       // 18
    {8.4f, 7.31f},        // 19
    {8.62f, 7.56f},       // 20
    {8.9f, 7.77f},        // 21
    {9.07f, 8.03f},       // 22
    {9.26f, 8.28f},       // 23
    {9.43f, 8.5f},        // 24
    {9.6f, 8.71f},        // 25
    {9.73f, 8.94f},       // 26
    {9.85f, 9.13f},       // 27
    {10.0f, 9.32f},       // 28
    {10.11f, 9.45f},      // 29
    {10.2f, 9.62f},       // 30
    {10.25f, 9.73f},      // 31
    {10.3f, 9.81f},       // 32
    {10.35f, 9.9f},       // 33
    {10.4f, 9.98f},       // 34
    {10.43f, 10.05f},     // 35
    {10.47f, 10.09f},     // 36
    {10.5f, 10.15f},      // 37
    {10.53f, 10.2f},      // 38
    {10.55f, 10.24f},     // 39
    {10.6f, 10.6f},       // 40
};

constexpr float kThird = 1.0f / 3.0f;

// Scans the anti-diagonal of (i, j) from k0 for the first stem of two or more pairs. `c`
// keeps the inner end of the run with the best score so far, while its lastEnd follows the
// innermost pair reached; `innerLoop` is the loop value at that innermost pair.
// With `mask` (bit k: position k pairs), the scan starts where two consecutive positions
// pair: the positions before hold no stem, and a lone pair leaves nothing that a stem found
// later keeps.
bool scanStem(int k0, const char* seq, int len, int i, int j, float temperature, float q,
              bool collect, bool d5, bool d3, bool rna, DuplexRecord& c, int& stop,
              float& innerLoop, const std::uint64_t* mask, const LoopCounts* loops) {
  const int half = (j - i + 1) / 2;
  const PairTable& table = PairTable::instance();
  int counter = 0;
  float h = 0.0f, s = 0.0f;
  int k = k0;
  if (mask != nullptr) {
    const std::uint64_t twos = *mask & (*mask >> 1);
    const std::uint64_t ahead = k0 < 64 ? twos >> k0 : 0;
    if (ahead == 0) {
      stop = std::max(k0, half);
      return false;
    }
    k = k0 + std::countr_zero(ahead);
  }
  for (; k < half; ++k) {
    const bool paired = k < half - 1 && (mask != nullptr ? ((*mask >> k) & 1u) != 0
                                                         : table.pairs(seq[i + k], seq[j - k], rna));
    if (paired && counter == 0) {
      c.first = c.last = static_cast<std::int16_t>(k);
      c.pairs = 1;
      h = 0.0f;
      s = rna ? 15.0f : 0.0f;
      c.firstEnd = c.lastEnd = Thermo{};
      counter = 1;
    } else if (paired) {
      ++counter;
      if (counter == 2) {
        terminalCorrection(seq[i + c.first], c.firstEnd.h, c.firstEnd.s, true, rna);
        h += c.firstEnd.h;
        s += c.firstEnd.s;
        if (c.first == 0) {
          Thermo d;
          if (d5 && i == 0 && j < len - 1) {
            d = dangling5Params(complementBase(seq[j + 1], rna), complementBase(seq[j], rna));
          } else if (d3 && i > 0 && j == len - 1) {
            d = dangling3Params(complementBase(seq[i], rna), complementBase(seq[i - 1], rna));
          }
          h += d.h;
          s += d.s;
        }
      }
      h -= c.lastEnd.h;
      s -= c.lastEnd.s;
      terminalCorrection(seq[i + k], c.lastEnd.h, c.lastEnd.s, true, rna);
      h += c.lastEnd.h;
      s += c.lastEnd.s;
      const Thermo step = nnPairParams(seq[i + k - 1], seq[i + k], rna);
      h += step.h;
      s += step.s;
      const float loop = loops != nullptr ? loops->penalty(i + k + 1, j - k - 1) : loopPenalty(seq, i + k + 1, j - k - 1);
      const float score = hairpinScore(h, s, loop, temperature, q);
      innerLoop = loop;
      if (counter == 2 || score <= c.dG) {
        c.last = static_cast<std::int16_t>(k);
        c.pairs = static_cast<std::int16_t>(k - c.first + 1);
        c.h = h;
        c.s = s;
        c.dG = score;
        c.loop = loop;
      }
    } else {
      if (counter >= 2) break;
      counter = 0;
    }
  }
  stop = k;
  if (counter < 2) return false;
  if (collect) c.positions = makePositions(i + c.first, i + c.last);
  return true;
}

// scanStem from k0 > 0 (no dangling ends, no list) through the memo: the kept scan when
// there is one, else a fresh scan that the memo may keep.
bool memoScanStem(int k0, const char* seq, int len, int i, int j, float temperature, float q, bool rna,
                  StemScanContext memo, DuplexRecord& c, int& stop, float& innerLoop) {
  const std::int64_t sum = std::int64_t{2} * memo.origin + i + j;
  const std::int32_t from = memo.origin + i + k0;
  if (const StemScan* kept = memo.memo->find(sum, from)) {
    stop = k0 + kept->stop;
    innerLoop = kept->innerLoop;
    if (!kept->found) return false;
    c.first = static_cast<std::int16_t>(k0 + kept->first);
    c.last = static_cast<std::int16_t>(k0 + kept->last);
    c.pairs = kept->pairs;
    c.h = kept->h;
    c.s = kept->s;
    c.dG = kept->dG;
    c.loop = kept->loop;
    c.firstEnd = kept->firstEnd;
    c.lastEnd = kept->lastEnd;
    return true;
  }
  StemScan scan;
  scan.found = scanStem(k0, seq, len, i, j, temperature, q, false, false, false, rna, c, stop, innerLoop, nullptr,
                        nullptr);
  scan.stop = static_cast<std::int16_t>(stop - k0);
  scan.innerLoop = innerLoop;
  if (scan.found) {
    scan.first = static_cast<std::int16_t>(c.first - k0);
    scan.last = static_cast<std::int16_t>(c.last - k0);
    scan.pairs = c.pairs;
    scan.h = c.h;
    scan.s = c.s;
    scan.dG = c.dG;
    scan.loop = c.loop;
    scan.firstEnd = c.firstEnd;
    scan.lastEnd = c.lastEnd;
  }
  memo.memo->keep(sum, from, scan);
  return scan.found;
}

struct StemJoin {
  float h;
  float s;
  float score;
};

// Stem b joined with the stem c inside its loop (mismatches of the RNA flag's column).
StemJoin joinStems(const DuplexRecord& b, const DuplexRecord& c, const char* seq, int i, int j,
                   float innerLoop, float temperature, float q, bool rna) {
  const Thermo m1 = mismatchParams(seq[i + b.last], seq[i + b.last + 1], seq[j - b.last - 1], rna);
  const Thermo m2 = mismatchParams(seq[j - c.first], seq[j - c.first + 1], seq[i + c.first - 1], rna);
  const float f = loopEndFactor(c.first - b.last - 1);
  const float initiation = rna ? 15.0f : 0.0f;  // counted once, but both stems carry it
  StemJoin r;
  r.h = b.h - b.lastEnd.h + c.h - c.firstEnd.h + m1.h + m2.h + (b.lastEnd.h + c.firstEnd.h) * f;
  r.s = b.s - b.lastEnd.s + c.s - c.firstEnd.s - initiation + m1.s + m2.s +
        (b.lastEnd.s + c.firstEnd.s) * f;
  r.score = hairpinScore(r.h, r.s, innerLoop, temperature, q);
  return r;
}

// A record with its own copy of the position list.
HairpinRecord copyRecord(const HairpinRecord& r) {
  HairpinRecord copy;
  copy.pos = r.pos;
  copy.cpos = r.cpos;
  copy.span = r.span;
  copy.pairs = r.pairs;
  copy.dG = r.dG;
  copy.Tm = r.Tm;
  copy.atEnd3 = r.atEnd3;
  copy.positions = copyPositions(r.positions.get());
  return copy;
}

// Whether c is the most stable of b, c and their join.
bool innerMostStable(float bDG, float cDG, float joinedDG) {
  return (joinedDG <= bDG && cDG <= joinedDG) || (bDG <= joinedDG && cDG <= bDG);
}

}  // namespace

float hairpinLoopScale(float saltConc) {
  const float q = static_cast<float>((std::log10(static_cast<double>(saltConc)) - 2.0) * 3.3 + 1.0);
  return q > kMinLoopScale ? q : kMinLoopScale;  // also for NaN
}

namespace {

// The loop term of n letters with these A, C and G counts.
float loopTerm(float countA, float countC, float countG, int n) {
  if (n > 40) return static_cast<float>((n - 40) * 0.02 + 10.6);
  const float length = static_cast<float>(n);
  const float w = countA / length + 2.0f / 3.0f * countG / length + kThird * countC / length;
  const LoopTerm& t = kLoopTerms[n];
  return t.lo + w * (t.hi - t.lo);
}

}  // namespace

namespace {

// What each letter adds to the A, C and G counts of a loop (T and U nothing; a code for
// several letters its share of each; any other character a quarter of each), and the letters
// whose shares are thirds, which are not exact.
struct LetterShares {
  float a[256], c[256], g[256];
  bool thirds[256];
};

constexpr LetterShares makeLetterShares() {
  LetterShares t{};
  for (int x = 0; x < 256; ++x) {
    float a = 0.25f, c = 0.25f, g = 0.25f;
    bool thirds = false;
    switch (static_cast<char>(x)) {
      case 'A': a = 1.0f, c = 0.0f, g = 0.0f; break;
      case 'C': a = 0.0f, c = 1.0f, g = 0.0f; break;
      case 'G': a = 0.0f, c = 0.0f, g = 1.0f; break;
      case 'T': case 'U': a = 0.0f, c = 0.0f, g = 0.0f; break;
      case 'K': a = 0.0f, c = 0.0f, g = 0.5f; break;
      case 'M': a = 0.5f, c = 0.5f, g = 0.0f; break;
      case 'R': a = 0.5f, c = 0.0f, g = 0.5f; break;
      case 'S': a = 0.0f, c = 0.5f, g = 0.5f; break;
      case 'W': a = 0.5f, c = 0.0f, g = 0.0f; break;
      case 'Y': a = 0.0f, c = 0.5f, g = 0.0f; break;
      case 'B': a = 0.0f, c = kThird, g = kThird, thirds = true; break;
      case 'D': a = kThird, c = 0.0f, g = kThird, thirds = true; break;
      case 'H': a = kThird, c = kThird, g = 0.0f, thirds = true; break;
      case 'V': a = kThird, c = kThird, g = kThird, thirds = true; break;
      default: break;
    }
    t.a[x] = a, t.c[x] = c, t.g[x] = g, t.thirds[x] = thirds;
  }
  return t;
}

constexpr LetterShares kLetterShares = makeLetterShares();

}  // namespace

void LoopCounts::build(const char* seq, int length) {
  mUsable = false;
  if (seq == nullptr || length < 0 || length > 255) return;
  // Adding a share of 0 leaves a count as it is, so the sums are those of adding only the
  // letters' own shares, in order.
  float a = 0.0f, c = 0.0f, g = 0.0f;
  mA[0] = mC[0] = mG[0] = 0.0f;
  for (int x = 0; x < length; ++x) {
    const auto letter = static_cast<unsigned char>(seq[x]);
    if (kLetterShares.thirds[letter]) return;  // not exact
    a += kLetterShares.a[letter];
    c += kLetterShares.c[letter];
    g += kLetterShares.g[letter];
    mA[x + 1] = a;
    mC[x + 1] = c;
    mG[x + 1] = g;
  }
  mUsable = true;
}

float LoopCounts::penalty(int a, int b) const {
  const int n = b - a + 1;
  if (n < 1) return 0.0f;
  return loopTerm(mA[b + 1] - mA[a], mC[b + 1] - mC[a], mG[b + 1] - mG[a], n);
}

float loopPenalty(const char* seq, int a, int b) {
  const int n = b - a + 1;
  if (n < 1) return 0.0f;
  // Beyond 40 letters the term depends on the length alone.
  if (n > 40) return static_cast<float>((n - 40) * 0.02 + 10.6);
  // The counts grow letter by letter in order; a letter adds +0 to the counts it has no
  // share in, which leaves them as they are (they are never -0), so there is no branch.
  float countA = 0.0f, countC = 0.0f, countG = 0.0f;
  for (int x = a; x <= b; ++x) {
    const auto letter = static_cast<unsigned char>(seq[x]);
    countA += kLetterShares.a[letter];
    countC += kLetterShares.c[letter];
    countG += kLetterShares.g[letter];
  }
  return loopTerm(countA, countC, countG, n);
}

float hairpinTm(float h, float s, float loop, float loopScale) {
  return static_cast<float>(h * 1000.0f / s - loop * 10000.0f / (s * loopScale) - 273.15);
}

float hairpinScore(float h, float s, float loop, float temperature, float loopScale) {
  return static_cast<float>(loop / loopScale - (h - (temperature + 273.15) * s / 1000) * 0.1);
}

void HairpinStore::reset(bool listMode) {
  const std::size_t size = listMode ? kListCapacity : kSlots;
  if (mListMode == listMode && mRecords.size() == size) {
    // Only the records written since the last reset need emptying (a window's search of
    // a long template writes a few of the list's 200).
    for (int i = 0; i < mTouched; ++i) mRecords[static_cast<std::size_t>(i)] = HairpinRecord{};
  } else {
    mRecords.clear();
    mRecords.resize(size);
  }
  mListMode = listMode;
  mTouched = 0;
}

namespace {

// The stem search of findHairpinStem; `mask` (may be null) holds the anti-diagonal's pairing
// bits and `loops` (may be null) the sequence's loop counts.
void stemOnAntiDiagonal(int k0, DuplexRecord& best, const char* seq, int len, int i, int j, float temperature,
                        float q, bool collect, bool d5, bool d3, bool rna, const std::uint64_t* mask,
                        const LoopCounts* loops, StemScanContext memo) {
  // Each stem found inside the loop of the record in hand is joined to it, replaces it, or
  // is extended on its own while the record waits to be compared with what that extension
  // becomes. The waiting records are kept on a list rather than the call stack: a long
  // anti-diagonal of short stems would otherwise nest thousands of calls deep.
  struct Waiting {
    DuplexRecord b;
    float innerLoop;
  };
  std::vector<Waiting> waiting;
  DuplexRecord b = std::move(best);
  int k = k0;
  for (;;) {
    DuplexRecord c;
    int stop = 0;
    float innerLoop = 0.0f;
    const bool found = memo.memo != nullptr && k > 0 && !collect
                           ? memoScanStem(k, seq, len, i, j, temperature, q, rna, memo, c, stop, innerLoop)
                           : scanStem(k, seq, len, i, j, temperature, q, collect, d5, d3, rna, c, stop, innerLoop, mask, loops);
    if (!found) break;
    k = stop;
    if (b.empty()) {
      b = std::move(c);
      continue;
    }
    const StemJoin joined = joinStems(b, c, seq, i, j, innerLoop, temperature, q, rna);
    if (joined.score <= b.dG && joined.score <= c.dG) {
      mergeDuplex(b, c, joined.h, joined.s, joined.score, collect);
      continue;
    }
    if (innerMostStable(b.dG, c.dG, joined.score)) {
      b = std::move(c);
      continue;
    }
    // b is the most stable: c becomes an inner continuation whose outer end faces the loop
    // (its terminal term weighted as the join would weigh it), and is extended on its own.
    const float f = loopEndFactor(c.first - b.last - 1);
    c.h += c.firstEnd.h * (f - 1.0f);
    c.s += c.firstEnd.s * (f - 1.0f);
    c.firstEnd.h *= f;
    c.firstEnd.s *= f;
    c.dG = hairpinScore(c.h, c.s, c.loop, temperature, q);
    waiting.push_back(Waiting{std::move(b), innerLoop});
    b = std::move(c);
  }
  // The anti-diagonal is exhausted: every waiting record, innermost first, takes the join
  // with the extended stem inside it, or that stem, or stays as it is (the stem and its
  // list are then dropped).
  while (!waiting.empty()) {
    DuplexRecord outer = std::move(waiting.back().b);
    const float innerLoop = waiting.back().innerLoop;
    waiting.pop_back();
    const StemJoin again = joinStems(outer, b, seq, i, j, innerLoop, temperature, q, rna);
    if (again.score <= outer.dG && again.score <= b.dG) {
      mergeDuplex(outer, b, again.h, again.s, again.score, collect);
      b = std::move(outer);
    } else if (!innerMostStable(outer.dG, b.dG, again.score)) {
      b = std::move(outer);
    }
  }
  best = std::move(b);
}

void evaluateOn(HairpinStore& store, std::int16_t& count, const char* seq, int len, int i, int j,
                float temperature, float q, bool listMode, bool collect, bool d5, bool d3, bool rna,
                const std::uint64_t* mask, StemScanContext memo) {
  DuplexRecord c;
  stemOnAntiDiagonal(0, c, seq, len, i, j, temperature, q, collect, d5, d3, rna, mask, nullptr, memo);
  if (c.empty()) return;
  const float tm = hairpinTm(c.h, c.s, c.loop, q);
  if (!(tm > 0.0f)) return;
  if (!(c.dG < 0.0f) && !(temperature > tm)) return;
  HairpinRecord r;
  r.pos = i + c.first;
  r.cpos = j - c.first;
  r.span = static_cast<std::int16_t>(c.last - c.first + 1);
  r.pairs = c.pairs;
  r.dG = c.dG;
  r.Tm = tm;
  r.atEnd3 = (j - c.first == len - 1) ? 1 : 0;
  r.positions = std::move(c.positions);
  storeHairpin(store, r, count, listMode);
}

}  // namespace

void offerOfOuterPair(const char* seq, int len, const DiagonalPairing* pairing, const LoopCounts* loops, int i, int j,
                      float temperature, float q, bool d5, bool d3, bool rna, HairpinOffer& out) {
  out = HairpinOffer{};
  std::uint64_t bits = 0;
  const bool masked = pairing != nullptr && pairing->usable();
  if (masked) {
    bits = pairing->diagonal(i, j, (j - i + 1) / 2 - 1);
    if ((bits & (bits >> 1)) == 0) return;
  }
  DuplexRecord c;
  stemOnAntiDiagonal(0, c, seq, len, i, j, temperature, q, false, d5, d3, rna, masked ? &bits : nullptr,
                     loops != nullptr && loops->usable() ? loops : nullptr, {});
  if (c.empty()) return;
  const float tm = hairpinTm(c.h, c.s, c.loop, q);
  if (!(tm > 0.0f)) return;
  if (!(c.dG < 0.0f) && !(temperature > tm)) return;
  out.present = true;
  out.first = c.first;
  out.span = static_cast<std::int16_t>(c.last - c.first + 1);
  out.pairs = c.pairs;
  out.dG = c.dG;
  out.Tm = tm;
}

void storeHairpinOffer(HairpinStore& store, std::int16_t& count, int len, int i, int j, const HairpinOffer& offer,
                       bool listMode) {
  if (!offer.present) return;
  HairpinRecord r;
  r.pos = i + offer.first;
  r.cpos = j - offer.first;
  r.span = offer.span;
  r.pairs = offer.pairs;
  r.dG = offer.dG;
  r.Tm = offer.Tm;
  r.atEnd3 = (j - offer.first == len - 1) ? 1 : 0;
  storeHairpin(store, r, count, listMode);
}

void findHairpinStem(int k0, DuplexRecord& b, const char* seq, int len, int i, int j,
                     float temperature, float q, bool collect, bool d5, bool d3, bool rna,
                     StemScanContext memo) {
  stemOnAntiDiagonal(k0, b, seq, len, i, j, temperature, q, collect, d5, d3, rna, nullptr, nullptr, memo);
}

void evaluateHairpin(HairpinStore& store, std::int16_t& count, const char* seq, int len, int i,
                     int j, float temperature, float q, bool listMode, bool collect, bool d5,
                     bool d3, bool rna, StemScanContext memo) {
  evaluateOn(store, count, seq, len, i, j, temperature, q, listMode, collect, d5, d3, rna, nullptr, memo);
}

void storeHairpin(HairpinStore& store, HairpinRecord& r, std::int16_t& count, bool listMode) {
  if (r.span == 0) return;
  if (store.listMode() != listMode) return;  // a store of the other shape takes nothing
  if (!listMode) {
    HairpinRecord& best = store[0];
    HairpinRecord& atEnd = store[1];
    const bool end = r.atEnd3 != 0;
    if (count == 0) {
      if (end) atEnd = copyRecord(r);
      best = std::move(r);
      count = 1;
      return;
    }
    const bool intoBest = best.dG > r.dG;
    const bool intoEnd = end && (atEnd.span == 0 || atEnd.dG > r.dG);
    if (intoEnd) atEnd = intoBest ? copyRecord(r) : std::move(r);
    if (intoBest) best = std::move(r);
    return;
  }

  const int n = count;
  int p = 0;
  while (p < n && !(store[p].dG > r.dG)) ++p;
  if (n < HairpinStore::kListCapacity) {
    for (int x = n; x > p; --x) store[x] = std::move(store[x - 1]);
    store[p] = std::move(r);
    count = static_cast<std::int16_t>(n + 1);
    return;
  }
  if (p < n) {
    for (int x = n - 1; x > p; --x) store[x] = std::move(store[x - 1]);  // the last one drops
    store[p] = std::move(r);
    return;
  }
  if (r.atEnd3 != 0) {
    bool anyAtEnd = false;
    for (int x = 0; x < n && !anyAtEnd; ++x) anyAtEnd = store[x].atEnd3 != 0;
    if (!anyAtEnd) store[n - 1] = std::move(r);
  }
}

std::int16_t findHairpins(HairpinStore& store, const char* seq, std::int16_t length,
                          float temperature, float loopScale, bool listMode, bool collect,
                          bool dangle5, bool dangle3, bool rna) {
  store.reset(listMode);
  std::int16_t count = 0;
  const int len = length;
  if (seq == nullptr || len < 6) return 0;
  const float q = loopScale > kMinLoopScale ? loopScale : kMinLoopScale;
  // Short sequences (every oligo) look their pairings up one anti-diagonal at a time; an
  // anti-diagonal without two consecutive pairs holds no stem and is passed over.
  const DiagonalPairing pairing(seq, len, seq, len, rna);
  if (!collect) {
    LoopCounts loops;
    loops.build(seq, len);
    HairpinOffer offer;
    forEachHairpinOuterPair(len, [&](int i, int j) {
      offerOfOuterPair(seq, len, &pairing, &loops, i, j, temperature, q, dangle5, dangle3, rna, offer);
      storeHairpinOffer(store, count, len, i, j, offer, listMode);
    });
    return count;
  }
  forEachHairpinOuterPair(len, [&](int i, int j) {
    if (!pairing.usable()) {
      evaluateOn(store, count, seq, len, i, j, temperature, q, listMode, collect, dangle5, dangle3, rna, nullptr, {});
      return;
    }
    const std::uint64_t bits = pairing.diagonal(i, j, (j - i + 1) / 2 - 1);
    if ((bits & (bits >> 1)) == 0) return;
    evaluateOn(store, count, seq, len, i, j, temperature, q, listMode, collect, dangle5, dangle3, rna, &bits, {});
  });
  return count;
}

}  // namespace tavrel
