// Scoring of single oligos: the per-mille scale, the scores of oligos asked for by the
// caller, and the scoring of molecular beacon probes, which are judged as stem-loop
// molecules whose stems must melt together with the probe-target duplex.
#pragma once

#include <cstdint>
#include <string>

#include "search/records.h"
#include "search/search_expert.h"
#include "template/reader.h"

namespace tavrel {

// The beacon text of a probe: the 5' stem text, the probe's oligo letters (5' to 3' on its
// strand), the 3' stem text. `position` receives the text's template position: the probe
// start minus the stem that precedes the site on the upper strand (the 5' stem for an
// upper-strand probe, the 3' stem for a lower-strand one).
std::string beaconText(const SearchExpert& e, const Oligo& o, bool upper, std::int32_t& position);

}  // namespace tavrel
