#include "priming/hfps_expert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "chem/nucleotides.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel {

// Alignment scores, DNA. Row: oligo letter; column: template letter. Rows and columns D,
// H, V, B, N are all 0.
// clang-format off
constexpr std::int16_t kAlignmentMatrixDNA[15 * 15] = {
    //  A   C   G   T   R   Y   M   W   S   K  D  H  V  B  N
/*A*/   8, -6, -3, -5,  3, -5,  1,  2, -4, -3, 0, 0, 0, 0, 0,
/*C*/  -4, 12, -6, -3, -5,  5,  4, -3,  3, -4, 0, 0, 0, 0, 0,
/*G*/  -2, -6, 12, -6,  5, -6, -3, -3,  3,  3, 0, 0, 0, 0, 0,
/*T*/  -4, -2, -4,  8, -4,  3, -2,  2, -2,  0, 0, 0, 0, 0, 0,
/*R*/   3, -6,  5, -4,  3, -3, -1, -1, -1,  0, 0, 0, 0, 0, 0,
/*Y*/  -4,  6, -5,  3, -4,  3, -1, -2,  2, -2, 0, 0, 0, 0, 0,
/*M*/   2,  3, -4, -3, -2,  0,  2, -2, -1, -3, 0, 0, 0, 0, 0,
/*W*/   2, -3, -3,  1, -2, -1, -2,  2, -4, -2, 0, 0, 0, 0, 0,
/*S*/  -2,  3,  3, -4,  2, -1, -2, -4,  5, -1, 0, 0, 0, 0, 0,
/*K*/  -2, -3,  4,  1, -1, -2, -3, -2, -2,  2, 0, 0, 0, 0, 0,
/*D*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*H*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*V*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*B*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*N*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
};

// The same for RNA (T stands for T and U); the RNA priming mismatch matrix as integers.
constexpr std::int16_t kAlignmentMatrixRNA[15 * 15] = {
    //  A   C   G   T   R   Y   M   W   S   K  D  H  V  B  N
/*A*/   8, -5, -1, -4,  4, -4,  1,  2, -3, -3, 0, 0, 0, 0, 0,
/*C*/  -3, 12, -5, -1, -4,  5,  4, -2,  4, -3, 0, 0, 0, 0, 0,
/*G*/   0, -5, 12, -5,  6, -5, -2, -2,  3,  3, 0, 0, 0, 0, 0,
/*T*/  -3,  0, -3,  8, -3,  4, -1,  2, -1,  2, 0, 0, 0, 0, 0,
/*R*/   4, -5,  5, -4,  3, -3, -1, -1, -1,  0, 0, 0, 0, 0, 0,
/*Y*/  -3,  6, -4,  2, -4,  3, -1, -2,  2, -2, 0, 0, 0, 0, 0,
/*M*/   2,  3, -3, -1, -2,  0,  2, -2, -1, -3, 0, 0, 0, 0, 0,
/*W*/   2, -2, -2,  2, -2, -1, -2,  2, -4, -2, 0, 0, 0, 0, 0,
/*S*/  -1,  3,  3, -3,  2, -1, -2, -4,  5, -1, 0, 0, 0, 0, 0,
/*K*/  -2, -2,  4,  1, -1, -2, -3, -2, -2,  2, 0, 0, 0, 0, 0,
/*D*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*H*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*V*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*B*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
/*N*/   0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
};
// clang-format on

namespace {

// Word code by nucleotideIndex - 1 (A C G T R Y M W S K D H V B N).
constexpr std::uint8_t kTwoBitByIndex[15] = {0, 1, 2, 3, 0, 1, 0, 0, 1, 2, 0, 0, 0, 1, 0};

struct TwoBitTable {
  std::uint8_t code[256] = {};
  constexpr TwoBitTable() {
    for (int c = 0; c < 256; ++c) {
      const int index = nucleotideIndex(static_cast<char>(c));
      code[c] = index == 0 ? 0 : kTwoBitByIndex[index - 1];
    }
  }
};
constexpr TwoBitTable kTwoBit{};

inline std::uint32_t codeOf(char c) { return kTwoBit.code[static_cast<unsigned char>(c)]; }

// Gap costs of the banded alignment: opening, and each further position in the same
// direction.
constexpr std::int32_t kGapOpen = 24;
constexpr std::int32_t kGapExtend = 8;
// Widest band of the alignment, in template columns.
constexpr std::int32_t kBandWidth = 16;

// The "find the lowest run" scan after a run was extended starts from this score.
constexpr std::int32_t kLowestRunStart = 10000;

// Maximum by value, so that the compiler can choose without a branch.
inline std::int32_t larger(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int twoBitCode(char c) { return static_cast<int>(codeOf(c)); }

HFPSExpert::~HFPSExpert() { clearSites(); }

void HFPSExpert::releaseTemplate() {
  clearBands();
  mTemplateIndices.clear();
  for (auto& scores : mLetterScores) std::vector<std::int8_t>().swap(scores);
  mTemplate = nullptr;
  mTemplateLength = 0;
  mOwnedTemplate.clear();
  mOwnedTemplate.shrink_to_fit();
  mTemplateIndexed = false;
  mTemplateOffsets.clear();
  mTemplateHits.clear();
  mSearchesRun = 0;
}

void HFPSExpert::adoptTemplate(std::vector<char> letters) {
  releaseTemplate();
  mOwnedTemplate = std::move(letters);
  mTemplate = mOwnedTemplate.data();
  mTemplateLength = static_cast<std::int32_t>(mOwnedTemplate.size());
}

void HFPSExpert::borrowTemplate(const char* letters, std::int32_t length) {
  releaseTemplate();
  mTemplate = letters;
  mTemplateLength = letters ? std::max(length, 0) : 0;
}

void HFPSExpert::usePECalculator() {
  auto calculator = std::make_unique<PECalculator>();
  initPECalculator(*calculator, mRNA);
  mPECalculator = std::move(calculator);
}

void HFPSExpert::initHFPSExpert(int k) {
  clearSites();
  mWordSize = std::clamp(k, 1, 12);
  mCount = 0;
  mMinRunScore = 0;
  std::memcpy(mAlignmentMatrix, mRNA ? kAlignmentMatrixRNA : kAlignmentMatrixDNA, sizeof mAlignmentMatrix);
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column)
      mScores[row * 16 + column] =
          (row == 0 || column == 0) ? std::int16_t{0} : mAlignmentMatrix[(row - 1) * 15 + (column - 1)];
  for (int row = 0; row < 16; ++row) {
    mSelfBest[row] = row != 0;
    for (int column = 0; column < 16; ++column)
      if (column != row && mScores[row * 16 + column] >= mScores[row * 16 + row]) mSelfBest[row] = false;
  }
  mTemplateIndexed = false;  // the index depends on the word size
  for (auto& scores : mLetterScores) std::vector<std::int8_t>().swap(scores);  // and these on the matrix
  mSearchesRun = 0;
  clearBands();  // the bands depend on the matrix
}

void HFPSExpert::clearSites() {
  // The strings keep their room for the next search.
  for (HFPSSite& s : mSites) {
    s.alignedOligo.clear();
    s.alignedTarget.clear();
    s.score = 0;
    s.firstPosition = 0;
    s.secondPosition = 0;
  }
}

// ---- stage 1: word hits and runs ------------------------------------------------------------

void HFPSExpert::buildWordIndex() {
  const std::int32_t k = mWordSize;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  mHeads.assign(std::size_t{1} << (2 * k), -1);
  mChains.assign(static_cast<std::size_t>(mOligoLength), -1);
  std::uint32_t code = 0;
  for (std::int32_t q = 0; q < k - 1; ++q) code = code * 4 + codeOf(mOligo[q]);
  for (std::int32_t q = k - 1; q < mOligoLength; ++q) {
    code = (code & mask) * 4 + codeOf(mOligo[q]);
    mChains[static_cast<std::size_t>(q)] = mHeads[code];
    mHeads[code] = q;
  }
}

void HFPSExpert::recordRun(DiagonalSlot& s, std::int32_t D, std::int32_t v) {
  if (s.runIndex >= 0) {
    DiagonalRun& same = mRuns[static_cast<std::size_t>(s.runIndex)];
    if (same.diagonal == D && same.start == s.start) {
      same.end = s.last;
      if (v > same.score) same.score = v;
      mLowestRunScore = kLowestRunStart;
      for (std::int32_t i = 0; i < kCapacity; ++i) {
        if (mRuns[static_cast<std::size_t>(i)].score < mLowestRunScore) {
          mLowestRunScore = mRuns[static_cast<std::size_t>(i)].score;
          mLowestRunIndex = i;
        }
      }
      return;
    }
  }
  DiagonalRun& run = mRuns[static_cast<std::size_t>(mLowestRunIndex)];
  run.score = v;
  run.diagonal = D;
  run.start = s.start;
  run.end = s.last;
  s.runIndex = mLowestRunIndex;
  mLowestRunScore = v;
  for (std::int32_t i = 0; i < kCapacity; ++i) {
    if (mRuns[static_cast<std::size_t>(i)].score < mLowestRunScore) {
      mLowestRunScore = mRuns[static_cast<std::size_t>(i)].score;
      mLowestRunIndex = i;
    }
  }
}

inline void HFPSExpert::hitSlot(DiagonalSlot& s, std::int32_t D, std::int32_t t) {
  const std::int32_t k = mWordSize;
  const std::int32_t single = k * k;  // score of a lone word hit
  if (s.last < 0) {
    s.score = single;
    s.start = t - (k - 1);
  } else {
    std::int32_t gap = t - k - s.last;
    std::int32_t gain;
    if (gap < 0) {  // overlapping words: k per new letter
      gain = (t - s.last) * k;
      gap = 0;
    } else {
      gain = single;
    }
    const std::int32_t next = gain - gap + s.score;
    if (next < s.score && mLowestRunScore < s.score) recordRun(s, D, s.score);
    if (next < single) {  // the gap outweighs the run: a new run begins here
      s.score = single;
      s.start = t - (k - 1);
    } else {
      s.score = next;
    }
  }
  s.last = t;
}

inline void HFPSExpert::closeSlot(DiagonalSlot& s, std::int32_t D) {
  if (s.score > mLowestRunScore) recordRun(s, D, s.score);
  s.last = -1;
  s.score = 0;
  s.runIndex = -1;
}

void HFPSExpert::scanLiteral() {
  const std::int32_t k = mWordSize;
  const std::int32_t m = mOligoLength;
  const std::int32_t T = mTemplateLength;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  const std::int32_t* heads = mHeads.data();
  const std::int32_t* chains = mChains.data();
  DiagonalSlot* slots = mSlots.data();
  const char* text = mTemplate;

  std::uint32_t code = 0;
  for (std::int32_t t = 0; t < k - 1 && t < T; ++t) code = code * 4 + codeOf(text[t]);
  // Slots only leave their reset state through a hit; once no hit has happened for m
  // positions every slot is reset and the closing step has nothing to do.
  std::int32_t quietFrom = -1;  // from this position on, every slot is reset
  std::int32_t closing = (k - 1) % m;  // slot of diagonal t
  for (std::int32_t t = k - 1; t < T; ++t) {
    code = (code & mask) * 4 + codeOf(text[t]);
    std::int32_t q = heads[code];
    if (q >= 0) {
      for (; q >= 0; q = chains[q]) {
        const std::int32_t D = (m - 1) + t - q;
        hitSlot(slots[D % m], D, t);
      }
      quietFrom = t + m;
    }
    if (t < quietFrom) closeSlot(slots[closing], t);
    if (++closing == m) closing = 0;
  }
  if (T < k) return;
  for (std::int32_t i = 0, D = (m - 1) + (T - 1); i < m; ++i, --D) {
    DiagonalSlot& s = slots[D % m];
    if (s.score > mLowestRunScore) recordRun(s, D, s.score);
  }
}

void HFPSExpert::buildTemplateIndex() {
  const std::int32_t k = mWordSize;
  const std::int32_t T = mTemplateLength;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  const std::size_t codes = std::size_t{1} << (2 * k);
  mTemplateOffsets.assign(codes + 1, 0);
  mTemplateHits.assign(static_cast<std::size_t>(std::max(T - k + 1, 0)), 0);
  auto eachWord = [&](auto&& visit) {
    std::uint32_t code = 0;
    for (std::int32_t t = 0; t < k - 1 && t < T; ++t) code = code * 4 + codeOf(mTemplate[t]);
    for (std::int32_t t = k - 1; t < T; ++t) {
      code = (code & mask) * 4 + codeOf(mTemplate[t]);
      visit(code, t);
    }
  };
  eachWord([&](std::uint32_t code, std::int32_t) { ++mTemplateOffsets[code + 1]; });
  for (std::size_t c = 0; c < codes; ++c) mTemplateOffsets[c + 1] += mTemplateOffsets[c];
  std::vector<std::int32_t> fill(mTemplateOffsets.begin(), mTemplateOffsets.end() - 1);
  eachWord([&](std::uint32_t code, std::int32_t t) { mTemplateHits[static_cast<std::size_t>(fill[code]++)] = t; });
  mTemplateIndexed = true;
}

std::int64_t HFPSExpert::countIndexedHits() const {
  const std::int32_t k = mWordSize;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  std::int64_t hits = 0;
  std::uint32_t code = 0;
  for (std::int32_t q = 0; q < k - 1; ++q) code = code * 4 + codeOf(mOligo[q]);
  for (std::int32_t q = k - 1; q < mOligoLength; ++q) {
    code = (code & mask) * 4 + codeOf(mOligo[q]);
    hits += mTemplateOffsets[code + 1] - mTemplateOffsets[code];
  }
  return hits;
}

namespace {

// Sorts hit keys ascending: a counting pass by the high bits of the template position (about
// one bucket per key), then each bucket in order. The keys are unique, so the result is the
// one std::sort gives, in linear time for the spread-out positions of a long template.
void sortHitKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch,
                 std::vector<std::int32_t>& counts, std::int32_t templateLength) {
  const std::size_t n = keys.size();
  if (n < 64) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  int positionBits = 1;
  while (positionBits < 31 && (std::int64_t{1} << positionBits) < templateLength) ++positionBits;
  int bucketBits = 1;
  while (bucketBits < 20 && (std::size_t{1} << bucketBits) < n) ++bucketBits;
  const int shift = 32 + std::max(positionBits - bucketBits, 0);
  const std::size_t buckets = std::size_t{1} << std::min(bucketBits, positionBits);
  counts.assign(buckets + 1, 0);
  for (std::uint64_t key : keys) ++counts[static_cast<std::size_t>(key >> shift) + 1];
  for (std::size_t b = 0; b < buckets; ++b) counts[b + 1] += counts[b];
  scratch.resize(n);
  for (std::uint64_t key : keys) scratch[static_cast<std::size_t>(counts[static_cast<std::size_t>(key >> shift)]++)] = key;
  // counts[b] now ends bucket b; bucket 0 starts at 0.
  std::size_t from = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const auto to = static_cast<std::size_t>(counts[b]);
    if (to - from > 24) {
      std::sort(scratch.begin() + static_cast<std::ptrdiff_t>(from), scratch.begin() + static_cast<std::ptrdiff_t>(to));
    } else {
      for (std::size_t i = from + 1; i < to; ++i) {
        const std::uint64_t key = scratch[i];
        std::size_t j = i;
        for (; j > from && scratch[j - 1] > key; --j) scratch[j] = scratch[j - 1];
        scratch[j] = key;
      }
    }
    from = to;
  }
  keys.swap(scratch);
}

