// What the enabled tests measure on an oligo, for people reading a search's results: the
// values behind the score (stabilities, structures, repeats, false priming), each named and
// with the number of decimals worth printing.
#pragma once

#include <string>
#include <vector>

#include "search/records.h"
#include "search/search_expert.h"

namespace tavrel {

struct OligoMeasure {
  const char* name = "";  // a literal: a search's results may run to millions of rows
  double value = 0.0;
  int decimals = 0;
};

// One entry per enabled sub-search that measures a single oligo, in a fixed order (the same
// names for every oligo of one engine). Free energies in kcal/mol, 0 when no structure forms.
// With the memo scopes open (`SiteValueMemo::Scope`), the false priming and homology values of
// an oligo that the last search tested are read from the values that search kept instead of
// searched again; with the engine's structure records on (`SearchExpert::structureRecords`),
// the hairpins and self-dimers of an oligo the last search of its strand tested are read from
// those records.
std::vector<OligoMeasure> measureOligo(SearchExpert& e, const Oligo& o, bool upper, bool probe);

}  // namespace tavrel
