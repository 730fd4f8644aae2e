// Tests of oligo lists against the sequences of other files and against consensus
// alignments.
//
// Reading other files is slow, so these tests run as passes over a whole list after the
// scan: each chunk of sequence is read once (through the engine's Reader) and every oligo
// of the list is tested against it with the strand's false-priming finder pointed at the
// chunk. Single-oligo forms of the same tests serve the scoring of one oligo on request.
//
// Per-file statistics (the strand's mOtherFileStats, mConsensusPrimerStats,
// mConsensusProbeStats): entry 2f = oligos still in the list after file f, entry 2f + 1 =
// oligos eliminated by file f.
#pragma once

#include <cstdint>

#include "priming/hfps_expert.h"
#include "search/records.h"
#include "search/search_expert.h"
#include "search/search_progress.h"
#include "template/reader.h"

namespace tavrel {

// False priming (method code below hybridization) or homology of every oligo of `list` in
// every chunk. `probes`: the list is the strand's probe list (beacon probes are tested on
// their beacon text first). With `eliminate` failing oligos are removed and deleted and the
// statistics kept; without it only the deferred shares (mAux) are lowered. `progress` may be
// null.
void otherFilePass(SearchExpert& e, List<Oligo*>& list, bool upper, bool probes, bool eliminate, Reader& reader,
                   SearchProgress* progress);

// Consensus priming (`forPrimers`) or homology of every oligo of `list` in every file: each
// oligo's best site per file is recorded as a TAlignment (the oligos are ConsensusOligo
// records); with `eliminate` an oligo below the minimum in a file is removed. Adds the
// consensus weight to every surviving oligo's score.
void consensusPass(SearchExpert& e, List<Oligo*>& list, bool upper, bool forPrimers, bool eliminate, Reader& reader,
                   SearchProgress* progress);

// Single-oligo forms: the other-file test lowers `deferred` (returns 1, or 0 at the first
// failing chunk); the consensus test adds its weight to `accumulator` when it passes
// (returns 1 or 0).
int otherFileTest(SearchExpert& e, const char* text, std::int32_t length, bool upper, Reader& reader,
                  std::int32_t limit, float& deferred);
int consensusTest(SearchExpert& e, const char* text, std::int32_t length, bool upper, bool forPrimers, Reader& reader,
                  std::int32_t minimum, float& accumulator);

// The best priming (homology for probes) value of `text` (5' to 3') in the finder's chunk.
std::int32_t bestSiteInChunk(SearchExpert& e, const char* text, std::int32_t length, bool forPrimers,
                             HFPSExpert& finder);
// The best site of oligo `o` in the finder's chunk with its alignment texts, recorded into
// `a` when better than a's value; returns the best score found (0 when none).
std::int32_t alignInChunk(SearchExpert& e, const Oligo& o, bool upper, bool forPrimers, HFPSExpert& finder,
                          TAlignment& a, std::int32_t offset, std::int32_t start);

}  // namespace tavrel
