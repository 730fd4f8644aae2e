// The real duplex of an oligo with its site on a template.
//
// An oligo placed at a template position does not always match the site perfectly: the
// site may hold mismatches, the oligo may overhang either template end, or it may be given
// in the template's own orientation (parallel). The overlapping stretches are cut out, with
// one flanking letter on each side where the sequence has one (for the dangling-end
// terms), set antiparallel, and the free diagonal search of duplex.h is run on the one
// diagonal that the placement defines.
#pragma once

#include <cstdint>

namespace tavrel {

// Result of the search on one diagonal.
struct DuplexSummary {
  std::int16_t topPos = 0;     // index in the top copy of the first pair
  std::int16_t bottomPos = 0;  // index in the bottom copy of its partner
  std::int16_t span = 0;       // last - first + 1; 0 when nothing was found
  std::int16_t pairs = 0;
  float h = 0.0f;  // stability units
  float s = 0.0f;
  float dG = 0.0f;  // kcal/mol at the given temperature
  float Tm = 0.0f;  // deg C
};

// Result for the search engine.
struct TargetDuplexResult {
  std::int32_t found = 0;
  float h = 0.0f;  // stability units
  float s = 0.0f;
  float dG = 0.0f;  // kcal/mol
  float Tm = 0.0f;  // deg C
};

// Where an oligo of oligoLength letters placed at `position` overlaps a template of
// templateLength letters, and which letters are copied: template[templateStart ..
// templateStart + templateCount - 1] and oligo[oligoStart .. oligoStart + oligoCount - 1],
// each with its flanking letters.
struct TargetSite {
  bool overlaps = false;  // false when fewer than two letters overlap
  int templateStart = 0;
  int templateCount = 0;
  int oligoStart = 0;
  int oligoCount = 0;
  int p1 = 0;  // diagonal start in top
  int p2 = 0;  // diagonal start in bottom
  int n = 0;   // overlapping letters
};

// The overlap of the placement. When parallel is false the oligo pairs antiparallel with
// template[position .. position + oligoLength - 1] (its last letter opposite
// template[position]); when true it is written in the template's orientation. Placements
// whose copies would not fit the 16-bit positions of the search report no overlap.
TargetSite targetSite(std::int64_t templateLength, std::int64_t position, std::int64_t oligoLength,
                      bool parallel);

// The free diagonal search on (p1, p2, n) of top and bottom; Tm from the found sums.
DuplexSummary diagonalDuplex(const char* top, int topLength, const char* bottom, int bottomLength,
                             int p1, int p2, int n, float temperature, float lnConc,
                             float saltTerm, bool rna);

// The duplex of the two copies of a site (as targetSite describes them). The template copy
// is changed in place (reverse-complemented) for the parallel form.
DuplexSummary siteDuplex(const TargetSite& site, const char* oligoCopy, char* templateCopy,
                         float temperature, float lnConc, float saltTerm, bool parallel, bool rna);

// The same from letters in memory: the oligo's oligoLength letters and the template.
TargetDuplexResult oligoTargetDuplex(const char* oligo, const char* templ, int templateLength,
                                     int position, int oligoLength, float temperature,
                                     float lnConc, float saltTerm, bool parallel, bool rna);

}  // namespace tavrel
