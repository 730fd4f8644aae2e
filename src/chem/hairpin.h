// Hairpins: two stretches of one strand paired antiparallel around an unpaired loop.
//
// An outer pair (i, j), i < j, defines an anti-diagonal of the sequence: position k puts
// seq[i + k] opposite seq[j - k]. With half = (j - i + 1) / 2 only positions k < half - 1
// may pair, so every loop keeps at least two unpaired letters. A hairpin is scored by the
// stem's nearest-neighbour dG plus a loop term divided by the loop scale q:
//   score = L / q - (h - (T + 273.15) x s / 1000) x 0.1   (kcal/mol)
// and its melting temperature is where that score is zero.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chem/duplex.h"

namespace tavrel {

// The smallest loop scale the searches use. The scale derived from the salt concentration,
// (log10(salt) - 2.0) x 3.3 + 1.0, is meant for about 50 mM and more; below that it falls to
// zero and turns negative, which would make loops stabilising. It is held at this floor,
// where any loop costs so much that no hairpin forms.
inline constexpr float kMinLoopScale = 0.001f;

// Loop scale from the monovalent-equivalent salt concentration in mM (magnesium included,
// see calculateSaltConc): (log10(salt) - 2.0) x 3.3 + 1.0 in double precision, as a float,
// held at kMinLoopScale or above (also for a salt that is not a positive number).
float hairpinLoopScale(float saltConc);

// Loop term (kcal/mol) of the loop letters seq[a .. b]: interpolated between the all-T and
// all-A values of its length by its A, G and C content; beyond 40 letters 10.6 plus 0.02 per
// letter. 0 for an empty loop.
float loopPenalty(const char* seq, int a, int b);

// loopPenalty of many stretches of one sequence, from running A, C and G counts. For a
// sequence of at most 255 letters without B, D, H and V (whose thirds round) every count is a
// multiple of a quarter below 256, exact in single precision, so a stretch's counts are the
// differences of running counts: exactly the sums loopPenalty makes. Other sequences are not
// `usable()`; the scans then call loopPenalty.
class LoopCounts {
 public:
  void build(const char* seq, int length);
  bool usable() const { return mUsable; }
  // loopPenalty(seq, a, b) for 0 <= a, b < length.
  float penalty(int a, int b) const;

 private:
  bool mUsable = false;
  float mA[256];  // counts of the first i letters
  float mC[256];
  float mG[256];
};

// Temperature (deg C) at which a stem with sums h, s and loop value L scores zero.
float hairpinTm(float h, float s, float loop, float loopScale);

// Score of a stem: L / q - (h - (T + 273.15) x s / 1000) x 0.1.
float hairpinScore(float h, float s, float loop, float temperature, float loopScale);

struct HairpinRecord {
  std::int32_t pos = 0;   // 5' position: first letter of the 5' arm (i + first)
  std::int32_t cpos = 0;  // 3' position: its partner, last letter of the 3' arm (j - first)
  std::int16_t span = 0;  // last - first + 1; 0 marks an empty record
  std::int16_t pairs = 0;
  float dG = 0.0f;  // the score
  float Tm = 0.0f;
  std::uint8_t atEnd3 = 0;  // the 3' position is the last letter of the sequence
  PositionListPtr positions;
};

// Where findHairpins keeps what it finds: in slot mode two records (slot 0 the most stable
// hairpin, slot 1 the most stable one at the 3' end); in list mode up to 200 records sorted
// by dG, most stable first.
class HairpinStore {
 public:
  static constexpr int kSlots = 2;
  static constexpr int kListCapacity = 200;

  explicit HairpinStore(bool listMode = false) { reset(listMode); }

  // Empties every record (span 0, lists freed) and takes the given mode.
  void reset(bool listMode);
  bool listMode() const { return mListMode; }
  int capacity() const { return static_cast<int>(mRecords.size()); }
  HairpinRecord& operator[](int i) {
    mTouched = std::max(mTouched, i + 1);
    return mRecords[static_cast<std::size_t>(i)];
  }
  const HairpinRecord& operator[](int i) const { return mRecords[static_cast<std::size_t>(i)]; }

