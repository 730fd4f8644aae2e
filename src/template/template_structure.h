// Secondary structure of the whole template: palindromes, hairpin stems in oligo-length
// windows, and the hairpin loops of every template window.
//
// Primers and probes should not sit on stretches of the template that fold on themselves.
// The engine keeps the hairpins found in the template windows as `TemplateLoop` records
// (template coordinates), which the pair tests and scorers read to penalise a primer that
// overlaps a stable loop; the marking analyses return the template positions involved as a
// bit set.
//
// The state lives in one record, `TemplateStructure`, held by the engine (`SearchExpert::
// templateStructure()`); the analyses are free functions over the engine, reading its
// template, parameters and interrupt word.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace tavrel {

class BitArray;
class SearchExpert;
struct HairpinRecord;

// A hairpin of a template window in template coordinates: the stem pairs pos + k with
// cpos - k for k < len.
struct TemplateLoop {
  std::int32_t pos = 0;   // template index of the first letter of the stem's 5' arm
  std::int32_t cpos = 0;  // template index of its partner (last letter of the 3' arm)
  std::int16_t len = 0;   // span of the stem
  std::int16_t bp = 0;    // base pairs of the hairpin
  float dG = 0.0f;        // free energy, kcal/mol
  float Tm = 0.0f;        // melting temperature, deg C
  // Work slot of the readers (the template-loop penalty keeps a 32-bit mark in it); 0 when
  // the record is stored.
  std::uintptr_t mark = 0;
};

// What makes two records the same loop for the list: pos, cpos and len.
struct TemplateLoopKey {
  std::int32_t pos, cpos;
  std::int16_t len;
  bool operator==(const TemplateLoopKey&) const = default;
  static TemplateLoopKey of(const TemplateLoop& l) { return TemplateLoopKey{l.pos, l.cpos, l.len}; }
};
struct TemplateLoopKeyHash {
  std::size_t operator()(const TemplateLoopKey& k) const noexcept;
};

// The record of hairpin `r` found in the window starting at `start` of a template of `n`
// letters read as a circle: its positions moved to template coordinates (folded back over
// the start when they pass the end).
TemplateLoop templateLoopOf(const HairpinRecord& r, std::int64_t start, std::int64_t n);

// The engine's template-structure state: the bounds of the last scan and the loop list.
//
// The list only grows during scans (in steps of 500 records after a first room of 1000) and
// holds each (pos, cpos, len) once; an import replaces it wholesale, as the caller gives it.
// Readers may change the `mark` of a record through `templateLoops()`; records are added
// only through `addTemplateLoop` so that the duplicate index stays right.
class TemplateStructure {
 public:
  static constexpr std::int32_t kInitialCapacity = 1000;
  static constexpr std::int32_t kGrowth = 500;

  // Bounds of the scans, set by each analysis.
  std::int32_t mScanStart = 0;
  std::int32_t mScanEnd = 0;

  std::span<TemplateLoop> templateLoops() { return mTemplateLoops; }
  std::span<const TemplateLoop> templateLoops() const { return mTemplateLoops; }
  // Records in use, and the room the list has (0 before the first record or import).
  std::int32_t templateLoopCount() const { return static_cast<std::int32_t>(mTemplateLoops.size()); }
  std::int32_t templateLoopCapacity() const { return mTemplateLoopCapacity; }

  // Appends the record (with an empty mark) unless one with the same pos, cpos and len is
  // present. Returns whether it was appended.
  bool addTemplateLoop(const TemplateLoop& loop);
  // Replaces the list by the given records, kept as they are (duplicates included) with
  // empty marks; the room is exactly their number, or 1000 when there are none.
  void replaceTemplateLoops(std::vector<TemplateLoop> loops);
  // Drops every record and the room (as a new engine has it).
  void clearTemplateLoops();

 private:
  std::vector<TemplateLoop> mTemplateLoops;
  std::int32_t mTemplateLoopCapacity = 0;
  // (pos, cpos, len) of every record, so that a scan that finds a hairpin again from many
  // windows tests for it in constant time.
  std::unordered_set<TemplateLoopKey, TemplateLoopKeyHash> mKeys;
};

// Loop scale of the hairpin searches for a salt concentration in mM (see hairpinLoopScale).
float templateLoopScale(float saltConc);

// Even-length inverted repeats: every centre c whose 2n letters c - n + 1 .. c + n read the
// same on both strands, with n >= h = max(min / 2, 2) counted outwards until a pair fails or
// the template ends, sets those letters' bits. Centres run from h while c < mScanEnd - h. The
// template is the engine's first bits.size() letters. Returns the number of set bits, or 0
// when the palindrome interrupt bit is set.
std::int32_t findPalindromes(SearchExpert& e, std::int32_t min, BitArray& bits);

// Stems of the most stable hairpin of each window of w letters starting from mScanStart to
// mScanEnd - w whose dG lies below the limit: both arms' letters are set. Returns the number
// of set bits, or 0 when the loop-stem interrupt bit is set.
std::int32_t findLoopStems(SearchExpert& e, std::int32_t window, float limit, BitArray& bits);

// The hairpins of every template window (mTemplateWindowSize letters from each template
// position, read as a circle; at most the template's length) whose dG lies below
// mOK_TemplateLoopDG + 2.0 are added to the engine's loop list, most stable first per window,
// with positions folded back into the template. Returns false when the template-loop
// interrupt bit stopped it (the records added so far stay). Each window's hairpins are those
// findHairpins reports (see WindowHairpinFinder, which shares the work of neighbouring windows).
bool scanTemplateLoops(SearchExpert& e);

// scanTemplateLoops, then sets the stem letters of every record whose dG lies below
// mTemplateLoopDGLim. Returns the number of set bits, or 0 when interrupted or no record
// exists.
std::int32_t markTemplateLoops(SearchExpert& e, BitArray& bits);

}  // namespace tavrel
