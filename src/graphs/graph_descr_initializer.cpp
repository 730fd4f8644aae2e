#include "graphs/graph_descr_initializer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel {
namespace {

// A curve value as the 16-bit entry of the values array: the rounded value, kept as its
// low 16 bits. Values beyond the 32-bit range (a non-finite Tm, say) are clamped first so
// that the conversion stays defined.
std::int16_t toEntry(float rounded) {
  std::int32_t whole;
  if (!(rounded > -2147483648.0f)) whole = std::numeric_limits<std::int32_t>::min();
  else if (!(rounded < 2147483648.0f)) whole = std::numeric_limits<std::int32_t>::max();
  else whole = static_cast<std::int32_t>(rounded);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole)));
}

// The entry of a signed curve (stability, free energy, Tm, GC): roundHalfAway(v), saturated
// at the limits of the 16-bit range rather than wrapped, so that a value too large to store
// still reads as the largest one of its sign (a NaN, which only a nonsensical condition
// gives, is stored as 0). Below 2^22 the sum v +- 0.5 rounded to float is whole-number-
// truncated exactly as floor (v >= 0) or ceil (v < 0) would round it.
inline std::int16_t roundedEntry(float v) {
  if (!(std::fabs(v) < 4194304.0f)) {
    if (std::isnan(v)) return 0;
    return v > 0 ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int16_t>::min();
  }
  const float shifted = static_cast<float>(static_cast<double>(v) + (v >= 0 ? 0.5 : -0.5));
  const auto whole = static_cast<std::int32_t>(shifted);
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(whole, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// nnIndex of every byte, so the hot loops do one load instead of a switch.
struct LetterIndex {
  std::array<std::uint8_t, 256> index{};
  constexpr LetterIndex() {
    for (int c = 0; c < 256; ++c) index[c] = static_cast<std::uint8_t>(nnIndex(static_cast<char>(c)));
  }
  int operator()(char c) const { return index[static_cast<unsigned char>(c)]; }
};
constexpr LetterIndex kLetterIndex;

// Step free energies (pairDG) for all letter classes at one temperature.
struct StepDG {
  float dG[6][6];
  StepDG(float temperature, bool rna) {
    static constexpr char kLetters[6] = {'A', 'C', 'G', 'T', 'U', 'N'};
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 6; ++y) dG[x][y] = pairDG(kLetters[x], kLetters[y], temperature, rna);
  }
  float operator()(char x, char y) const { return dG[kLetterIndex(x)][kLetterIndex(y)]; }
};

// End and dangling terms of a window, looked up instead of recomputed per position. The
// end terms depend only on whether each end letter is weak (A, T, U, W) or not; the
// dangling terms only on the four letters around the window's ends (A, C, G, T or
// anything else). Every entry is computed by the same functions on a stand-in stretch
// with the same letters, so a lookup returns exactly what the direct call would; windows
// at a sequence end (a flank missing) are computed directly.
constexpr int danglingClass(char c) { return acgtIndex(c) < 0 ? 4 : acgtIndex(c); }

constexpr bool isWeakEnd(char c) { return c == 'A' || c == 'T' || c == 'U' || c == 'W'; }

// Per-byte classes as tables, so the hot loops load instead of branching on letters.
struct ClassTables {
  std::array<std::uint8_t, 256> dangling{};
  std::array<std::uint8_t, 256> weak{};
  constexpr ClassTables() {
    for (int c = 0; c < 256; ++c) {
      dangling[c] = static_cast<std::uint8_t>(danglingClass(static_cast<char>(c)));
      weak[c] = isWeakEnd(static_cast<char>(c)) ? 1 : 0;
    }
  }
};
constexpr ClassTables kClasses;
inline int danglingClassOf(char c) { return kClasses.dangling[static_cast<unsigned char>(c)]; }
inline int weakEnd(char c) { return kClasses.weak[static_cast<unsigned char>(c)]; }

// k-mer codes of every byte (A 0, C 1, G 2, T and U 3), 4 for letters without one code.
struct KmerCodes {
  std::array<std::uint8_t, 256> code{};
  constexpr KmerCodes() {
    for (int c = 0; c < 256; ++c) {
      const int k = kmerCode(static_cast<char>(c));
      code[c] = static_cast<std::uint8_t>(k < 0 ? 4 : k);
    }
  }
  int operator()(char c) const { return code[static_cast<unsigned char>(c)]; }
};
constexpr KmerCodes kKmerCode;

template <typename Value>
struct WindowTerms {
  static constexpr char kClassLetter[5] = {'A', 'C', 'G', 'T', 'N'};
  Value ends[2][2];            // [first weak][last weak]
  Value dangling[5][5][5][5];  // [5' flank][first][last][3' flank]

  template <typename EndFn, typename DanglingFn>
  WindowTerms(EndFn endFn, DanglingFn danglingFn) {
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        const char stretch[2] = {a ? 'A' : 'G', b ? 'A' : 'G'};
        ends[a][b] = endFn(stretch, 0, 2);
      }
    for (int d5 = 0; d5 < 5; ++d5)
      for (int p5 = 0; p5 < 5; ++p5)
        for (int p3 = 0; p3 < 5; ++p3)
          for (int d3 = 0; d3 < 5; ++d3) {
            const char stretch[4] = {kClassLetter[d5], kClassLetter[p5], kClassLetter[p3], kClassLetter[d3]};
            dangling[d5][p5][p3][d3] = danglingFn(stretch, 4, 1, 2);
          }
  }
  const Value& endTerm(const char* seq, int start, int w) const {
    return ends[weakEnd(seq[start])][weakEnd(seq[start + w - 1])];
  }
  const Value& danglingTerm(const char* seq, int start, int w) const {
    const int end = start + w - 1;
    return dangling[danglingClassOf(seq[start - 1])][danglingClassOf(seq[start])][danglingClassOf(seq[end])]
                   [danglingClassOf(seq[end + 1])];
  }
};