// Merges the sorted keys `added` into the sorted `keys` (scratch: room for the result).
void mergeKeys(std::vector<std::uint64_t>& keys, const std::vector<std::uint64_t>& added,
               std::vector<std::uint64_t>& scratch) {
  scratch.resize(keys.size() + added.size());
  std::merge(keys.begin(), keys.end(), added.begin(), added.end(), scratch.begin());
  keys.swap(scratch);
}

}  // namespace

void HFPSExpert::replayIndexedHits() {
  // The literal scan meets the hits ordered by template position, and at one position (one
  // template word, one chain) by oligo position from the last to the first. It closes the
  // slot of diagonal t after the hits at t, and the diagonals still open after the last
  // position from the highest down. Slots that saw no hit are in their reset state, so only
  // diagonals with hits need closing: they are kept in ascending order in mOpen (from
  // openHead on). A diagonal D takes hits at template positions up to D only, so when a hit
  // at t arrives every open diagonal below t is complete; the open ones then lie within m
  // positions of t and hold distinct slots, so a slot in use means that its diagonal is open.
  // The replay's ring has a power of two slots (at least m), so that a slot is a mask away.
  const std::int32_t k = mWordSize;
  const std::int32_t m = mOligoLength;
  const std::int32_t T = mTemplateLength;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  // The hits of the words at oligo positions from..m-1 in mHitKeys, sorted.
  auto collect = [&](std::int32_t from) {
    mHitKeys.clear();
    std::uint32_t code = 0;
    for (std::int32_t q = std::max(from - (k - 1), 0); q < m; ++q) {
      code = (code & mask) * 4 + codeOf(mOligo[q]);
      if (q < std::max(from, k - 1)) continue;
      const std::int32_t* first = mTemplateHits.data() + mTemplateOffsets[code];
      const std::int32_t* last = mTemplateHits.data() + mTemplateOffsets[code + 1];
      const std::uint64_t descending = 0xFFFFFFFFu - static_cast<std::uint32_t>(q);
      for (const std::int32_t* t = first; t != last; ++t)
        mHitKeys.push_back((static_cast<std::uint64_t>(*t) << 32) | descending);
    }
    sortHitKeys(mHitKeys, mSortScratch, mSortCounts, T);
  };
  // A word's hits depend only on its letters: the sorted hits of a family's longest oligo
  // serve every shorter one (skipping the words beyond it), and a longer one adds its new
  // words' hits.
  BandFamily* family = mBandReuse ? mFamily : nullptr;
  if (family != nullptr && m <= k * k + 2 * k) {
    replayByDiagonals(*family);
    return;
  }
  const std::vector<std::uint64_t>* keys = &mHitKeys;
  if (family == nullptr) {
    collect(0);
  } else {
    if (family->keysLength < m) {
      collect(family->keysLength);
      mergeKeys(family->hitKeys, mHitKeys, mSortScratch);
      family->keysLength = m;
    }
    keys = &family->hitKeys;
  }
  // Keys of words ending beyond the oligo have a descending part below this.
  const std::uint32_t lowest = 0xFFFFFFFFu - static_cast<std::uint32_t>(m - 1);

  DiagonalSlot* slots = mSlots.data();
  const auto ring = static_cast<std::int32_t>(mSlots.size()) - 1;
  mOpen.clear();
  std::size_t openHead = 0;
  for (std::uint64_t key : *keys) {
    if (static_cast<std::uint32_t>(key) < lowest) continue;
    const auto t = static_cast<std::int32_t>(key >> 32);
    const auto q = static_cast<std::int32_t>(0xFFFFFFFFu - static_cast<std::uint32_t>(key));
    while (openHead < mOpen.size() && mOpen[openHead] < t) {
      const std::int32_t D = mOpen[openHead++];
      closeSlot(slots[D & ring], D);
    }
    const std::int32_t D = (m - 1) + t - q;
    DiagonalSlot& s = slots[D & ring];
    if (s.last < 0) {  // a diagonal opens: insert it in order
      if (openHead > 256 && openHead * 2 > mOpen.size()) {
        mOpen.erase(mOpen.begin(), mOpen.begin() + static_cast<std::ptrdiff_t>(openHead));
        openHead = 0;
      }
      mOpen.push_back(D);
      for (std::size_t i = mOpen.size() - 1; i > openHead && mOpen[i - 1] > D; --i) std::swap(mOpen[i - 1], mOpen[i]);
    }
    hitSlot(s, D, t);
  }
  while (openHead < mOpen.size() && mOpen[openHead] <= T - 1) {
    const std::int32_t D = mOpen[openHead++];
    closeSlot(slots[D & ring], D);
  }
  for (std::size_t i = mOpen.size(); i > openHead; --i) {
    const std::int32_t D = mOpen[i - 1];
    DiagonalSlot& s = slots[D & ring];
    if (s.score > mLowestRunScore) recordRun(s, D, s.score);
  }
}

void HFPSExpert::replayByDiagonals(BandFamily& family) {
  // For an oligo of at most k * k + 2k letters the run rules reduce to a score per diagonal.
  // Two word hits of one diagonal end at oligo positions between k - 1 and m - 1, so they are
  // at most m - k letters apart and the gap between the words is at most m - 2k <= k * k: a
  // new hit never lowers the diagonal's score (a lone word gains k * k, the gap costs at most
  // that), so no run is recorded before its diagonal closes and every diagonal with hits is
  // one run from its first hit to its last. The run list then follows from those scores in
  // the order the diagonals close: diagonals up to the template's last position in ascending
  // order, the rest from the highest down. The first 20 diagonals to close fill the list; after
  // them its lowest score is at least k * k, so a diagonal of a lone hit can no longer enter
  // and only diagonals of several hits need to be looked at.
  const std::int32_t k = mWordSize;
  const std::int32_t m = mOligoLength;
  const std::int32_t T = mTemplateLength;
  const std::int32_t single = k * k;
  if (family.diagonalKeysLength < m) gatherDiagonals(family);

  const std::uint64_t* keys = family.diagonalKeys.data();
  // A diagonal's run over the hits of words ending before m, in ascending oligo (and
  // template) position, as the slots add them up.
  auto runOf = [&](const FamilyDiagonal& e) {
    const std::uint64_t* key = keys + e.firstKey;
    const std::int32_t first = e.offset + static_cast<std::int32_t>(static_cast<std::uint32_t>(*key));
    DiagonalScore d{e.offset, single, first, first};
    for (const std::uint64_t* end = key + e.keys; ++key != end;) {
      const auto q = static_cast<std::int32_t>(static_cast<std::uint32_t>(*key));
      if (q >= m) break;
      const std::int32_t t = e.offset + q;
      const std::int32_t gap = t - k - d.last;
      d.score += gap < 0 ? (t - d.last) * k : single - gap;
      d.last = t;
    }
    return d;
  };
  auto inOligo = [&](const FamilyDiagonal& e) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(keys[e.firstKey])) < m;
  };

  // The run list as the closings record it. A run written takes the lowest run's place; the
  // lowest is then looked for from the new score down, taking each run scoring less: the
  // first run of the least score when that is below the new one, else the new run.
  // The scores as 16-bit lanes (a diagonal scores at most m x k, far below 32,767), padded
  // with the largest value, for a lowest run in a few vector steps.
  alignas(16) std::int16_t scores[24];
  for (std::int32_t r = 0; r < 24; ++r)
    scores[r] = r < kCapacity ? static_cast<std::int16_t>(mRuns[static_cast<std::size_t>(r)].score)
                              : std::numeric_limits<std::int16_t>::max();
  std::int32_t lowestScore = mLowestRunScore;
  std::int32_t lowestIndex = mLowestRunIndex;
  const auto close = [&](const DiagonalScore& c) {
    if (c.score <= lowestScore) return;
    DiagonalRun& run = mRuns[static_cast<std::size_t>(lowestIndex)];
    run.score = c.score;
    run.diagonal = (m - 1) + c.offset;
    run.start = c.first - (k - 1);
    run.end = c.last;
    scores[lowestIndex] = static_cast<std::int16_t>(c.score);
    lowestScore = c.score;
#if defined(__SSE2__)
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(scores));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(scores + 8));
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(scores + 16));
    __m128i least = _mm_min_epi16(_mm_min_epi16(a, b), d);
    least = _mm_min_epi16(least, _mm_srli_si128(least, 8));
    least = _mm_min_epi16(least, _mm_srli_si128(least, 4));
    least = _mm_min_epi16(least, _mm_srli_si128(least, 2));
    const std::int32_t leastScore = static_cast<std::int16_t>(_mm_cvtsi128_si32(least));
    if (leastScore < c.score) {
      const __m128i at = _mm_set1_epi16(static_cast<std::int16_t>(leastScore));
      const std::uint64_t bytes = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, at))) |
                                  static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(b, at))) << 16 |
                                  static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(d, at))) << 32;
      lowestScore = leastScore;
      lowestIndex = std::countr_zero(bytes) / 2;
    }
#else
    std::int32_t leastScore = scores[0];
    for (std::int32_t r = 1; r < kCapacity; ++r) leastScore = std::min<std::int32_t>(leastScore, scores[r]);
    if (leastScore < c.score) {
      lowestScore = leastScore;
      lowestIndex = 0;
      while (scores[lowestIndex] != leastScore) ++lowestIndex;
    }
#endif
  };

  // Diagonals in the order they close: the first 20 of those closing in the scan, then those
  // of several hits among the rest, then the ones still open at the end, from the highest.
  const std::vector<FamilyDiagonal>& diagonals = family.diagonals;
  const std::int32_t lastClosing = T - m;  // the highest offset whose diagonal closes in the scan
  std::int32_t filledUpTo = std::numeric_limits<std::int32_t>::min();
  std::int32_t filled = 0;
  for (std::size_t i = 0; i < diagonals.size() && filled < kCapacity; ++i) {
    const FamilyDiagonal& e = diagonals[i];
    if (e.offset > lastClosing) break;
    if (!inOligo(e)) continue;
    close(runOf(e));
    ++filled;
    filledUpTo = e.offset;
  }
  const std::vector<std::int32_t>& several = family.several;
  auto next = std::upper_bound(several.begin(), several.end(), filledUpTo,
                               [&](std::int32_t offset, std::int32_t d) { return offset < diagonals[static_cast<std::size_t>(d)].offset; });
  for (; next != several.end(); ++next) {
    const FamilyDiagonal& e = diagonals[static_cast<std::size_t>(*next)];
    if (e.offset > lastClosing) break;
    if (!inOligo(e)) continue;
    const DiagonalScore d = runOf(e);
    if (d.score > single) close(d);
  }
  for (std::size_t j = diagonals.size(); j > 0 && diagonals[j - 1].offset > lastClosing; --j)
    if (inOligo(diagonals[j - 1])) close(runOf(diagonals[j - 1]));

  mLowestRunScore = lowestScore;
  mLowestRunIndex = lowestIndex;
}

