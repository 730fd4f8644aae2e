// Text drawings of the structures the dimer, duplex and hairpin commands report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chem/duplex.h"

namespace tavrel::cli {

// Inclusive index ranges of the runs of a structure, from a position list (first and last
// index of every run, in order).
std::vector<std::pair<int, int>> runsOf(const PositionList* positions);

// Two strands one above the other: top 5'->3', then a line marking the pairs with '|', then
// bottom 3'->5', with top[i] above bottom[sum - i] (sum: the diagonal's p1 + p2).
std::vector<std::string> drawDuplex(const std::string& top, const std::string& bottom, int sum,
                                    const std::vector<std::pair<int, int>>& runs);

// A hairpin as stem and loop: the 5' arm on the first line, the pairs marked below it, the
// 3' arm (read 3'->5') on the third line; the loop turns at the right, the unpaired tails
// run out to the left. pos and cpos are the outer pair, runs the 5'-arm index ranges.
std::vector<std::string> drawHairpin(const std::string& seq, int pos, int cpos,
                                     const std::vector<std::pair<int, int>>& runs);

}  // namespace tavrel::cli
