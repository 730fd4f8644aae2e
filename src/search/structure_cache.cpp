/*
 * Holds two stores of oligo structures. `StructureCache` is a small table of per-end prefixes,
 * overwritten as the scan moves on and valid for one opening; `StructureRecords` appends one entry
 * per measured candidate and puts them in order only when one is looked up.
 */
#include "search/structure_cache.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

void StructureCache::open(std::int32_t longest) {
  // One entry more than the longest oligo, because index 0 stands for no diagonals or pairs: 25
  // letters give 26 entries.
  mIndices = std::clamp(longest, 1, 255) + 1;
  // Marking the positions unused is enough to forget the contents; the vectors keep their memory
  // for `at` to reuse.
  for (auto& strand : mSlots)
    for (auto& ends : strand)
      for (Slot& slot : ends) slot.position = -1;
  for (TmSteps& t : mTmSteps) t = TmSteps{};
  mOpen = true;
}

EndStructures* StructureCache::at(bool upper, End end, std::int32_t anchor) {
  if (!mOpen || anchor < 0) return nullptr;
  // Anchors 32 apart share a slot: 8 and 40 both map to 8, and asking for one evicts the other. A
  // pointer returned earlier then shows the new anchor's data.
  Slot& slot = mSlots[upper ? 0 : 1][static_cast<int>(end)][anchor % kAnchors];
  if (slot.position != anchor) {
    slot.position = anchor;
    EndStructures& s = slot.structures;
    // Entries past index 0 may still hold a former anchor's values, so they may be read only up to
    // these two counts.
    s.dimersUpTo = 0;
    s.hairpinsUpTo = 0;
    s.unusable = false;
    const std::size_t n = static_cast<std::size_t>(mIndices);
    for (auto* prefix : {&s.dimersAnywhere, &s.dimersAtEnd, &s.hairpinsAnywhere, &s.hairpinsAtEnd}) {
      prefix->resize(n);
      (*prefix)[0] = LeastDG{};
    }
  }
  return &slot.structures;
}

bool StructureRecords::sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void StructureRecords::begin(bool upper, const Conditions& conditions) {
  const int s = upper ? 0 : 1;
  mEntries[s].clear();
  mSorted[s] = true;
  mConditions[s] = conditions;
}

void StructureRecords::record(bool upper, std::int32_t start, std::int32_t length, const Values& values) {
  // The length is stored in one byte, hence the bound of 255.
  if (!mEnabled || start < 0 || length < 1 || length > 255) return;
  Entry entry{start, static_cast<std::uint8_t>(length), 0, {}};
  const LeastDG* dGs[4] = {&values.hairpin, &values.hairpin3, &values.dimer, &values.dimer3};
  entry.flags = static_cast<std::uint8_t>((values.hairpins ? 1 : 0) | (values.dimers ? 2 : 0));
  for (int k = 0; k < 4; ++k) {
    entry.dG[k] = dGs[k]->dG;
    // Presence bits start at 4: both kinds measured with only the dimer anywhere present gives 1 |
    // 2 | 16 = 19.
    if (dGs[k]->present) entry.flags = static_cast<std::uint8_t>(entry.flags | (4 << k));
  }
  std::vector<Entry>& entries = mEntries[upper ? 0 : 1];
  // An equal candidate also clears the flag, so that the next `find` removes the duplicate.
  if (!entries.empty() && !entries.back().before(entry)) mSorted[upper ? 0 : 1] = false;
  entries.push_back(entry);
}

bool StructureRecords::find(bool upper, std::int32_t start, std::int32_t length, const Conditions& conditions,
                            Values& out) {
  const int s = upper ? 0 : 1;
  if (!mEnabled || start < 0 || length < 1 || length > 255 || !(mConditions[s] == conditions)) return false;
  std::vector<Entry>& entries = mEntries[s];
  // Sorting waits for the first lookup after an out-of-order record, so scans that append in order
  // never pay for it. Binary search below relies on it.
  if (!mSorted[s]) {
    // A candidate examined again (re-examination, cover mode) was measured the same way each
    // time: keep one record per candidate.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.before(b); });
    entries.erase(std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.same(b); }),
                  entries.end());
    mSorted[s] = true;
  }
  const Entry wanted{start, static_cast<std::uint8_t>(length), 0, {}};
  const auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                                   [](const Entry& a, const Entry& b) { return a.before(b); });
  // `lower_bound` may stop at the next larger candidate, so the match is checked; on failure `out`
  // stays untouched.
  if (it == entries.end() || !it->same(wanted)) return false;
  out.hairpins = (it->flags & 1) != 0;
  out.dimers = (it->flags & 2) != 0;
  LeastDG* dGs[4] = {&out.hairpin, &out.hairpin3, &out.dimer, &out.dimer3};
  for (int k = 0; k < 4; ++k) *dGs[k] = LeastDG{(it->flags & (4 << k)) != 0, it->dG[k]};
  return true;
}

// Unlike `begin`, which empties one strand and keeps its capacity for the coming scan, this covers
// both strands and asks for the memory back.
void StructureRecords::clear() {
  for (int s = 0; s < 2; ++s) {
    mEntries[s].clear();
    mEntries[s].shrink_to_fit();
    mSorted[s] = true;
    mConditions[s] = Conditions{};
  }
}

}  // namespace tavrel
