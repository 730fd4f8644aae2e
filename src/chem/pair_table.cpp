/*
 * Precomputes letter pairing for both modes as single bits, eight partner letters to a byte.
 */
#include "chem/pair_table.h"

#include "chem/nucleotides.h"

namespace tavrel {

PairTable::PairTable() {
  for (int mode = 0; mode < 2; ++mode) {
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        const char cx = static_cast<char>(x), cy = static_cast<char>(y);
        if (pairsWith(cx, complementBase(cy, mode == 1), mode == 1))
          mBits[mode][x][y >> 3] = static_cast<std::uint8_t>(mBits[mode][x][y >> 3] | (1u << (y & 7)));
      }
    }
  }
}

const PairTable& PairTable::instance() {
  // Concurrent first callers wait here until the one construction has finished.
  static const PairTable table;
  return table;
}

}  // namespace tavrel