 private:
  std::vector<HairpinRecord> mRecords;
  bool mListMode = false;
  // Records before this one may have been written since the last reset; the rest are empty.
  int mTouched = 0;
};

// What one scan of an anti-diagonal finds from a starting position k0 on: the first stem of
// two or more pairs (positions relative to k0), where the scan stopped (relative to k0) and
// the loop value at the innermost pair it reached.
struct StemScan {
  bool found = false;
  std::int16_t first = 0, last = 0, pairs = 0, stop = 0;
  float h = 0.0f, s = 0.0f, dG = 0.0f, loop = 0.0f, innerLoop = 0.0f;
  Thermo firstEnd, lastEnd;
};

// Scans kept for the folds of many overlapping windows of one longer sequence. A scan that
// starts past the outer pair (k0 > 0) finds the same stem in every window that holds the
// stretch it reads: the pairs allowed and the loop letters depend only on the letters, and
// dangling ends apply only to a stem at the outer pair. Scans are named by the anti-diagonal
// (i + j in the longer sequence) and the longer sequence's index of the letter at k0.
class StemScanMemo {
 public:
  virtual ~StemScanMemo() = default;
  // The kept scan, or null.
  virtual const StemScan* find(std::int64_t sum, std::int32_t from) = 0;
  // Keeps a scan (a memo may decline to).
  virtual void keep(std::int64_t sum, std::int32_t from, const StemScan& scan) = 0;
};

// Where the sequence handed to the hairpin search lies in a longer one whose scans a memo
// keeps: seq[0] is that sequence's letter at `origin`.
struct StemScanContext {
  StemScanMemo* memo = nullptr;
  std::int32_t origin = 0;
};

// The most stable stem on the anti-diagonal of (i, j), scanning from position k0; `best` in
// and out. Runs inside the loop of the stem found so far are joined to it through an
// internal loop when that lowers the score. d5 and d3 admit a dangling term for the letter
// beyond a stem that starts at the sequence's first or ends at its last letter. With a memo
// (and collecting off), scans past the outer pair are taken from and given to the memo; the
// result is the same.
void findHairpinStem(int k0, DuplexRecord& best, const char* seq, int length, int i, int j,
                     float temperature, float loopScale, bool collect, bool dangle5,
                     bool dangle3, bool rna, StemScanContext memo = {});

// Searches the outer pair (i, j) and stores the hairpin when its Tm is above 0 and it is
// stable at the temperature or melts below it.
void evaluateHairpin(HairpinStore& store, std::int16_t& count, const char* seq, int length, int i,
                     int j, float temperature, float loopScale, bool listMode, bool collect,
                     bool dangle5, bool dangle3, bool rna, StemScanContext memo = {});

// Offers a record to the store (records of span 0 are ignored); the store takes its list or
// frees it.
void storeHairpin(HairpinStore& store, HairpinRecord& record, std::int16_t& count, bool listMode);

// The outer pairs (i, j) findHairpins folds a sequence of `len` letters around, in its order:
// one per centre, from the 5' end to the 3' end, starting at the first letter while the centre
// lies in the first half and ending at the last letter after that (none for fewer than six
// letters).
template <class Visit>
void forEachHairpinOuterPair(int len, Visit&& visit) {
  if (len < 6) return;
  const int e = len % 2;
  for (int m = 2; m < len + e - 3; ++m) {
    for (int t = 0; t <= 1; ++t) {
      const int sum = 2 * m + 1 + t;
      if (m + t * (1 - e) < len / 2) visit(0, sum);
      else if (len - m - 1 - t >= 2) visit(sum - len + 1, len - 1);
    }
  }
}

// Folds the sequence around every centre, from the 5' end to the 3' end, with outer pairs
// that start at the first or end at the last letter. Returns the number of records stored
// (0 or 1 in slot mode). The store is emptied first and set to the mode asked for.
std::int16_t findHairpins(HairpinStore& store, const char* seq, std::int16_t length,
                          float temperature, float loopScale, bool listMode, bool collect,
                          bool dangle5, bool dangle3, bool rna);

// ---- findHairpins one anti-diagonal at a time (collecting off) ----
//
// What an outer pair (i, j) offers the store depends only on the letters i .. j and the one
// beyond each end, so that a caller scanning many overlapping oligos may keep offers: storing
// the offers of every outer pair in findHairpins' order fills the store exactly as
// findHairpins does (with the loop scale as it holds it: kMinLoopScale or above).

class DiagonalPairing;

// The hairpin an outer pair offers: its first pair's position on the anti-diagonal, span,
// pairs, score and Tm; `present` false when evaluateHairpin would store nothing.
struct HairpinOffer {
  bool present = false;
  std::int16_t first = 0;
  std::int16_t span = 0;
  std::int16_t pairs = 0;
  float dG = 0.0f;
  float Tm = 0.0f;
};

// evaluateHairpin's search of (i, j) as an offer; `pairing` (may be null) holds the
// sequence's pairing with itself for the RNA flag.
// `loops` (may be null) holds the sequence's loop counts.
void offerOfOuterPair(const char* seq, int length, const DiagonalPairing* pairing, const LoopCounts* loops, int i,
                      int j, float temperature, float loopScale, bool dangle5, bool dangle3, bool rna,
                      HairpinOffer& out);
// Stores an offer of (i, j) as evaluateHairpin stores its record.
void storeHairpinOffer(HairpinStore& store, std::int16_t& count, int length, int i, int j, const HairpinOffer& offer,
                       bool listMode);

}  // namespace tavrel
