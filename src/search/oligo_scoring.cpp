#include "search/oligo_scoring.h"

#include "search/oligo_export.h"

namespace tavrel {

std::string beaconText(const SearchExpert& e, const Oligo& o, bool upper, std::int32_t& position) {
  const SearchParameters& p = e.params();
  const std::string letters = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, o.mLength, upper);
  const std::int32_t leading = static_cast<std::int32_t>(upper ? p.m5BeaconProbe.size() : p.m3BeaconProbe.size());
  position = o.mPos - leading;
  return p.m5BeaconProbe + letters + p.m3BeaconProbe;
}

}  // namespace tavrel
