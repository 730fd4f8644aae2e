#include "search/oligo_measures.h"

#include <algorithm>
#include <cmath>

#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "search/oligo_export.h"
#include "search/oligo_tests.h"

namespace tavrel {

namespace {

// The stability graph's value at a template index as dG (kcal/mol); 0 outside the graph.
double graphDG(const SearchExpert& e, std::int64_t index) {
  const auto& g = e.internalStability();
  // Callers may pass an index below 0, such as pos + n - 5 for a short oligo at the template
  // start, so the range is tested before indexing.
  if (index < 0 || index >= static_cast<std::int64_t>(g.size())) return 0.0;
  // The graph holds dG times -10, so a stored 85 reads back as -8.5.
  return g[static_cast<std::size_t>(index)] / -10.0;
}

// The best priming (homology) value of the oligo elsewhere in the template, as the
// false-priming test measures it: the second site on the oligo's own orientation (the best
// one is its own site) and the best site on the other.
double bestOtherSite(SearchExpert& e, const std::string& site, bool upper, bool homology) {
  HFPSExpert* finder = e.strand(upper).mFalsePriming.get();
  if (finder == nullptr || site.empty()) return 0.0;
  // A working copy, because the second search needs the reverse complement, which is written in
  // place.
  std::string t = site;
  auto search = [&](char orientation) {
    return homology ? finder->findHomologousSites(t.data(), static_cast<int>(t.size()), orientation)
                    : finder->findPrimingSites(t.data(), static_cast<int>(t.size()), orientation);
  };
  double value = 0.0;
  // A score is read only when the search succeeds, and before `clearSites` drops the sites it
  // comes from. Negative scores count as 0.
  if (search(upper ? '-' : '+')) value = std::max<double>(0, finder->secondSiteScore());
  finder->clearSites();
  reverseComplementInPlace(t.data(), static_cast<int>(t.size()), e.rna());
  if (search(upper ? '+' : '-')) value = std::max<double>(value, finder->bestSiteScore());
  finder->clearSites();
  return value;
}

// The false priming (homology) value the search itself found for a candidate of the engine's
// template, as the values shared between the strands keep it (read while a memo scope is
// open): max(0, the second site in the candidate's own orientation, the best site of the
// reverse complement in the other). Only values not above the strands' limits are exact
// (above them a stored value may stand for any other above it), and only values of the whole
// template are the ones measured here (not those limited to the selected region); false
// otherwise.
bool searchedValue(SearchExpert& e, bool homology, const Oligo& o, bool upper, double& value) {
  const SiteValueMemo& memo = e.valueMemo(homology);
  std::int16_t own = 0, reverse = 0;
  if (!memo.active() || memo.limitedToRegion() || !memo.findForStrand(o.mPos, o.mLength, upper, own, reverse) ||
      own > memo.rejectAbove() || reverse > memo.rejectAbove())
    return false;
  value = std::max({0, std::int32_t{own}, std::int32_t{reverse}});
  return true;
}

// The measured false priming (homology) value: the search's own where it kept it, else a
// search of the finder.
double otherSiteValue(SearchExpert& e, const std::string& site, const Oligo& o, bool upper, bool homology) {
  double value = 0.0;
  if (!searchedValue(e, homology, o, upper, value)) value = bestOtherSite(e, site, upper, homology);
  return value;
}

}  // namespace

std::vector<OligoMeasure> measureOligo(SearchExpert& e, const Oligo& o, bool upper, bool probe) {
  std::vector<OligoMeasure> out;
  const SearchParameters& p = e.params();
  const std::int32_t n = o.mLength;
  const std::string site = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, n, true);
  const std::string letters = oligoLetters(e.sequence(), e.sequenceLength(), e.rna(), o.mPos, n, upper);
  const std::int64_t pos = o.mPos;