void HFPSExpert::collectWordHits(const char* letters, std::int32_t from, std::int32_t to) {
  // The template hits of the words ending at positions from..to-1 of the letters, as diagonal
  // keys in order.
  const std::int32_t k = mWordSize;
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  mHitKeys.clear();
  std::uint32_t code = 0;
  for (std::int32_t q = std::max(from - (k - 1), 0); q < to; ++q) {
    code = (code & mask) * 4 + codeOf(letters[q]);
    if (q < from) continue;
    const std::int32_t* first = mTemplateHits.data() + mTemplateOffsets[code];
    const std::int32_t* last = mTemplateHits.data() + mTemplateOffsets[code + 1];
    for (const std::int32_t* t = first; t != last; ++t)
      mHitKeys.push_back((static_cast<std::uint64_t>(*t - q + kDiagonalBias) << 32) | static_cast<std::uint32_t>(q));
  }
  // One word's hits are already in order; several are sorted by diagonal.
  if (to - from > 1) sortHitKeys(mHitKeys, mSortScratch, mSortCounts, mTemplateLength + kDiagonalBias);
}

bool HFPSExpert::shiftNeighbourHits(BandFamily& family, std::int32_t length) {
  // The candidates of a scan are windows of one sequence: the site letters of the next start
  // are those of this one less the first letter (and more at the end), the reverse
  // complements of the next end those of this one with a letter more in front. A word's hits
  // do not depend on where the word lies in the oligo, so a new family takes the hits of the
  // words it shares with a family d letters away (d <= kMaxShift) from that family's keys:
  // oligo positions and diagonals move by d, their order stays.
  const std::int32_t k = mWordSize;
  const char* letters = family.letters.data();
  auto same = [](const char* a, const char* b, std::int32_t n) {
    return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
  };
  // The other family's hits of the words that end at q - shift in this one, for q - shift
  // from k - 1 to reach - 1, in this family's keys.
  auto take = [&](const BandFamily& other, std::int32_t shift, std::int32_t reach) {
    family.diagonalKeys.clear();
    const std::uint64_t move = (static_cast<std::uint64_t>(static_cast<std::int64_t>(shift)) << 32) -
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(shift));
    for (const std::uint64_t key : other.diagonalKeys) {
      const std::int32_t q = static_cast<std::int32_t>(static_cast<std::uint32_t>(key)) - shift;
      if (q >= k - 1 && q < reach) family.diagonalKeys.push_back(key + move);
    }
    family.diagonalKeysLength = reach;
  };
  for (std::int32_t d = 1; d <= kMaxShift; ++d) {
    for (const BandFamily& other : mFamilies) {
      const std::int32_t known = other.diagonalKeysLength;
      if (&other == &family || known < k || static_cast<std::int32_t>(other.letters.size()) < known) continue;
      const char* theirs = other.letters.data();
      // This family's letters begin d letters into the other's: its word at q is theirs at q + d.
      std::int32_t reach = std::min(known - d, length);
      if (reach > k - 1 && theirs[d] == letters[0] && same(theirs + d, letters, reach)) {
        take(other, d, reach);
        return true;
      }
      // The other's letters begin d letters into this family's: its word at q is theirs at
      // q - d; the words ending in its first d + k - 1 letters are new.
      reach = std::min(known + d, length);
      if (reach > k - 1 + d && letters[d] == theirs[0] && same(letters + d, theirs, reach - d)) {
        take(other, -d, reach);
        collectWordHits(letters, k - 1, k - 1 + d);
        mergeKeys(family.diagonalKeys, mHitKeys, mSortScratch);
        return true;
      }
    }
  }
  return false;
}

void HFPSExpert::gatherDiagonals(BandFamily& family) {
  // The hits of the family's words up to its longest member (as far as replayByDiagonals
  // serves), ordered by diagonal and oligo position, and each diagonal's place among them.
  const std::int32_t k = mWordSize;
  const std::int32_t length = std::min(static_cast<std::int32_t>(family.letters.size()), k * k + 2 * k);
  if (family.diagonalKeysLength == 0) shiftNeighbourHits(family, length);
  if (family.diagonalKeysLength < length) {
    const std::int32_t from = std::max(family.diagonalKeysLength, k - 1);
    collectWordHits(family.letters.data(), from, length);
    mergeKeys(family.diagonalKeys, mHitKeys, mSortScratch);
    family.diagonalKeysLength = length;
  }

  // Each diagonal's first key and number of keys, without a branch per key (a diagonal has
  // one hit or a few, at random): every key writes the entry of a diagonal that would begin
  // there, and only one that does begin a diagonal keeps it.
  const std::vector<std::uint64_t>& keys = family.diagonalKeys;
  const std::size_t n = keys.size();
  std::vector<FamilyDiagonal>& diagonals = family.diagonals;
  diagonals.resize(n + 1);
  std::size_t count = 0;
  std::uint32_t previous = 0;  // no diagonal key is 0 (diagonals are above -kDiagonalBias)
  for (std::size_t i = 0; i < n; ++i) {
    const auto diagonal = static_cast<std::uint32_t>(keys[i] >> 32);
    diagonals[count] = FamilyDiagonal{static_cast<std::int32_t>(diagonal) - kDiagonalBias, static_cast<std::int32_t>(i), 0};
    count += diagonal != previous ? 1 : 0;
    previous = diagonal;
  }
  diagonals.resize(count);
  std::vector<std::int32_t>& several = family.several;
  several.resize(count);
  std::size_t many = 0;
  for (std::size_t d = 0; d < count; ++d) {
    const std::int32_t end = d + 1 < count ? diagonals[d + 1].firstKey : static_cast<std::int32_t>(n);
    diagonals[d].keys = end - diagonals[d].firstKey;
    several[many] = static_cast<std::int32_t>(d);
    many += diagonals[d].keys > 1 ? 1 : 0;
  }
  several.resize(many);
}

int HFPSExpert::findRuns(const char* oligo, int length, bool indexed) {
  mRunCount = 0;
  if (oligo == nullptr || length < mWordSize || mTemplate == nullptr) return 0;
  mOligo = oligo;
  mOligoLength = length;
  mFamily = nullptr;  // stage 1 alone: no family chosen, every hit is collected
  const int runs = scanDiagonals(indexed);
  mOligo = nullptr;
  return runs;
}

int HFPSExpert::scanDiagonals(bool indexed) {
  std::size_t slots = static_cast<std::size_t>(std::max(mOligoLength, 1));
  if (indexed) slots = std::bit_ceil(slots);  // the replay's ring (see there)
  mSlots.assign(slots, DiagonalSlot{});
  for (DiagonalRun& r : mRuns) r.score = 0;
  mLowestRunIndex = 0;
  mLowestRunScore = 0;
  mRunCount = 0;
  if (mOligo == nullptr || mOligoLength < mWordSize || mTemplate == nullptr) return 0;
  if (indexed) {
    if (!mTemplateIndexed) buildTemplateIndex();
    replayIndexedHits();
  } else {
    buildWordIndex();
    scanLiteral();
  }
  for (const DiagonalRun& r : mRuns)
    if (r.score > mMinRunScore) ++mRunCount;
  return mRunCount;
}

// ---- stage 2: banded alignment around a diagonal --------------------------------------------

void HFPSExpert::selectFamily() {
  // The family of the oligo: one whose letters and the oligo's agree as far as the shorter
  // goes (rows of a band and words of the oligo depend only on the letters up to them).
  const auto length = static_cast<std::size_t>(mOligoLength);
  if (mFamily == nullptr || !samePrefix(*mFamily, length)) {
    mFamily = nullptr;
    for (BandFamily& f : mFamilies)
      if (!f.letters.empty() && samePrefix(f, length)) mFamily = &f;
    if (mFamily == nullptr) {  // a new family in the least recently used place
      BandFamily* oldest = &mFamilies[0];
      for (BandFamily& f : mFamilies)
        if (f.lastUse < oldest->lastUse) oldest = &f;
      oldest->forget();
      mFamily = oldest;
    }
  }
  BandFamily& family = *mFamily;
  family.lastUse = ++mFamilyClock;
  // The family grows to the letters of expectLonger when the oligo begins them and its own
  // letters agree with them as far as they go; otherwise to the oligo.
  const std::string& longer = mLonger;
  if (longer.size() > length && longer.size() > family.letters.size() &&
      std::memcmp(longer.data(), mOligo, length) == 0 &&
      std::memcmp(longer.data(), family.letters.data(), family.letters.size()) == 0)
    family.letters.assign(longer);
  else if (family.letters.size() < length)
    family.letters.assign(mOligo, length);
  mLonger.clear();
}

HFPSExpert::BandState& HFPSExpert::bandOf(std::int32_t i0, std::int32_t j0) {
  BandFamily& family = *mFamily;
  const std::int32_t delta = j0 - i0;
  for (std::size_t i = 0; i < family.deltas.size(); ++i)
    if (family.deltas[i] == delta) return family.bands[i];
  if (family.deltas.size() >= kMaxBandsPerFamily) {
    family.deltas.clear();
    forgetRunBands();
  }
  family.deltas.push_back(delta);
  if (family.bands.size() < family.deltas.size()) family.bands.emplace_back();
  BandState& band = family.bands[family.deltas.size() - 1];
  band.ended = false;
  band.rows.clear();
  band.tracedRow = -1;
  std::fill(std::begin(band.last), std::end(band.last), 0);
  band.lastDiagonal = 0;
  band.lastUp = 0;
  const std::int32_t J = mTemplateLength;
  band.width = std::min(J - j0, kBandWidth);
  const std::int32_t half = band.width / 2;
  band.shift = (band.width % 2 == 1 && i0 > half) ? band.width - half : half;
  band.firstRow = std::max(i0 - half, 0);
  return band;
}

bool HFPSExpert::samePrefix(const BandFamily& f, std::size_t length) const {
  const std::size_t n = std::min(f.letters.size(), length);
  return std::memcmp(f.letters.data(), mOligo, n) == 0;
}

HFPSExpert::BandRow HFPSExpert::bestSoFar(const BandState& band) {
  return band.rows.empty() ? BandRow{0, 0, 0, 0, 0, 0} : band.rows.back();
}

void HFPSExpert::extendBand(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow) {
  if (!mVectorBands || !extendBandByRow(band, i0, j0, untilRow)) extendBandByCell(band, i0, j0, untilRow);
}

const std::int8_t* HFPSExpert::letterScores(int oligoLetter) {
  std::vector<std::int8_t>& scores = mLetterScores[static_cast<std::size_t>(oligoLetter)];
  const auto J = static_cast<std::size_t>(mTemplateLength);
  if (scores.size() != J + 2 * kBandWidth) {
    scores.assign(J + 2 * kBandWidth, 0);
    const std::int16_t* row = mScores + 16 * oligoLetter;
    for (std::size_t j = 0; j < J; ++j)
      scores[j + kBandWidth] = static_cast<std::int8_t>(row[nucleotideIndex(mTemplate[j])]);
  }
  return scores.data() + kBandWidth;
}

#if defined(__SSE2__)
namespace {
// Sixteen 16-bit lanes in two registers moved S lanes up (lane b takes lane b - S), the
// first S lanes taken from `fill`.
template <int S>
inline void lanesDown(__m128i lo, __m128i hi, __m128i fill, __m128i& outLo, __m128i& outHi) {
  if constexpr (S == 8) {
    outLo = fill;
    outHi = lo;
  } else {
    outLo = _mm_or_si128(_mm_slli_si128(lo, 2 * S), _mm_srli_si128(fill, 16 - 2 * S));
    outHi = _mm_or_si128(_mm_slli_si128(hi, 2 * S), _mm_srli_si128(lo, 16 - 2 * S));
  }
}
}  // namespace
#endif

