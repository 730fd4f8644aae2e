#include "search/oligo_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "chem/nearest_neighbour.h"
#include "chem/stability.h"
#include "priming/pe_calculator.h"

namespace tavrel {
namespace {

// Index:                  0123456789012345678901
constexpr char kTemplate[] = "GGATCCGCGTACGATNCAGGTT";

ExportContext context(const char* sequence = kTemplate) {
  ExportContext c;
  c.sequence = sequence;
  c.sequenceLength = sequence ? static_cast<std::int32_t>(std::strlen(sequence)) : 0;
  c.lnConc = calculateLnConc(250000.0f);
  c.logSaltConc = calculateLogSaltConc(50.0f);
  return c;
}

Oligo oligoAt(std::int32_t pos, std::uint8_t length, float tm = 0, float score = 0) {
  Oligo o(pos, length);
  o.mTm = tm;
  o.mScore = score;
  return o;
}

// The oligo GTACGATNCA at 8..17. Values worked by hand from the DNA step table, pentamer
// dG = (h - 298.15 x s / 1000) x -0.1, reported x -10 and rounded half away from zero:
//   3' end upper, ATNCA (13..17): AT 72/204, TN 79/222, NC 84/224, CA 85/227
//     h 320, s 877, dG -5.85224 -> 59
//   3' end lower, GTACG (8..12): GT 84/224, TA 72/213, AC 84/224, CG 106/272
//     h 346, s 933, dG -6.78261 -> 68
//   most stable pentamer of the site: ACGAT, h 344, s 922, dG -6.91057 -> 69
//   degeneracy: one N -> 4
TEST(OligoExport, ArgumentsOfAKnownOligo) {
  const ExportContext c = context();
  const Oligo oligo = oligoAt(8, 10, 58.25f, 12.9f);
  const JavaOligoArgs up = javaOligoArgs(c, oligo, true, false);
  EXPECT_EQ(up.beacon, 0);
  EXPECT_EQ(up.pos, 8);
  EXPECT_EQ(up.length, 10);
  EXPECT_EQ(up.score, 12);
  EXPECT_EQ(up.tm10, 583);
  EXPECT_EQ(up.stability3, 59);
  EXPECT_EQ(up.internalStability, 69);
  EXPECT_EQ(up.degeneracy, 4);

  const JavaOligoArgs down = javaOligoArgs(c, oligo, false, false);
  EXPECT_EQ(down.stability3, 68);
  EXPECT_EQ(down.internalStability, 69);
  EXPECT_EQ(down.degeneracy, 4);
}

TEST(OligoExport, ScoreTmAndLengthConversions) {
  const ExportContext c = context();
  struct Case {
    float score, tm;
    std::int16_t wantScore, wantTm10;
  };
  for (const Case& k : {Case{-3.7f, -0.25f, -3, -3}, Case{1e9f, 5000.0f, 32767, 32767},
                        Case{std::numeric_limits<float>::quiet_NaN(), -1e9f, 0, -32768},
                        Case{0.99f, 60.04f, 0, 600}}) {
    const JavaOligoArgs args = javaOligoArgs(c, oligoAt(0, 10, k.tm, k.score), true, false);
    EXPECT_EQ(args.score, k.wantScore) << k.score;
    EXPECT_EQ(args.tm10, k.wantTm10) << k.tm;
  }
  // Lengths above 127 arrive in Java as negative bytes.
  EXPECT_EQ(javaOligoArgs(c, oligoAt(0, 200), true, false).length, -56);
}

// A beacon probe's 3' end is the end of the whole molecule: probe letters, then the 3' stem.
//   CGCGC: h 408, s 1032 -> 100; TCCGC (last five of GGATCCGC): h 366, s 937 -> 87
//   stem GC on the upper oligo: NCA + GC: h 345, s 905 -> 75
//   stem GC on the lower oligo (TGNATCGTAC): TAC + GC: h 360, s 953 -> 76
TEST(OligoExport, BeaconProbeTakesItsThreePrimeStem) {
  ExportContext c = context();
  const Oligo oligo = oligoAt(8, 10);
  struct Case {
    const char* stem;
    bool upper;
    std::int16_t want;
  };
  for (const Case& k : {Case{"CGCGC", true, 100}, Case{"CGCGC", false, 100},
                        Case{"GGATCCGC", true, 87}, Case{"GC", true, 75}, Case{"GC", false, 76},
                        Case{"", true, 59}}) {
    c.beacon3Stem = k.stem;
    const JavaOligoArgs args = javaOligoArgs(c, oligo, k.upper, true);
    EXPECT_EQ(args.beacon, 1);
    EXPECT_EQ(args.stability3, k.want) << k.stem << (k.upper ? " upper" : " lower");
    EXPECT_EQ(args.internalStability, 69);  // the site itself, whatever the stem
  }
  // The stem is ignored for anything but a beacon probe.
  c.beacon3Stem = "CGCGC";
  EXPECT_EQ(javaOligoArgs(c, oligo, true, false).stability3, 59);
}

// Sites that stick out of the template count only the letters inside it.
TEST(OligoExport, SitesOutsideTheTemplate) {
  const ExportContext c = context();
  // 18..27 on a template of 22: the 3' end 23..27 lies wholly outside; GGTT has no pentamer.
  const JavaOligoArgs tail = javaOligoArgs(c, oligoAt(18, 10), true, false);
  EXPECT_EQ(tail.stability3, 0);
  EXPECT_EQ(tail.internalStability, 0);
  EXPECT_EQ(tail.degeneracy, 1);

  // -3..4: inside GGATC. Lower 3' end -3..1 leaves GG: GG 80/199 -> dG -2.06682 -> 21.
  const Oligo head = oligoAt(-3, 8);
  const JavaOligoArgs lower = javaOligoArgs(c, head, false, false);
  EXPECT_EQ(lower.stability3, 21);
  EXPECT_EQ(lower.internalStability, maxPentamerStability("GGATC", 0, 5, false));

  // A beacon fill takes only letters inside the template.
  ExportContext beacon = c;
  beacon.beacon3Stem = "CG";
  EXPECT_EQ(javaOligoArgs(beacon, oligoAt(20, 10), true, true).stability3,
            static_cast<std::int16_t>(std::lround(oligoDG("TTCG", 0, 4, 25.0f, false, false) * -10)));

  const ExportContext none = context(nullptr);
  const JavaOligoArgs nothing = javaOligoArgs(none, oligoAt(0, 20), true, false);
  EXPECT_EQ(nothing.stability3, 0);
  EXPECT_EQ(nothing.internalStability, 0);
  EXPECT_EQ(nothing.degeneracy, 1);
  EXPECT_EQ(javaOligoArgs(c, oligoAt(std::numeric_limits<std::int32_t>::max(), 255), true, false)
                .stability3,
            0);
}

TEST(OligoExport, OligoLettersOnEitherStrand) {
  EXPECT_EQ(oligoLetters(kTemplate, 22, false, 8, 10, true), "GTACGATNCA");
  EXPECT_EQ(oligoLetters(kTemplate, 22, false, 8, 10, false), "TGNATCGTAC");
  EXPECT_EQ(oligoLetters(kTemplate, 22, true, 8, 4, false), "GUAC");
  EXPECT_EQ(oligoLetters(kTemplate, 22, false, 20, 4, true), "TT**");
  EXPECT_EQ(oligoLetters(kTemplate, 22, false, 20, 4, false), "**AA");
  EXPECT_EQ(oligoLetters(nullptr, 0, false, 0, 2, true), "**");
  EXPECT_EQ(oligoLetters(kTemplate, 22, false, 0, -1, true), "");
}

// A seven-character text with one '-' and one '*': five letters, all seven characters kept.
TEST(OligoExport, AlignmentArguments) {
  ExportContext c = context();
  const JavaAlignmentArgs args = javaAlignmentArgs(c, "AN-GT*A", 40, 1000, true, 0);
  EXPECT_EQ(args.text, "AN-GT*A");
  EXPECT_EQ(args.letters, 5);
  EXPECT_EQ(args.position, 1040);
  EXPECT_TRUE(args.plus);
  EXPECT_EQ(args.degeneracy, 4.0);
  EXPECT_EQ(args.tm, oligoTm("ANGTA", 0, 5, c.lnConc, c.logSaltConc, false));

  // Value and PE: the PE of the ungapped text stands in for a value of 0.
  constexpr const char* kText = "ACGTGCA-TGCCGTAGGC";
  PECalculator calculator;
  initPECalculator(calculator, false);
  const std::int16_t perfect = calculator.perfectPE("ACGTGCATGCCGTAGGC");
  ASSERT_GT(perfect, 0);
  const JavaAlignmentArgs zero = javaAlignmentArgs(c, kText, 0, 0, false, 0);
  EXPECT_EQ(zero.value, perfect);
  EXPECT_EQ(zero.pe, perfect);
  EXPECT_FALSE(zero.plus);
  const JavaAlignmentArgs given = javaAlignmentArgs(c, kText, 0, 0, false, 55);
  EXPECT_EQ(given.value, 55);
  EXPECT_EQ(given.pe, perfect);

  // RNA: the calculator and the Tm follow the template's kind.
  ExportContext rna = context();
  rna.rna = true;
  PECalculator rnaCalculator;
  initPECalculator(rnaCalculator, true);
  EXPECT_EQ(javaAlignmentArgs(rna, "ACGUGCAUGCCGUAGGC", 0, 0, true, 0).pe,
            rnaCalculator.perfectPE("ACGUGCAUGCCGUAGGC"));

  // Probes: percent homology, 100 standing in for 0, and no PE.
  c.consensusProbes = true;
  EXPECT_EQ(javaAlignmentArgs(c, kText, 0, 0, true, 0).value, 100);
  EXPECT_EQ(javaAlignmentArgs(c, kText, 0, 0, true, 0).pe, 0);
  EXPECT_EQ(javaAlignmentArgs(c, kText, 0, 0, true, 87).value, 87);

  // Nothing but gaps: no letters, Tm 0, degeneracy 1; positions wrap as Java ints do.
  const JavaAlignmentArgs empty =
      javaAlignmentArgs(c, "--*", std::numeric_limits<std::int32_t>::max(), 1, true, 0);
  EXPECT_EQ(empty.text, "--*");
  EXPECT_EQ(empty.letters, 0);
  EXPECT_EQ(empty.tm, 0.0f);
  EXPECT_EQ(empty.degeneracy, 1.0);
  EXPECT_EQ(empty.position, std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace tavrel
