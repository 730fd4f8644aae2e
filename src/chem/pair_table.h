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

inline bool pairsWithPartner(char x, char y, bool rna) {
  return PairTable::instance().pairs(x, y, rna);
}

}  // namespace tavrel
