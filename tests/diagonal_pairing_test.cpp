// The pairing bits of whole diagonals give the pair table's answers, and the hairpin search
// that reads them finds what the position-by-position scan finds, record for record.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "chem/hairpin.h"
#include "chem/pair_table.h"

namespace tavrel {
namespace {

// Two fast bit-parallel routines are checked against slow references on random sequences from
// fixed seeds, so a failure can be repeated. The first test compares the bits of DiagonalPairing
// with single lookups in PairTable. The second runs findHairpins and scannedHairpins on the same
// input, turns both stores into text with describe and demands equal counts and equal text. The
// alphabets mix plain DNA and RNA letters, ambiguity codes, and bytes that are no nucleotides at
// all.
std::string randomLetters(std::mt19937& rng, int length) {
  static const std::string alphabets[] = {"ACGT", "ACGU", "ACGTRYMKSWBDHVN", "GC", "ACGT-*nx\x80\xff"};
  const std::string& a = alphabets[rng() % 5];
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(a[rng() % a.size()]);
  return s;
}

TEST(DiagonalPairing, EveryBitIsThePairTablesAnswer) {
  std::mt19937 rng(5);
  const PairTable& table = PairTable::instance();
  for (int it = 0; it < 300; ++it) {
    const bool rna = rng() % 2;
    const std::string top = randomLetters(rng, 1 + static_cast<int>(rng() % 64));
    // One time in three the strand is paired with itself, as in a hairpin or self-dimer.
    const std::string bottom = rng() % 3 ? randomLetters(rng, 1 + static_cast<int>(rng() % 64)) : top;
    const int l1 = static_cast<int>(top.size()), l2 = static_cast<int>(bottom.size());
    const DiagonalPairing pairing(top.data(), l1, bottom.data(), l2, rna);
    ASSERT_TRUE(pairing.usable());
    for (int p1 = 0; p1 < l1; ++p1) {
      for (int p2 = 0; p2 < l2; ++p2) {
        // The diagonal moves up the top strand and down the bottom one, and ends where either runs
        // out. With l1 = 10, p1 = 4 and p2 = 2 that is min(6, 3) = 3 positions.
        const int n = std::min(l1 - p1, p2 + 1);
        const std::uint64_t bits = pairing.diagonal(p1, p2, n);
        // All 64 bits are read, since those from n upwards have to be zero. The k < n test comes
        // first and keeps the lookups inside both strings.
        for (int k = 0; k < 64; ++k) {
          const bool expected = k < n && table.pairs(top[static_cast<std::size_t>(p1 + k)],
                                                     bottom[static_cast<std::size_t>(p2 - k)], rna);
          ASSERT_EQ(((bits >> k) & 1u) != 0, expected) << top << " / " << bottom << " at " << p1 << ", " << p2;
        }
      }
    }
  }
  // One letter more than a 64-bit word has bits for.
  EXPECT_FALSE(DiagonalPairing(std::string(65, 'A').data(), 65, "T", 1, false).usable());
}

// findHairpins' anti-diagonals, each scanned position by position (evaluateHairpin).
std::int16_t scannedHairpins(HairpinStore& store, const std::string& seq, float temperature, float q, bool list,
                             bool collect, bool d5, bool d3, bool rna) {
  store.reset(list);
  std::int16_t count = 0;
  const int len = static_cast<int>(seq.size());
  if (len < 6) return 0;
  const int e = len % 2;
  for (int m = 2; m < len + e - 3; ++m) {
    for (int t = 0; t <= 1; ++t) {
      // The two positions of a pair on one anti-diagonal add up to this sum. It rises by one per
      // step: 5, 6, 7 and so on.
      const int sum = 2 * m + 1 + t;
      // This holds exactly when sum < len, so the diagonal can start at position 0. For len = 10,
      // sum 9 starts at (0, 9), while sum 10 has to start at (1, 9) in the other branch.
      if (m + t * (1 - e) < len / 2)
        evaluateHairpin(store, count, seq.data(), len, 0, sum, temperature, q, list, collect, d5, d3, rna);
      else if (len - m - 1 - t >= 2)
        evaluateHairpin(store, count, seq.data(), len, sum - len + 1, len - 1, temperature, q, list, collect, d5, d3,
                        rna);
    }
  }
  return count;
}

std::string describe(const HairpinStore& store) {
  std::string out;
  for (int i = 0; i < store.capacity(); ++i) {
    const HairpinRecord& r = store[i];
    // Floats are compared by their bits, because to_string prints six decimals and would hide
    // small differences.
    out += std::to_string(r.pos) + " " + std::to_string(r.cpos) + " " + std::to_string(r.span) + " " +
           std::to_string(r.pairs) + " " + std::to_string(std::bit_cast<std::uint32_t>(r.dG)) + " " +
           std::to_string(std::bit_cast<std::uint32_t>(r.Tm)) + " " + std::to_string(r.atEnd3);
    if (r.positions)
      for (auto* n = r.positions->head(); n != nullptr; n = n->mNext) {
        out += ' ';
        out += std::to_string(n->mElement);
      }
    out += "\n";
  }
  return out;
}

TEST(DiagonalPairing, HairpinsAreThoseOfThePositionByPositionScan) {
  std::mt19937 rng(17);
  int found = 0;
  for (int it = 0; it < 3000; ++it) {
    // Lengths run from 6, the shortest the scan accepts, to 75, which is beyond what one 64-bit
    // diagonal can hold.
    std::string seq = randomLetters(rng, 6 + static_cast<int>(rng() % 70));
    // Fold-back stretches now and then, so that stems form.
    if (rng() % 2 && seq.size() > 20) {
      const std::size_t from = rng() % 8, n = 4 + rng() % 6, at = seq.size() - n - rng() % 4;
      // The bound keeps the copied stretch from reading letters of the tail that is being
      // overwritten.
      for (std::size_t k = 0; k < n && from + k < at; ++k) {
        const char c = seq[from + k];
        // Complements are written backwards so that the ends can fold together: with n = 4 and at
        // = 26, the first letter's partner goes to 29 and the fourth's to 26.
        seq[at + n - 1 - k] = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
      }
    }
    const float temperature = rng() % 2 ? 37.0f : 60.0f;
    const float q = rng() % 3 ? 2.03f : 0.5f;
    const bool list = rng() % 2, collect = rng() % 2, d5 = rng() % 2, d3 = rng() % 2, rna = rng() % 4 == 0;
    HairpinStore fast(list), scanned(list);
    const std::int16_t a = findHairpins(fast, seq.data(), static_cast<std::int16_t>(seq.size()), temperature, q, list,
                                        collect, d5, d3, rna);
    const std::int16_t b = scannedHairpins(scanned, seq, temperature, q, list, collect, d5, d3, rna);
    ASSERT_EQ(a, b) << seq;
    ASSERT_EQ(describe(fast), describe(scanned)) << seq;
    found += a > 0;
  }
  // Two empty results also agree, so enough sequences must really form hairpins for the comparison
  // to mean something.
  EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace tavrel
