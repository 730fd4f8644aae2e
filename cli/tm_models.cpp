#include "cli/tm_models.h"

#include <algorithm>
#include <cmath>

#include "chem/nucleotides.h"
#include "cli/common.h"

namespace tavrel::cli {
namespace {

constexpr double kR = 1.9872;       // cal/(K mol)
constexpr double kKelvin = 273.15;  // K at 0 deg C

// SantaLucia (1998) unified nearest-neighbour parameters, 1 M NaCl: dH (kcal/mol) and dS
// (cal/(K mol)) of the step 5'-xy-3' / 3'-x'y'-5', rows x, columns y in A C G T order.
constexpr double kStepH[4][4] = {
    // A      C      G      T
    {-7.9, -8.4, -7.8, -7.2},    // A: AA AC AG AT
    {-8.5, -8.0, -10.6, -7.8},   // C: CA CC CG CT
    {-8.2, -9.8, -8.0, -8.4},    // G: GA GC GG GT
    {-7.2, -8.2, -8.5, -7.9},    // T: TA TC TG TT
};
constexpr double kStepS[4][4] = {
    {-22.2, -22.4, -21.0, -20.4},
    {-22.7, -19.9, -27.2, -21.0},
    {-22.2, -24.4, -19.9, -22.4},
    {-21.3, -22.2, -22.7, -22.2},
};
// Initiation with a terminal G.C or A.T pair, per end; symmetry correction.
constexpr double kInitGCH = 0.1, kInitGCS = -2.8;
constexpr double kInitATH = 2.3, kInitATS = 4.1;
constexpr double kSymmetryS = -1.4;

bool selfComplementary(const std::string& s) {
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i)
    if (acgtIndex(s[i]) + acgtIndex(s[n - 1 - i]) != 3) return false;
  return true;
}

// Owczarzy et al. (2004), eq. 22: the 1/Tm term of monovalent ions (M).
double owczarzy2004Term(double monovalent, double fGC) {
  const double ln = std::log(monovalent);
  return (4.29e-5 * fGC - 3.95e-5) * ln + 9.40e-6 * ln * ln;
}

// Owczarzy et al. (2008), eq. 16: the 1/Tm term of free Mg2+ (M) beside monovalent ions (M),
// chosen by ratio = sqrt[Mg2+] / [Mon+]: the monovalent term below 0.22, eq. 16 with a, d
// and g adjusted to [Mon+] below 6, eq. 16 as published above. `lengthTerm` keeps the
// paper's (e + f ln[Mg] + g ln^2[Mg]) / (2 (N - 1)).
double owczarzy2008Term(double monovalent, double mgFree, double ratio, double fGC, std::size_t n,
                        bool lengthTerm) {
  if (ratio < 0.22) return owczarzy2004Term(monovalent, fGC);
  double a = 3.92e-5, d = 1.42e-5, g = 8.31e-5;
  const double b = -9.11e-6, cc = 6.26e-5, e = -4.82e-4, f = 5.25e-4;
  if (ratio < 6.0) {
    const double lnMon = std::log(monovalent);
    a = 3.92e-5 * (0.843 - 0.352 * std::sqrt(monovalent) * lnMon);
    d = 1.42e-5 * (1.279 - 4.03e-3 * lnMon - 8.03e-3 * lnMon * lnMon);
    g = 8.31e-5 * (0.486 - 0.258 * lnMon + 5.25e-3 * lnMon * lnMon * lnMon);
  }
  const double lnMg = std::log(mgFree);
  double term = a + b * lnMg + fGC * (cc + d * lnMg);
  if (lengthTerm) term += (e + f * lnMg + g * lnMg * lnMg) / (2.0 * static_cast<double>(n - 1));
  return term;
}

}  // namespace

SaltCorrection saltCorrectionByName(const std::string& name) {
  if (name == "santalucia") return SaltCorrection::SantaLucia1998;
  if (name == "schildkraut") return SaltCorrection::Schildkraut;
  if (name == "owczarzy2004") return SaltCorrection::Owczarzy2004;
  if (name == "owczarzy2008") return SaltCorrection::Owczarzy2008;
  if (name == "primer3-owczarzy") return SaltCorrection::Primer3Owczarzy;
  throw CliError(
      "--tm-model must be tavrel, santalucia, schildkraut, owczarzy2004, owczarzy2008 or primer3-owczarzy, not " +
      excerpt(name));
}

