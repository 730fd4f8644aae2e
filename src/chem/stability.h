// Concentration and salt terms, pentamer stability, GC clamp and annealing temperature.
#pragma once

#include <cstdint>

namespace tavrel {

// Monovalent-equivalent salt in mM: na + 4000 x sqrt(mg x 0.001) (na, mg in mM).
float calculateSaltConc(float na, float mg);
// lnConc = 19.87 x ln(c x 1e-12), c the oligo concentration in pM; an entropy in stability
// units.
float calculateLnConc(float concentration);
// saltTerm = (log10(m / (m x 0.0007 + 1)) - 3) x 166, m the monovalent-equivalent salt in
// mM; tenths of a degree.
float calculateLogSaltConc(float salt);

// dG (kcal/mol) at 25 deg C of the four steps of letters[0..4], no end corrections.
float pentamerStability(const char* letters, bool rna);
// The extremes of the pentamer stability, rounded outwards to tenths: DNA -3.9 / -10.1,
// RNA -4.6 / -14.8.
float minStability(bool rna);
float maxStability(bool rna);

// Largest of values[start .. start+length-5] (signed 16-bit): the largest pentamer
// stability of an oligo of that length, from its stability graph. 0 when length < 5.
int getGCClamp(const std::int16_t* values, int start, int length);

// Stability (tenths of kcal/mol, positive) of the most stable pentamer of the stretch; 0
// when none is below zero or the stretch is shorter than five letters.
int maxPentamerStability(const char* seq, int start, int length, bool rna);

// Optimal annealing temperature of a primer pair from the product's length and GC percent.
float optimalAnnealingTemp(int productLength, float tm1, float tm2, float productGC, float saltTerm);

}  // namespace tavrel
