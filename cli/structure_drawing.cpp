/*
 * Turns strands and runs of paired indices into three text lines: upper strand, pair marks, lower
 * strand. The inclusive ranges that runsOf extracts are the form both drawing functions take for
 * their marks. Letters and marks go through put, which pads a line on demand, so they can be
 * written in any order. Within one drawing, facing letters have a fixed index sum, so one column
 * offset serves all three lines.
 */
#include "cli/structure_drawing.h"

#include <algorithm>

namespace tavrel::cli {

std::vector<std::pair<int, int>> runsOf(const PositionList* positions) {
  std::vector<std::pair<int, int>> runs;
  if (positions == nullptr) return runs;
  // Indices are taken two at a time: 2, 5, 8, 9 gives (2,5) and (8,9). A last index without a
  // partner is dropped.
  for (auto* node = positions->head(); node != nullptr && node->mNext != nullptr;
       node = node->mNext->mNext) {
    runs.emplace_back(node->mElement, node->mNext->mElement);
  }
  return runs;
}

namespace {

void put(std::string& line, int column, char c) {
  if (column < 0) return;
  // Growing to exactly column + 1 leaves no blanks after the last letter, so drawDuplex can append
  // its right-hand labels directly.
  if (static_cast<int>(line.size()) <= column) line.resize(static_cast<std::size_t>(column) + 1, ' ');
  line[static_cast<std::size_t>(column)] = c;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Writes a two-letter end label ("5'" or "3'") ending one blank before `column`.
static void label(std::string& line, int column, char end) {
  put(line, column - 3, end);
  put(line, column - 2, '\'');
}

std::vector<std::string> drawDuplex(const std::string& top, const std::string& bottom, int sum,
                                    const std::vector<std::pair<int, int>>& runs) {
  const int l1 = static_cast<int>(top.size()), l2 = static_cast<int>(bottom.size());
  // With 4 letters over 6 and sum 3, the lower strand sticks out by 2: topStart is 5 and
  // bottomStart 3, the smallest column that leaves a label its place.
  const int topStart = 3 + std::max(0, l2 - 1 - sum);  // room for the labels
  const int bottomStart = topStart + sum - (l2 - 1);
  std::string first, marks, last;
  for (int i = 0; i < l1; ++i) put(first, topStart + i, top[static_cast<std::size_t>(i)]);
  for (int b = 0; b < l2; ++b) put(last, topStart + sum - b, bottom[static_cast<std::size_t>(b)]);
  for (const auto& [a, b] : runs)
    for (int i = a; i <= b; ++i) put(marks, topStart + i, '|');
  label(first, topStart, '5');
  label(last, bottomStart, '3');
  return {first + " 3'", trimRight(marks), last + " 5'"};
}

std::vector<std::string> drawHairpin(const std::string& seq, int pos, int cpos,
                                     const std::vector<std::pair<int, int>>& runs) {
  const int len = static_cast<int>(seq.size());
  const int sum = pos + cpos;  // seq[i] pairs with seq[sum - i]
  // Relies on runs being in ascending order. Without runs the outer pair alone forms the stem.
  const int inner = runs.empty() ? pos : runs.back().second;  // innermost paired 5' index
  const int loopFirst = inner + 1, loopLast = sum - inner - 1;
  // For pos 2, cpos 13 and inner 5, the sum is 15, so 5 pairs with 10 and the loop is 6 to 9, four
  // letters.
  const int loop = loopLast - loopFirst + 1;
  const int tail5 = pos, tail3 = len - 1 - cpos;
  const int stemColumn = 3 + std::max(tail5, tail3);  // column of seq[pos] and seq[cpos]
  std::string first, marks, last;
  for (int i = 0; i < pos; ++i) put(first, stemColumn - pos + i, seq[static_cast<std::size_t>(i)]);
  for (int k = 0; k < tail3; ++k) put(last, stemColumn - 1 - k, seq[static_cast<std::size_t>(cpos + 1 + k)]);
  for (int i = pos; i <= inner; ++i) {
    put(first, stemColumn + i - pos, seq[static_cast<std::size_t>(i)]);
    put(last, stemColumn + i - pos, seq[static_cast<std::size_t>(sum - i)]);
  }
  for (const auto& [a, b] : runs)
    for (int i = a; i <= b; ++i) put(marks, stemColumn + i - pos, '|');
  // The loop: its first half continues the 5' line, its second half the 3' line, and the
  // middle letter of an odd loop sits at the turn.
  const int armEnd = stemColumn + inner - pos;
  const int half = loop / 2;
  for (int k = 0; k < half; ++k) {
    put(first, armEnd + 1 + k, seq[static_cast<std::size_t>(loopFirst + k)]);
    put(last, armEnd + 1 + k, seq[static_cast<std::size_t>(loopLast - k)]);
  }
  // A loop of 3 has half 1, so its second letter lands one column beyond both arms.
  if (loop % 2 == 1) put(marks, armEnd + 1 + half, seq[static_cast<std::size_t>(loopFirst + half)]);
  else put(marks, armEnd + 1 + half, ')');
  label(first, stemColumn - pos, '5');
  label(last, stemColumn - tail3, '3');
  return {trimRight(first), trimRight(marks), trimRight(last)};
}

}  // namespace tavrel::cli