// Step parameters for all letter classes, looked up by one load per letter.
struct StepParams {
  Thermo params[6][6];
  explicit StepParams(bool rna) {
    static constexpr char kLetters[6] = {'A', 'C', 'G', 'T', 'U', 'N'};
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 6; ++y) params[x][y] = nnPairParams(kLetters[x], kLetters[y], rna);
  }
  const Thermo& operator()(char x, char y) const { return params[kLetterIndex(x)][kLetterIndex(y)]; }
};

// Running mean and extremes of a curve, with the values stored per position. The first
// window sets both extremes; afterwards a value lowers the minimum or else raises the
// maximum.
struct Accumulator {
  std::int16_t* values;
  float min = 0.0f, max = 0.0f, avg = 0.0f;

  void record(int p, float v) {
    if (values) values[p] = roundedEntry(v);
    avg += (v - avg) / static_cast<float>(p + 1);
    if (p == 0) {
      min = max = v;
    } else if (min > v) {
      min = v;
    } else if (v > max) {
      max = v;
    }
  }
};

float scaled(double factor, float v) { return static_cast<float>(factor * v); }

}  // namespace

bool GraphDescrInitializer::hasWindows() const {
  return mSequence != nullptr && mWindow > 0 && mPositionCount > 0 &&
         mPositionCount <= mSequenceLength - mWindow + 1;
}

void GraphDescrInitializer::stabilityGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows()) return;
  const char* seq = mSequence;
  const int w = mWindow;
  const StepDG step(mTemperature, mRNA);
  float v = 0.0f;
  for (int i = 0; i < w - 1; ++i) v += step(seq[i], seq[i + 1]);
  Accumulator acc{mValues};
  for (int p = 0; p < mPositionCount; ++p) {
    acc.record(p, v);
    if (p + 1 < mPositionCount && w > 1)
      v = v - step(seq[p], seq[p + 1]) + step(seq[p + w - 1], seq[p + w]);
  }
  mMinimum = scaled(-0.1, std::floor(acc.min));
  mMaximum = scaled(-0.1, std::ceil(acc.max));
  mAverage = scaled(-0.1, roundHalfAway(acc.avg));
}

