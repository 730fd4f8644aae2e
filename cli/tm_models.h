// Melting temperature models of other tools, so that a user can reproduce a peer's Tm: the
// SantaLucia (1998) unified nearest-neighbour parameters with the salt corrections and
// strand-concentration conventions that Primer3 (oligotm) and MELTING use.
#pragma once

#include <string>

namespace tavrel::cli {

enum class SaltCorrection {
  SantaLucia1998,  // entropy: dS + 0.368 x (N - 1) x ln[Na+eq]
  Schildkraut,     // Tm + 16.6 x log10[Na+eq]
  Owczarzy2004,    // 1/Tm + (4.29 fGC - 3.95) 1e-5 ln[Na+eq] + 9.40e-6 ln^2[Na+eq]
  Owczarzy2008,    // magnesium-aware: monovalent, mixed or Mg2+-dominated by sqrt[Mg]/[Mon]
  // Primer3 2.6's Owczarzy correction (oligotm -sc 2, PRIMER_SALT_CORRECTIONS=2): the
  // Owczarzy 2008 equations with the same switch, free Mg2+ and constants, but without the
  // length term (e + f ln[Mg] + g ln^2[Mg]) / (2 (N - 1)), which its integer arithmetic
  // turns into 0.
  Primer3Owczarzy,
};

struct PeerTmInput {
  double na = 50;    // mM monovalent cations
  double mg = 1.5;   // mM Mg2+
  double dntp = 0;   // mM dNTP (binds Mg2+)
  double conc = 250; // nM strands
  bool quarter = true;  // C/4 for a non-self-complementary duplex (else the total C)
  double dmso = 0;           // percent; Tm - dmsoFactor x percent
  double dmsoFactor = 0.6;   // deg C per percent DMSO (Primer3's default)
};

struct PeerTm {
  double dH = 0;  // kcal/mol, 1 M NaCl
  double dS = 0;  // cal/(mol K), 1 M NaCl (before any entropy salt correction)
  double tm = 0;  // deg C
};

// The model's name on the command line (santalucia, schildkraut, owczarzy2004,
// owczarzy2008, primer3-owczarzy); CliError for an unknown one.
SaltCorrection saltCorrectionByName(const std::string& name);

// Monovalent-equivalent salt (mM) as Primer3 forms it: Na+ + 120 x sqrt(Mg2+ - dNTP), with
// no Mg2+ contribution when dNTP binds it all.
double primer3MonovalentEquivalent(double na, double mg, double dntp);

// dH, dS and Tm of an oligo (A, C, G, T only) with its perfect complement.
PeerTm peerTm(const std::string& oligo, SaltCorrection correction, const PeerTmInput& in);

}  // namespace tavrel::cli
