// Matching of restriction sites (IUPAC letters) against windows of a DNA text.
//
// Two equivalent ways are offered. `windowMatchesSite` compares one window letter by letter
// with `siteLetterMismatch`; it is the reference. `SiteWindowIndex` answers the same
// question for 64 windows at a time: it keeps, for each plain base, one bit per text
// position ("the letter here is this base"); a degenerate site letter reads the OR of its
// bases' planes, and a site matches at window k when, for every site letter l, bit k + l
// of the letter's plane is set. The planes (half a byte per letter) are built once per
// text, so each enzyme costs a few word operations per 64 windows instead of one
// comparison per window and letter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// True when sequence letter x does not satisfy site letter y. Site letters A, C, G, T match
// themselves; R, Y, M, K, S, W, H, B, V, D their IUPAC sets of A, C, G, T; N and X any
// byte; every other byte nothing. The comparison is exact: lower case and U match only N
// and X.
constexpr bool siteLetterMismatch(char x, char y) {
  switch (y) {
    case 'A': case 'C': case 'G': case 'T': return x != y;
    case 'R': return !(x == 'A' || x == 'G');
    case 'Y': return !(x == 'T' || x == 'C');
    case 'M': return !(x == 'A' || x == 'C');
    case 'K': return !(x == 'T' || x == 'G');
    case 'S': return !(x == 'C' || x == 'G');
    case 'W': return !(x == 'A' || x == 'T');
    case 'H': return !(x == 'A' || x == 'C' || x == 'T');
    case 'B': return !(x == 'C' || x == 'G' || x == 'T');
    case 'V': return !(x == 'A' || x == 'C' || x == 'G');
    case 'D': return !(x == 'A' || x == 'G' || x == 'T');
    case 'N': case 'X': return false;
    default: return true;
  }
}

// Whether the window of `length` letters starting at k matches `site` (no letter
// mismatches). With wrap the text is circular: letter l of the window is text[(k + l) mod
// textLength].
bool windowMatchesSite(const char* text, std::int32_t textLength, bool wrap, std::int32_t k,
                       const char* site, std::int32_t length);

// Base sets as 4-bit masks: A 1, C 2, G 4, T 8.
inline constexpr std::uint8_t kBaseA = 1, kBaseC = 2, kBaseG = 4, kBaseT = 8;
// Mask of a site letter that matches every byte (N, X).
inline constexpr std::uint8_t kAnyLetter = 16;

// The sequence letters a site letter accepts: a set of plain bases (0 for a letter that
// matches nothing), or kAnyLetter.
constexpr std::uint8_t siteLetterMask(char y) {
  if (!siteLetterMismatch('\x01', y)) return kAnyLetter;  // only N and X accept a non-base
  return static_cast<std::uint8_t>((siteLetterMismatch('A', y) ? 0 : kBaseA) |
                                   (siteLetterMismatch('C', y) ? 0 : kBaseC) |
                                   (siteLetterMismatch('G', y) ? 0 : kBaseG) |
                                   (siteLetterMismatch('T', y) ? 0 : kBaseT));
}

// A site prepared for the index: the letters that constrain the window (N and X are left
// out), each with its offset in the site and its base mask.
struct SitePlan {
  struct Letter {
    std::int32_t offset;
    std::uint8_t mask;
  };
  std::vector<Letter> letters;
  std::int32_t length = 0;
  bool never = false;  // a letter matches nothing: no window can match

  explicit SitePlan(const std::string& site);
};

class SiteWindowIndex {
 public:
  // Indexes text[0 .. textLength-1]. With wrap, the positions continue circularly for
  // `extension` further letters (text[i mod textLength]) so that windows across the end
  // can be read.
  SiteWindowIndex(const char* text, std::int32_t textLength, bool wrap, std::int32_t extension);
  SiteWindowIndex(const SiteWindowIndex&) = delete;
  SiteWindowIndex& operator=(const SiteWindowIndex&) = delete;

  // Number of 64-window words in a block.
  static constexpr std::int32_t kBlockWords = 64;

  // Sets bit j of out[w] (w < wordCount) when window 64 * (firstWord + w) + j matches the
  // plan. Windows must lie within the indexed positions for the bits to be meaningful.
  void matchWords(const SitePlan& plan, std::int32_t firstWord, std::int32_t wordCount,
                  std::uint64_t* out);

  // Calls onWindow(k) in ascending order for every window k < windowCount that matches
  // `forward` or, when given, `reverse`; stops when onWindow returns false or, checked
  // before each block of windows, when stop() returns true.
  template <typename OnWindow, typename Stop>
  void forEachMatch(const SitePlan& forward, const SitePlan* reverse, std::int32_t windowCount,
                    OnWindow&& onWindow, Stop&& stop);

 private:
  std::int32_t mPositions;  // indexed positions
  std::int32_t mWords;      // words per plane, zero padding included
  std::array<std::vector<std::uint64_t>, 4> mPlanes;  // A, C, G, T
  std::vector<std::uint64_t> mScratch;                // a degenerate letter's words
};

template <typename OnWindow, typename Stop>
void SiteWindowIndex::forEachMatch(const SitePlan& forward, const SitePlan* reverse,
                                   std::int32_t windowCount, OnWindow&& onWindow, Stop&& stop) {
  if (windowCount <= 0) return;
  if (reverse != nullptr && reverse->never) reverse = nullptr;
  if (forward.never && reverse == nullptr) return;
  const std::int32_t totalWords = (windowCount + 63) / 64;
  std::uint64_t hits[kBlockWords];
  std::uint64_t other[kBlockWords];
  for (std::int32_t first = 0; first < totalWords; first += kBlockWords) {
    if (stop()) return;
    const std::int32_t count = totalWords - first < kBlockWords ? totalWords - first : kBlockWords;
    if (forward.never) {
      matchWords(*reverse, first, count, hits);
    } else {
      matchWords(forward, first, count, hits);
      if (reverse != nullptr) {
        matchWords(*reverse, first, count, other);
        for (std::int32_t w = 0; w < count; ++w) hits[w] |= other[w];
      }
    }
    if (first + count == totalWords && windowCount % 64 != 0) {
      hits[count - 1] &= (std::uint64_t{1} << (windowCount % 64)) - 1;
    }
    for (std::int32_t w = 0; w < count; ++w) {
      for (std::uint64_t bits = hits[w]; bits != 0; bits &= bits - 1) {
        const std::int32_t k = 64 * (first + w) + __builtin_ctzll(bits);
        if (!onWindow(k)) return;
      }
    }
  }
}

}  // namespace tavrel
