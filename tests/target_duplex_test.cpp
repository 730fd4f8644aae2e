#include "chem/target_duplex.h"

#include <gtest/gtest.h>

#include <string>

#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/stability.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::reverseComplement;

const std::string kTemplate = "TTGACGGATCCAGTCGATGCACCTGAGGTACTTAGCCAAGTT";  // 42 letters

const float kLnConc = calculateLnConc(250000.0f);
const float kSaltTerm = calculateLogSaltConc(calculateSaltConc(50.0f, 1.5f));

TEST(TargetDuplex, PerfectSiteMatchesStretchSumsPlusFlanks) {
  const std::string oligo = reverseComplement(kTemplate.substr(10, 20));
  const TargetSite site = targetSite(42, 10, 20, false);
  ASSERT_TRUE(site.overlaps);
  EXPECT_EQ(site.templateStart, 9);
  EXPECT_EQ(site.templateCount, 22);
  EXPECT_EQ(site.oligoCount, 20);
  std::string templateCopy = kTemplate.substr(9, 22);
  const DuplexSummary d = siteDuplex(site, oligo.c_str(), templateCopy.data(), 37.0f, kLnConc,
                                     kSaltTerm, false, false);
  EXPECT_EQ(d.span, 20);
  EXPECT_EQ(d.pairs, 20);
  EXPECT_EQ(d.topPos, 1);
  EXPECT_EQ(d.bottomPos, 19);
  // Same sums as the stretch's duplex with the dangling terms of template letters 9 and 30
  // (summed in another order, so equal to rounding).
  const Thermo stretch = duplexSums(kTemplate.c_str(), 10, 20, false, true);
  const Thermo flanks = danglingSums(kTemplate.c_str(), 42, 10, 20, false, false);
  EXPECT_NEAR(d.h, stretch.h + flanks.h, 1e-3);
  EXPECT_NEAR(d.s, stretch.s + flanks.s, 1e-3);
  EXPECT_FLOAT_EQ(d.Tm, meltingTemp(Thermo{d.h, d.s}, kLnConc, kSaltTerm));

  const TargetDuplexResult r = oligoTargetDuplex(oligo.c_str(), kTemplate.c_str(), 42, 10, 20,
                                                 37.0f, kLnConc, kSaltTerm, false, false);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.h, d.h);
  EXPECT_EQ(r.s, d.s);
  EXPECT_EQ(r.dG, d.dG);
  EXPECT_EQ(r.Tm, d.Tm);
}

TEST(TargetDuplex, OverhangingTheTemplateStart) {
  // Position -3, length 20: template[0 .. 16] pairs with oligo[16 .. 0]; oligo letter 17 is
  // copied only as a flank.
  const std::string oligo = reverseComplement(kTemplate.substr(0, 17)) + "TTT";  // 20 letters
  const TargetSite site = targetSite(42, -3, 20, false);
  ASSERT_TRUE(site.overlaps);
  EXPECT_EQ(site.n, 17);
  EXPECT_EQ(site.templateStart, 0);
  EXPECT_EQ(site.templateCount, 18);
  EXPECT_EQ(site.oligoStart, 0);
  EXPECT_EQ(site.oligoCount, 18);
  std::string templateCopy = kTemplate.substr(0, 18);
  const DuplexSummary d = siteDuplex(site, oligo.c_str(), templateCopy.data(), 37.0f, kLnConc,
                                     kSaltTerm, false, false);
  EXPECT_EQ(d.pairs, 17);
  EXPECT_EQ(d.span, 17);
  EXPECT_EQ(d.topPos, 0);
  EXPECT_EQ(d.bottomPos, 16);
}

TEST(TargetDuplex, NoDuplexCases) {
  const std::string oligo = reverseComplement(kTemplate.substr(10, 20));
  // One overlapping letter at either end, or none.
  EXPECT_FALSE(targetSite(42, 41, 20, false).overlaps);
  EXPECT_FALSE(targetSite(42, -19, 20, false).overlaps);
  EXPECT_TRUE(targetSite(42, -18, 20, false).overlaps);
  EXPECT_FALSE(targetSite(42, 100, 20, true).overlaps);
  EXPECT_FALSE(targetSite(42, -100, 20, true).overlaps);
  EXPECT_FALSE(targetSite(42, 0, 1, false).overlaps);
  EXPECT_FALSE(targetSite(42, 0, 0, false).overlaps);
  // Extreme placements do not overflow.
  EXPECT_FALSE(targetSite(42, 2147483647, 2147483647, false).overlaps);
  // RNA reports nothing.
  const TargetDuplexResult r = oligoTargetDuplex(oligo.c_str(), kTemplate.c_str(), 42, 10, 20,
                                                 37.0f, kLnConc, kSaltTerm, false, true);
  EXPECT_EQ(r.found, 0);
  // A site without two consecutive pairs.
  const std::string poly(20, 'A');
  EXPECT_EQ(oligoTargetDuplex(poly.c_str(), std::string(42, 'A').c_str(), 42, 10, 20, 37.0f, kLnConc,
                              kSaltTerm, false, false)
                .found,
            0);
}

TEST(TargetDuplex, ParallelForm) {
  // The oligo written like the template pairs with every site position.
  const std::string oligo = kTemplate.substr(10, 20);
  const TargetSite site = targetSite(42, 10, 20, true);
  ASSERT_TRUE(site.overlaps);
  std::string templateCopy = kTemplate.substr(static_cast<std::size_t>(site.templateStart),
                                              static_cast<std::size_t>(site.templateCount));
  const DuplexSummary d = siteDuplex(site, oligo.c_str() + site.oligoStart, templateCopy.data(),
                                     37.0f, kLnConc, kSaltTerm, true, false);
  EXPECT_EQ(d.span, 20);
  EXPECT_EQ(d.pairs, 20);
  EXPECT_EQ(d.topPos, 0);
  // Overhanging the template end in parallel: the oligo's tail loses its last letters.
  const TargetSite tail = targetSite(42, 30, 20, true);
  EXPECT_EQ(tail.n, 12);
  EXPECT_EQ(tail.oligoStart, 0);
  EXPECT_EQ(tail.oligoCount, 13);
}

TEST(TargetDuplex, MismatchedSiteKeepsTheMostStablePart) {
  // Two mismatches in the middle of a 20-mer site: still one chain across them, fewer pairs.
  std::string oligo = reverseComplement(kTemplate.substr(10, 20));
  oligo[9] = oligo[9] == 'A' ? 'C' : 'A';
  oligo[10] = oligo[10] == 'A' ? 'C' : 'A';
  const TargetSite site = targetSite(42, 10, 20, false);
  std::string templateCopy = kTemplate.substr(9, 22);
  const DuplexSummary d = siteDuplex(site, oligo.c_str(), templateCopy.data(), 37.0f, kLnConc,
                                     kSaltTerm, false, false);
  EXPECT_EQ(d.span, 20);
  EXPECT_EQ(d.pairs, 18);
  const std::string perfect = reverseComplement(kTemplate.substr(10, 20));
  std::string copy2 = kTemplate.substr(9, 22);
  const DuplexSummary p = siteDuplex(site, perfect.c_str(), copy2.data(), 37.0f, kLnConc, kSaltTerm,
                                     false, false);
  EXPECT_LT(d.Tm, p.Tm);
  EXPECT_GT(d.dG, p.dG);
}

}  // namespace
}  // namespace tavrel
