// Duplexes of two strands: primer dimers, self-dimers and imperfect oligo-target duplexes.
//
// A diagonal of two sequences top and bottom (both 5'->3') is given by a start index p1 in
// top, a start index p2 in bottom and a length n: position k puts top[p1 + k] opposite
// bottom[p2 - k] (antiparallel). A run is a maximal stretch of two or more consecutive
// paired positions. The most stable structure of a diagonal is a chain of runs joined
// through internal loops, scored with nearest-neighbour, mismatch, loop-end, terminal and
// dangling-end terms (stability units of nearest_neighbour.h).
#pragma once

#include <cstdint>
#include <memory>

#include "chem/nearest_neighbour.h"
#include "search/list.h"

namespace tavrel {

using PositionList = List<short>;
using PositionListPtr = std::unique_ptr<PositionList>;

// A new list with the entries of `list`, or null for a null list.
PositionListPtr copyPositions(const PositionList* list);
// A new list holding the two entries a and b.
PositionListPtr makePositions(int a, int b);

// Working record of the diagonal and hairpin searches.
struct DuplexRecord {
  std::int16_t first = -1;  // diagonal position of the first pair; -1 when empty
  std::int16_t last = -1;   // diagonal position of the last pair
  std::int16_t pairs = 0;
  float h = 0.0f;  // sums, stability units, end terms included
  float s = 0.0f;
  float dG = 0.0f;  // kcal/mol at the search temperature (hairpins: plus the loop term)
  Thermo firstEnd;  // terminal term of the first pair, included in h and s
  Thermo lastEnd;   // terminal term of the last pair, included in h and s
  float loop = 0.0f;  // loop value of the innermost hairpin loop (hairpins only)
  // When collecting: the top index of the first and of the last pair of every run, in order.
  PositionListPtr positions;

  bool empty() const { return first < 0; }
  // Empties the record and frees its list (field by field: the searches clear records in
  // their inner loops).
  void clear() {
    first = -1;
    last = -1;
    pairs = 0;
    h = s = dG = 0.0f;
    firstEnd = Thermo{};
    lastEnd = Thermo{};
    loop = 0.0f;
    if (positions) positions.reset();
  }
  // A copy with its own copy of the position list.
  DuplexRecord copy() const;
};

// One of the three results of a dimer search.
struct DimerSlot {
  std::int16_t topPos = 0;     // index in top of the first pair
  std::int16_t bottomPos = 0;  // index in bottom of that pair's partner
  std::int16_t length = 0;     // last - first + 1 diagonal positions; 0 marks an empty slot
  std::int16_t pairs = 0;
  float h = 0.0f;
  float s = 0.0f;
  float dG = 0.0f;
  PositionListPtr positions;