// Sixteen band cells at a time, as 16-bit lanes (two registers of eight): the diagonal and up
// candidates and their best with 0 for the whole row at once; the left candidates, which
// chain along the row, for the whole row in a few doubling steps, and only when some cell
// could be reached from its left; then the cells, their move bits and the row's best cell at
// once. The cells are those of the cell-by-cell loop: the lanes outside the computed cells
// are kept at 0 with no move bits (the loop leaves them untouched; no later row reads them).
// Needs SSE2 and cells that fit 16 bits (at most 12 a row); false otherwise, with nothing
// done.
bool HFPSExpert::extendBandByRow(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow) {
#if defined(__SSE2__)
  static_assert(kBandWidth == 16, "two registers of eight 16-bit lanes");
  if (mOligoLength > 2000) return false;
  const char* const oligo = mOligo;
  alignas(16) std::int16_t prev[kBandWidth];
  for (std::int32_t b = 0; b < kBandWidth; ++b) prev[b] = static_cast<std::int16_t>(band.last[b]);
  __m128i prevLo = _mm_load_si128(reinterpret_cast<const __m128i*>(prev));
  __m128i prevHi = _mm_load_si128(reinterpret_cast<const __m128i*>(prev + 8));
  const auto computed = static_cast<std::int32_t>(band.rows.size());
  const BandRow resumed = bestSoFar(band);
  std::int32_t best = resumed.bestScore;
  std::int32_t bestRow = resumed.bestRow;
  std::int32_t bestColumn = resumed.bestColumn;
  std::uint32_t prevDiagonal = band.lastDiagonal;
  std::uint32_t prevUp = band.lastUp;
  if (untilRow > band.firstRow + computed) band.rows.reserve(static_cast<std::size_t>(untilRow - band.firstRow));
  // The score tables of the oligo letters met so far in these rows.
  const std::int8_t* letterTables[16] = {};
  auto tableOfRow = [&](std::int32_t R) {
    const int letter = nucleotideIndex(oligo[R]);
    const std::int8_t*& table = letterTables[letter];
    if (table == nullptr) table = letterScores(letter);
    return table;
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i laneBitsLo = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
  const __m128i laneBitsHi = _mm_setr_epi16(256, 512, 1024, 2048, 4096, 8192, 16384, -32768);
  // The lanes of the row above whose cell has the up bit and not the diagonal bit, kept as
  // lane masks from row to row (no round trip through the bits on the rows' chain).
  const __m128i extendBits = _mm_set1_epi16(static_cast<std::int16_t>(prevUp & ~prevDiagonal));
  __m128i extendsLo = _mm_cmpeq_epi16(_mm_and_si128(extendBits, laneBitsLo), laneBitsLo);
  __m128i extendsHi = _mm_cmpeq_epi16(_mm_and_si128(extendBits, laneBitsHi), laneBitsHi);
  const __m128i gapOpen = _mm_set1_epi16(static_cast<std::int16_t>(kGapOpen));
  const __m128i gapSaving = _mm_set1_epi16(static_cast<std::int16_t>(kGapOpen - kGapExtend));
  const __m128i reach = _mm_set1_epi16(static_cast<std::int16_t>(kGapOpen));
  // Sign-extends eight bytes to eight 16-bit lanes.
  auto widen = [](__m128i bytes) { return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8); };
  auto bitsOf = [](__m128i lo, __m128i hi) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
  };
  // The rows' score bytes lie in the letters' tables around a random template position:
  // fetched before the rows, their loads do not wait on one another.
  for (std::int32_t R = band.firstRow + computed; R < untilRow; ++R) {
    RowSpan span;
    if (!rowSpan(band, i0, j0, R, span)) break;
    const std::int8_t* table = tableOfRow(R);
    _mm_prefetch(reinterpret_cast<const char*>(table + span.base), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(table + span.base + 15), _MM_HINT_T0);
  }
  for (std::int32_t R = band.firstRow + computed; R < untilRow; ++R) {
    RowSpan span;
    if (!rowSpan(band, i0, j0, R, span)) {
      band.ended = true;
      break;
    }
    const std::int32_t base = span.base, bFirst = span.first, bLast = span.last;
    const std::uint32_t range = bFirst <= bLast ? ((2u << bLast) - 1u) & ~((1u << bFirst) - 1u) : 0u;
    // base >= -kBandWidth and base + kBandWidth <= J + kBandWidth - 2: inside the padding.
    const std::int8_t* scores = tableOfRow(R) + base;
    const __m128i scoreBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scores));
    const __m128i diagonalLo = _mm_add_epi16(prevLo, widen(scoreBytes));
    const __m128i diagonalHi = _mm_add_epi16(prevHi, widen(_mm_srli_si128(scoreBytes, 8)));
    // Up: the cell above, one lane to the right in the row buffer.
    const __m128i aboveLo = _mm_or_si128(_mm_srli_si128(prevLo, 2), _mm_slli_si128(prevHi, 14));
    const __m128i aboveHi = _mm_srli_si128(prevHi, 2);
    // The cells above that continue an up gap (up bit without the diagonal bit), one lane to
    // the right as the cells above are.
    const __m128i upExtendLo = _mm_or_si128(_mm_srli_si128(extendsLo, 2), _mm_slli_si128(extendsHi, 14));
    const __m128i upExtendHi = _mm_srli_si128(extendsHi, 2);
    const __m128i upLo = _mm_add_epi16(_mm_sub_epi16(aboveLo, gapOpen), _mm_and_si128(upExtendLo, gapSaving));
    const __m128i upHi = _mm_add_epi16(_mm_sub_epi16(aboveHi, gapOpen), _mm_and_si128(upExtendHi, gapSaving));
    const __m128i restLo = _mm_max_epi16(_mm_max_epi16(diagonalLo, upLo), zero);
    const __m128i restHi = _mm_max_epi16(_mm_max_epi16(diagonalHi, upHi), zero);
    // The computed cells of the row (the others are 0 with no move bits).
    const __m128i rangeBroadcast = _mm_set1_epi16(static_cast<std::int16_t>(range));
    const __m128i inLo = _mm_cmpeq_epi16(_mm_and_si128(rangeBroadcast, laneBitsLo), laneBitsLo);
    const __m128i inHi = _mm_cmpeq_epi16(_mm_and_si128(rangeBroadcast, laneBitsHi), laneBitsHi);
    // While every cell so far is at most the cost of opening a gap, no left candidate is
    // positive: a cell takes its left candidate only after one above it.
    __m128i leftLo = _mm_set1_epi16(static_cast<std::int16_t>(-kGapOpen));
    __m128i leftHi = leftLo;
    const std::uint32_t reaching =
        bitsOf(_mm_cmpgt_epi16(restLo, reach), _mm_cmpgt_epi16(restHi, reach)) & range;
    if (reaching != 0) {
      // A cell's left candidate continues its left neighbour's gap (8 less) when that
      // neighbour took its own left candidate: when it was above the rest, or equal to it
      // with the rest positive and not the diagonal candidate (the neighbour then has the
      // left bit without the diagonal bit); otherwise it opens one from the neighbour's rest
      // (24 less). The cells left of the row's first are 0: their rest is taken as 0.
      const auto tieExtends = [&](__m128i rest, __m128i diagonal) {
        return _mm_andnot_si128(_mm_cmpeq_epi16(rest, diagonal), _mm_cmpgt_epi16(rest, zero));
      };
      const __m128i ownLo = _mm_and_si128(restLo, inLo);
      const __m128i ownHi = _mm_and_si128(restHi, inHi);
      // Continue when the left candidate is above this (the rest, 1 less when a tie extends).
      const __m128i thresholdLo = _mm_add_epi16(ownLo, tieExtends(ownLo, diagonalLo));
      const __m128i thresholdHi = _mm_add_epi16(ownHi, tieExtends(ownHi, diagonalHi));
      const __m128i openedLo = _mm_sub_epi16(ownLo, gapOpen);
      const __m128i openedHi = _mm_sub_epi16(ownHi, gapOpen);
      // Lane 0 (left of every computed cell) opens from 0. A gap opened into lane a, with
      // value O(a - 1), continues into lane b while it stays above the thresholds on the way:
      // in terms of W(a) = O(a - 1) + 8a and U(c) = threshold(c) + 8c, while W(a) > U(c) for
      // a <= c < b. A gap that continues is always above one opened where it passes (U(c) is
      // at least W(c + 1) + 15), so lane b's candidate belongs to the highest W(a) among the
      // gaps that reach b: left(b) = that W(a) - 8b. First the common row where no gap goes
      // on (every candidate an opened one); otherwise that highest W in four doubling steps,
      // each taking the best W from s lanes to the left where it passes the highest U in
      // between.
      lanesDown<1>(openedLo, openedHi, _mm_set1_epi16(static_cast<std::int16_t>(-kGapOpen)), leftLo, leftHi);
      if (bitsOf(_mm_cmpgt_epi16(leftLo, thresholdLo), _mm_cmpgt_epi16(leftHi, thresholdHi)) != 0) {
        const __m128i extend = _mm_set1_epi16(static_cast<std::int16_t>(kGapExtend));
        const __m128i stepLo = _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), extend);
        const __m128i stepHi = _mm_mullo_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), extend);
        const __m128i never = _mm_set1_epi16(std::numeric_limits<std::int16_t>::min());
        const __m128i always = _mm_set1_epi16(std::numeric_limits<std::int16_t>::max());
        // W by lane, and the highest U a gap from the lane before must pass (none before lane 0).
        __m128i bestLo = _mm_add_epi16(leftLo, stepLo);
        __m128i bestHi = _mm_add_epi16(leftHi, stepHi);
        __m128i passLo, passHi;
        lanesDown<1>(_mm_add_epi16(thresholdLo, stepLo), _mm_add_epi16(thresholdHi, stepHi), always, passLo, passHi);
        const auto doubling = [&]<int S>() {
          __m128i fromLo, fromHi;
          lanesDown<S>(bestLo, bestHi, never, fromLo, fromHi);
          const __m128i reachesLo = _mm_cmpgt_epi16(fromLo, passLo);
          const __m128i reachesHi = _mm_cmpgt_epi16(fromHi, passHi);
          bestLo = _mm_max_epi16(bestLo, _mm_or_si128(_mm_and_si128(reachesLo, fromLo), _mm_andnot_si128(reachesLo, never)));
          bestHi = _mm_max_epi16(bestHi, _mm_or_si128(_mm_and_si128(reachesHi, fromHi), _mm_andnot_si128(reachesHi, never)));
          if constexpr (S < 8) {
            __m128i beforeLo, beforeHi;
            lanesDown<S>(passLo, passHi, always, beforeLo, beforeHi);
            passLo = _mm_max_epi16(passLo, beforeLo);
            passHi = _mm_max_epi16(passHi, beforeHi);
          }
        };
        doubling.template operator()<1>();
        doubling.template operator()<2>();
        doubling.template operator()<4>();
        doubling.template operator()<8>();
        leftLo = _mm_sub_epi16(bestLo, stepLo);
        leftHi = _mm_sub_epi16(bestHi, stepHi);
      }
    }
    // The cells, 0 outside the computed ones.
    const __m128i cellLo = _mm_and_si128(_mm_max_epi16(restLo, leftLo), inLo);
    const __m128i cellHi = _mm_and_si128(_mm_max_epi16(restHi, leftHi), inHi);
    const __m128i scoredLo = _mm_cmpgt_epi16(cellLo, zero);
    const __m128i scoredHi = _mm_cmpgt_epi16(cellHi, zero);
    const std::uint32_t scored = bitsOf(scoredLo, scoredHi);
    const std::uint32_t leftBits = scored & bitsOf(_mm_cmpeq_epi16(cellLo, leftLo), _mm_cmpeq_epi16(cellHi, leftHi));
    const __m128i upLanesLo = _mm_and_si128(scoredLo, _mm_cmpeq_epi16(cellLo, upLo));
    const __m128i upLanesHi = _mm_and_si128(scoredHi, _mm_cmpeq_epi16(cellHi, upHi));
    const __m128i diagonalLanesLo = _mm_and_si128(scoredLo, _mm_cmpeq_epi16(cellLo, diagonalLo));
    const __m128i diagonalLanesHi = _mm_and_si128(scoredHi, _mm_cmpeq_epi16(cellHi, diagonalHi));
    const std::uint32_t upBits = bitsOf(upLanesLo, upLanesHi);
    const std::uint32_t diagonalBits = bitsOf(diagonalLanesLo, diagonalLanesHi);
    extendsLo = _mm_andnot_si128(diagonalLanesLo, upLanesLo);
    extendsHi = _mm_andnot_si128(diagonalLanesHi, upLanesHi);
    // The row's best: the first of its highest cells, when above the best so far.
    __m128i m = _mm_max_epi16(cellLo, cellHi);
    m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
    const std::int32_t rowBest = static_cast<std::int16_t>(_mm_cvtsi128_si32(m));
    if (rowBest > best) {
      const __m128i highest = _mm_set1_epi16(static_cast<std::int16_t>(rowBest));
      const std::uint32_t at = bitsOf(_mm_cmpeq_epi16(cellLo, highest), _mm_cmpeq_epi16(cellHi, highest));
      best = rowBest;
      bestRow = R;
      bestColumn = base + std::countr_zero(at);
    }
    band.rows.push_back(BandRow{diagonalBits, leftBits, upBits, best, bestRow, bestColumn});
    prevDiagonal = diagonalBits;
    prevUp = upBits;
    prevLo = cellLo;
    prevHi = cellHi;
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(prev), prevLo);
  _mm_store_si128(reinterpret_cast<__m128i*>(prev + 8), prevHi);
  for (std::int32_t b = 0; b < kBandWidth; ++b) band.last[b] = prev[b];
  band.lastDiagonal = prevDiagonal;
  band.lastUp = prevUp;
  return true;