  if (p.subsearchOn(Subsearch::AmbiguousBases))
    out.push_back({"degeneracy", degeneracyProduct(site.data(), 0, n), 0});
  if (p.subsearchOn(Subsearch::GBases)) {
    const auto g = std::count(letters.begin(), letters.end(), 'G');
    out.push_back({"G_percent", n > 0 ? std::trunc(g * 100.0 / n) : 0.0, 0});
  }
  if (p.subsearchOn(Subsearch::GCClamp)) {
    double best = 0.0;
    for (std::int64_t i = pos; i <= pos + n - 5; ++i) best = std::min(best, graphDG(e, i));
    out.push_back({"clamp_dG", best, 1});
  }
  if (p.subsearchOn(Subsearch::ThreeEndStability))
    out.push_back({"end3_dG", graphDG(e, upper ? pos + n - 5 : pos), 1});
  if (p.subsearchOn(Subsearch::FiveEndStability))
    out.push_back({"end5_dG", graphDG(e, upper ? pos : pos + n - 5), 1});
  if (p.subsearchOn(Subsearch::SiRNAStability)) {
    const double dG = n >= 14 ? oligoDG(letters.data(), 2, 12, p.mDegrC, e.rna(), false) : 0.0;
    out.push_back({"siRNA_dG", dG, 1});
  }
  if (p.subsearchOn(Subsearch::MonoDiNucleotideRepeats)) {
    out.push_back({"mono_run", static_cast<double>(mononucleotideRun(site.data(), n)), 0});
    out.push_back({"di_repeats", static_cast<double>(dinucleotideRepeats(site.data(), n)), 0});
  }
  if (p.subsearchOn(Subsearch::SequenceRepeats))
    out.push_back({"repeat_length", static_cast<double>(longestRepeat(site.data(), n)), 0});
  // The hairpins and self-dimers the scan measured, when it kept them.
  StructureRecords::Values kept;
  const StructureRecords::Values* recorded =
      e.structureRecords().find(upper, o.mPos, n, e.structureConditions(), kept) ? &kept : nullptr;
  if (p.subsearchOn(Subsearch::HairpinFreeOligos)) {
    double dG0 = 0.0, dG1 = 0.0;
    if (recorded != nullptr && recorded->hairpins) {
      if (recorded->hairpin.present) dG0 = recorded->hairpin.dG;
      if (recorded->hairpin3.present) dG1 = recorded->hairpin3.dG;
    } else if (n >= 2) {
      HairpinStore store(false);
      if (findHairpins(store, letters.data(), static_cast<std::int16_t>(n), p.mDegrC, hairpinLoopScale(p.mSaltConc),
                       false, false, true, true, e.rna()) > 0) {
        if (store[0].span > 0) dG0 = store[0].dG;
        if (store[1].span > 0) dG1 = store[1].dG;
      }
    }
    out.push_back({"hairpin_dG", dG0, 1});
    out.push_back({"hairpin3_dG", dG1, 1});
  }
  if (p.subsearchOn(Subsearch::DuplexFreeOligos)) {
    if (recorded != nullptr && recorded->dimers) {
      out.push_back({"dimer_dG", recorded->dimer.present ? double{recorded->dimer.dG} : 0.0, 1});
      out.push_back({"dimer3_dG", recorded->dimer3.present ? double{recorded->dimer3.dG} : 0.0, 1});
    } else {
      DimerPair pair;
      pair.top = pair.bottom = letters.data();
      pair.topLength = pair.bottomLength = static_cast<std::int16_t>(n);
      findDimers(pair, p.mDegrC, true, false, e.rna());
      out.push_back({"dimer_dG", pair.slotC.empty() ? 0.0 : double{pair.slotC.dG}, 1});
      out.push_back({"dimer3_dG", pair.slotA.empty() ? 0.0 : double{pair.slotA.dG}, 1});
    }
  }
  if (p.subsearchOn(Subsearch::FalsePrimingOligos) && !(probe && usesProbeSide(p.mSearchMethod)))
    out.push_back({"false_priming_PE", otherSiteValue(e, site, o, upper, false), 0});
  if (p.subsearchOn(Subsearch::HomologousProbes))
    out.push_back({"homology_percent", otherSiteValue(e, site, o, upper, true), 0});
  return out;
}

}  // namespace tavrel
