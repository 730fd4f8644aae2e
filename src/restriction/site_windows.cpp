/*
 * Decides which windows of a text a site matches, one letter at a time or 64 windows at a time.
 * For the second way, SitePlan reduces a site to offsets and base masks, the index constructor
 * turns the text into four bit planes, and matchWords ANDs the shifted planes together.
 */
#include "restriction/site_windows.h"

#include <algorithm>

namespace tavrel {

bool windowMatchesSite(const char* text, std::int32_t textLength, bool wrap, std::int32_t k,
                       const char* site, std::int32_t length) {
  for (std::int32_t l = 0; l < length; ++l) {
    // The sum is taken in 64 bits so that it cannot overflow before the modulo: k = 8, l = 3 in a
    // circle of 10 reads letter 1. Without wrap the caller must keep the window inside the text.
    const std::int32_t p = wrap ? static_cast<std::int32_t>((static_cast<std::int64_t>(k) + l) % textLength) : k + l;
    if (siteLetterMismatch(text[p], site[l])) return false;
  }
  return true;
}

SitePlan::SitePlan(const std::string& site) : length(static_cast<std::int32_t>(site.size())) {
  for (std::int32_t l = 0; l < length; ++l) {
    const std::uint8_t mask = siteLetterMask(site[static_cast<std::size_t>(l)]);
    if (mask == kAnyLetter) continue;
    if (mask == 0) never = true;
    letters.push_back({l, mask});
  }
}

// The extra word stays zero as padding for reads past the last letter: 100 letters with an
// extension of 5 make 105 positions and 2 + 1 words.
SiteWindowIndex::SiteWindowIndex(const char* text, std::int32_t textLength, bool wrap,
                                 std::int32_t extension)
    : mPositions(textLength + (wrap && textLength > 0 ? extension : 0)),
      mWords((mPositions + 63) / 64 + 1) {
  for (std::vector<std::uint64_t>& plane : mPlanes) plane.assign(static_cast<std::size_t>(mWords), 0);
  for (std::int32_t i = 0; i < mPositions; ++i) {
    const char c = text[i < textLength ? i : i % textLength];
    int base = 0;
    switch (c) {
      case 'A': base = 0; break;
      case 'C': base = 1; break;
      case 'G': base = 2; break;
      case 'T': base = 3; break;
      // Any other byte sets no bit in any plane, so only a site letter left out of the plan can
      // accept it.
      default: continue;
    }
    mPlanes[static_cast<std::size_t>(base)][static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
  }
}

void SiteWindowIndex::matchWords(const SitePlan& plan, std::int32_t firstWord, std::int32_t wordCount,
                                 std::uint64_t* out) {
  const std::uint64_t fill = plan.never ? 0 : ~std::uint64_t{0};
  for (std::int32_t w = 0; w < wordCount; ++w) out[w] = fill;
  if (plan.never) return;
  // One word more than asked for, because a shifted read also takes p[w + 1]. The buffer is shared
  // by all calls on this index, so they must not overlap.
  if (mScratch.size() < static_cast<std::size_t>(wordCount) + 1) mScratch.resize(static_cast<std::size_t>(wordCount) + 1);
  for (const SitePlan::Letter& letter : plan.letters) {
    const std::int32_t first = firstWord + letter.offset / 64;
    const unsigned shift = static_cast<unsigned>(letter.offset % 64);
    // The words first .. first + wordCount of the letter's set of bases: a base plane
    // itself, or the planes of its bases ORed into the scratch words. Words at or beyond
    // mWords hold no letters and read as zero.
    const std::uint64_t* p = nullptr;
    const int single = letter.mask == kBaseA ? 0 : letter.mask == kBaseC ? 1 : letter.mask == kBaseG ? 2 : letter.mask == kBaseT ? 3 : -1;
    // The plane is read in place only if word first + wordCount exists in it; otherwise a
    // zero-padded copy is used.
    if (single >= 0 && first + wordCount < mWords) {
      p = mPlanes[static_cast<std::size_t>(single)].data() + first;
    } else {
      std::uint64_t* scratch = mScratch.data();
      const std::int32_t inside = std::max(0, std::min(wordCount + 1, mWords - first));
      for (std::int32_t w = 0; w <= wordCount; ++w) scratch[w] = 0;
      for (int b = 0; b < 4; ++b) {
        if ((letter.mask & (1 << b)) == 0) continue;
        const std::uint64_t* base = mPlanes[static_cast<std::size_t>(b)].data() + first;
        for (std::int32_t w = 0; w < inside; ++w) scratch[w] |= base[w];
      }
      p = scratch;
    }
    // Handled apart because the other branch would shift a 64-bit word by 64, which is undefined.
    if (shift == 0) {
      for (std::int32_t w = 0; w < wordCount; ++w) out[w] &= p[w];
    } else {
      // Moves the bit for position k + offset to window k. With offset 3, window 62 needs position
      // 65, which is bit 1 of the next word, shifted left by 61.
      for (std::int32_t w = 0; w < wordCount; ++w) out[w] &= (p[w] >> shift) | (p[w + 1] << (64 - shift));
    }
  }
}

}  // namespace tavrel