#else
  (void)band, (void)i0, (void)j0, (void)untilRow;
  return false;
#endif
}

void HFPSExpert::extendBandByCell(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow) {
  const std::int32_t J = mTemplateLength;
  // Locals rather than members in the loop: the compiler would otherwise reload every member
  // after each store into the band's arrays.
  const char* const oligo = mOligo;
  if (mTemplateIndices.size() != static_cast<std::size_t>(J)) {
    mTemplateIndices.resize(static_cast<std::size_t>(J));
    for (std::int32_t j = 0; j < J; ++j)
      mTemplateIndices[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(nucleotideIndex(mTemplate[j]));
  }
  const std::uint8_t* const text = mTemplateIndices.data();  // nucleotideIndex of each letter
  std::int32_t rowBuffers[2][kBandWidth];
  std::memcpy(rowBuffers[0], band.last, sizeof band.last);
  std::memset(rowBuffers[1], 0, sizeof rowBuffers[1]);
  std::int32_t* prev = rowBuffers[0];
  std::int32_t* cur = rowBuffers[1];
  const auto computed = static_cast<std::int32_t>(band.rows.size());
  const BandRow resumed = bestSoFar(band);
  std::int32_t best = resumed.bestScore;
  std::int32_t bestRow = resumed.bestRow;
  std::int32_t bestColumn = resumed.bestColumn;
  std::uint32_t prevDiagonal = band.lastDiagonal;
  std::uint32_t prevUp = band.lastUp;
  for (std::int32_t R = band.firstRow + computed; R < untilRow; ++R) {
    RowSpan span;
    if (!rowSpan(band, i0, j0, R, span)) {
      band.ended = true;
      break;
    }
    const std::int32_t base = span.base, bFirst = span.first, bLast = span.last;
    std::uint32_t diagonalBits = 0;
    std::uint32_t leftBits = 0;
    std::uint32_t upBits = 0;
    if (bFirst <= bLast) cur[bFirst - 1] = 0;
    const std::int16_t* scores = mScores + 16 * nucleotideIndex(oligo[R]);
    // Everything that comes from the row above first: the diagonal and up candidates.
    // An up (left) neighbour extends a gap when it has the up (left) bit without the
    // diagonal bit: the gap then costs 8 instead of 24.
    const std::uint32_t upExtends = prevUp & ~prevDiagonal;
    std::int32_t diagonal[kBandWidth];
    std::int32_t up[kBandWidth];
    for (std::int32_t b = bFirst; b <= bLast; ++b) {
      diagonal[b] = prev[b] + scores[text[base + b]];
      up[b] = prev[b + 1] - kGapOpen + static_cast<std::int32_t>((upExtends >> (b + 1)) & 1u) * (kGapOpen - kGapExtend);
    }
    // Then along the row, where each cell depends on its left neighbour.
    std::int32_t leftCell = cur[bFirst - 1];
    std::uint32_t leftExtends = 0;  // the cell left of the first has no move bits
    for (std::int32_t b = bFirst; b <= bLast; ++b) {
      const std::int32_t left = leftCell - kGapOpen + static_cast<std::int32_t>(leftExtends) * (kGapOpen - kGapExtend);
      const std::int32_t dg = diagonal[b];
      const std::int32_t u = up[b];
      const std::int32_t cell = larger(larger(0, dg), larger(left, u));
      cur[b] = cell;
      const std::uint32_t scored = cell > 0;
      const std::uint32_t isLeft = scored & static_cast<std::uint32_t>(cell == left);
      const std::uint32_t isDiagonal = scored & static_cast<std::uint32_t>(cell == dg);
      leftBits |= isLeft << b;
      upBits |= (scored & static_cast<std::uint32_t>(cell == u)) << b;
      diagonalBits |= isDiagonal << b;
      leftExtends = isLeft & ~isDiagonal;
      leftCell = cell;
      if (cell > best) {  // strictly: the first of equal cells stays the best
        best = cell;
        bestRow = R;
        bestColumn = base + b;
      }
    }
    band.rows.push_back(BandRow{diagonalBits, leftBits, upBits, best, bestRow, bestColumn});
    prevDiagonal = diagonalBits;
    prevUp = upBits;
    std::swap(prev, cur);
  }
  std::memcpy(band.last, prev, sizeof band.last);
  band.lastDiagonal = prevDiagonal;
  band.lastUp = prevUp;
}

// The missing rows of several runs' bands at once. A band's cells chain along its row (each
// cell's left candidate needs its left neighbour), so one band a row at a time waits on that
// chain; bands side by side, one per 16-bit lane, take a row's cells one band cell after
// another, with no chain between the bands. It applies to bands of width 16 whose next rows
// lie wholly inside the template (band cells 1 to 14 computed in each) up to the oligo's
// end; those of a run list are prepared together, up to eight of those that share the next
// row most of them share. The cells, move bits and best cells are those of a band computed on
// its own.
void HFPSExpert::prepareBands(const int* runs, int count) {
#if defined(__SSE2__)
  // Cells stay below 12 x 170 = 2,040 (see extendBandsAcross).
  if (!mVectorBands || count < 2 || mOligoLength > 170 || mFamily == nullptr) return;
  BandFamily& family = *mFamily;
  // bandOf would forget the family's bands past this many.
  if (family.deltas.size() + static_cast<std::size_t>(count) >= kMaxBandsPerFamily) return;
  const std::int32_t m = mOligoLength;
  // The distinct bands of the runs that can go side by side: by index in the family (a new
  // band may move the others, so no references are kept), with their next row and the
  // template column of that row's band cell 0 (one more each row).
  std::array<std::size_t, kCapacity> index{};
  std::array<std::int32_t, kCapacity> nexts{}, baseOf{};
  int fit = 0;
  for (int k = 0; k < count && k < kCapacity; ++k) {
    std::int32_t i0, j0;
    bandStart(mRuns[static_cast<std::size_t>(runs[k])], i0, j0);
    const BandState& band = bandOf(i0, j0);
    const auto at = static_cast<std::size_t>(&band - family.bands.data());
    mRunBands[static_cast<std::size_t>(runs[k])] = static_cast<std::int32_t>(at);
    if (std::find(index.begin(), index.begin() + fit, at) != index.begin() + fit) continue;
    const std::int32_t next = band.firstRow + static_cast<std::int32_t>(band.rows.size());
    if (band.ended || band.width != kBandWidth || next >= m) continue;
    // Every row up to the oligo's end computes band cells 1 to 14 (the span moves one column
    // a row, so the first and the last row tell).
    RowSpan first, last;
    if (!rowSpan(band, i0, j0, next, first) || first.first != 1 || !rowSpan(band, i0, j0, m - 1, last) ||
        last.last != kBandWidth - 2)
      continue;
    index[static_cast<std::size_t>(fit)] = at;
    nexts[static_cast<std::size_t>(fit)] = next;
    baseOf[static_cast<std::size_t>(fit)] = first.base;
    ++fit;
  }
  // The next row most of them share.
  std::int32_t from = -1;
  int most = 0;
  for (int f = 0; f < fit; ++f) {
    const std::int32_t next = nexts[static_cast<std::size_t>(f)];
    const auto sharing = static_cast<int>(std::count(nexts.begin(), nexts.begin() + fit, next));
    if (sharing > most) {
      most = sharing;
      from = next;
    }
  }
  if (most < 2) return;
  BandState* lanes[kBandsAcross] = {};
  std::int32_t bases[kBandsAcross] = {};
  int n = 0;
  for (int f = 0; f < fit && n < kBandsAcross; ++f) {
    if (nexts[static_cast<std::size_t>(f)] != from) continue;
    lanes[n] = &family.bands[index[static_cast<std::size_t>(f)]];
    bases[n] = baseOf[static_cast<std::size_t>(f)];
    ++n;
  }
  extendBandsAcross(lanes, bases, n, from, m);
#else
  (void)runs, (void)count;
#endif
}

void HFPSExpert::extendBandsAcross(BandState* const* bands, const std::int32_t* bases, int n, std::int32_t from,
                                   std::int32_t until) {
#if defined(__SSE2__)
  static_assert(kBandWidth == 16 && kBandsAcross == 8, "eight bands of 16 cells in 16-bit lanes");
  const char* const oligo = mOligo;
  // By band cell, a lane per band: the cells of the row above and whether each continues an
  // up gap (the up bit without the diagonal bit).
  alignas(16) std::int16_t cells[kBandWidth][kBandsAcross] = {};
  alignas(16) std::int16_t extends[kBandWidth][kBandsAcross] = {};
  alignas(16) std::int16_t best[kBandsAcross] = {};
  std::int32_t resumedRow[kBandsAcross] = {}, resumedColumn[kBandsAcross] = {};
  for (int l = 0; l < n; ++l) {
    BandState& band = *bands[l];
    const std::uint32_t upGap = band.lastUp & ~band.lastDiagonal;
    for (int b = 0; b < kBandWidth; ++b) {
      cells[b][l] = static_cast<std::int16_t>(band.last[b]);
      extends[b][l] = static_cast<std::int16_t>(((upGap >> b) & 1u) ? -1 : 0);
    }
    const BandRow resumed = bestSoFar(band);
    best[l] = static_cast<std::int16_t>(resumed.bestScore);
    resumedRow[l] = resumed.bestRow;
    resumedColumn[l] = resumed.bestColumn;
    band.rows.reserve(band.rows.size() + static_cast<std::size_t>(until - from));
  }
  // The rows' score bytes lie around random template positions, in the tables of the oligo's
  // letters: fetched before the rows, so that their loads do not wait on one another.
  const std::int8_t* tables[16] = {};
  for (std::int32_t R = from; R < until; ++R) {
    const int letter = nucleotideIndex(oligo[R]);
    if (tables[letter] != nullptr) continue;
    tables[letter] = letterScores(letter);
    for (int l = 0; l < n; ++l) {
      const std::int32_t end = bases[l] + (until - from) + kBandWidth - 1;  // the last byte read
      for (std::int32_t at = bases[l]; at < end; at += 64)
        _mm_prefetch(reinterpret_cast<const char*>(tables[letter] + at), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(tables[letter] + end), _MM_HINT_T0);
    }
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i gapOpen = _mm_set1_epi16(static_cast<std::int16_t>(-kGapOpen));
  const __m128i gapSaving = _mm_set1_epi16(static_cast<std::int16_t>(kGapOpen - kGapExtend));
  // By band cell: the cells of the row above and the up candidates they give the row below.
  __m128i P[kBandWidth], Q[kBandWidth];
  for (int b = 0; b < kBandWidth; ++b) {
    P[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(cells[b]));
    Q[b] = _mm_add_epi16(P[b], _mm_add_epi16(_mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(extends[b])),
                                                           gapSaving),
                                             gapOpen));
  }
  __m128i bestScore = _mm_load_si128(reinterpret_cast<const __m128i*>(best));
  __m128i bestPlace = _mm_set1_epi16(-1);  // -1: the best is still the resumed one
  const __m128i gapExtend = _mm_set1_epi16(static_cast<std::int16_t>(kGapExtend));
  // Lanes past n repeat lane 0's scores (their cells are never stored).
  std::int32_t lanePlace[kBandsAcross];
  for (int l = 0; l < kBandsAcross; ++l) lanePlace[l] = (l < n ? bases[l] : bases[0]) - from;
  alignas(16) std::int16_t out[5][kBandsAcross];
  for (std::int32_t R = from; R < until; ++R) {
    const std::int8_t* table = tables[nucleotideIndex(oligo[R])];
    __m128i r[kBandsAcross];
    for (int l = 0; l < kBandsAcross; ++l)
      r[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + lanePlace[l] + R));
    // Bytes by lane to 16-bit lanes by band cell.
    __m128i S[kBandWidth];
    {
      const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpackhi_epi8(r[0], r[1]);
      const __m128i b0 = _mm_unpacklo_epi8(r[2], r[3]), b1 = _mm_unpackhi_epi8(r[2], r[3]);
      const __m128i c0 = _mm_unpacklo_epi8(r[4], r[5]), c1 = _mm_unpackhi_epi8(r[4], r[5]);
      const __m128i d0 = _mm_unpacklo_epi8(r[6], r[7]), d1 = _mm_unpackhi_epi8(r[6], r[7]);
      const __m128i e[4] = {_mm_unpacklo_epi16(a0, b0), _mm_unpackhi_epi16(a0, b0), _mm_unpacklo_epi16(a1, b1),
                            _mm_unpackhi_epi16(a1, b1)};
      const __m128i f[4] = {_mm_unpacklo_epi16(c0, d0), _mm_unpackhi_epi16(c0, d0), _mm_unpacklo_epi16(c1, d1),
                            _mm_unpackhi_epi16(c1, d1)};
      for (int q = 0; q < 4; ++q) {
        const __m128i lo = _mm_unpacklo_epi32(e[q], f[q]);  // band cells 4q and 4q + 1
        const __m128i hi = _mm_unpackhi_epi32(e[q], f[q]);  // 4q + 2 and 4q + 3
        S[4 * q] = _mm_srai_epi16(_mm_unpacklo_epi8(lo, lo), 8);
        S[4 * q + 1] = _mm_srai_epi16(_mm_unpackhi_epi8(lo, lo), 8);
        S[4 * q + 2] = _mm_srai_epi16(_mm_unpacklo_epi8(hi, hi), 8);
        S[4 * q + 3] = _mm_srai_epi16(_mm_unpackhi_epi8(hi, hi), 8);
      }
    }
    __m128i diagonalBits = zero, leftBits = zero, upBits = zero;
    // The row's highest cell and, among equal ones, the first: the cell times 16 plus 15
    // less its band cell, highest (cells stay below 2,048).
    __m128i rowKey = zero;
    // Band cell 0 lies outside the band: 0 with no move bits, so cell 1's left candidate
    // opens a gap from 0. Left and up candidates at or below 0 never count (every cell is
    // at least 0, and a cell of 0 has no move bits), so they may be taken as 0 or as any
    // value at or below it.
    __m128i left = gapOpen;
#pragma GCC unroll 14
    for (int b = 1; b < kBandWidth - 1; ++b) {
      const __m128i diagonal = _mm_add_epi16(P[b], S[b]);
      const __m128i up = Q[b + 1];
      const __m128i rest = _mm_max_epi16(_mm_max_epi16(diagonal, up), zero);
      // The next cell's left candidate continues a gap (8 less) when this cell takes its
      // left candidate with the left bit and without the diagonal bit: when that candidate
      // is at least the rest, and above it where the rest is the diagonal candidate. Otherwise
      // it opens one (24 less). Made off the chain along the row but for one compare.
      const __m128i stops = _mm_cmpgt_epi16(_mm_sub_epi16(rest, _mm_cmpeq_epi16(rest, diagonal)), left);
      const __m128i cell = _mm_max_epi16(rest, left);
      const __m128i opened = _mm_add_epi16(cell, gapOpen);
      const __m128i nextLeft = _mm_max_epi16(opened, _mm_andnot_si128(stops, _mm_sub_epi16(left, gapExtend)));
      // Move bits only where the cell is above 0.
      const __m128i bit = _mm_and_si128(_mm_cmpgt_epi16(cell, zero), _mm_set1_epi16(static_cast<std::int16_t>(1 << b)));
      const __m128i isDiagonal = _mm_cmpeq_epi16(cell, diagonal);
      const __m128i isUp = _mm_cmpeq_epi16(cell, up);
      diagonalBits = _mm_or_si128(diagonalBits, _mm_and_si128(isDiagonal, bit));
      leftBits = _mm_or_si128(leftBits, _mm_and_si128(_mm_cmpeq_epi16(cell, left), bit));
      upBits = _mm_or_si128(upBits, _mm_and_si128(isUp, bit));
      left = nextLeft;
      P[b] = cell;  // the cells above of band cells b and b + 1 are read already
      // The up candidate below it: continuing a gap where the cell has the up bit without
      // the diagonal bit (a cell of 0 may count as one: its candidate is at most 0 either way).
      Q[b] = _mm_add_epi16(opened, _mm_and_si128(_mm_andnot_si128(isDiagonal, isUp), gapSaving));
      rowKey = _mm_max_epi16(rowKey, _mm_or_si128(_mm_slli_epi16(cell, 4), _mm_set1_epi16(static_cast<std::int16_t>(15 - b))));
    }
    // Strictly higher than the best so far: the first of equal cells stays the best. Where a
    // cell is the best: its row (from `from`) times 16 plus its band cell.
    const __m128i rowBest = _mm_srai_epi16(rowKey, 4);
    const __m128i higher = _mm_cmpgt_epi16(rowBest, bestScore);
    bestScore = _mm_max_epi16(bestScore, rowBest);
    const __m128i place = _mm_sub_epi16(_mm_set1_epi16(static_cast<std::int16_t>((R - from) * kBandWidth + 15)),
                                        _mm_and_si128(rowKey, _mm_set1_epi16(15)));
    bestPlace = _mm_or_si128(_mm_and_si128(higher, place), _mm_andnot_si128(higher, bestPlace));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), diagonalBits);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1]), leftBits);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[2]), upBits);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[3]), bestScore);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[4]), bestPlace);
    for (int l = 0; l < n; ++l) {
      BandRow& to = bands[l]->rows.emplace_back();
      to.diagonalBits = static_cast<std::uint16_t>(out[0][l]);
      to.leftBits = static_cast<std::uint16_t>(out[1][l]);
      to.upBits = static_cast<std::uint16_t>(out[2][l]);
      to.bestScore = out[3][l];
      const std::int32_t place = out[4][l];
      if (place < 0) {
        to.bestRow = resumedRow[l];
        to.bestColumn = resumedColumn[l];
      } else {
        to.bestRow = from + place / kBandWidth;
        to.bestColumn = bases[l] + place / kBandWidth + place % kBandWidth;
      }
    }
  }
  for (int b = 0; b < kBandWidth; ++b) _mm_store_si128(reinterpret_cast<__m128i*>(cells[b]), P[b]);
  for (int l = 0; l < n; ++l) {
    BandState& band = *bands[l];
    for (int b = 0; b < kBandWidth; ++b) band.last[b] = cells[b][l];
    if (until > from) {
      band.lastDiagonal = band.rows.back().diagonalBits;
      band.lastUp = band.rows.back().upBits;
    }
  }
  mRowsAcross += static_cast<std::int64_t>(until - from) * n;
