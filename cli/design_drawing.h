// An SVG picture of a design: per record the template with its selected region, and one lane
// per result with its product, primers and probe, and the template loops that lowered its
// score.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::cli {

struct DrawnOligo {
  std::string role;  // forward, reverse, probe, inner_forward, inner_reverse
  std::int32_t pos = 0;  // 0-based first template letter of the site
  std::int32_t length = 0;
  bool upper = true;
};

struct DrawnLoop {
  std::int32_t pos = 0;   // first letter of the stem's 5' arm
  std::int32_t cpos = 0;  // last letter of its 3' arm
  float dG = 0.0f;        // kcal/mol
};

struct DrawnResult {
  int rank = 0;
  int score = 0;
  // The product runs from the forward primer's first letter to the reverse primer's last;
  // when it starts after it ends, it runs through the template's end.
  std::int32_t productFirst = 0, productLast = 0;
  std::vector<DrawnOligo> oligos;
  std::vector<DrawnLoop> loops;
};

struct DrawnRecord {
  std::string name;
  std::int32_t length = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> selected;  // inclusive 0-based intervals
  std::vector<DrawnResult> results;
};

std::string drawDesignSvg(const std::vector<DrawnRecord>& records);

}  // namespace tavrel::cli
