/*
 * Pairs an oligo with a template at one fixed position and reports the duplex energies and Tm.
 * targetSite clips the oligo to the template and chooses the stretch of each strand to use,
 * siteDuplex orients the strands, and diagonalDuplex examines the single diagonal through p1 and
 * p2. Those two indices count from templateStart and oligoStart, so the pointers given to
 * siteDuplex must begin there.
 */
#include "chem/target_duplex.h"

#include <vector>

#include "chem/duplex.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel {

TargetSite targetSite(std::int64_t templateLength, std::int64_t position, std::int64_t oligoLength,
                      bool parallel) {
  TargetSite site;
  const std::int64_t e = oligoLength, L = templateLength, d = position;
  if (e < 2 || L < 2) return site;
  // u..t is the covered template stretch and v..w the oligo letters facing it. Oligo letter i
  // faces template d + i when parallel, otherwise d + e - 1 - i, so a template end clips opposite
  // oligo ends in the two cases. With L = 10, e = 6, d = -2 and parallel clear, both stretches
  // become 0..3.
  std::int64_t u = d, t = d + e - 1, v = 0, w = e - 1;
  if (d < 0) {
    u = 0;
    if (parallel) v = -d;
    else w = e - 1 + d;
  }
  if (t > L - 1) {
    if (parallel) w -= t - L + 1;
    else v += t - L + 1;
    t = L - 1;
  }
  if (w - v < 1) return site;
  // Keeps one neighbouring letter on each side where a strand continues. In that example b = g =
  // 1, so both counts are 5.
  const std::int64_t a = u > 0 ? 1 : 0, b = t < L - 1 ? 1 : 0;
  const std::int64_t c = v > 0 ? 1 : 0, g = w < e - 1 ? 1 : 0;
  const std::int64_t templateCount = t + b - (u - a) + 1;
  const std::int64_t oligoCount = w + g - (v - c) + 1;
  // diagonalDuplex narrows both lengths to 16 bits; the whole template may be longer.
  if (templateCount > INT16_MAX || oligoCount > INT16_MAX) return site;
  site.overlaps = true;
  site.templateStart = static_cast<int>(u - a);
  site.templateCount = static_cast<int>(templateCount);
  site.oligoStart = static_cast<int>(v - c);
  site.oligoCount = static_cast<int>(oligoCount);
  site.n = static_cast<int>(w - v + 1);
  if (!parallel) {
    site.p1 = static_cast<int>(a);
    // Copy index of oligo letter w, which faces template letter u at p1.
    site.p2 = static_cast<int>(oligoCount - g - 1);
  } else {
    site.p1 = static_cast<int>(c);
    site.p2 = static_cast<int>(templateCount - a - 1);
  }
  return site;
}

DuplexSummary diagonalDuplex(const char* top, int topLength, const char* bottom, int bottomLength,
                             int p1, int p2, int n, float temperature, float lnConc,
                             float saltTerm, bool rna) {
  DuplexSummary summary;
  DimerPair pair;
  pair.top = top;
  pair.bottom = bottom;
  pair.topLength = static_cast<std::int16_t>(topLength);
  pair.bottomLength = static_cast<std::int16_t>(bottomLength);
  DuplexRecord c;
  findDuplexOnDiagonal(pair, c, 0, kDuplexFree, p1, p2, n, temperature, false, rna);
  if (c.empty()) return summary;
  // c.first and c.last are offsets along the diagonal, which ascends on top and descends on
  // bottom.
  summary.topPos = static_cast<std::int16_t>(p1 + c.first);
  summary.bottomPos = static_cast<std::int16_t>(p2 - c.first);
  summary.span = static_cast<std::int16_t>(c.last - c.first + 1);
  summary.pairs = c.pairs;
  summary.h = c.h;
  summary.s = c.s;
  summary.dG = c.dG;
  summary.Tm = meltingTemp(Thermo{c.h, c.s}, lnConc, saltTerm);
  return summary;
}

DuplexSummary siteDuplex(const TargetSite& site, const char* oligoCopy, char* templateCopy,
                         float temperature, float lnConc, float saltTerm, bool parallel, bool rna) {
  if (!site.overlaps) return DuplexSummary{};
  if (!parallel) {
    return diagonalDuplex(templateCopy, site.templateCount, oligoCopy, site.oligoCount, site.p1,
                          site.p2, site.n, temperature, lnConc, saltTerm, rna);
  }
  // Overwrites the caller's buffer, so a further call needs a fresh copy.
  reverseComplementInPlace(templateCopy, site.templateCount, rna);
  return diagonalDuplex(oligoCopy, site.oligoCount, templateCopy, site.templateCount, site.p1,
                        site.p2, site.n, temperature, lnConc, saltTerm, rna);
}

TargetDuplexResult oligoTargetDuplex(const char* oligo, const char* templ, int templateLength,
                                     int position, int oligoLength, float temperature,
                                     float lnConc, float saltTerm, bool parallel, bool rna) {
  TargetDuplexResult result;
  if (oligo == nullptr || templ == nullptr) return result;
  const TargetSite site = targetSite(templateLength, position, oligoLength, parallel);
  if (!site.overlaps) return result;
  std::vector<char> templateCopy(templ + site.templateStart,
                                 templ + site.templateStart + site.templateCount);
  const DuplexSummary summary = siteDuplex(site, oligo + site.oligoStart, templateCopy.data(),
                                           temperature, lnConc, saltTerm, parallel, rna);
  if (summary.span <= 0) return result;
  result.found = 1;
  result.h = summary.h;
  result.s = summary.s;
  result.dG = summary.dG;
  result.Tm = summary.Tm;
  return result;
}

}  // namespace tavrel