void GraphDescrInitializer::dgGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows()) return;
  const char* seq = mSequence;
  const int w = mWindow, n = mSequenceLength;
  const float t = mTemperature;
  const bool rna = mRNA, dangling = mDangling;
  const StepDG step(t, rna);
  const WindowTerms<float> terms(
      [&](const char* s, int start, int length) { return endDG(s, start, length, t, rna); },
      [&](const char* s, int length, int start, int window) {
        return danglingDG(s, length, start, window, t, true, rna);
      });
  // The end and the dangling term of the window at p. They go into (and out of) the running
  // value one at a time, end term first, as float sums: adding their sum instead would
  // round differently.
  // The windows at the sequence ends lack a flank: their dangling terms are computed
  // directly, once, so that the loop makes no calls and keeps its sums in registers.
  const float firstDangling = danglingDG(seq, n, 0, w, t, true, rna);
  const float lastDangling = danglingDG(seq, n, n - w, w, t, true, rna);
  auto danglingAt = [&](int p) {
    return p == 0 ? firstDangling : (p + w == n ? lastDangling : terms.danglingTerm(seq, p, w));
  };
  float v = 0.0f;
  for (int i = 0; i < w - 1; ++i) v += step(seq[i], seq[i + 1]);
  float e = terms.endTerm(seq, 0, w);
  float d = dangling ? danglingAt(0) : 0.0f;
  v += e;
  if (dangling) v += d;
  Accumulator acc{mValues};
  for (int p = 0; p < mPositionCount; ++p) {
    acc.record(p, v);
    if (p + 1 < mPositionCount) {
      v -= e;
      if (dangling) v -= d;
      if (w > 1) v = v - step(seq[p], seq[p + 1]) + step(seq[p + w - 1], seq[p + w]);
      e = terms.endTerm(seq, p + 1, w);
      v += e;
      if (dangling) {
        d = danglingAt(p + 1);
        v += d;
      }
    }
  }
  mMinimum = scaled(-0.1, std::floor(acc.min));
  mMaximum = scaled(-0.1, std::ceil(acc.max));
  mAverage = scaled(-0.1, roundHalfAway(acc.avg));
}

void GraphDescrInitializer::tmGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows()) return;
  const char* seq = mSequence;
  const int w = mWindow, n = mSequenceLength;
  const bool rna = mRNA, dangling = mDangling;
  const float lnConc = mLnConc, saltTerm = mSaltTerm;
  const WindowTerms<Thermo> terms(
      [&](const char* s, int start, int length) { return endCorrections(s, start, length, rna); },
      [&](const char* s, int length, int start, int window) {
        return danglingSums(s, length, start, window, true, rna);
      });
  // End and dangling terms of the window at p. They go into (and out of) h and s one at a
  // time, end terms first, as float sums.
  // The windows at the sequence ends lack a flank: their dangling terms are computed
  // directly, once, so that the loop makes no calls and keeps its sums in registers.
  const Thermo firstDangling = danglingSums(seq, n, 0, w, true, rna);
  const Thermo lastDangling = danglingSums(seq, n, n - w, w, true, rna);
  auto danglingAt = [&](int p) {
    return p == 0 ? firstDangling : (p + w == n ? lastDangling : terms.danglingTerm(seq, p, w));
  };
  auto value = [&](float h, float s) {
    const float denominator = s - lnConc;
    return static_cast<float>(static_cast<double>(h) * 10000 / denominator + saltTerm - 2731.5);
  };
  const StepParams step(rna);
  float h = 0.0f, s = rna ? 108.0f : 0.0f;
  for (int i = 0; i < w - 1; ++i) {
    const Thermo st = step(seq[i], seq[i + 1]);
    h += st.h;
    s += st.s;
  }
  Thermo e = terms.endTerm(seq, 0, w);
  Thermo d = dangling ? danglingAt(0) : Thermo{};
  h += e.h;
  s += e.s;
  if (dangling) {
    h += d.h;
    s += d.s;
  }
  Accumulator acc{mValues};
  for (int p = 0; p < mPositionCount; ++p) {
    acc.record(p, value(h, s));
    if (p + 1 < mPositionCount) {
      h -= e.h;
      s -= e.s;
      if (dangling) {
        h -= d.h;
        s -= d.s;
      }
      if (w > 1) {
        const Thermo out = step(seq[p], seq[p + 1]);
        const Thermo in = step(seq[p + w - 1], seq[p + w]);
        h = h - out.h + in.h;
        s = s - out.s + in.s;
      }
      e = terms.endTerm(seq, p + 1, w);
      h += e.h;
      s += e.s;
      if (dangling) {
        d = danglingAt(p + 1);
        h += d.h;
        s += d.s;
      }
    }
  }
  mMinimum = scaled(0.1, std::floor(acc.min));
  mMaximum = scaled(0.1, std::ceil(acc.max));
  mAverage = scaled(0.1, roundHalfAway(acc.avg));
}