#else
  (void)bands, (void)bases, (void)n, (void)from, (void)until;
#endif
}

bool HFPSExpert::bandedAlign(std::int32_t i0, std::int32_t j0, int run) {
  // The band's rows are those of a band of any oligo with the same letters up to them: kept
  // per family of oligos (one a prefix of the other) and diagonal, and only the missing rows
  // are computed. The first computed row starts from zero cells, each row from the one
  // above; the best cell is the first of the highest cells in row order, so the best after
  // row R is that of an oligo ending at R.
  const std::int32_t known = mRunBands[static_cast<std::size_t>(run)];
  BandState& band = known >= 0 ? mFamily->bands[static_cast<std::size_t>(known)] : bandOf(i0, j0);
  const std::int32_t I = mOligoLength;
  if (!band.ended && band.firstRow + static_cast<std::int32_t>(band.rows.size()) < I) extendBand(band, i0, j0, I);
  mBand = &band;
  const std::int32_t rows = std::min(static_cast<std::int32_t>(band.rows.size()), std::max(I - band.firstRow, 0));
  mRowCount = rows;
  if (rows == 0) {
    mBestScore = 0;
    mBestRow = 0;
    mBestColumn = 0;
    return false;
  }
  const BandRow& last = band.rows[static_cast<std::size_t>(rows - 1)];
  mBestScore = last.bestScore;
  mBestRow = last.bestRow;
  mBestColumn = last.bestColumn;
  return last.bestScore > 0;
}

void HFPSExpert::clearBands() {
  for (BandFamily& f : mFamilies) {
    f.forget();
    f.lastUse = 0;
  }
  mFamily = nullptr;
  mBand = nullptr;
  forgetRunBands();
}

void HFPSExpert::traceBack(std::int32_t i0, std::int32_t j0) {
  BandState& band = *mBand;
  if (band.tracedRow == mBestRow && band.tracedColumn == mBestColumn) {
    mStartRow = band.tracedStartRow;
    mStartColumn = band.tracedStartColumn;
    return;
  }
  const std::int32_t h = std::min(mTemplateLength, kBandWidth) / 2;
  const std::int32_t rowMin = std::max(i0 - h, 0);
  const std::int32_t columnMin = std::max(j0 - h, 0);
  std::int32_t R = mBestRow;
  std::int32_t j = mBestColumn;
  mStartRow = R;
  mStartColumn = j;
  // Written back to front: each step lowers the row, the column or both, so the path has at
  // most as many letters as the rows and columns it may cross.
  const auto room = static_cast<std::size_t>(std::max(R - rowMin + 1, 0) + std::max(j - columnMin + 1, 0));
  if (mTraceOligo.size() < room) {
    mTraceOligo.resize(room);
    mTraceTarget.resize(room);
  }
  char* const oligoOut = mTraceOligo.data();
  char* const targetOut = mTraceTarget.data();
  std::size_t at = room;
  const std::int32_t rowEnd = band.firstRow + mRowCount;
  while (R >= rowMin && j >= columnMin) {
    std::uint32_t diagonal = 0, left = 0, up = 0;
    if (R >= band.firstRow && R < rowEnd) {
      const std::int32_t b = j - (j0 + (R - i0) - band.shift);
      if (b >= 0 && b < kBandWidth) {
        const BandRow& row = band.rows[static_cast<std::size_t>(R - band.firstRow)];
        diagonal = (row.diagonalBits >> b) & 1u;
        left = (row.leftBits >> b) & 1u;
        up = (row.upBits >> b) & 1u;
      }
    }
    if (diagonal) {
      --at;
      oligoOut[at] = mOligo[R];
      targetOut[at] = mTemplate[j];
    } else if (left) {
      --at;
      oligoOut[at] = '-';
      targetOut[at] = mTemplate[j];
    } else if (up) {
      --at;
      oligoOut[at] = mOligo[R];
      targetOut[at] = '-';
    } else {
      break;
    }
    mStartRow = R;
    mStartColumn = j;
    if (diagonal) {
      --R;
      --j;
    } else if (left) {
      --j;
    } else {
      --R;
    }
  }
  band.tracedRow = mBestRow;
  band.tracedColumn = mBestColumn;
  band.tracedStartRow = mStartRow;
  band.tracedStartColumn = mStartColumn;
  band.tracedOligo.assign(oligoOut + at, room - at);
  band.tracedTarget.assign(targetOut + at, room - at);
}

void HFPSExpert::extendFlanks(DiagonalRun& run) {
  // The traced path with the letters before it (as far as both strands go) and after the
  // best cell (the rest of the oligo, as far as the template goes).
  const std::int32_t a0 = mStartRow;
  const std::int32_t b0 = mStartColumn;
  const std::int32_t f = std::min(a0, b0);
  const std::int32_t g = std::min(mOligoLength - (mBestRow + 1), mTemplateLength - (mBestColumn + 1));
  const BandState& band = *mBand;
  mAlignedOligo.assign(mOligo + (a0 - f), static_cast<std::size_t>(f));
  mAlignedOligo.append(band.tracedOligo);
  mAlignedOligo.append(mOligo + mBestRow + 1, static_cast<std::size_t>(g));
  mAlignedTarget.assign(mTemplate + (b0 - f), static_cast<std::size_t>(f));
  mAlignedTarget.append(band.tracedTarget);
  mAlignedTarget.append(mTemplate + mBestColumn + 1, static_cast<std::size_t>(g));
  run.siteStart = b0 - f;
  run.siteEnd = mBestColumn + g;
}

// ---- stage 3: scores, duplicates, order -----------------------------------------------------

std::int16_t HFPSExpert::scoreSite(const HFPSSite& site, char orientation, SiteScoring scoring) const {
  if (scoring == SiteScoring::PrimingEfficiency)
    return mPECalculator->actualPE(site.alignedOligo.c_str(), site.alignedTarget.c_str(), orientation);
  const std::size_t length = site.alignedOligo.size();
  if (length == 0) return 0;
  std::size_t same = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (site.alignedOligo[i] == site.alignedTarget[i]) ++same;
  // The fraction in single precision, the percentage in double, rounded halves up (all
  // values are positive): 7 identities in 40 positions are 17.499999.. per cent, so 17.
  const float fraction = static_cast<float>(same) / static_cast<float>(length);
  const double percent = fraction * 100.0;
  return static_cast<std::int16_t>(std::floor(percent + 0.5));
}

void HFPSExpert::finishSites(char orientation, SiteScoring scoring, int kept) {
  for (int i = 0; i < kept; ++i) {
    HFPSSite& s = mSites[static_cast<std::size_t>(i)];
    std::string& oligo = s.alignedOligo;
    std::string& target = s.alignedTarget;
    const int length = static_cast<int>(oligo.size());
    if (orientation == '+') {
      reverseComplementInPlace(oligo.data(), length, mRNA);
      reverseInPlace(target.data(), length);
      for (char& c : target)
        c = scoring == SiteScoring::PrimingEfficiency ? lowerCase(c) : lowerCase(complementBase(c, mRNA));
      std::swap(s.firstPosition, s.secondPosition);
    } else {
      for (char& c : target)
        c = scoring == SiteScoring::PrimingEfficiency ? lowerCase(complementBase(c, mRNA)) : lowerCase(c);
    }
  }
  for (int i = kept; i < kCapacity; ++i) {
    HFPSSite& s = mSites[static_cast<std::size_t>(i)];
    s.alignedOligo.clear();
    s.alignedTarget.clear();
    s.score = 0;
    s.firstPosition = 0;
    s.secondPosition = 0;
  }
}

