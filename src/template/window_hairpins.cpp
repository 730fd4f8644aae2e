#include "template/window_hairpins.h"

#include <algorithm>
#include <bit>

#include "chem/pair_table.h"

namespace tavrel {

WindowHairpinFinder::WindowHairpinFinder(const char* letters, std::int32_t length, std::int16_t window,
                                         float temperature, float loopScale, bool rna)
    : mLetters(letters),
      mLength(length < 0 ? 0 : length),
      mWindow(window < 0 ? std::int16_t{0} : window),
      mTemperature(temperature),
      mLoopScale(loopScale > kMinLoopScale ? loopScale : kMinLoopScale),  // as findHairpins holds it
      mRNA(rna),
      // The anti-diagonals one window crosses span less than 2 x window sums, so slots
      // indexed by sum modulo this count (a power of two) never hold two live diagonals at once.
      mDiagonals(std::bit_ceil(static_cast<std::size_t>(2 * mWindow + 8))) {}

WindowHairpinFinder::Diagonal& WindowHairpinFinder::fillDiagonal(Diagonal& d, std::int64_t sum) {
  d.sum = sum;
  // A window of w letters meets this diagonal first at a >= (sum + 1 - w) / 2, which lies
  // above limit - w - 3.
  const std::int64_t limit = (sum + 1) / 2 - 1;
  const std::int64_t base = std::max<std::int64_t>(0, limit - mWindow - 3);
  d.base = static_cast<std::int32_t>(base);
  d.size = static_cast<std::int32_t>(std::max<std::int64_t>(0, limit - 1 - base));
  d.stemStarts.assign(static_cast<std::size_t>((d.size + 63) / 64), 0);
  d.outcomes.assign(static_cast<std::size_t>(d.size), Outcome{});
  d.scans.resize(static_cast<std::size_t>(d.size) + 4);
  d.scanKept.assign(static_cast<std::size_t>(d.size) + 4, 0);
  if (d.size == 0) return d;
  // Which letters a = base .. base + size pair with their partners sum - a: every a lies below
  // the limit and every partner at or after 0, so only partners past the end fail on their
  // place. A stem starts where a letter and the next both pair.
  const PairTable& table = PairTable::instance();
  const std::int64_t lowest = std::max<std::int64_t>(base, sum - mLength + 1);
  const std::size_t words = d.stemStarts.size();
  mPaired.assign(words + 1, 0);
  for (std::int64_t a = lowest; a <= base + d.size; ++a) {
    const auto x = static_cast<std::size_t>(a - base);
    mPaired[x / 64] |= std::uint64_t{table.pairs(mLetters[a], mLetters[sum - a], mRNA)} << (x % 64);
  }
  for (std::size_t w = 0; w < words; ++w)
    d.stemStarts[w] = mPaired[w] & ((mPaired[w] >> 1) | (mPaired[w + 1] << 63));
  if (const auto tail = static_cast<std::uint32_t>(d.size % 64); tail != 0)
    d.stemStarts[words - 1] &= (std::uint64_t{1} << tail) - 1;
  return d;
}

const StemScan* WindowHairpinFinder::find(std::int64_t sum, std::int32_t from) {
  const Diagonal& d = diagonal(sum);
  const std::int64_t x = std::int64_t{from} - d.base;
  if (x < 0 || x >= static_cast<std::int64_t>(d.scanKept.size()) || d.scanKept[static_cast<std::size_t>(x)] == 0)
    return nullptr;
  return &d.scans[static_cast<std::size_t>(x)];
}

void WindowHairpinFinder::keep(std::int64_t sum, std::int32_t from, const StemScan& scan) {
  Diagonal& d = diagonal(sum);
  const std::int64_t x = std::int64_t{from} - d.base;
  if (x < 0 || x >= static_cast<std::int64_t>(d.scanKept.size())) return;
  d.scans[static_cast<std::size_t>(x)] = scan;
  d.scanKept[static_cast<std::size_t>(x)] = 1;
}

std::int32_t WindowHairpinFinder::firstStem(const Diagonal& d, std::int32_t from) {
  std::int32_t x = std::max(from - d.base, 0);
  while (x < d.size) {
    const std::uint64_t word = d.stemStarts[static_cast<std::size_t>(x / 64)] >> (x % 64);
    if (word != 0) {
      x += std::countr_zero(word);
      return x < d.size ? d.base + x : -1;
    }
    x = (x / 64 + 1) * 64;
  }
  return -1;
}

std::int16_t WindowHairpinFinder::find(HairpinStore& store, std::int32_t start) {
  store.reset(true);
  std::int16_t count = 0;
  const int len = mWindow;
  if (mLetters == nullptr || len < 6 || start < 0 || start > mLength - len) return 0;
  const char* seq = mLetters + start;
  forEachHairpinOuterPair(len, [&](int i, int j) {
    Diagonal& d = diagonal(std::int64_t{2} * start + i + j);
    // The walk from the outer pair inwards meets its first stem (two neighbouring pairs) here.
    const std::int32_t stem = firstStem(d, start + i);
    if (stem < 0) return;  // no stem: findHairpins stores nothing here
    if (stem == start + i) {
      // A stem at the window's edge: its dangling end and where it is cut depend on the window.
      evaluateHairpin(store, count, seq, len, i, j, mTemperature, mLoopScale, true, false, true, true, mRNA,
                      StemScanContext{this, start});
      return;
    }
    Outcome& o = d.outcomes[static_cast<std::size_t>(stem - d.base)];
    if (o.state == Outcome::Unknown) {
      // Fold this outer pair on its own; what it yields holds for every window whose walk
      // along the diagonal meets the same first stem.
      std::int16_t found = 0;
      evaluateHairpin(mScratch, found, seq, len, i, j, mTemperature, mLoopScale, true, false, true, true, mRNA,
                      StemScanContext{this, start});
      o.state = found > 0 ? Outcome::Stored : Outcome::Nothing;
      if (found > 0) {
        const HairpinRecord& r = mScratch[0];
        o.pos = start + r.pos;
        o.cpos = start + r.cpos;
        o.span = r.span;
        o.pairs = r.pairs;
        o.dG = r.dG;
        o.Tm = r.Tm;
      }
    }
    if (o.state != Outcome::Stored) return;
    HairpinRecord r;
    r.pos = o.pos - start;
    r.cpos = o.cpos - start;
    r.span = o.span;
    r.pairs = o.pairs;
    r.dG = o.dG;
    r.Tm = o.Tm;
    r.atEnd3 = r.cpos == len - 1 ? 1 : 0;
    storeHairpin(store, r, count, true);
  });
  return count;
}

}  // namespace tavrel
