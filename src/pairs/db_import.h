// Scoring of oligos and combinations brought in from a database of earlier designs.
//
// The caller creates the oligos one at a time (createOligo, raw scores) and names their
// combinations (createAssociation, no score). Finishing the import gives them the scores a
// search would have given: each strand list gets the passes over other files and consensus
// alignments without elimination and its scores move to the per-mille scale, then every
// combination is scored from its members' texts, positions and new scores by the scorers of
// hand-made combinations, and its product GC is computed.
#pragma once

#include <cstdint>
#include <string>

#include "search/records.h"
#include "search/search_expert.h"
#include "search/search_progress.h"
#include "template/reader.h"
#include "util/progress.h"

namespace tavrel {

// The progress weight of the list passes: 0.005 when the passes over other files run
// together with a consensus pass, else 0.01.
float importPassWeight(const SearchExpert& e);

// The scores of one imported list: the probe list of a beacon search keeps its scores (they
// are per mille already); any other list, when the other-file or a consensus sub-search is
// on, gets the other-file pass (with `otherFiles`, when given), its deferred shares, the
// consensus pass (with `consensus`, when given) and the per-mille scale; with none of them on,
// each score becomes round((score + deferred share) x 1000 / maximum). Nothing for a null
// list. `progress` may be null.
void rescoreImportedList(SearchExpert& e, List<Oligo*>* list, bool upper, bool probes, Reader* otherFiles,
                         Reader* consensus, SearchProgress* progress);

// One member of a combination as the scorers take it: letters 5' to 3' on its strand (a
// beacon probe wrapped in its stems), template position of those letters, its score.
struct ImportedMember {
  std::string text;
  std::int32_t pos = 0;
  std::int16_t score = 0;
};

// The member as scored: an upper-strand oligo's template stretch, a lower-strand one's
// reverse complement; under the beacon method a probe gets its 5' and 3' stem texts and its
// position moves down by the stem that precedes it on the upper strand (the 5' stem for an
// upper probe, the 3' stem for a lower one). The score is mScore truncated.
ImportedMember importedMember(const SearchExpert& e, const Oligo& o, bool upper, bool probe);

// The scorers of hand-made combinations, as the import uses them.
class CombinationScorer {
 public:
  virtual ~CombinationScorer() = default;
  virtual float pair(SearchExpert& e, const ImportedMember& upper, const ImportedMember& lower) const = 0;
  virtual float triple(SearchExpert& e, const ImportedMember& upper, const ImportedMember& lower,
                       const ImportedMember& probe, bool probeIsUpper) const = 0;
  virtual float quadruple(SearchExpert& e, const ImportedMember& outerUpper, const ImportedMember& outerLower,
                          const ImportedMember& innerUpper, const ImportedMember& innerLower) const = 0;
};

// Product GC per mille: round(GC letters x 1000 / product length); 0 for overlapping members
// (product length 0).
std::int16_t importedProductGC(const SearchExpert& e, const Oligo& upper, const Oligo& lower);

// Scores every combination of the result list by the engine's oligo kind ('P' pairs, 'T'
// triples, 'Q' quadruples; anything else scores nothing) and sets its GC. A triple takes its
// upper probe when it has one, else its lower one; one without a probe scores 0. A quadruple
// lacking an inner primer scores 0 and gets inner GC 0. A combination naming an oligo that is
// no longer in a strand list is left alone. Progress (stage 0) runs from 700 by 300 / number
// of combinations per combination, reported every tenth, while nothing interrupts; `sink`
// may be null.
void scoreImportedSets(SearchExpert& e, const CombinationScorer& scorer, ProgressSink* sink);

// The scorers the import uses: those of hand-made combinations when the build has them.
const CombinationScorer& importScorer();

}  // namespace tavrel
