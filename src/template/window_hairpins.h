// Hairpins of every window of a long sequence, as findHairpins reports them for each window
// on its own, at a fraction of the cost.
//
// findHairpins folds a window around each centre, starting from the outermost pair the window
// allows, and walks the anti-diagonal inwards from stem to stem. The first stem of two or more
// pairs decides where the walk leaves the window's edge behind: when that stem does not start
// at the outer pair, neither the dangling ends (which only a stem at the window's edge gets)
// nor the letters outside it play any part, and the whole result depends only on the
// sequence's letters from that stem inwards. Neighbouring windows cross the same
// anti-diagonal with outer pairs one letter apart, so they mostly meet the same first stem;
// the finder keeps the result for each (anti-diagonal, first stem) and reuses it. Outer pairs
// whose first stem starts right at the edge are folded again, but the scans of the stems
// further in, which do not depend on the window either, are kept (StemScanMemo) and reused.
//
// The reports are identical to findHairpins in list mode with collecting off and both
// dangling ends on: the same records, in the same order (the store takes them one outer pair
// after another, as findHairpins offers them).
#pragma once

#include <cstdint>
#include <vector>

#include "chem/hairpin.h"

namespace tavrel {

class WindowHairpinFinder : private StemScanMemo {
 public:
  // `letters` (borrowed) holds `length` letters; windows hold `window` letters.
  WindowHairpinFinder(const char* letters, std::int32_t length, std::int16_t window, float temperature,
                      float loopScale, bool rna);

  // The hairpins of the window at `start`: what findHairpins(store, letters + start, window,
  // temperature, loopScale, true, false, true, true, rna) returns and stores. 0 (an emptied
  // store) when the window does not lie inside the letters.
  std::int16_t find(HairpinStore& store, std::int32_t start);

 private:
  // The outcome of one outer pair whose first stem starts inside the window, in sequence
  // coordinates.
  struct Outcome {
    enum State : std::uint8_t { Unknown, Nothing, Stored } state = Unknown;
    std::int16_t span = 0, pairs = 0;
    std::int32_t pos = 0, cpos = 0;
    float dG = 0.0f, Tm = 0.0f;
  };
  // One anti-diagonal of the sequence: the pairs (a, sum - a), of which those with
  // a < limit may pair (two or more loop letters stay inside). For the letters a from base on
  // it records where a stem of two pairs starts and, by that first stem, the outcome of the walk.
  struct Diagonal {
    std::int64_t sum = -1;
    std::int32_t base = 0;
    std::int32_t size = 0;  // stem starts base .. base + size - 1
    std::vector<std::uint64_t> stemStarts;
    std::vector<Outcome> outcomes;
    // Scans from the letters base .. base + size + 3 (a scan may start one past the last
    // letter that pairs), and which of them are kept.
    std::vector<StemScan> scans;
    std::vector<std::uint8_t> scanKept;
  };

  const StemScan* find(std::int64_t sum, std::int32_t from) override;
  void keep(std::int64_t sum, std::int32_t from, const StemScan& scan) override;

  Diagonal& diagonal(std::int64_t sum) {
    Diagonal& d = mDiagonals[static_cast<std::size_t>(sum) & (mDiagonals.size() - 1)];
    return d.sum == sum ? d : fillDiagonal(d, sum);
  }
  // Takes the slot for the diagonal `sum`: where its stems start, no outcome or scan yet.
  Diagonal& fillDiagonal(Diagonal& d, std::int64_t sum);
  // The first stem start at or after `from` on the diagonal (sequence index), or -1.
  static std::int32_t firstStem(const Diagonal& d, std::int32_t from);

  const char* mLetters;
  std::int32_t mLength;
  std::int16_t mWindow;
  float mTemperature;
  float mLoopScale;
  bool mRNA;
  // One slot per anti-diagonal a window can cross, reused round-robin as windows move on.
  std::vector<Diagonal> mDiagonals;
  std::vector<std::uint64_t> mPaired;  // scratch of fillDiagonal
  HairpinStore mScratch{true};
};

}  // namespace tavrel
