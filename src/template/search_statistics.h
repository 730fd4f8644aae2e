// The search counters in the form the caller reads them after a search: the candidates
// examined per strand and the candidates passing each sub-search, the per-file statistics of
// the passes over other files and consensus alignments with both strands summed, and the
// candidate tests of the pair and set searches with the failures per set test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "search/search_expert.h"

namespace tavrel {

// The three kinds of per-file statistics (2 ints per file: oligos left, oligos eliminated).
enum class FileStatistics { OtherFiles, ConsensusPrimers, ConsensusProbes };

// The strand's array of that kind (empty when the strand has none).
std::vector<std::int32_t>& fileStatistics(StrandState& st, FileStatistics kind);

// Both strands' statistics of one kind summed element by element: when both strands have an
// array, the lower strand's is added into the upper strand's, which keeps the sums (and is
// first lengthened with zeros should the lower one be longer); when only one has an array,
// a copy of it; when neither has one, nothing.
std::optional<std::vector<std::int32_t>> summedFileStatistics(SearchExpert& e, FileStatistics kind);

// The strand's sub-search counters as the current number of sub-searches ints (counters the
// engine lacks read 0).
std::vector<std::int32_t> subsearchHitsForExport(const SearchExpert& e, bool upper);

// The set-test counters as the current number of set tests ints (counters the engine lacks,
// as for methods that keep none, read 0).
std::vector<std::int32_t> setTestCountsForExport(const SearchExpert& e);

}  // namespace tavrel
