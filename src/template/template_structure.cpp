/*
 * Finds stretches of the template that fold on themselves and maintains the hairpin list, to which
 * scans add without repeats. Palindromes and loop stems go straight into the caller's bit set;
 * template loops are first stored as records by the scan and then turned into bits by
 * markTemplateLoops. The first two analyses read the scan bounds, which must be set beforehand,
 * whereas the loop scan covers the whole circle. An interrupt ends an analysis early, but bits or
 * records written before it remain.
 */
#include "template/template_structure.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "chem/hairpin.h"
#include "chem/nucleotides.h"
#include "search/search_codes.h"
#include "search/search_expert.h"
#include "template/window_hairpins.h"
#include "util/bit_array.h"

namespace tavrel {

// ---- the loop list ----

std::size_t TemplateLoopKeyHash::operator()(const TemplateLoopKey& k) const noexcept {
  // Going through uint32 keeps a negative cpos from sign-extending over the half that holds pos.
  const std::uint64_t a = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.pos)) << 32) |
                          static_cast<std::uint32_t>(k.cpos);
  return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint16_t>(k.len));
}

TemplateLoop templateLoopOf(const HairpinRecord& r, std::int64_t start, std::int64_t n) {
  TemplateLoop loop;
  // One subtraction is enough while start and r.pos are both below n: with n = 100, start 95 and
  // position 8 give 103, stored as 3.
  loop.pos = static_cast<std::int32_t>(start + r.pos >= n ? start + r.pos - n : start + r.pos);
  loop.cpos = static_cast<std::int32_t>(start + r.cpos >= n ? start + r.cpos - n : start + r.cpos);
  loop.len = r.span;
  loop.bp = r.pairs;
  loop.dG = r.dG;
  loop.Tm = r.Tm;
  return loop;
}

bool TemplateStructure::addTemplateLoop(const TemplateLoop& loop) {
  // The first record of a key wins; a later one is dropped even if its dG or Tm differs.
  if (!mKeys.insert(TemplateLoopKey::of(loop)).second) return false;
  if (mTemplateLoopCapacity == 0) {
    mTemplateLoopCapacity = kInitialCapacity;
    mTemplateLoops.reserve(static_cast<std::size_t>(mTemplateLoopCapacity));
  } else if (templateLoopCount() >= mTemplateLoopCapacity) {
    mTemplateLoopCapacity += kGrowth;
    mTemplateLoops.reserve(static_cast<std::size_t>(mTemplateLoopCapacity));
  }
  TemplateLoop stored = loop;
  stored.mark = 0;
  mTemplateLoops.push_back(stored);
  return true;
}

void TemplateStructure::replaceTemplateLoops(std::vector<TemplateLoop> loops) {
  mTemplateLoops = std::move(loops);
  mTemplateLoops.shrink_to_fit();
  mKeys.clear();
  // The keys are rebuilt so that later scans recognise imported loops; duplicates among the
  // imports share one key.
  for (TemplateLoop& l : mTemplateLoops) {
    l.mark = 0;
    mKeys.insert(TemplateLoopKey::of(l));
  }
  // A full list makes the next append grow it: 3 imported records give room 3, then 503.
  mTemplateLoopCapacity = mTemplateLoops.empty() ? kInitialCapacity : templateLoopCount();
}

void TemplateStructure::clearTemplateLoops() {
  mTemplateLoops = {};
  mKeys.clear();
  mTemplateLoopCapacity = 0;
}

// ---- analyses ----

namespace {

bool stopped(const SearchExpert& e, Interrupt which) { return (e.interruptMask() & interruptBit(which)) != 0; }

// A position as a bit index; -1 (which sets nothing) when it does not fit.
std::int32_t clampedIndex(std::int64_t x) { return x < 0 || x > INT32_MAX ? -1 : static_cast<std::int32_t>(x); }

}  // namespace

float templateLoopScale(float saltConc) { return hairpinLoopScale(saltConc); }

std::int32_t findPalindromes(SearchExpert& e, std::int32_t min, BitArray& bits) {
  const char* t = e.sequence();
  // The template is the bit set's length of the engine's letters.
  const std::int32_t n = std::min(e.sequenceLength(), bits.size());
  const TemplateStructure& ts = e.templateStructure();
  if (t == nullptr || n < 1) return 0;
  // Half the shortest palindrome to report: a min of 7 gives 3, so 6 letters suffice, and 4
  // letters are the least accepted.
  const std::int32_t h = std::max(min / 2, 2);
  const bool rna = e.rna();
  // Centres stay inside the template whatever the scan bounds say.
  const std::int32_t first = std::max(h, ts.mScanStart);
  const std::int32_t end = std::min(ts.mScanEnd, n - 1) - h;
  for (std::int32_t c = first; c < end; ++c) {
    if (stopped(e, Interrupt::InitPalindromes)) return 0;
    std::int32_t r = 0;
    while (c - r >= 0 && c + 1 + r < n && t[c - r] == complementBase(t[c + 1 + r], rna)) ++r;
    // Here r counts the matching pairs around the gap between c and c + 1. GAATTC at 4 .. 9 has c
    // = 6 and pairs 6/7, 5/8 and 4/9, so r = 3 and bits 4 .. 9 are set.
    if (r >= h)
      for (std::int32_t x = c - r + 1; x <= c + r; ++x) bits.set(x);
  }
  return bits.count();
}

