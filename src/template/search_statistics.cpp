/*
 * Gives the engine's search counters to a caller as vectors: per-file statistics are merged over
 * the two strands, while sub-search and set-test counters are copied out at the length currently
 * in force.
 */
#include "template/search_statistics.h"

#include <algorithm>

namespace tavrel {

namespace {

// `count` values from `values`, zero where it has none; a negative count gives none.
std::vector<std::int32_t> fitted(const std::vector<std::int32_t>& values, int count) {
  // The clamp has to come before the cast, since -1 cast straight to size_t would ask for a huge
  // vector.
  std::vector<std::int32_t> out(static_cast<std::size_t>(std::max(count, 0)), 0);
  // Copies the shorter of the two lengths: values 4, 7 give 4, 7, 0 for a count of 3 and just 4
  // for a count of 1.
  std::copy_n(values.begin(), std::min(values.size(), out.size()), out.begin());
  return out;
}

}  // namespace

std::vector<std::int32_t>& fileStatistics(StrandState& st, FileStatistics kind) {
  switch (kind) {
    case FileStatistics::ConsensusPrimers:
      return st.mConsensusPrimerStats;
    case FileStatistics::ConsensusProbes:
      return st.mConsensusProbeStats;
    case FileStatistics::OtherFiles:
      break;
  }
  return st.mOtherFileStats;
}

std::optional<std::vector<std::int32_t>> summedFileStatistics(SearchExpert& e, FileStatistics kind) {
  // Refers to the strand's own array, so the sums stay in the engine and a further call adds the
  // lower strand again: 5 and 3 give 8, then 11.
  std::vector<std::int32_t>& upper = fileStatistics(e.strand(true), kind);
  const std::vector<std::int32_t>& lower = fileStatistics(e.strand(false), kind);
  if (upper.empty() && lower.empty()) return std::nullopt;
  if (upper.empty()) return lower;
  if (!lower.empty()) {
    if (upper.size() < lower.size()) upper.resize(lower.size(), 0);
    // Wrapping sums, as 32-bit counters do (no undefined overflow).
    for (std::size_t i = 0; i < lower.size(); ++i)
      upper[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(upper[i]) + static_cast<std::uint32_t>(lower[i]));
  }
  return upper;
}

std::vector<std::int32_t> subsearchHitsForExport(const SearchExpert& e, bool upper) {
  return fitted(e.strand(upper).mSubsearchHits, numberOfSubsearches());
}

std::vector<std::int32_t> setTestCountsForExport(const SearchExpert& e) {
  return fitted(e.setTestCounts(), numberOfSetTests());
}

}  // namespace tavrel