int HFPSExpert::findSiteRuns(const char* oligo, int length) {
  mOligo = oligo;
  mOligoLength = length;
  if (!mBandReuse) clearBands();
  selectFamily();
  bool indexed = mScanMode == ScanMode::Indexed;
  if (mScanMode == ScanMode::Auto && mSearchesRun > 0) {
    if (!mTemplateIndexed) buildTemplateIndex();
    indexed = countIndexedHits() * 8 < mTemplateLength;
  }
  ++mSearchesRun;
  forgetRunBands();
  return scanDiagonals(indexed);
}

bool HFPSExpert::alignRun(int i, HFPSSite& site) {
  DiagonalRun& run = mRuns[static_cast<std::size_t>(i)];
  std::int32_t i0, j0;
  bandStart(run, i0, j0);
  if (!bandedAlign(i0, j0, i)) return false;  // no cell of the band scores: no site
  traceBack(i0, j0);
  extendFlanks(run);

  site.firstPosition = run.siteStart;
  site.secondPosition = run.siteEnd;
  // A flank cut at a template end: complete the oligo, with '*' under the missing part.
  const std::string_view whole(mOligo, static_cast<std::size_t>(mOligoLength));
  const auto letters = static_cast<std::size_t>(
      static_cast<std::ptrdiff_t>(mAlignedOligo.size()) - std::count(mAlignedOligo.begin(), mAlignedOligo.end(), '-'));
  std::size_t p = std::string_view::npos;
  if (letters < whole.size()) {
    std::string& gapless = mGapless;
    gapless.clear();
    for (char c : mAlignedOligo)
      if (c != '-') gapless.push_back(c);
    p = whole.find(gapless);
  }
  if (p != std::string_view::npos) {
    const std::size_t e = whole.size() - p - letters;
    site.alignedOligo.assign(whole.substr(0, p));
    site.alignedOligo += mAlignedOligo;
    site.alignedOligo += whole.substr(whole.size() - e);
    site.alignedTarget.assign(p, '*');
    site.alignedTarget += mAlignedTarget;
    site.alignedTarget.append(e, '*');
  } else {  // the site takes the strings; their old room serves the next site
    site.alignedOligo.swap(mAlignedOligo);
    site.alignedTarget.swap(mAlignedTarget);
  }
  return true;
}

int HFPSExpert::alignSites(const char* oligo, int length) {
  const int runs = findSiteRuns(oligo, length);
  std::array<int, kCapacity> all{};
  std::iota(all.begin(), all.begin() + runs, 0);
  for (int i = 0; i < runs; i += kBandsAcross) prepareBands(all.data() + i, std::min(kBandsAcross, runs - i));
  int sites = 0;
  for (int i = 0; i < runs; ++i)
    if (alignRun(i, mSites[static_cast<std::size_t>(sites)])) ++sites;
  return sites;
}

namespace {

// Stage 3 over site records (full sites or their keys): sites covering the same interval
// merged, best first, the unscored dropped. Returns the count.
template <typename Record>
void mergeDuplicates(Record* sites, int count) {
  for (int i = 0; i < count; ++i) {
    const Record& a = sites[i];
    if (a.score == 0) continue;
    for (int j = i + 1; j < count; ++j) {
      Record& b = sites[j];
      if (b.score != 0 && b.firstPosition == a.firstPosition && b.secondPosition == a.secondPosition) b.score = 0;
    }
  }
}

template <typename Record>
int mergeAndSort(Record* sites, int count) {
  if (count < 2) return count;
  mergeDuplicates(sites, count);
  // Highest score first, then lowest first position, equal records in their order: a stable
  // insertion sort (at most 20 records; no buffer to allocate).
  const auto before = [](const Record& a, const Record& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.firstPosition < b.firstPosition;
  };
  for (int i = 1; i < count; ++i) {
    if (!before(sites[i], sites[i - 1])) continue;
    Record moving = std::move(sites[i]);
    int j = i;
    for (; j > 0 && before(moving, sites[j - 1]); --j) sites[j] = std::move(sites[j - 1]);
    sites[j] = std::move(moving);
  }
  int zeros = 0;
  for (int i = 0; i < count; ++i)
    if (sites[i].score == 0) ++zeros;
  return count - zeros;
}

// The queries: each looks at the records in index order, considers those scoring above 0 and
// stops after as many of them as the search counted.
template <typename Record>
std::int16_t bestScoreOf(const Record* sites, int records, int count) {
  if (count < 1) return -1;
  std::int16_t best = 0;
  int seen = 0;
  for (int i = 0; i < records; ++i) {
    const Record& s = sites[i];
    if (s.score <= 0) continue;
    best = std::max(best, s.score);
    if (++seen >= count) break;
  }
  return best;
}

template <typename Record>
std::int16_t bestScoreInRangesOf(const Record* sites, int records, int count, const std::int32_t* ranges, int n) {
  if (count < 1) return -1;
  if (ranges == nullptr || n < 2) return 0;
  // Site positions are relative to the template, which starts at the first range's low end
  // (in 64 bits: the ranges come from the caller as they are).
  const std::int64_t origin = ranges[0];
  std::int16_t best = 0;
  int seen = 0;
  for (int r = 0; r < records; ++r) {
    const Record& s = sites[r];
    if (s.score <= 0) continue;
    bool inside = false;
    for (int i = 0; i + 1 < n && !inside; i += 2)
      inside = ranges[i] <= s.firstPosition + origin && s.secondPosition + origin <= ranges[i + 1];
    if (!inside) continue;
    best = std::max(best, s.score);
    if (++seen >= count) break;
  }
  return best;
}

template <typename Record>
std::int16_t secondScoreOf(const Record* sites, int records, int count) {
  if (count < 2) return -1;
  std::int16_t highest = 0;
  std::int16_t second = 0;
  int seen = 0;
  for (int i = 0; i < records; ++i) {
    const Record& s = sites[i];
    if (s.score <= 0) continue;
    if (s.score > highest) {
      second = highest;
      highest = s.score;
    } else if (s.score > second) {
      second = s.score;
    }
    if (++seen >= count) break;
  }
  return second;
}

// What the queries read of a site.
struct SiteKey {
  std::int16_t score = 0;
  std::int32_t firstPosition = 0;
  std::int32_t secondPosition = 0;
};

}  // namespace

bool HFPSExpert::startSearch(const char* oligo, int length, SiteScoring scoring) {
  clearSites();
  mCount = 0;
  mRunCount = 0;
  const int k = mWordSize;
  if (oligo == nullptr || length < k || length < 1 || mTemplate == nullptr || mTemplateLength < k) {
    mLonger.clear();
    return false;
  }
  if (scoring == SiteScoring::PrimingEfficiency && !mPECalculator) usePECalculator();
  return true;
}

int HFPSExpert::searchSites(const char* oligo, int length, char orientation, int limit, SiteScoring scoring) {
  if (!startSearch(oligo, length, scoring)) return 0;
  const int sites = alignSites(oligo, length);
  for (int i = 0; i < sites; ++i) {
    HFPSSite& site = mSites[static_cast<std::size_t>(i)];
    site.score = scoreSite(site, orientation, scoring);
  }
  mCount = mergeAndSort(mSites.data(), sites);
  const int kept = std::max(0, std::min({mCount, limit, kMaxKept}));
  finishSites(orientation, scoring, kept);
  mOligo = nullptr;
  return kept;
}

namespace {

// The query values of one orientation (0: '-', 1: '+') from the keys of a search's sites, as
// the search in that orientation would leave them (limit 20): merged and sorted, the first
// `kept` records, positions swapped for '+', the others zeroed. Returns the count.
int valuesOf(SiteKey* keys, int sites, int o, const std::int32_t* ranges, int n, SiteValues& out) {
  const int count = mergeAndSort(keys, sites);
  const int kept = std::max(0, std::min(count, HFPSExpert::kMaxKept));
  if (kept == 0) return count;  // no site kept: the engine reads 0
  std::array<SiteKey, HFPSExpert::kMaxKept> shown{};
  for (int i = 0; i < kept; ++i) {
    SiteKey& key = shown[static_cast<std::size_t>(i)];
    key = keys[i];
    if (o == 1) std::swap(key.firstPosition, key.secondPosition);
  }
  out.best[o] = bestScoreOf(shown.data(), kept, count);
  out.second[o] = secondScoreOf(shown.data(), kept, count);
  out.bestInRanges[o] = bestScoreInRangesOf(shown.data(), kept, count, ranges, n);
  out.secondInRanges[o] = count < 2 ? std::int16_t{-1} : std::int16_t{0};
  return count;
}

// The best and second values of one orientation from the keys of a search's sites without
// ranges: those of `valuesOf` without sorting (the queries read every record with a score,
// and those are the count once the duplicates are merged; a lone site counts whatever its
// score).
void topValuesOf(SiteKey* keys, int sites, int o, SiteValues& out) {
  int count = sites;
  if (sites >= 2) {
    mergeDuplicates(keys, sites);
    count = static_cast<int>(std::count_if(keys, keys + sites, [](const SiteKey& key) { return key.score != 0; }));
  }
  if (count == 0) return;  // no site kept: the engine reads 0
  out.best[o] = bestScoreOf(keys, sites, count);
  out.second[o] = secondScoreOf(keys, sites, count);
}

}  // namespace

void HFPSExpert::searchSiteValues(const char* oligo, int length, SiteScoring scoring, const std::int32_t* ranges,
                                  int n, SiteValues& out) {
  out = SiteValues{};
  if (!startSearch(oligo, length, scoring)) return;
  const int sites = alignSites(oligo, length);
  mOligo = nullptr;
  // The scores of the sites in both orientations (a homology score does not depend on it).
  for (int i = 0; i < sites; ++i) {
    HFPSSite& site = mSites[static_cast<std::size_t>(i)];
    site.score = scoreSite(site, '-', scoring);
    mPlusScores[static_cast<std::size_t>(i)] =
        scoring == SiteScoring::Homology ? site.score : scoreSite(site, '+', scoring);
  }
  std::array<SiteKey, kCapacity> keys{};
  int count = 0;
  for (int o = 0; o < 2; ++o) {
    for (int i = 0; i < sites; ++i) {
      const HFPSSite& site = mSites[static_cast<std::size_t>(i)];
      SiteKey& key = keys[static_cast<std::size_t>(i)];
      key.score = o == 0 ? site.score : mPlusScores[static_cast<std::size_t>(i)];
      key.firstPosition = site.firstPosition;
      key.secondPosition = site.secondPosition;
    }
    count = valuesOf(keys.data(), sites, o, ranges, n, out);
  }
  // The finder is left as after the search in '+' and `clearSites`.
  clearSites();
  mCount = count;
}

bool HFPSExpert::withinReach(std::int32_t diagonal, std::int32_t m, std::int32_t templateLength, std::int32_t first,
                             std::int32_t second) {
  // A site's first position is that of the start of its trace-back, carried to the oligo's
  // start along its diagonal (template column minus oligo row); its second that of the best
  // cell, carried to the oligo's end; both stop at the template's ends. Both cells are cells
  // of the band, which lies within half its width of the run's diagonal (a whole width is
  // allowed for here).
  const std::int64_t delta = std::int64_t{diagonal} - (m - 1);
  const std::int64_t lastColumn = std::int64_t{templateLength} - 1;
  return first >= std::max<std::int64_t>(delta - kBandWidth, 0) && first <= std::max<std::int64_t>(delta + kBandWidth, 0) &&
         second >= std::min(delta - kBandWidth + m - 1, lastColumn) &&
         second <= std::min(delta + kBandWidth + m - 1, lastColumn);
}

