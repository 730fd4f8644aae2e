/*
 * Turns salt and oligo concentrations into the terms of the melting formula, and rates five-letter
 * windows by the free energy of their four nearest-neighbour steps at 298.15 K.
 */
#include "chem/stability.h"

#include <algorithm>
#include <cmath>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"

namespace tavrel {

float calculateSaltConc(float na, float mg) {
  return static_cast<float>(na + 4000 * std::sqrt(mg * 0.001));
}

float calculateLnConc(float concentration) {
  return static_cast<float>(19.87 * std::log(concentration * 1e-12));
}

float calculateLogSaltConc(float salt) {
  // A salt of 50 gives about -218, which meltingTemp scales to -21.8 degrees.
  return static_cast<float>((std::log10(salt / (salt * 0.0007 + 1)) - 3) * 166);
}

namespace {

Thermo pentamerSums(const char* letters, bool rna) {
  Thermo t;
  for (int i = 0; i < 4; ++i) {
    const Thermo step = nnPairParams(letters[i], letters[i + 1], rna);
    t.h += step.h;
    t.s += step.s;
  }
  return t;
}

}  // namespace

float pentamerStability(const char* letters, bool rna) {
  const Thermo t = pentamerSums(letters, rna);
  return static_cast<float>((t.h - 298.15 * t.s / 1000) * -0.1);
}

float minStability(bool rna) {
  const double dG = pentamerStability(rna ? "AAAAA" : "ATATA", rna);
  // Rounds towards zero: -3.94 becomes floor(39.4) = 39, hence -3.9.
  return static_cast<float>(-0.1 * std::floor(-10 * dG));
}

float maxStability(bool rna) {
  const double dG = pentamerStability(rna ? "GCCCC" : "CGCGC", rna);
  // Rounds away from zero: -10.03 becomes ceil(100.3) = 101, hence -10.1.
  return static_cast<float>(-0.1 * std::ceil(-10 * dG));
}

int getGCClamp(const std::int16_t* values, int start, int length) {
  if (length < 5) return 0;
  int best = values[start];
  // Each entry belongs to the window starting there, so length 8 from start 10 reads entries 10 to
  // 13.
  for (int i = start + 1; i <= start + length - 5; ++i) best = std::max<int>(best, values[i]);
  return best;
}

int maxPentamerStability(const char* seq, int start, int length, bool rna) {
  float best = 0.0f;
  for (int p = start; p + 5 <= start + length; ++p) {
    const Thermo t = pentamerSums(seq + p, rna);
    const float dG = static_cast<float>((t.h - t.s * 298.15 / 1000) * -0.1);
    if (best > dG) best = dG;
  }
  return static_cast<int>(roundHalfAway(best * -10));
}

float optimalAnnealingTemp(int productLength, float tm1, float tm2, float productGC, float saltTerm) {
  const float m = std::min(tm1, tm2);
  // The cap follows the lower Tm up to 60 and then stays at 71: m = 55 gives 66.
  const float cap = std::min(m + 11.0f, 71.0f);
  const float productTm = saltTerm * 0.1f + 81.5f + productGC * 0.41f - 500.0f / productLength;
  const float ta = productTm * 0.7f + m * 0.3f - 21.0f;
  return std::min(ta, cap);
}

}  // namespace tavrel
