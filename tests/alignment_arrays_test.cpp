#include "template/alignment_arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

TAlignment* record(std::string oligoText, std::string siteText, std::int32_t pos = 0) {
  auto* a = new TAlignment;
  a->mPos = pos;
  a->mStartPos = 100;
  a->mValue = 42;
  a->mStrand = '-';
  a->mOligoText = std::move(oligoText);
  a->mSiteText = std::move(siteText);
  return a;
}

OwnedList<TAlignment*> listOf(std::vector<TAlignment*> records) {
  OwnedList<TAlignment*> list(new List<TAlignment*>());
  for (TAlignment* r : records) list->append(r);
  return list;
}

TEST(AlignmentLists, CopyIsDeepAndInOrder) {
  EXPECT_EQ(copyAlignments(nullptr), nullptr);

  OwnedList<TAlignment*> original = listOf({record("ACGT", "TGCA", 1), record("A-GT", "TCCA", 2)});
  OwnedList<TAlignment*> copy(copyAlignments(original.get()));
  ASSERT_EQ(copy->count(), 2);
  const TAlignment* first = copy->head()->mElement;
  const TAlignment* second = copy->tail()->mElement;
  EXPECT_NE(first, original->head()->mElement);
  EXPECT_EQ(first->mPos, 1);
  EXPECT_EQ(second->mPos, 2);
  EXPECT_EQ(second->mOligoText, "A-GT");
  EXPECT_EQ(second->mSiteText, "TCCA");
  EXPECT_EQ(second->mStartPos, 100);
  EXPECT_EQ(second->mValue, 42);
  EXPECT_EQ(second->mStrand, '-');

  // The copy does not share texts with the original.
  original->head()->mElement->mOligoText[0] = 'G';
  EXPECT_EQ(first->mOligoText, "ACGT");

  OwnedList<TAlignment*> empty(new List<TAlignment*>());
  OwnedList<TAlignment*> emptyCopy(copyAlignments(empty.get()));
  ASSERT_NE(emptyCopy, nullptr);
  EXPECT_EQ(emptyCopy->count(), 0);
}

TEST(AlignmentLists, ClearEmptiesTheListAndAcceptsNull) {
  clearAlignments(nullptr);
  OwnedList<TAlignment*> list = listOf({record("AC", "TG"), record("GT", "CA")});
  clearAlignments(list.get());
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->head(), nullptr);
  EXPECT_EQ(list->tail(), nullptr);
  list->append(record("A", "T"));  // still usable
  EXPECT_EQ(list->count(), 1);
}

struct LayoutCase {
  const char* name;
  const char* sequence;  // null: no template
  std::int32_t start;
  std::int32_t length;
  bool upper;
  bool rna;
  std::vector<std::pair<std::string, std::string>> records;  // oligo text, site text
  std::string master;
  std::vector<std::string> lines;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, MasterAndRecordLines) {
  const LayoutCase& c = GetParam();
  std::vector<TAlignment*> records;
  for (const auto& [oligoText, siteText] : c.records) records.push_back(record(oligoText, siteText));
  OwnedList<TAlignment*> list = listOf(records);
  const std::int32_t n = c.sequence ? static_cast<std::int32_t>(std::strlen(c.sequence)) : 0;
  const AlignmentLayout layout = layoutAlignments(c.sequence, n, c.rna, list.get(), c.start,
                                                  c.length, c.upper);
  EXPECT_EQ(layout.master, c.master);
  EXPECT_EQ(layout.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    AlignmentArrays, Layout,
    ::testing::Values(
        // Without gaps on the oligo side the master is the oligo; site letters are shown
        // complemented, mismatches included.
        LayoutCase{"NoGaps", "AACCGGTTACGT", 2, 6, true, false,
                   {{"CCGGTT", "GGCCAA"}, {"CCGGTT", "GGCTAA"}},
                   "CCGGTT", {"CCGGTT", "CCGATT"}},
        // A-CG against ACG: the master is widened, the other record gets '-' in that column
        // and the gapped record shows its inserted site letter there.
        LayoutCase{"OneInsertion", "TACGT", 1, 3, true, false,
                   {{"ACG", "TGC"}, {"A-CG", "TGGC"}},
                   "A-CG", {"A-CG", "ACCG"}},
        // Insertions in two records at different places widen the master twice.
        LayoutCase{"TwoInsertions", "TACGT", 1, 3, true, false,
                   {{"A-CG", "TAGC"}, {"AC-G", "TGTC"}},
                   "A-C-G", {"ATC-G", "A-CAG"}},
        // Gaps after the last oligo letter add nothing; lower-case site letters are folded.
        LayoutCase{"TrailingGapAndLowerCase", "TACGT", 1, 3, true, false,
                   {{"ACG--", "tgcaa"}}, "ACG", {"ACG"}},
        // A lower-strand oligo reads as the reverse complement of its stretch.
        LayoutCase{"LowerStrand", "GATTCCA", 1, 4, false, false,
                   {{"GAAT", "CTTA"}}, "GAAT", {"GAAT"}},
        LayoutCase{"LowerStrandRNA", "GAUUCCA", 1, 4, false, true,
                   {{"GAAU", "CUUA"}}, "GAAU", {"GAAU"}},
        // A record whose oligo text disagrees with the master shows only what it matches.
        LayoutCase{"MismatchedOligoText", "TACGT", 1, 3, true, false,
                   {{"AGG", "TCC"}}, "ACG", {"A-G"}},
        // Texts shorter than the walk: past the oligo text the line is '-', a missing site
        // letter is '-'.
        LayoutCase{"ShortTexts", "ACGT", 0, 4, true, false,
                   {{"AC", "T"}, {"", ""}}, "ACGT", {"A---", "----"}},
        // Letters outside the template read as '*' on either strand.
        LayoutCase{"StartsBeforeTemplate", "ACGT", -2, 4, true, false, {}, "**AC", {}},
        LayoutCase{"EndsAfterTemplateLower", "ACGT", 2, 4, false, false,
                   {{"**AC", "ATGC"}}, "**AC", {"TACG"}},
        LayoutCase{"NoTemplate", nullptr, 0, 3, true, false, {}, "***", {}},
        LayoutCase{"NegativeLength", "ACGT", 1, -5, true, false,
                   {{"-A", "TT"}}, "", {""}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(AlignmentArrays, NullListAndNullRecord) {
  const char* sequence = "TACGT";
  const AlignmentLayout none = layoutAlignments(sequence, 5, false, nullptr, 1, 3, true);
  EXPECT_EQ(none.master, "ACG");
  EXPECT_TRUE(none.lines.empty());

  OwnedList<TAlignment*> list = listOf({nullptr, record("A-CG", "TGGC")});
  const AlignmentLayout layout = layoutAlignments(sequence, 5, false, list.get(), 1, 3, true);
  EXPECT_EQ(layout.master, "A-CG");
  EXPECT_EQ(layout.lines, (std::vector<std::string>{"----", "ACCG"}));
}

}  // namespace
}  // namespace tavrel
