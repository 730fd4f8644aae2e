#include "restriction/site_windows.h"

namespace tavrel {

bool windowMatchesSite(const char* text, std::int32_t textLength, bool wrap, std::int32_t k,
                       const char* site, std::int32_t length) {
  for (std::int32_t l = 0; l < length; ++l) {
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

SiteWindowIndex::SiteWindowIndex(const char* text, std::int32_t textLength, bool wrap,
                                 std::int32_t extension)
    : mPositions(textLength + (wrap && textLength > 0 ? extension : 0)),
      mWords((mPositions + 63) / 64 + 1) {
  // The four plain-base planes; sets of bases are ORed from them on first use.
  for (std::uint8_t base : {kBaseA, kBaseC, kBaseG, kBaseT}) mPlanes[base].assign(static_cast<std::size_t>(mWords), 0);
  for (std::int32_t i = 0; i < mPositions; ++i) {
    const char c = text[i < textLength ? i : i % textLength];
    std::uint8_t base = 0;
    switch (c) {
      case 'A': base = kBaseA; break;
      case 'C': base = kBaseC; break;
      case 'G': base = kBaseG; break;
      case 'T': base = kBaseT; break;
      default: continue;
    }
    mPlanes[base][static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
  }
}

const std::uint64_t* SiteWindowIndex::plane(std::uint8_t mask) {
  std::vector<std::uint64_t>& p = mPlanes[mask];
  if (p.empty()) {
    p.assign(static_cast<std::size_t>(mWords), 0);
    for (std::uint8_t base : {kBaseA, kBaseC, kBaseG, kBaseT}) {
      if ((mask & base) == 0) continue;
      const std::vector<std::uint64_t>& b = mPlanes[base];
      for (std::size_t w = 0; w < p.size(); ++w) p[w] |= b[w];
    }
  }
  return p.data();
}

void SiteWindowIndex::matchWords(const SitePlan& plan, std::int32_t firstWord, std::int32_t wordCount,
                                 std::uint64_t* out) {
  for (std::int32_t w = 0; w < wordCount; ++w) out[w] = ~std::uint64_t{0};
  if (plan.never) {
    for (std::int32_t w = 0; w < wordCount; ++w) out[w] = 0;
    return;
  }
  for (const SitePlan::Letter& letter : plan.letters) {
    const std::uint64_t* p = plane(letter.mask);
    const std::int32_t base = firstWord + letter.offset / 64;
    const unsigned shift = static_cast<unsigned>(letter.offset % 64);
    // Words at or beyond mWords hold no letters: read them as zero.
    const bool inside = base + wordCount < mWords;
    if (shift == 0) {
      if (inside) {
        for (std::int32_t w = 0; w < wordCount; ++w) out[w] &= p[base + w];
      } else {
        for (std::int32_t w = 0; w < wordCount; ++w) out[w] &= base + w < mWords ? p[base + w] : 0;
      }
    } else if (inside) {
      for (std::int32_t w = 0; w < wordCount; ++w) {
        out[w] &= (p[base + w] >> shift) | (p[base + w + 1] << (64 - shift));
      }
    } else {
      for (std::int32_t w = 0; w < wordCount; ++w) {
        const std::uint64_t lo = base + w < mWords ? p[base + w] : 0;
        const std::uint64_t hi = base + w + 1 < mWords ? p[base + w + 1] : 0;
        out[w] &= (lo >> shift) | (hi << (64 - shift));
      }
    }
  }
}

}  // namespace tavrel
