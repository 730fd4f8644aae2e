#include "chem/nearest_neighbour.h"

#include <cstdint>

#include "chem/nucleotides.h"

namespace tavrel {
namespace {

// Step parameters h / s (stability units) for 5'-xy-3'; rows x, columns y, in the order
// A C G T U other. DNA: A/C/G/T cells are SantaLucia (1998) unified parameters. RNA:
// A/C/G/U cells are Xia et al. (1998). Cells mixing the alphabets take the other set's
// value; degenerate letters take the fixed "other" fallbacks.
constexpr Thermo kDnaSteps[6][6] = {
    //        A              C               G               T             U               other
    /* A */ {{79, 222},    {84, 224},      {78, 210},      {72, 204},    {93.8f, 267},   {72, 204}},
    /* C */ {{85, 227},    {80, 199},      {106, 272},     {78, 210},    {104.8f, 271},  {78, 210}},
    /* G */ {{82, 222},    {98, 244},      {80, 199},      {84, 224},    {114, 295},     {84, 224}},
    /* T */ {{72, 213},    {82, 222},      {85, 227},      {79, 222},    {79, 222},      {79, 222}},
    /* U */ {{76.9f, 205}, {124.4f, 325},  {104.4f, 269},  {68.2f, 190}, {68.2f, 190},   {68.2f, 190}},
    /* o */ {{79, 222},    {84, 224},      {78, 210},      {79, 222},    {79, 222},      {79, 222}},
};

constexpr Thermo kRnaSteps[6][6] = {
    //        A               C               G               T             U              other
    /* A */ {{68.2f, 190},  {114, 295},     {104.8f, 271},  {72, 204},    {93.8f, 267},  {93.8f, 267}},
    /* C */ {{104.4f, 269}, {133.9f, 327},  {106.4f, 267},  {78, 210},    {104.8f, 271}, {104.8f, 271}},
    /* G */ {{124.4f, 325}, {148.8f, 369},  {133.9f, 327},  {84, 224},    {114, 295},    {84, 224}},
    /* T */ {{72, 213},     {82, 222},      {85, 227},      {79, 222},    {79, 222},     {79, 222}},
    /* U */ {{76.9f, 205},  {124.4f, 325},  {104.4f, 269},  {68.2f, 190}, {68.2f, 190},  {68.2f, 190}},
    /* o */ {{79, 222},     {84, 224},      {104.8f, 271},  {79, 222},    {79, 222},     {79, 222}},
};

// Dangling ends, h / s. kDangling5[d][p]: unpaired d on the 5' side of paired p.
// kDangling3[p][d]: unpaired d on the 3' side of paired p. Order A C G T.
constexpr Thermo kDangling5[4][4] = {
    //        A             C           G           T
    /* A */ {{-29, -104}, {44, 131},  {52, 150},  {38, 126}},
    /* C */ {{16, 36},    {39, 112},  {32, 104},  {41, 131}},
    /* G */ {{-44, -149}, {2, 1},     {26, 74},   {-47, -142}},
    /* T */ {{7, 8},      {21, 39},   {59, 165},  {5, 11}},
};

constexpr Thermo kDangling3[4][4] = {
    //        A           C           G           T
    /* A */ {{2, 5},     {42, 150},  {41, 130},  {29, 76}},
    /* C */ {{49, 138},  {39, 109},  {40, 119},  {37, 100}},
    /* G */ {{40, 109},  {51, 140},  {34, 126},  {63, 171}},
    /* T */ {{69, 200},  {11, 16},   {-6, -33},  {-2, -23}},
};

// nnIndex of every byte: the duplex and hairpin scans look steps up for every pair.
struct NnIndexTable {
  std::uint8_t index[256] = {};
  constexpr NnIndexTable() {
    for (int c = 0; c < 256; ++c) index[c] = static_cast<std::uint8_t>(nnIndex(static_cast<char>(c)));
  }
};
constexpr NnIndexTable kNnIndex{};

}  // namespace

Thermo nnPairParams(char x, char y, bool rna) {
  return (rna ? kRnaSteps : kDnaSteps)[kNnIndex.index[static_cast<unsigned char>(x)]]
                                      [kNnIndex.index[static_cast<unsigned char>(y)]];
}

Thermo endCorrections(const char* seq, int start, int length, bool rna) {
  Thermo t;
  terminalCorrection(seq[start], t.h, t.s, true, rna);
  terminalCorrection(seq[start + length - 1], t.h, t.s, false, rna);
  return t;
}

Thermo duplexSums(const char* seq, int start, int length, bool rna, bool withEnds) {
  Thermo t;
  for (int i = start; i < start + length - 1; ++i) {
    const Thermo step = nnPairParams(seq[i], seq[i + 1], rna);
    t.h += step.h;
    t.s += step.s;
  }
  if (withEnds && length > 0) {
    if (rna) t.s = static_cast<float>(t.s + 15.0);
    terminalCorrection(seq[start], t.h, t.s, false, rna);
    terminalCorrection(seq[start + length - 1], t.h, t.s, false, rna);
  }
  return t;
}

Thermo dangling5Params(char d, char p) {
  const int i = acgtIndex(d), j = acgtIndex(p);
  return (i < 0 || j < 0) ? Thermo{} : kDangling5[i][j];
}

Thermo dangling3Params(char p, char d) {
  const int i = acgtIndex(p), j = acgtIndex(d);
  return (i < 0 || j < 0) ? Thermo{} : kDangling3[i][j];
}

Thermo danglingSums(const char* seq, int seqLength, int start, int length, bool templateStrand,
                    bool rna) {
  Thermo t;
  if (rna) return t;
  const int end = start + length - 1;
  Thermo five, three;
  if (templateStrand) {
    if (start > 0) five = dangling5Params(seq[start - 1], seq[start]);
    if (end < seqLength - 1) three = dangling3Params(seq[end], seq[end + 1]);
  } else {
    if (start > 0)
      five = dangling3Params(complementBase(seq[start], false), complementBase(seq[start - 1], false));
    if (end < seqLength - 1)
      three = dangling5Params(complementBase(seq[end + 1], false), complementBase(seq[end], false));
  }
  t.h += five.h;
  t.s += five.s;
  t.h += three.h;
  t.s += three.s;
  return t;
}

float freeEnergy(Thermo t, float temperature) {
  return static_cast<float>(t.h - (temperature + 273.15) * t.s / 1000);
}

float pairDG(char x, char y, float temperature, bool rna) {
  return freeEnergy(nnPairParams(x, y, rna), temperature);
}

float endDG(const char* seq, int start, int length, float temperature, bool rna) {
  return freeEnergy(endCorrections(seq, start, length, rna), temperature);
}

float danglingDG(const char* seq, int seqLength, int start, int length, float temperature,
                 bool templateStrand, bool rna) {
  return freeEnergy(danglingSums(seq, seqLength, start, length, templateStrand, rna), temperature);
}

float deltaG(Thermo t, float temperature) {
  return static_cast<float>((t.h - (temperature + 273.15) * t.s / 1000) * -0.1);
}

float oligoDG(const char* seq, int start, int length, float temperature, bool rna, bool withEnds) {
  return deltaG(duplexSums(seq, start, length, rna, withEnds), temperature);
}

float meltingTemp(Thermo t, float lnConc, float saltTerm) {
  const float denominator = t.s - lnConc;
  return static_cast<float>((static_cast<double>(t.h) * 10000 / denominator - 2731.5 + saltTerm) * 0.1);
}

float oligoTm(const char* seq, int start, int length, float lnConc, float saltTerm, bool rna) {
  return meltingTemp(duplexSums(seq, start, length, rna, true), lnConc, saltTerm);
}

float oligoTmWithDangling(const char* seq, int seqLength, int start, int length, float lnConc,
                          float saltTerm, bool templateStrand, bool rna) {
  return oligoTmWithDanglingFromSteps(duplexSums(seq, start, length, rna, false), seq, seqLength, start, length,
                                      lnConc, saltTerm, templateStrand, rna);
}

float oligoTmWithDanglingFromSteps(Thermo steps, const char* seq, int seqLength, int start, int length, float lnConc,
                                   float saltTerm, bool templateStrand, bool rna) {
  // The ends as duplexSums adds them.
  Thermo t = steps;
  if (length > 0) {
    if (rna) t.s = static_cast<float>(t.s + 15.0);
    terminalCorrection(seq[start], t.h, t.s, false, rna);
    terminalCorrection(seq[start + length - 1], t.h, t.s, false, rna);
  }
  const Thermo d = danglingSums(seq, seqLength, start, length, templateStrand, rna);
  t.h += d.h;
  t.s += d.s;
  return meltingTemp(t, lnConc, saltTerm);
}

}  // namespace tavrel
