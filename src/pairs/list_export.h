// Moving the engine's oligo lists and results to and from the caller.
//
// The caller keeps the user's oligos and results in its own arrays; the engine keeps them in
// its strand lists and its result list. This module holds the decisions of that exchange
// without any Java: which list an array fills, in which order, which oligos an export keeps,
// the best oligo of a strand, and, for every result, which oligos of the exported arrays it
// names and the values that go with it (product lengths, annealing temperatures).
//
// Safety rules of the exchange (the caller's values are not trusted):
//   - a place whose length is not 1..255 or that does not lie inside the template makes no
//     oligo (it is skipped);
//   - an oligo the exchange deletes is also taken out of everything that points at it: the
//     results that use it are deleted, the database-export records that name it are cleared;
//   - a result is only exported when every oligo it names sits in the list that its role
//     reads (primers for the primers, probes for the probes and inner primers); a result
//     naming an oligo that is gone (or not in that list) is skipped, never dereferenced.
#pragma once

#include <cstdint>
#include <vector>

#include "search/oligo_export.h"
#include "search/records.h"
#include "search/search_expert.h"

namespace tavrel {

// An oligo as the caller names it: template position and length.
struct OligoPlace {
  std::int32_t pos = 0;
  std::int32_t length = 0;
};

// Whether the place names a stretch of the template: length 1..255, pos >= 0 and
// pos + length <= the template length.
bool placeFits(const SearchExpert& e, const OligoPlace& place);

// The list that a caller's list of a strand replaces: the probe list for hybridization and
// siRNA, the primer list for every other method.
OwnedList<Oligo*>& targetList(SearchExpert& e, bool upper);

// Deletes the oligos of `list` and empties it (a null list stays null), dropping the results
// and clearing the export records that use them.
void releaseOligos(SearchExpert& e, List<Oligo*>* list);

// setOligoList: the strand's target list is released and replaced by a new list of the
// places in the given order (oligos with score 0; consensus oligos without alignments when
// the engine runs a consensus search), or by no list when `places` is null.
void replaceTargetList(SearchExpert& e, bool upper, const std::vector<OligoPlace>* places);

// One pass of importOligoList: which of the caller's two arrays of the strand it reads, the
// list it fills, and whether it adds to that list instead of replacing its content.
struct ImportPass {
  bool fromProbeArray = false;
  bool intoProbes = false;
  bool addToList = false;
};
// The passes of a method, in order (one or two).
std::vector<ImportPass> importPasses(std::int8_t method);
// Runs one pass over the places read from its array: the destination list is released (or
// created) unless the pass adds, then every place that fits is inserted in position order,
// then length order (after equal ones).
void importPlaces(SearchExpert& e, bool upper, const ImportPass& pass, const std::vector<OligoPlace>& places);

// exportOligoList's preparation of a strand's lists: in cover mode the primers join the
// earlier primers (in oligo order) and that merged list becomes the primer list again; under
// the primer methods below sequencing, the oligos no result uses (use mark 0) are taken out of
// the primer and probe lists and deleted. An oligo that a result still names stays, whatever
// its mark, so that every exported result finds its objects.
void prepareOligoExport(SearchExpert& e, bool upper);
// The methods whose export keeps only the oligos the results use.
bool exportKeepsOnlyUsedOligos(std::int8_t method);

// The oligo with the highest score in the strand's primer list, then its probe list (the
// first one met keeps a tie); null when both are empty.
const Oligo* bestOligo(const SearchExpert& e, bool upper);

// What the export of oligo objects needs of the engine.
ExportContext exportContext(const SearchExpert& e);

// The "Oligo" arguments of an upper-strand siRNA probe's antisense strand: the same place,
// the Tm of the stretch read as a lower-strand oligo, the lower-strand 3'-end stability.
JavaOligoArgs antisenseOligoArgs(const ExportContext& context, const Oligo& probe);

// Turns a consensus oligo's alignments to the other strand in place: both texts of each are
// reverse-complemented and its orientation swapped.
void turnAlignments(ConsensusOligo& oligo, bool rna);

// ---- the results ----

enum class ResultClass { Pair, Triple, Quadruple };
ResultClass resultClassOf(char oligoType);

// One result as exported. Member indices are positions in the caller's arrays as the last
// export left them (the matching engine list's order); -1 is a null object.
struct ExportedResult {
  std::int32_t upper = -1;       // index into the upper primers
  std::int32_t lower = -1;       // index into the lower primers
  std::int32_t probe = -1;       // triples: index into the upper or lower probes
  bool probeUpper = true;        // triples: the probe is on the upper strand
  std::int32_t innerUpper = -1;  // quadruples: index into the upper probes
  std::int32_t innerLower = -1;  // quadruples: index into the lower probes
  std::int32_t length = 0;       // product length
  std::int32_t innerLength = 0;  // inner product length (quadruples with both inner primers)
  std::int16_t score = 0;
  std::int16_t gc = 0;
  std::int16_t innerGC = 0;
  std::int16_t annealing10 = 0;       // optimal annealing temperature x 10
  std::int16_t innerAnnealing10 = 0;  // inner product's, quadruples
};

// Numbers the oligos of the four strand lists in list order (their mAux becomes the index)
// and describes every result of the result list that can be exported, in list order. Each
// list oligo's Tm is computed once, however many results use it.
std::vector<ExportedResult> planResultExport(SearchExpert& e);

}  // namespace tavrel
