// A readable account of an engine's parameters and derived state, one "name = value" per
// line: what the tool prints with --verbose and what the binding's tests compare field by
// field with the values the caller set.
#pragma once

#include <string>

#include "search/search_expert.h"

namespace tavrel {

std::string describeSearchState(const SearchExpert& engine);

}  // namespace tavrel
