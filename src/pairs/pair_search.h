// The pair search: combines the oligo lists of the strands into primer pairs, primer pairs
// with a TaqMan probe or a molecular beacon (triples), and outer and inner primer pairs for
// nested PCR (quadruples), by the engine's method.
//
// Every enumeration applies the positional rules first (orientation, product limits, the
// probe and nested windows), then the candidate test of the combination
// (candidate_tests.h), which scores it and offers it to the result list (set_admission.h).
// The two cover variants of the plain pair search keep their state across calls, so that
// oligo searches and pair searches can alternate until the selected region is covered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pairs/pair_search_state.h"
#include "search/search_expert.h"
#include "template/lazy_template_loops.h"
#include "util/progress.h"

namespace tavrel {

// Runs the enumeration of the engine's method; progress (stage code 2) to `sink` when given.
void runPairSearch(SearchExpert& e, ProgressSink* sink);

// Gives the engine's pair searches their template loops when the template-loop sub-search is
// on: found on demand (the returned object, which must outlive the searches; the engine's own
// list stays empty) or by the scan of the whole template (null returned).
std::unique_ptr<LazyTemplateLoops> prepareTemplateLoops(SearchExpert& e, bool onDemand);

// The search's answer: whether results exist, and in cover mode whether the selected region
// is covered (exactly, with overlapping products; else with no gap longer than the limit).
bool pairSearchSucceeded(const SearchExpert& e);

// Whether a pair lies inside the selected region (always, when the search is not limited to
// it); a product through the template's end must lie inside at both ends.
bool pairInSelectedRegion(const SearchExpert& e, std::int32_t u, std::int32_t lu, std::int32_t l, std::int32_t ll);

// A saved oligo as the caller hands it: text 5' to 3', start, score; its Tm (without the
// priming-efficiency penalty mode) or its priming efficiency against its template stretch.
void readSavedOligo(SearchExpert& e, SavedOligoInfo& target, std::string text, std::int32_t start,
                    std::int16_t score, bool upper);

}  // namespace tavrel
