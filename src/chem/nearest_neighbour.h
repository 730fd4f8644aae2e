// Nearest-neighbour thermodynamics of perfectly paired stretches.
//
// Stability units: every table value and running sum is a float with
//   h = -10 x dH (dH in kcal/mol)   and   s = -10 x dS (dS in cal/(mol K)),
// positive when stabilising. Conversions back:
//   dG (kcal/mol) at T (deg C) = (h - (T + 273.15) x s / 1000) x -0.1
//   Tm (deg C) = (h x 10000 / (s - lnConc) - 2731.5 + saltTerm) x 0.1
// with lnConc and saltTerm from stability.h.
#pragma once

namespace tavrel {

struct Thermo {
  float h = 0.0f;
  float s = 0.0f;
};

// Row/column index of a letter in the step tables: A C G T U, then "other" (5).
constexpr int nnIndex(char c) {
  switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    case 'U': return 4;
    default: return 5;
  }
}

// Step 5'-xy-3' paired with its complement (DNA or RNA table).
Thermo nnPairParams(char x, char y, bool rna);

// Initiation/terminal term of one end letter, added to h and s (h and s first zeroed when
// reset is set). Inline: the duplex and hairpin scans call it for every pair.
inline void terminalCorrection(char letter, float& h, float& s, bool reset, bool rna) {
  if (reset) h = s = 0.0f;
  const bool weak = letter == 'A' || letter == 'T' || letter == 'U' || letter == 'W';
  // Exact double literals; each update rounds back to float.
  if (!rna) {
    if (weak) { h = static_cast<float>(h - 23.2); s = static_cast<float>(s - 41.0); }
    else      { h = static_cast<float>(h - 1.0);  s = static_cast<float>(s + 28.0); }
  } else {
    if (weak) { h = static_cast<float>(h - 37.2); s = static_cast<float>(s - 105.0); }
    else      { h = static_cast<float>(h - 36.1); s = static_cast<float>(s - 15.0); }
  }
}

// h and s from 0 with the terms of the first and the last letter of the stretch.
Thermo endCorrections(const char* seq, int start, int length, bool rna);

// Sum of the steps of seq[start .. start+length-1]; with ends: in RNA mode s + 15.0, then
// the terminal terms of the first and last letters.
Thermo duplexSums(const char* seq, int start, int length, bool rna, bool withEnds);

// Unpaired flanking bases of the stretch (DNA only; zero in RNA mode). templateStrand set:
// the flanks are on seq itself; clear: seq is the paired oligo and the flanks are read on
// its complement.
Thermo danglingSums(const char* seq, int seqLength, int start, int length, bool templateStrand,
                    bool rna);

// Dangling-end terms: unpaired d 5' of paired p, and unpaired d 3' of paired p (same
// strand). Zero for anything but A, C, G, T.
Thermo dangling5Params(char d, char p);
Thermo dangling3Params(char p, char d);

// Free energy in stability units (not scaled): h - (T + 273.15) x s / 1000.
float freeEnergy(Thermo t, float temperature);
float pairDG(char x, char y, float temperature, bool rna);
float endDG(const char* seq, int start, int length, float temperature, bool rna);
float danglingDG(const char* seq, int seqLength, int start, int length, float temperature,
                 bool templateStrand, bool rna);

// dG in kcal/mol of sums h and s at the temperature (double precision, rounded to float).
float deltaG(Thermo t, float temperature);
// dG in kcal/mol of duplexSums at the temperature.
float oligoDG(const char* seq, int start, int length, float temperature, bool rna, bool withEnds);
// Tm in deg C from sums h and s.
float meltingTemp(Thermo t, float lnConc, float saltTerm);
float oligoTm(const char* seq, int start, int length, float lnConc, float saltTerm, bool rna);
float oligoTmWithDangling(const char* seq, int seqLength, int start, int length, float lnConc,
                          float saltTerm, bool templateStrand, bool rna);
// The same from `steps`, the nearest-neighbour steps of the oligo summed from its first letter
// on (duplexSums without ends), so that a caller growing an oligo one letter at a time adds one
// step per letter: steps of start .. start + n are those of start .. start + n - 1 plus
// nnPairParams of the last two letters, in that order.
float oligoTmWithDanglingFromSteps(Thermo steps, const char* seq, int seqLength, int start, int length, float lnConc,
                                   float saltTerm, bool templateStrand, bool rna);

}  // namespace tavrel
