// Housekeeping of the oligo lists between and after searches: the use marks that tell the
// export which oligos a result needs, and the background limit of results per file.
//
// The use mark is the oligo's mAux word read as an integer: 0 when no result uses the oligo,
// 1 when one does. Only oligos held by the engine's six oligo lists (primers, probes and
// earlier primers of both strands) are read or marked; a result member found in none of them
// is left alone.
#pragma once

#include "search/search_expert.h"

namespace tavrel {

// Sets the mark of every oligo of the six lists to 0, then to 1 for every oligo a result of
// the engine's set list uses: for TaqMan and beacon methods every member of a result, for
// the other methods the two primers.
//
// Nested primers: an oligo may serve as outer primer of one result and inner primer of
// another. The marking sorts them: inner primers leave the primer lists for the probe lists
// of their strand (mark 1), and a primer used in both roles stays in its primer list while
// a copy (every field, mark 1; a consensus copy with copied alignments when the engine runs
// a consensus search) is appended to the probe list and replaces it in every result that
// uses it as inner primer.
void markUsedOligos(SearchExpert& e);

// Keeps the best mNumOfResultsPerFile oligos over the primer and probe lists of both strands
// and deletes the others. The best are chosen in one walk over the lists (upper primers,
// lower primers, upper probes, lower probes, each in list order) that drops the worst oligo
// (as removeWorst) whenever more than the limit have been seen. Results of the set list that
// use a deleted oligo are deleted with it, and database-export records that named one are
// cleared (their oligo becomes null), so that nothing keeps pointing at a freed oligo.
void retainBestResults(SearchExpert& e);

}  // namespace tavrel
