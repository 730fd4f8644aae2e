// Scoring of single oligos: the per-mille scale, the scores of oligos asked for by the
// caller, and the scoring of molecular beacon probes, which are judged as stem-loop
// molecules whose stems must melt together with the probe-target duplex.
#pragma once

#include <cstdint>
#include <string>

#include "search/records.h"
#include "search/search_expert.h"
#include "search/search_progress.h"
#include "template/reader.h"

namespace tavrel {

// The beacon text of a probe: the 5' stem text, the probe's oligo letters (5' to 3' on its
// strand), the 3' stem text. `position` receives the text's template position: the probe
// start minus the stem that precedes the site on the upper strand (the 5' stem for an
// upper-strand probe, the 3' stem for a lower-strand one).
std::string beaconText(const SearchExpert& e, const Oligo& o, bool upper, std::int32_t& position);


// The highest raw score of a beacon probe under the enabled sub-searches (no length term).
float maxBeaconScore(const SearchExpert& e);

// round(raw x 1000 / maximum), half away from zero; 0 when the maximum is not positive.
float normalizedScore(float raw, float maximum);
// Replaces every oligo's score in the list by its normalized score.
void normalizeScores(List<Oligo*>& list, float maximum);

// The normalized score of one oligo (text 5' to 3' at template index `position`), judged
// with the limits P; readerA serves the other-file test, readerB the consensus test (either
// may be null). 0 for a failing oligo.
float scoreSingleOligo(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t position,
                       std::int32_t length, bool upper, bool primer, Reader* readerA, Reader* readerB);

// The normalized score of a beacon text of `length` letters at template index `position`: 0
// unless it folds into one end-to-end stem-loop whose stem melts within 2 degrees of the
// probe-target duplex.
float scoreBeaconProbe(SearchExpert& e, const StrandSearchParams& P, const char* text, std::int32_t position,
                       std::int32_t length, bool upper);

// The strand form used by the beacon scan: the result code of the last test (1 when none
// ran, -1 when the text does not fold end to end or its stem and duplex Tm differ by more
// than 2 degrees); tm = the duplex Tm, stemTm = the stem's Tm (tenths), score = the raw sum.
int testBeaconProbe(SearchExpert& e, const char* text, std::int32_t position, std::int32_t length, bool upper,
                    float& tm, float& stemTm, float& score);

// An oligo made on request: `length` letters at `position` of the strand, as a primer or a
// probe, a beacon probe with its stems when `beacon`. Scored (raw), added to the strand's
// list and recorded for export under `id`. Returns the export record's index, or -1 when the
// oligo does not lie inside the template.
std::int32_t createOligo(SearchExpert& e, std::int32_t id, std::int32_t position, std::int32_t length, bool upper,
                         bool primer, bool beacon);

// The scoring passes of a list made on request: other files and consensus without
// elimination, then normalization. Nothing happens to a missing list.
void rescoreList(SearchExpert& e, List<Oligo*>* list, bool upper, bool probes, Reader* readerA, Reader* readerB,
                 SearchProgress* progress);

}  // namespace tavrel

namespace tavrel {

// The strand record that scores single oligos: the record chosen by the first scoring call
// (or, after a setup, the record of the call's strand, which then stays chosen).
const StrandSearchParams& scoringParams(SearchExpert& e, bool upper);

// The score of one oligo asked for by the caller (text 5' to 3', `length` letters, at
// template index `position`): beacon probes of a beacon search as stem-loops, every other
// oligo as a single oligo; a lower-strand siRNA is scored as the reverse complement on the
// upper strand. The text may be changed in place.
float oligoScore(SearchExpert& e, char* text, std::int32_t length, std::int32_t position, bool upper, bool primer,
                 Reader* readerA, Reader* readerB);

}  // namespace tavrel