void GraphDescrInitializer::gcGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows()) return;
  const char* seq = mSequence;
  const int w = mWindow;
  auto isGC = [](char c) { return c == 'G' || c == 'C'; };
  int c = 0;
  for (int i = 0; i < w; ++i) c += isGC(seq[i]);
  Accumulator acc{mValues};
  for (int p = 0; p < mPositionCount; ++p) {
    acc.record(p, static_cast<float>(c * 1000) / static_cast<float>(w));
    if (p + 1 < mPositionCount) c += isGC(seq[p + w]) - isGC(seq[p]);
  }
  mMinimum = scaled(0.1, std::floor(acc.min));
  mMaximum = scaled(0.1, std::ceil(acc.max));
  mAverage = scaled(0.1, roundHalfAway(acc.avg));
}

namespace {

// 1000 x log10(q) for products q = 2^a x 3^b of base multiplicities. While every factor
// of 3 fits the double mantissa (b <= 33) the sliding product is exact, so the logarithm
// can be looked up by (a, b) instead of computed per position; the table entry is computed
// from the same double, so the result is identical.
class DegeneracyLog {
 public:
  explicit DegeneracyLog(int window)
      : mTwos(2 * window + 1), mCells(static_cast<std::size_t>(mTwos) * (kMaxThrees + 1),
                                      std::numeric_limits<float>::quiet_NaN()) {}
  static constexpr int kMaxThrees = 33;
  float operator()(double q, int twos, int threes) {
    float& cell = mCells[static_cast<std::size_t>(threes) * mTwos + twos];
    if (std::isnan(cell)) cell = static_cast<float>(1000 * std::log10(q));
    return cell;
  }

 private:
  int mTwos;
  std::vector<float> mCells;
};

void countFactors(char c, int sign, int& twos, int& threes) {
  switch (multiplicityOf(c)) {
    case 2: twos += sign; break;
    case 3: threes += sign; break;
    case 4: twos += 2 * sign; break;
    default: break;
  }
}

}  // namespace

void GraphDescrInitializer::degeneracyGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows()) return;
  const char* seq = mSequence;
  const int w = mWindow;
  DegeneracyLog logTable(w);
  double q = 1.0;
  int twos = 0, threes = 0;
  for (int i = 0; i < w; ++i) {
    q *= multiplicityOf(seq[i]);
    countFactors(seq[i], 1, twos, threes);
  }
  // Once a product has had more factors of 3 than the mantissa holds it may carry a
  // rounding error; from then on the logarithm is taken of the double itself.
  bool exact = threes <= DegeneracyLog::kMaxThrees && std::isfinite(q);
  double avg = 0.0;
  float min = 0.0f, max = 0.0f;
  for (int p = 0; p < mPositionCount; ++p) {
    const float v = exact ? logTable(q, twos, threes) : static_cast<float>(1000 * std::log10(q));
    if (mValues) {
      mValues[p] = v > 65535.0f ? static_cast<std::int16_t>(-1) : toEntry(roundHalfAway(v));
    }
    avg += (q - avg) / (p + 1);
    if (p == 0) {
      min = max = v;
    } else {
      if (min > v) min = v;
      if (v > max) max = v;
    }
    if (p + 1 < mPositionCount) {
      q = q / multiplicityOf(seq[p]) * multiplicityOf(seq[p + w]);
      countFactors(seq[p], -1, twos, threes);
      countFactors(seq[p + w], 1, twos, threes);
      if (threes > DegeneracyLog::kMaxThrees || !std::isfinite(q)) exact = false;
    }
  }
  if (max >= 65535.0f) max = 65535.0f;
  // A minimum of 65535 or more is lowered by 1, but never left above the clamped maximum:
  // from 65536 on it becomes 65534.
  if (min >= 65535.0f) min = min < 65536.0f ? min - 1 : 65534.0f;
  mMinimum = min;
  mMaximum = max;
  mAverage = static_cast<float>(1000 * std::log10(avg));
}