  bool empty() const { return length == 0; }
  void clear();
};

// Two oligos and the three most stable dimers found between them. For a self-dimer both
// pointers name the same letters.
struct DimerPair {
  const char* top = nullptr;
  const char* bottom = nullptr;
  std::int16_t topLength = 0;
  std::int16_t bottomLength = 0;
  DimerSlot slotA;  // most stable dimer that includes the 3' end of top
  DimerSlot slotB;  // most stable dimer that includes the 3' end of bottom
  DimerSlot slotC;  // most stable dimer anywhere
};

// Modes of the diagonal search.
inline constexpr int kDuplexFree = 0;
inline constexpr int kDuplexAnchoredLast = 1;    // only chains whose last run ends at n - 1
inline constexpr int kDuplexAnchoredFirst = -1;  // only chains whose first run starts at 0

// Single-mismatch term of the step 5'-xy-3' whose x is paired and whose y faces yOpposite
// (h / s, stability units). Zero for anything but A, C, G, T and when yOpposite pairs with
// y. The DNA column is Allawi & SantaLucia (1997, 1998) and Peyret et al. (1999).
Thermo mismatchParams(char x, char y, char yOpposite, bool rna);

// Weight of the two terminal terms that face an internal loop of u unpaired positions.
float loopEndFactor(int u);

// dG in kcal/mol of sums h, s at temperature (deg C): (h - s x (T + 273.15) / 1000) x -0.1.
inline float duplexDG(float h, float s, float temperature) {
  return static_cast<float>((h - s * (temperature + 273.15) / 1000) * -0.1);
}

// The most stable structure of the diagonal (p1, p2, n) that the mode admits, scanning from
// position k0. `best` in and out: left unchanged when the diagonal has no run. Every chain
// of runs is considered and the one with the lowest dG is kept; among equal dG the choice
// is the one the exhaustive recursion of findDuplexOnDiagonalExhaustive makes, of which
// this is a fast equivalent: a dynamic programme over the runs, left to right, that keeps
// for each run the chains ending there within a window of the best one that float rounding
// cannot cross (proven; a diagonal whose chains within it exceed a budget is searched within
// a narrower window, see chainSearchStats), so its time grows about as the square of the
// number of runs (less where far joins are pruned).
// Nothing is found in RNA mode, nor at a temperature that is not a finite number or so far
// outside any physical range (beyond about 1e30 deg C) that a chain's dG could overflow. A
// non-empty `best` is a chain the caller holds: it is continued by the recursion.
void findDuplexOnDiagonal(const DimerPair& pair, DuplexRecord& best, int k0, int mode, int p1,
                          int p2, int n, float temperature, bool collect, bool rna);

// What the chain search did on the calling thread since the counters were last reset: the
// diagonals of more than two runs it searched, how many of them it had to search within the
// narrow window (see duplex.cpp; the others are proven to give the recursion's result), and
// the most chains it kept for one run. Tests and benchmarks read these.
struct ChainSearchStats {
  long long diagonals = 0;
  long long narrow = 0;
  int mostStates = 0;
  // Set by tests to search every diagonal within the narrow window, which long diagonals
  // alone would otherwise reach, so that it too is checked against the references.
  bool narrowOnly = false;
};
ChainSearchStats& chainSearchStats();

// The same search by the literal recursion: every run branches into joining the chain,
// being skipped, or starting a new chain. Its cost grows as 3^runs; kept as the reference
// that the fast search is checked against.
void findDuplexOnDiagonalExhaustive(const DimerPair& pair, DuplexRecord& best, int k0, int mode,
                                    int p1, int p2, int n, float temperature, bool collect,
                                    bool rna);

// The same search by branch and bound over the chains, with a lower bound that is safe
// against every float rounding of the fold: exact, but exponential where many chains come
// within that bound of each other (long diagonals of many short runs). Kept as a second
// reference, for diagonals too long for the recursion.
void findDuplexOnDiagonalBranchAndBound(const DimerPair& pair, DuplexRecord& best, int k0,
                                        int mode, int p1, int p2, int n, float temperature,
                                        bool collect, bool rna);

// findDimers on the literal recursion: the reference for the fast search, and the naive
// baseline of the benchmark.
void findDimersExhaustive(DimerPair& pair, float temperature, bool skipSecondEnd, bool collect,
                          bool rna);

// Appends run c to chain b with the joined sums; c is left empty. When collecting, c's
// position entries move to the end of b's list.
void mergeDuplex(DuplexRecord& b, DuplexRecord& c, float h, float s, float dG, bool collect);

// Stores c in the slot when the slot is empty or c is more stable (ties keep the stored
// dimer); the slot then takes c's position list.
void storeDimerSlot(DimerSlot& slot, DuplexRecord& c, int topPos, int bottomPos);

// The three searches of one diagonal: anywhere (slot C), through the 3' end of top (slot
// A) and, unless skipSecondEnd, through the 3' end of bottom (slot B).
void scanDiagonal(DimerPair& pair, int p1, int p2, int n, float temperature, bool skipSecondEnd,
                  bool collect, bool rna);

// Empties the three slots and scans every diagonal of at least two positions, in increasing
// order of p1 + p2, so that on equal dG the earlier diagonal wins.
void findDimers(DimerPair& pair, float temperature, bool skipSecondEnd, bool collect, bool rna);

// Slots A and B of findDimers (collecting off, both ends searched) without slot C, which
// stays empty: only the diagonals through the 3' end of top or of bottom whose two outermost
// positions there pair are searched, in findDimers' order, and only in the anchored mode of
// that end. Each slot is filled exactly as findDimers fills it.
void findEndDimers(DimerPair& pair, float temperature, bool rna);

// ---- findDimers one diagonal at a time (collecting off) ----
//
// Diagonal t = p1 + p2 (1 .. topLength + bottomLength - 3) in findDimers' order. What a
// diagonal offers the slots depends only on the letters along it and the one beyond each of
// its ends, so that a caller scanning many overlapping oligos may keep offers and store
// them again: storing the offers of every diagonal in order fills the slots exactly as
// findDimers does.

class DiagonalPairing;

struct DimerDiagonal {
  int p1 = 0;
  int p2 = 0;
  int n = 0;  // positions; fewer than 2: the diagonal is not scanned
};
inline DimerDiagonal dimerDiagonal(const DimerPair& pair, int t) {
  const int l1 = pair.topLength, l2 = pair.bottomLength;
  DimerDiagonal d;
  d.p1 = t <= l2 - 1 ? 0 : t - l2 + 1;
  d.p2 = t <= l2 - 1 ? t : l2 - 1;
  d.n = d.p2 + 1 < l1 - d.p1 ? d.p2 + 1 : l1 - d.p1;
  return d;
}

// The chain a diagonal offers one slot: diagonal positions of its first and last pair, its
// pairs and sums; `present` false when the diagonal offers that slot nothing.
struct DiagonalChain {
  bool present = false;
  std::int16_t first = 0;
  std::int16_t last = 0;
  std::int16_t pairs = 0;
  float h = 0.0f;
  float s = 0.0f;
  float dG = 0.0f;
};

struct DiagonalOffer {
  DiagonalChain anywhere;  // slot C
  DiagonalChain topEnd;    // slot A: through the 3' end of top
  DiagonalChain bottomEnd; // slot B: through the 3' end of bottom (not with skipSecondEnd)
};

// The offers of diagonal t. `pairing` (may be null) holds the pair's pairing bits (DNA).
// Nothing is offered in RNA mode, nor at a temperature that is not a finite number.
void offerOfDiagonal(const DimerPair& pair, const DiagonalPairing* pairing, int t, float temperature,
                     bool skipSecondEnd, bool rna, DiagonalOffer& out);
// Stores the offers of diagonal t into the pair's slots as findDimers stores its results.
void storeOffer(DimerPair& pair, int t, const DiagonalOffer& offer);

}  // namespace tavrel
