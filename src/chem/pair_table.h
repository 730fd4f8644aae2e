// Pairing of two letters as the duplex and hairpin scans test it, looked up in a table.
//
// pairsWithPartner(x, y, rna) is pairsWith(x, complementBase(y, rna), rna): whether letter x
// pairs with the letter y that faces it on the other strand (G.U admitted in RNA mode). The
// table holds that answer for every pair of bytes in both modes (16 KB of bits) and is
// built once, on first use, from those two functions, so it cannot differ from them.
#pragma once

#include <cstdint>

namespace tavrel {

class PairTable {
 public:
  static const PairTable& instance();

  bool pairs(char x, char y, bool rna) const {
    const auto ux = static_cast<std::uint8_t>(x), uy = static_cast<std::uint8_t>(y);
    return ((mBits[rna ? 1 : 0][ux][uy >> 3] >> (uy & 7)) & 1u) != 0;
  }

 private:
  PairTable();
  std::uint8_t mBits[2][256][32] = {};
};

// Pairing of every diagonal position of two strands of at most 64 letters each, as bits: a
// diagonal puts top[p1 + k] opposite bottom[p2 - k] for k = 0, 1, ... (a hairpin's
// anti-diagonal is the diagonal of a sequence with itself). For each letter y of the bottom
// strand the masks hold which top positions pair with a y facing them and where the reversed
// bottom strand holds y; a diagonal ANDs the two, shifted to its start, and ORs over the
// letters: the pair table's answers, one word per diagonal. Longer strands are not
// `usable()`; the scans then ask the table position by position.
class DiagonalPairing {
 public:
  // Not usable until built (the bit arrays are left as they are: building fills them).
  DiagonalPairing() = default;
  DiagonalPairing(const char* top, int topLength, const char* bottom, int bottomLength, bool rna) {
    build(top, topLength, bottom, bottomLength, rna);
  }
  void build(const char* top, int topLength, const char* bottom, int bottomLength, bool rna) {
    mUsable = false;
    if (top == nullptr || bottom == nullptr || topLength > 64 || bottomLength > 64) return;
    mBottomLength = bottomLength;
    // Where each letter stands in either strand; then one table lookup per pair of letters.
    char topLetters[64];
    std::uint64_t topAt[64];
    int topCount = 0;
    collect(top, topLength, topLetters, topAt, topCount);
    char bottomLetters[64];
    int bottomCount = 0;
    if (top == bottom && topLength == bottomLength) {
      // A strand with itself: the same letters, their places mirrored.
      for (int y = 0; y < topCount; ++y) {
        bottomLetters[y] = topLetters[y];
        mReversedBottom[y] = mirrored(topAt[y], topLength);
      }
      bottomCount = topCount;
    } else {
      collect(bottom, bottomLength, bottomLetters, mReversedBottom, bottomCount);
      for (int y = 0; y < bottomCount; ++y) mReversedBottom[y] = mirrored(mReversedBottom[y], bottomLength);
    }
    const PairTable& table = PairTable::instance();
    for (int y = 0; y < bottomCount; ++y) {
      std::uint64_t pairing = 0;
      for (int x = 0; x < topCount; ++x)
        if (table.pairs(topLetters[x], bottomLetters[y], rna)) pairing |= topAt[x];
      mTopPairs[y] = pairing;
    }
    mLetters = bottomCount;
    mUsable = true;
  }
  bool usable() const { return mUsable; }
  // Bit k (k < n): top[p1 + k] pairs with bottom[p2 - k]. Needs 0 <= p1 < topLength,
  // 0 <= p2 < bottomLength and n <= min(topLength - p1, p2 + 1).
  std::uint64_t diagonal(int p1, int p2, int n) const {
    if (n <= 0) return 0;
    const int shift = mBottomLength - 1 - p2;
    std::uint64_t bits = 0;
    for (int y = 0; y < mLetters; ++y) bits |= (mTopPairs[y] >> p1) & (mReversedBottom[y] >> shift);
    return n >= 64 ? bits : bits & ((std::uint64_t{1} << n) - 1);
  }

 private:
  // Bit length - 1 - i for bit i (1 <= length <= 64).
  static std::uint64_t mirrored(std::uint64_t x, int length) {
    x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
    x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FF00FF00FFu) | ((x & 0x00FF00FF00FF00FFu) << 8);
    x = ((x >> 16) & 0x0000FFFF0000FFFFu) | ((x & 0x0000FFFF0000FFFFu) << 16);
    x = (x >> 32) | (x << 32);
    return x >> (64 - length);
  }
  // The distinct letters of a strand and the positions of each as bits.
  static void collect(const char* letters, int length, char* distinct, std::uint64_t* at, int& count) {
    std::uint8_t slotOf[256];  // slot + 1 of each letter seen, 0 for none
    for (int i = 0; i < length; ++i) slotOf[static_cast<std::uint8_t>(letters[i])] = 0;
    count = 0;
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<std::uint8_t>(letters[i]);
      if (slotOf[c] == 0) {
        distinct[count] = letters[i];
        at[count] = 0;
        slotOf[c] = static_cast<std::uint8_t>(++count);
      }
      at[slotOf[c] - 1] |= std::uint64_t{1} << i;
    }
  }

  bool mUsable = false;
  int mBottomLength = 0;
  int mLetters = 0;
  std::uint64_t mTopPairs[64];
  std::uint64_t mReversedBottom[64];
};

inline bool pairsWithPartner(char x, char y, bool rna) {
  return PairTable::instance().pairs(x, y, rna);
}

}  // namespace tavrel
