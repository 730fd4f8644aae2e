// Where a restriction site search sends its results and progress.
//
// The search calls storeResults once for every enzyme with at least one site (the enzyme's
// index in the list and its positions, ascending) and updateProgress after every enzyme and
// when the site limit is reached. A receiver that can take no further calls (a Java
// listener that threw, say) returns false, and the search call ends at once.
#pragma once

#include <cstdint>

namespace tavrel {

class RestrictionListener {
 public:
  virtual ~RestrictionListener() = default;
  virtual bool storeResults(std::int32_t enzymeIndex, const std::int32_t* positions,
                            std::int32_t count) = 0;
  virtual bool updateProgress(std::int32_t percent, std::int32_t totalSites, bool limitReached) = 0;
};

// The percentage handed to the listener: the progress value plus one half, truncated.
inline std::int32_t progressPercent(float progress) {
  return static_cast<std::int32_t>(static_cast<double>(progress) + 0.5);
}

}  // namespace tavrel
