// Covered-region bookkeeping of the cover mode: the part of the selected region that is
// still uncovered, and the strand search regions that steer the next oligo search to it.
#pragma once

#include "search/search_expert.h"

namespace tavrel {

// Rebuilds the uncovered region: absent when the covered region equals the selected region
// interval for interval, otherwise the selected region less the covered region (the whole
// selected region while nothing is covered yet).
void updateUncovered(SearchExpert& e);

// Rebuilds both strand search regions from the stretches still to cover: the uncovered
// region with overlapping products (none when it is absent), else the open gaps. For each
// stretch [a, b] the upper strand may start at max(a - maxProdLen + 1, upper window start)
// .. b and the lower strand at a .. min(b + maxProdLen - 1, lower window end), so that an
// upper primer in the first and a lower primer in the second can make a product of at most
// maxProdLen letters that reaches into the stretch. No stretch gives empty search regions.
void updateSearchRegions(SearchExpert& e);

}  // namespace tavrel
