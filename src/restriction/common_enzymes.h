// A built-in list of common, commercially available restriction enzymes and their
// recognition sites (IUPAC letters, 5' to 3', cut marks left out), so that the tool can
// look for sites without an enzyme file.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tavrel {

struct TEnzyme {
  std::string_view name;
  std::string_view site;
};

std::span<const TEnzyme> commonEnzymes();

}  // namespace tavrel