std::int32_t findLoopStems(SearchExpert& e, std::int32_t window, float limit, BitArray& bits) {
  const char* t = e.sequence();
  const std::int32_t n = e.sequenceLength();
  const TemplateStructure& ts = e.templateStructure();
  // findHairpins takes a 16-bit length.
  const std::int32_t w = std::min<std::int32_t>(window, INT16_MAX);
  if (t == nullptr || n < 1 || w < 1) return 0;
  const SearchParameters& p = e.params();
  const float q = templateLoopScale(p.mSaltConc);
  const bool rna = e.rna();
  HairpinStore store(false);
  const std::int32_t first = std::max(ts.mScanStart, 0);
  // The last start is inclusive: with both bounds at 100 and w = 30 it is 70, covering 70 .. 99. A
  // window longer than the template makes it negative, so nothing is scanned.
  const std::int32_t last = std::min(ts.mScanEnd, n) - w;
  for (std::int32_t s = first; s <= last; ++s) {
    if (stopped(e, Interrupt::InitLoopStems)) return 0;
    if (findHairpins(store, t + s, static_cast<std::int16_t>(w), p.mDegrC, q, false, false, true, true, rna) < 1)
      continue;
    const HairpinRecord& best = store[0];
    if (best.span < 1 || !(best.dG < limit)) continue;
    // The arms run towards each other: s = 10, pos 2, cpos 12 and span 3 set 12, 13, 14 and 22,
    // 21, 20.
    for (std::int32_t k = 0; k < best.span; ++k) {
      bits.set(s + best.pos + k);
      bits.set(s + best.cpos - k);
    }
  }
  return bits.count();
}

bool scanTemplateLoops(SearchExpert& e) {
  const char* t = e.sequence();
  const std::int32_t n = e.sequenceLength();
  const SearchParameters& p = e.params();
  const std::int32_t w = std::min<std::int32_t>({p.mTemplateWindowSize, n, INT16_MAX});
  if (t == nullptr || n < 1 || w < 1) return !stopped(e, Interrupt::InitTemplateLoops);
  // The template read as a circle: each window is w consecutive letters of this buffer.
  std::string circle;
  circle.reserve(static_cast<std::size_t>(n) + static_cast<std::size_t>(w));
  circle.append(t, static_cast<std::size_t>(n));
  // The extra w - 1 letters complete the windows that cross the end: n = 100 and w = 30 give 129
  // letters, and window 99 reads 99 .. 128. Since w is at most n, the append stays inside the
  // template.
  circle.append(t, static_cast<std::size_t>(w - 1));
  const float q = templateLoopScale(p.mSaltConc);
  const float stableEnough = p.mOK_TemplateLoopDG + 2.0f;
  const bool rna = e.rna();
  TemplateStructure& ts = e.templateStructure();
  // Each window's hairpins as findHairpins reports them (list mode, collecting off, both
  // dangling ends), with the folds that neighbouring windows share computed once.
  WindowHairpinFinder finder(circle.data(), static_cast<std::int32_t>(circle.size()), static_cast<std::int16_t>(w),
                             p.mDegrC, q, rna);
  HairpinStore store(true);
  for (std::int32_t s = 0; s < n; ++s) {
    if (stopped(e, Interrupt::InitTemplateLoops)) return false;
    const int found = finder.find(store, s);
    for (int i = 0; i < found; ++i) {
      const HairpinRecord& r = store[i];
      // Stopping at the first weak hairpin relies on the finder listing the most stable first.
      if (!(r.dG < stableEnough)) break;
      ts.addTemplateLoop(templateLoopOf(r, s, n));
    }
  }
  return true;
}

std::int32_t markTemplateLoops(SearchExpert& e, BitArray& bits) {
  if (!scanTemplateLoops(e)) return 0;
  const TemplateStructure& ts = e.templateStructure();
  if (ts.templateLoopCount() < 1) return 0;
  // The scan stores only loops below mOK_TemplateLoopDG + 2.0, so a limit above that brings in no
  // further scanned loops. Records from earlier scans or an import are marked too.
  const float limit = e.mplxParams().mTemplateLoopDGLim;
  for (const TemplateLoop& l : ts.templateLoops()) {
    if (stopped(e, Interrupt::InitTemplateLoops)) return 0;
    // A loop folded over the template's start can have its partner before it, such as pos 95 and
    // cpos 8 for n = 100; it stays in the list but sets no bits.
    if (!(l.dG < limit) || !(l.pos < l.cpos) || !(l.len > 0)) continue;
    // Imported records may lie anywhere: wide arithmetic, and the bit set ignores what
    // falls outside the template.
    for (std::int64_t k = 0; k < l.len; ++k) {
      bits.set(clampedIndex(std::int64_t{l.pos} + k));
      bits.set(clampedIndex(std::int64_t{l.cpos} - k));
    }
  }
  return bits.count();
}

}  // namespace tavrel