// An oligo whose letters all occur, one for one, at template positions t0 .. t0 + m - 1 (an
// exact copy of its site letters elsewhere, as in an inverted repeat), has that copy as a
// site of the search when it is the only word-hit diagonal within a band width of the copy's,
// and fewer than kCapacity diagonals are copies of all of its words. For an oligo of at most
// k x k + 2k letters a diagonal's run score is at most k per letter it spans, k x m only
// where its words all hit, so the copy's run has the highest score there is and enters the
// run list unless kCapacity others score as much, and no later run takes its place. Its band
// holds the path of the copy, whose score is the sum of each row's highest (every oligo
// letter scores against itself above any other letter), and no other path reaches it in
// the band (that would be another copy within the band): the best cell is the copy's last,
// each cell on the way has its diagonal bit, and the trace-back walks back to the oligo's
// first letter. The site is the oligo over the copy, first position t0, second t0 + m - 1.
// No other run lies within reach of that interval, so none merges it away (copies at a
// band width or less from a template end are left to the search). Its score in an
// orientation is then a site value, and when it lies above the threshold the best value is
// known to lie there too. Only for the scan modes that replay or choose (the literal scan
// is the reference) and for oligos of the letters A, C, G and T/U.
bool HFPSExpert::copySiteValuesAbove(const char* oligo, int length, std::int32_t threshold, const bool wanted[2],
                                     SiteScoring scoring, SiteValues& out) {
  const std::int32_t k = mWordSize;
  const std::int32_t m = length;
  const std::int32_t J = mTemplateLength;
  constexpr std::int32_t kMostLetters = 96;  // room of the word tables below
  if (mScanMode == ScanMode::Literal || m > k * k + 2 * k || m > kMostLetters || m < k || m + 2 * kBandWidth + 2 > J)
    return false;
  for (std::int32_t i = 0; i < m; ++i) {
    const int index = nucleotideIndex(oligo[i]);
    if (index < 1 || index > 4 || !mSelfBest[index]) return false;
  }
  if (!mTemplateIndexed) buildTemplateIndex();
  const std::uint32_t mask = (1u << (2 * (k - 1))) - 1u;
  // The words' codes by the oligo position of their last letter, and the rarest word.
  std::array<std::uint32_t, kMostLetters> words{};
  std::uint32_t code = 0;
  std::int32_t rarest = -1, fewest = 0;
  for (std::int32_t q = 0; q < m; ++q) {
    code = (code & mask) * 4 + codeOf(oligo[q]);
    if (q < k - 1) continue;
    words[static_cast<std::size_t>(q)] = code;
    const std::int32_t hits = mTemplateOffsets[code + 1] - mTemplateOffsets[code];
    if (rarest < 0 || hits < fewest) {
      rarest = q;
      fewest = hits;
    }
  }
  const std::int32_t* first = mTemplateHits.data() + mTemplateOffsets[words[static_cast<std::size_t>(rarest)]];
  const std::int32_t* last = first + fewest;
  std::int32_t copies = 0;  // diagonals on which every word hits
  std::int32_t chosen = -1;
  for (const std::int32_t* t = first; t != last; ++t) {
    const std::int32_t t0 = *t - rarest;
    if (t0 < 0 || t0 + m > J) continue;
    bool sameWords = true, sameLetters = true;
    for (std::int32_t i = 0; i < m && sameWords; ++i) {
      sameWords = codeOf(mTemplate[t0 + i]) == codeOf(oligo[i]);
      sameLetters = sameLetters && nucleotideIndex(mTemplate[t0 + i]) == nucleotideIndex(oligo[i]);
    }
    if (!sameWords) continue;
    if (++copies >= kCapacity) return false;
    if (chosen >= 0 || !sameLetters || t0 <= kBandWidth || t0 + m - 1 + kBandWidth >= J - 1) continue;
    // No word hit on another diagonal within a band width of the copy's.
    std::array<std::uint32_t, kMostLetters + 2 * kBandWidth> around{};  // template word codes from t0 + k - 1 - kBandWidth
    const std::int32_t from = t0 + k - 1 - kBandWidth, to = t0 + m - 1 + kBandWidth;
    std::uint32_t c = 0;
    for (std::int32_t u = from - (k - 1); u <= to; ++u) {
      c = (c & mask) * 4 + codeOf(mTemplate[u]);
      if (u >= from) around[static_cast<std::size_t>(u - from)] = c;
    }
    bool alone = true;
    for (std::int32_t q = k - 1; q < m && alone; ++q)
      for (std::int32_t shift = -kBandWidth; shift <= kBandWidth && alone; ++shift)
        alone = shift == 0 || around[static_cast<std::size_t>(t0 + q + shift - from)] != words[static_cast<std::size_t>(q)];
    if (alone) chosen = t0;
  }
  if (chosen < 0) return false;
  HFPSSite& site = mSites[0];
  site.alignedOligo.assign(oligo, static_cast<std::size_t>(m));
  site.alignedTarget.assign(mTemplate + chosen, static_cast<std::size_t>(m));
  site.firstPosition = chosen;
  site.secondPosition = chosen + m - 1;
  std::int16_t score[2] = {0, 0};
  bool above = true;
  for (int o = 0; o < 2 && above; ++o) {
    if (!wanted[o]) continue;
    score[o] = scoreSite(site, o == 0 ? '-' : '+', scoring);
    above = score[o] > threshold;
  }
  clearSites();
  if (!above) return false;
  for (int o = 0; o < 2; ++o)
    if (wanted[o]) out.best[o] = out.second[o] = out.bestInRanges[o] = out.secondInRanges[o] = score[o];
  ++mCopyValuesTaken;
  return true;
}

void HFPSExpert::searchSiteValuesAbove(const char* oligo, int length, bool second, std::int32_t above,
                                       SiteValues& out, char only, SiteScoring scoring) {
  out = SiteValues{};
  if (!startSearch(oligo, length, scoring)) return;
  const bool wanted[2] = {only != '+', only != '-'};
  const std::int32_t threshold = std::max<std::int32_t>(above, 0);
  if (!second && copySiteValuesAbove(oligo, length, threshold, wanted, scoring, out)) {
    mLonger.clear();
    return;
  }
  const int runs = findSiteRuns(oligo, length);
  const std::int32_t m = mOligoLength;

  // The runs most likely to give the values that reject first: a priming efficiency is
  // high where the oligo pairs at its 3' end, which is the oligo's last letter in one
  // orientation and its first in the other. So the runs whose words come nearest to either
  // end of the oligo, and among those the highest scores (the longest matches), equal ones
  // in list order.
  std::array<std::int64_t, kCapacity> rank{};
  std::array<int, kCapacity> order{};
  for (int i = 0; i < runs; ++i) {
    const DiagonalRun& run = mRuns[static_cast<std::size_t>(i)];
    const std::int32_t delta = run.diagonal - (m - 1);  // template position less oligo position
    const std::int32_t ends = std::max(std::min(run.start - delta, (m - 1) - (run.end - delta)), 0);
    rank[static_cast<std::size_t>(i)] = (std::int64_t{ends} << 32) - run.score;
    int j = i;
    for (; j > 0 && rank[static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)])] > rank[static_cast<std::size_t>(i)]; --j)
      order[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j - 1)];
    order[static_cast<std::size_t>(j)] = i;
  }

  enum : std::uint8_t { kPending, kNoSite, kAligned };
  std::array<std::uint8_t, kCapacity> state{};  // by run index
  std::array<std::int32_t, kCapacity> firstPosition{}, secondPosition{};
  std::array<std::array<std::int16_t, kCapacity>, 2> scores{};
  bool known[2] = {!wanted[0], !wanted[1]};  // the value is known to lie above the threshold
  std::int16_t value[2] = {0, 0};
  const int need = second ? 2 : 1;
  HFPSSite& site = mSites[0];  // the current site (its score is kept in `scores`)
  // Aligned sites above the threshold, by orientation: fewer than `need` cannot decide.
  int aboveSoFar[2] = {0, 0};

  const auto align = [&](int i) {
    const auto r = static_cast<std::size_t>(i);
    if (!alignRun(i, site)) {
      state[r] = kNoSite;
      return;
    }
    state[r] = kAligned;
    firstPosition[r] = site.firstPosition;
    secondPosition[r] = site.secondPosition;
    // A homology score does not depend on the orientation.
    std::int16_t homology = 0;
    if (scoring == SiteScoring::Homology) homology = scoreSite(site, '-', scoring);
    for (int o = 0; o < 2; ++o) {
      if (known[o]) continue;
      const std::int16_t score = scoring == SiteScoring::Homology ? homology : scoreSite(site, o == 0 ? '-' : '+', scoring);
      scores[static_cast<std::size_t>(o)][r] = score;
      if (score > threshold) ++aboveSoFar[o];
    }
  };
  const auto mayCover = [&](int i, int j) {
    return withinReach(mRuns[static_cast<std::size_t>(i)].diagonal, m, mTemplateLength,
                       firstPosition[static_cast<std::size_t>(j)], secondPosition[static_cast<std::size_t>(j)]);
  };
  // Whether site j keeps its score in orientation o: no earlier run's site of the same
  // interval has a score there (such a site would merge it away). Earlier runs that could
  // cover the interval are aligned first.
  const auto keeps = [&](int j, int o) {
    for (int i = 0; i < j; ++i) {
      const auto r = static_cast<std::size_t>(i);
      if (state[r] == kPending && mayCover(i, j)) align(i);
      if (state[r] == kAligned && firstPosition[r] == firstPosition[static_cast<std::size_t>(j)] &&
          secondPosition[r] == secondPosition[static_cast<std::size_t>(j)] && scores[static_cast<std::size_t>(o)][r] != 0)
        return false;
    }
    return true;
  };
  // Whether `need` sites that keep their scores lie above the threshold in orientation o;
  // the value is then at least the need-th highest of them.
  const auto decide = [&](int o) {
    std::int16_t top[2] = {0, 0};
    int found = 0;
    for (int j = 0; j < runs; ++j) {
      const std::int16_t v = scores[static_cast<std::size_t>(o)][static_cast<std::size_t>(j)];
      if (state[static_cast<std::size_t>(j)] != kAligned || v <= threshold || !keeps(j, o)) continue;
      ++found;
      if (v > top[0]) {
        top[1] = top[0];
        top[0] = v;
      } else if (v > top[1]) {
        top[1] = v;
      }
    }
    if (found < need) return;
    known[o] = true;
    value[o] = top[need - 1];
  };

  int prepared = 0;  // the runs in order before this have had their bands prepared
  for (int r = 0; r < runs && !(known[0] && known[1]); ++r) {
    const int i = order[static_cast<std::size_t>(r)];
    if (state[static_cast<std::size_t>(i)] != kPending) continue;
    if (r >= prepared) {  // the next pending runs' bands side by side
      std::array<int, kBandsAcross> next{};
      int count = 0;
      for (prepared = r; prepared < runs && count < kBandsAcross; ++prepared) {
        const int j = order[static_cast<std::size_t>(prepared)];
        if (state[static_cast<std::size_t>(j)] == kPending) next[static_cast<std::size_t>(count++)] = j;
      }
      prepareBands(next.data(), count);
    }
    align(i);
    if (state[static_cast<std::size_t>(i)] != kAligned) continue;
    for (int o = 0; o < 2; ++o)
      if (!known[o] && scores[static_cast<std::size_t>(o)][static_cast<std::size_t>(i)] > threshold &&
          aboveSoFar[o] >= need)
        decide(o);
  }
  mOligo = nullptr;

  // An orientation still open has had every run aligned: its values are the search's.
  for (int o = 0; o < 2; ++o) {
    if (!wanted[o]) continue;
    if (known[o]) {
      out.best[o] = out.second[o] = out.bestInRanges[o] = out.secondInRanges[o] = value[o];
      continue;
    }
    std::array<SiteKey, kCapacity> keys{};
    int sites = 0;
    for (int i = 0; i < runs; ++i) {
      const auto r = static_cast<std::size_t>(i);
      if (state[r] == kAligned) keys[static_cast<std::size_t>(sites++)] = {scores[static_cast<std::size_t>(o)][r], firstPosition[r], secondPosition[r]};
    }
    topValuesOf(keys.data(), sites, o, out);
  }
  clearSites();
}

bool HFPSExpert::findPrimingSites(const char* oligo, int length, char orientation) {
  return searchSites(oligo, length, orientation, kCapacity, SiteScoring::PrimingEfficiency) > 0;
}

bool HFPSExpert::findHomologousSites(const char* oligo, int length, char orientation) {
  return searchSites(oligo, length, orientation, kCapacity, SiteScoring::Homology) > 0;
}

// ---- queries --------------------------------------------------------------------------------

std::int16_t HFPSExpert::bestSiteScore() const { return bestScoreOf(mSites.data(), kCapacity, mCount); }

std::int16_t HFPSExpert::bestSiteScoreInRanges(const std::int32_t* ranges, int n) const {
  return bestScoreInRangesOf(mSites.data(), kCapacity, mCount, ranges, n);
}

std::int16_t HFPSExpert::secondSiteScore() const { return secondScoreOf(mSites.data(), kCapacity, mCount); }

std::int16_t HFPSExpert::secondSiteScoreInRanges(const std::int32_t*, int) const {
  return mCount < 2 ? -1 : 0;
}

HFPSSite* HFPSExpert::bestSite() {
  if (mCount < 1) return nullptr;
  HFPSSite* best = nullptr;
  int seen = 0;
  for (HFPSSite& s : mSites) {
    if (s.score <= 0) continue;
    if (best == nullptr || s.score > best->score) best = &s;
    if (++seen >= mCount) break;
  }
  return best;
}

}  // namespace tavrel