namespace {

// f1 + f2 of a window that holds letters other than plain bases: both k-mers expanded.
[[gnu::noinline]] std::uint32_t expandedFrequencies(const char* window, int w, const std::uint16_t* table,
                                                    bool rna, std::vector<char>& rc) {
  reverseComplementInto(window, rc.data(), w, rna);
  return static_cast<std::uint32_t>(kmerTableValue(window, w, table)) + kmerTableValue(rc.data(), w, table);
}

// Running state of the frequency curve between blocks of positions.
struct FrequencyState {
  std::uint32_t forward = 0, reverse = 0;  // rolling k-mer indices of the window and its complement
  float min = 65535.0f, max = 0.0f, avg = 0.0f;
};

// Positions from .. to-1 of the frequency curve: windows of plain bases read the table at
// their rolling indices, the others take the sum expanded beforehand (`expanded`, marked
// in `isExpanded`). A function of its own without calls, so that the running mean and
// extremes stay in registers and the table reads overlap with the mean's divisions.
[[gnu::noinline]] void frequencyBlock(const char* seq, int w, int from, int to, int count,
                                      const std::uint16_t* table, const std::uint32_t* expanded,
                                      const std::uint8_t* isExpanded, std::int16_t* values, FrequencyState& state) {
  const std::uint32_t mask = (1u << (2 * w)) - 1;
  const int topShift = 2 * (w - 1);
  std::uint32_t forward = state.forward, reverse = state.reverse;
  float min = state.min, max = state.max, avg = state.avg;
  for (int p = from; p < to; ++p) {
    const std::uint32_t sum = isExpanded[p - from] ? expanded[p - from]
                                                   : static_cast<std::uint32_t>(table[forward]) + table[reverse];
    // round((f1 + f2) x 0.5): the half is exact, and rounding it half away from zero is
    // (sum + 1) / 2 in whole numbers.
    const std::uint32_t rounded = (sum + 1) >> 1;
    const float v = static_cast<float>(rounded);
    if (values) values[p] = static_cast<std::int16_t>(static_cast<std::uint16_t>(rounded));
    avg += (v - avg) / static_cast<float>(p + 1);
    if (min > v) min = v;
    if (v > max) max = v;
    if (p + 1 < count) {
      const std::uint32_t k = static_cast<std::uint32_t>(kKmerCode(seq[p + w]) & 3);
      forward = ((forward << 2) | k) & mask;
      reverse = (reverse >> 2) | ((3u - k) << topShift);
    }
  }
  state.forward = forward;
  state.reverse = reverse;
  state.min = min;
  state.max = max;
  state.avg = avg;
}

}  // namespace

void GraphDescrInitializer::frequencyGraph() {
  mMinimum = mMaximum = mAverage = 0.0f;
  if (!hasWindows() || mFrequencyTable == nullptr || mWindow > 15) return;
  const char* seq = mSequence;
  const int w = mWindow, count = mPositionCount;
  const std::uint16_t* table = mFrequencyTable;
  // Windows of plain bases are read at rolling indices of the window and of its reverse
  // complement; a window with another letter is expanded letter by letter.
  FrequencyState state;
  int unplain = 0;  // letters of the current window without a single k-mer code
  for (int i = 0; i < w; ++i) {
    const std::uint32_t k = static_cast<std::uint32_t>(kKmerCode(seq[i]));
    unplain += static_cast<int>(k >> 2);
    state.forward = (state.forward << 2) | (k & 3);
    state.reverse = (state.reverse >> 2) | ((3u - (k & 3)) << (2 * (w - 1)));
  }
  std::vector<char> rc(static_cast<std::size_t>(w));
  constexpr int kBlock = 4096;
  std::uint32_t expanded[kBlock];
  std::uint8_t isExpanded[kBlock];
  for (int from = 0; from < count; from += kBlock) {
    const int to = std::min(count, from + kBlock);
    // First the rare windows that need the expansion, then the block in one tight loop.
    for (int p = from; p < to; ++p) {
      isExpanded[p - from] = unplain != 0;
      if (unplain != 0) expanded[p - from] = expandedFrequencies(seq + p, w, table, mRNA, rc);
      if (p + 1 < count) unplain += (kKmerCode(seq[p + w]) >> 2) - (kKmerCode(seq[p]) >> 2);
    }
    frequencyBlock(seq, w, from, to, count, table, expanded, isExpanded, mValues, state);
  }
  mMinimum = state.min;
  mMaximum = state.max;
  mAverage = state.avg;
}

}  // namespace tavrel
