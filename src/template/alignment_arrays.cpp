/*
 * Copies and clears lists of alignment records and lays the records out as text lines of equal
 * width. The layout first merges the gaps of all records into one master line, then places each
 * record's complemented site letters under the master letters they pair with.
 */
#include "template/alignment_arrays.h"

#include <cstddef>
#include <utility>

#include "chem/nucleotides.h"
#include "search/oligo_export.h"

namespace tavrel {

// Null elements are copied as null, so positions in the list are kept. The caller owns the result.
List<TAlignment*>* copyAlignments(const List<TAlignment*>* list) {
  if (list == nullptr) return nullptr;
  OwnedList<TAlignment*> copy(new List<TAlignment*>());
  for (auto* node = list->head(); node != nullptr; node = node->mNext)
    copy->append(node->mElement ? new TAlignment(*node->mElement) : nullptr);
  return copy.release();
}

void clearAlignments(List<TAlignment*>* list) {
  if (list != nullptr) list->clear();
}

namespace {
constexpr char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

AlignmentLayout layoutAlignments(const char* sequence, std::int32_t sequenceLength, bool rna,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper) {
  // A null record is replaced by an empty one, so the lines still match the list in number and
  // order.
  static const TAlignment kEmpty;
  std::vector<const TAlignment*> records;
  if (list != nullptr)
    for (auto* node = list->head(); node != nullptr; node = node->mNext)
      records.push_back(node->mElement ? node->mElement : &kEmpty);

  const std::string letters = oligoLetters(sequence, sequenceLength, rna, start, length, upper);
  AlignmentLayout layout;

  // Master line. Every gap step moves at least one cursor over a '-', so the loop ends.
  std::vector<std::size_t> cursor(records.size(), 0);
  const auto gapAt = [&](std::size_t r) {
    const std::string& text = records[r]->mOligoText;
    return cursor[r] < text.size() && text[cursor[r]] == '-';
  };
  // For letters ACGT, the records A-CGT and ACG-T give the master A-CG-T. Records with a gap at
  // the same point share one column, and a gap after the last letter adds none.
  for (std::size_t t = 0; t < letters.size();) {
    bool gap = false;
    for (std::size_t r = 0; r < records.size() && !gap; ++r) gap = gapAt(r);
    if (gap) {
      layout.master.push_back('-');
      for (std::size_t r = 0; r < records.size(); ++r)
        if (gapAt(r)) ++cursor[r];
    } else {
      layout.master.push_back(letters[t++]);
      for (std::size_t& c : cursor) ++c;
    }
  }

  // One line per record under the master.
  layout.lines.reserve(records.size());
  for (const TAlignment* record : records) {
    const std::string& oligoText = record->mOligoText;
    const std::string& siteText = record->mSiteText;
    std::string line(layout.master.size(), '-');
    std::size_t k = 0;
    for (std::size_t j = 0; j < layout.master.size() && k < oligoText.size(); ++j) {
      // A column that does not match is a gap opened by another record and stays '-': under
      // A-CG-T, the record A-CGT skips the fifth column.
      if (layout.master[j] != oligoText[k]) continue;
      if (k < siteText.size()) line[j] = complementBase(upperCase(siteText[k]), rna);
      ++k;
    }
    layout.lines.push_back(std::move(line));
  }
  return layout;
}

}  // namespace tavrel
