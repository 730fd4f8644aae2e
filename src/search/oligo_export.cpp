/*
 * Packs an oligo or an alignment text into the fixed-width values that a Java constructor takes,
 * saturating results that would not fit a short or an int. The oligo path clips the site to the
 * template first, then reads stabilities and degeneracy from what is left. Its internal stability
 * comes from a table made once by `pentamerStabilityTable` when the context carries one, and is
 * computed per oligo otherwise. The alignment path never touches the template: it works on the
 * text with its gap characters removed.
 */
#include "search/oligo_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/stability.h"
#include "priming/pe_calculator.h"

namespace tavrel {
namespace {

constexpr float kStabilityTemperature = 25.0f;  // deg C of every pentamer stability

// An integral value as a Java short, saturated; NaN gives 0.
std::int16_t saturateShort(double value) {
  // `std::clamp` lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // first.
  if (std::isnan(value)) return 0;
  // Clamping must come before the cast, because an out-of-range conversion is undefined: 40000
  // becomes 32767.
  return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// A value truncated toward zero as a Java int, saturated; NaN gives 0.
std::int32_t truncateInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// The part of [start, start + length) that lies inside the template (empty without one).
struct Stretch {
  int start = 0;
  int length = 0;
};
Stretch insideTemplate(const ExportContext& context, std::int64_t start, std::int64_t length) {
  if (context.sequence == nullptr || context.sequenceLength <= 0 || length <= 0) return {};
  // The ends are 64-bit, so adding a length to a position near the int limit cannot overflow. For
  // start -3, length 20 and a template of 10 letters, lo is 0 and hi is min(17, 10) = 10, which
  // gives {0, 10}.
  const std::int64_t lo = std::max<std::int64_t>(start, 0);
  const std::int64_t hi = std::min<std::int64_t>(start + length, context.sequenceLength);
  if (hi <= lo) return {};
  return {static_cast<int>(lo), static_cast<int>(hi - lo)};
}

// dG at 25 deg C of the steps of a stretch x -10, rounded half away from zero.
std::int16_t stabilityTenths(const char* letters, int start, int length, bool rna) {
  if (letters == nullptr || length <= 0) return 0;
  const float dG = oligoDG(letters, start, length, kStabilityTemperature, rna, false);
  // The factor -10 turns a stabilising (negative) dG into a positive number: -8.25 gives 82.5,
  // stored as 83.
  return saturateShort(roundHalfAway(dG * -10.0f));
}

}  // namespace

std::vector<std::int16_t> pentamerStabilityTable(const char* sequence, std::int32_t sequenceLength, bool rna) {
  std::vector<std::int16_t> table;
  if (sequence == nullptr || sequenceLength < 5) return table;
  // One entry per full window of five: 12 letters give 8 entries, for starts 0 to 7.
  table.resize(static_cast<std::size_t>(sequenceLength - 4));
  for (std::int32_t p = 0; p + 5 <= sequenceLength; ++p)
    table[static_cast<std::size_t>(p)] = saturateShort(maxPentamerStability(sequence, p, 5, rna));
  return table;
}

std::string oligoLetters(const char* sequence, std::int32_t sequenceLength, bool rna,
                         std::int32_t start, std::int32_t length, bool upper) {
  if (length <= 0) return {};
  std::string letters(static_cast<std::size_t>(length), '*');
  for (std::int32_t t = 0; t < length; ++t) {
    // The lower strand reads from the right end leftwards and complements each letter: start 10
    // and length 4 read indexes 13, 12, 11, 10. An index outside the template skips the write and
    // keeps the '*' fill.
    const std::int64_t at = upper ? std::int64_t{start} + t : std::int64_t{start} + length - 1 - t;
    if (sequence == nullptr || at < 0 || at >= sequenceLength) continue;
    const char c = sequence[at];
    letters[static_cast<std::size_t>(t)] = upper ? c : complementBase(c, rna);
  }
  return letters;
}

std::int16_t threePrimeStability(const ExportContext& context, const Oligo& oligo, bool upper,
                                 bool beaconProbe) {
  if (beaconProbe) {
    const std::string& stem = context.beacon3Stem;
    std::string five;
    if (stem.size() >= 5) {
      five = stem.substr(stem.size() - 5);
    } else {
      const Stretch site = insideTemplate(context, oligo.mPos, oligo.mLength);
      // The site is clipped before its letters are read, so no '*' filler gets into the five
      // letters.
      const std::string own = oligoLetters(context.sequence, context.sequenceLength, context.rna,
                                           site.start, site.length, upper);
      // A stem of 2 letters needs 3 more: with 20 own letters, `substr(17)` supplies them. The
      // minimum keeps `own.size() - fill` from wrapping below zero when the clipped site is
      // shorter than the gap; the result then has fewer than five letters.
      const std::size_t fill = std::min(5 - stem.size(), own.size());
      five = own.substr(own.size() - fill) + stem;
    }
    return stabilityTenths(five.data(), 0, static_cast<int>(five.size()), context.rna);
  }
  // The 3' end is at the high template index on the upper strand and at the low one on the lower.
  // Position 100 and length 20 give first 115 for upper, 100 for lower.
  const std::int64_t first =
      upper ? std::int64_t{oligo.mPos} + oligo.mLength - 5 : std::int64_t{oligo.mPos};
  const Stretch end = insideTemplate(context, first, 5);
  return stabilityTenths(context.sequence, end.start, end.length, context.rna);
}

JavaOligoArgs javaOligoArgs(const ExportContext& context, const Oligo& oligo, bool upper,
                            bool beaconProbe) {
  JavaOligoArgs args;
  args.beacon = beaconProbe ? 1 : 0;
  args.pos = oligo.mPos;
  args.length = static_cast<std::int8_t>(oligo.mLength);
  // Truncation comes before saturation, so 712.9 is stored as 712.
  args.score = saturateShort(truncateInt(oligo.mScore));
  args.tm10 = saturateShort(roundHalfAway(oligo.mTm * 10.0f));
  args.stability3 = threePrimeStability(context, oligo, upper, beaconProbe);
  const Stretch site = insideTemplate(context, oligo.mPos, oligo.mLength);
  if (site.length > 0) {
    if (context.pentamerStability != nullptr) {
      // The largest of the site's pentamers (rounding is monotonic, so this equals the
      // rounded largest stability).
      int best = 0;
      // The table is indexed by template position, so the clipped site keeps p within its
      // sequenceLength - 4 entries. A site under five letters never enters the loop and keeps 0.
      for (int p = site.start; p + 5 <= site.start + site.length; ++p)
        best = std::max<int>(best, context.pentamerStability[p]);
      args.internalStability = saturateShort(best);
    } else {
      args.internalStability =
          saturateShort(maxPentamerStability(context.sequence, site.start, site.length, context.rna));
    }
    args.degeneracy = truncateInt(degeneracyProduct(context.sequence, site.start, site.length));
  } else {
    args.internalStability = 0;
    args.degeneracy = 1;
  }
  return args;
}

JavaAlignmentArgs javaAlignmentArgs(const ExportContext& context, std::string_view text,
                                    std::int32_t p, std::int32_t q, bool plus, std::int16_t value) {
  JavaAlignmentArgs args;
  args.text.assign(text.data(), text.size());
  // Java int arithmetic: the sum wraps rather than overflowing.
  args.position = static_cast<std::int32_t>(static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(q));
  args.plus = plus;

  std::string ungapped;
  ungapped.reserve(text.size());
  // Gaps would break up the neighbour steps, so the efficiency, Tm and degeneracy below use the
  // bare letters: "AC--GT*" becomes "ACGT", with a letter count of 4.
  for (const char c : text)
    if (c != '-' && c != '*') ungapped.push_back(c);
  args.letters = saturateShort(static_cast<double>(ungapped.size()));

  if (context.consensusProbes) {
    args.pe = 0;
    args.value = value == 0 ? 100 : value;
  } else {
    PECalculator calculator;
    initPECalculator(calculator, context.rna);
    // perfectPE reads up to the first zero byte: a zero inside the text ends it there.
    args.pe = calculator.perfectPE(ungapped.c_str());
    // `pe` must be set before this line, since a given value of 0 falls back to it.
    args.value = value == 0 ? args.pe : value;
  }

  const int n = static_cast<int>(ungapped.size());
  args.tm = n > 0 ? oligoTm(ungapped.data(), 0, n, context.lnConc, context.logSaltConc, context.rna)
                  : 0.0f;
  args.degeneracy = degeneracyProduct(ungapped.data(), 0, n);
  return args;
}

}  // namespace tavrel