double primer3MonovalentEquivalent(double na, double mg, double dntp) {
  if (mg <= dntp) return na;
  return na + 120.0 * std::sqrt(mg - dntp);
}

PeerTm peerTm(const std::string& oligo, SaltCorrection correction, const PeerTmInput& in) {
  const std::size_t n = oligo.size();
  for (char c : oligo)
    if (acgtIndex(c) < 0)
      throw CliError("oligo " + excerpt(oligo) + ": the peer Tm models take A, C, G and T only, not " +
                     excerpt(std::string(1, c)));
  if (n < 2) throw CliError("oligo " + excerpt(oligo) + ": the peer Tm models need at least two letters");
  PeerTm r;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    r.dH += kStepH[acgtIndex(oligo[i])][acgtIndex(oligo[i + 1])];
    r.dS += kStepS[acgtIndex(oligo[i])][acgtIndex(oligo[i + 1])];
  }
  for (char end : {oligo.front(), oligo.back()}) {
    const bool gc = end == 'G' || end == 'C';
    r.dH += gc ? kInitGCH : kInitATH;
    r.dS += gc ? kInitGCS : kInitATS;
  }
  const bool symmetric = selfComplementary(oligo);
  if (symmetric) r.dS += kSymmetryS;
  // Strand concentration term: C for a self-complementary duplex, C/4 (or the total C) for
  // two strands at equal concentration.
  // (Primer3's Schildkraut formula takes C/4 for a self-complementary oligo too.)
  const bool wholeC = (symmetric && correction != SaltCorrection::Schildkraut) || !in.quarter;
  const double c = in.conc * 1e-9 / (wholeC ? 1.0 : 4.0);
  double gcCount = 0;
  for (char ch : oligo) gcCount += ch == 'G' || ch == 'C';
  const double fGC = gcCount / static_cast<double>(n);
  const double mon = primer3MonovalentEquivalent(in.na, in.mg, in.dntp) / 1000.0;  // M
  double tm = 0;
  switch (correction) {
    case SaltCorrection::SantaLucia1998: {
      const double dS = r.dS + 0.368 * static_cast<double>(n - 1) * std::log(mon);
      tm = r.dH * 1000.0 / (dS + kR * std::log(c)) - kKelvin;
      break;
    }
    case SaltCorrection::Schildkraut:
      tm = r.dH * 1000.0 / (r.dS + kR * std::log(c)) - kKelvin + 16.6 * std::log10(mon);
      break;
    case SaltCorrection::Owczarzy2004: {
      const double tm1 = r.dH * 1000.0 / (r.dS + kR * std::log(c));
      tm = 1.0 / (1.0 / tm1 + owczarzy2004Term(mon, fGC)) - kKelvin;
      break;
    }
    case SaltCorrection::Owczarzy2008:
    case SaltCorrection::Primer3Owczarzy: {
      const double tm1 = r.dH * 1000.0 / (r.dS + kR * std::log(c));
      const double monovalent = in.na / 1000.0;  // M
      double mgFree = 0, ratio = 0;
      if (correction == SaltCorrection::Owczarzy2008) {
        // Free Mg2+ is what dNTP leaves; none left means the monovalent correction.
        mgFree = std::max(0.0, in.mg - in.dntp) / 1000.0;
        ratio = mgFree <= 0 ? 0 : monovalent > 0 ? std::sqrt(mgFree) / monovalent : INFINITY;
      } else {
        // Primer3 keeps 1e-11 M when dNTP binds all Mg2+ and takes the ratio as 6 without
        // monovalent ions.
        mgFree = in.dntp >= in.mg ? 1e-11 : (in.mg - in.dntp) / 1000.0;
        ratio = monovalent == 0 ? 6.0 : std::sqrt(mgFree) / monovalent;
      }
      tm = 1.0 / (1.0 / tm1 + owczarzy2008Term(monovalent, mgFree, ratio, fGC, n,
                                                correction == SaltCorrection::Owczarzy2008)) -
           kKelvin;
      break;
    }
  }
  r.tm = tm - in.dmsoFactor * in.dmso;
  return r;
}

}  // namespace tavrel::cli
