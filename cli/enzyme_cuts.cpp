// Where the built-in enzymes cut: each enzyme's site in REBASE notation (top-strand cut mark
// '^', or (n/m) after the site for enzymes that cut outside it), from REBASE's published
// recognition and cleavage data. The letters must equal the library's built-in site table;
// builtinEnzymes() checks that on every run.
#include <stdexcept>
#include <string_view>

#include "cli/restriction_cli.h"
#include "restriction/common_enzymes.h"

namespace tavrel::cli {
namespace {

// Both views point at string literals, which live as long as the program, so the table owns no
// memory.
struct CutSite {
  std::string_view name;
  std::string_view rebase;
};

// Rows are found by name, not by site, because several enzymes share their letters: SmaI (CCC^GGG)
// and XmaI (C^CCGGG) read the same site but cut it at different places. The mark may also stand at
// either end, as in ^GATC and CATG^. In the (n/m) form the numbers count letters past the site on
// the top and the bottom strand, so GGTCTC(1/5) cuts one letter after it on top and five below,
// leaving four unpaired letters; a negative number, as in GAATGC(1/-1), lies inside the site.
constexpr CutSite kCutSites[] = {
    {"AatII", "GACGT^C"},       {"AccI", "GT^MKAC"},         {"AciI", "C^CGC"},
    {"AclI", "AA^CGTT"},        {"AfeI", "AGC^GCT"},         {"AflII", "C^TTAAG"},
    {"AflIII", "A^CRYGT"},      {"AgeI", "A^CCGGT"},         {"AhdI", "GACNNN^NNGTC"},
    {"AluI", "AG^CT"},          {"ApaI", "GGGCC^C"},         {"ApaLI", "G^TGCAC"},
    {"ApoI", "R^AATTY"},        {"AscI", "GG^CGCGCC"},       {"AseI", "AT^TAAT"},
    {"AvaI", "C^YCGRG"},        {"AvaII", "G^GWCC"},         {"AvrII", "C^CTAGG"},
    {"BamHI", "G^GATCC"},       {"BanI", "G^GYRCC"},         {"BanII", "GRGCY^C"},
    {"BbsI", "GAAGAC(2/6)"},    {"BbvCI", "CC^TCAGC"},       {"BclI", "T^GATCA"},
    {"BfaI", "C^TAG"},          {"BglI", "GCCNNNN^NGGC"},    {"BglII", "A^GATCT"},
    {"BsaAI", "YAC^GTR"},       {"BsaI", "GGTCTC(1/5)"},     {"BsiWI", "C^GTACG"},
    {"BsmAI", "GTCTC(1/5)"},    {"BsmBI", "CGTCTC(1/5)"},    {"BsmI", "GAATGC(1/-1)"},
    {"BspEI", "T^CCGGA"},       {"BspHI", "T^CATGA"},        {"BsrGI", "T^GTACA"},
    {"BssHII", "G^CGCGC"},      {"BstBI", "TT^CGAA"},        {"BstEII", "G^GTNACC"},
    {"BstNI", "CC^WGG"},        {"BstUI", "CG^CG"},          {"BstXI", "CCANNNNN^NTGG"},
    {"BstYI", "R^GATCY"},       {"BstZ17I", "GTA^TAC"},      {"Bsu36I", "CC^TNAGG"},
    {"ClaI", "AT^CGAT"},        {"DdeI", "C^TNAG"},          {"DraI", "TTT^AAA"},
    {"DraIII", "CACNNN^GTG"},   {"EaeI", "Y^GGCCR"},         {"EagI", "C^GGCCG"},
    {"EarI", "CTCTTC(1/4)"},    {"EcoNI", "CCTNN^NNNAGG"},   {"EcoO109I", "RG^GNCCY"},
    {"EcoRI", "G^AATTC"},       {"EcoRV", "GAT^ATC"},        {"FokI", "GGATG(9/13)"},
    {"FseI", "GGCCGG^CC"},      {"FspI", "TGC^GCA"},         {"HaeII", "RGCGC^Y"},
    {"HaeIII", "GG^CC"},        {"HhaI", "GCG^C"},           {"HincII", "GTY^RAC"},
    {"HindIII", "A^AGCTT"},     {"HinfI", "G^ANTC"},         {"HpaI", "GTT^AAC"},
    {"HpaII", "C^CGG"},         {"KasI", "G^GCGCC"},         {"KpnI", "GGTAC^C"},
    {"MboI", "^GATC"},          {"MfeI", "C^AATTG"},         {"MluI", "A^CGCGT"},
    {"MscI", "TGG^CCA"},        {"MseI", "T^TAA"},           {"MspI", "C^CGG"},
    {"NaeI", "GCC^GGC"},        {"NarI", "GG^CGCC"},         {"NcoI", "C^CATGG"},
    {"NdeI", "CA^TATG"},        {"NheI", "G^CTAGC"},         {"NlaIII", "CATG^"},
    {"NotI", "GC^GGCCGC"},      {"NruI", "TCG^CGA"},         {"NsiI", "ATGCA^T"},
    {"NspI", "RCATG^Y"},        {"PacI", "TTAAT^TAA"},       {"PciI", "A^CATGT"},
    {"PflMI", "CCANNNN^NTGG"},  {"PmeI", "GTTT^AAAC"},       {"PmlI", "CAC^GTG"},
    {"PsiI", "TTA^TAA"},        {"PstI", "CTGCA^G"},         {"PvuI", "CGAT^CG"},
    {"PvuII", "CAG^CTG"},       {"RsaI", "GT^AC"},           {"SacI", "GAGCT^C"},
    {"SacII", "CCGC^GG"},       {"SalI", "G^TCGAC"},         {"SapI", "GCTCTTC(1/4)"},
    {"Sau3AI", "^GATC"},        {"Sau96I", "G^GNCC"},        {"SbfI", "CCTGCA^GG"},
    {"ScaI", "AGT^ACT"},        {"SfiI", "GGCCNNNN^NGGCC"},  {"SmaI", "CCC^GGG"},
    {"SnaBI", "TAC^GTA"},       {"SpeI", "A^CTAGT"},         {"SphI", "GCATG^C"},
    {"SrfI", "GCCC^GGGC"},      {"SspI", "AAT^ATT"},         {"StuI", "AGG^CCT"},
    {"StyI", "C^CWWGG"},        {"SwaI", "ATTT^AAAT"},       {"TaqI", "T^CGA"},
    {"XbaI", "T^CTAGA"},        {"XhoI", "C^TCGAG"},         {"XmaI", "C^CCGGG"},
    {"XmnI", "GAANN^NNTTC"},    {"ZraI", "GAC^GTC"},
};

}  // namespace

// commonEnzymes() decides which enzymes are returned and in what order; kCutSites only adds the
// cuts, and a row whose name is not in that list has no effect. Each enzyme scans the whole table,
// which is cheap at this size.
std::vector<Enzyme> builtinEnzymes() {
  std::vector<Enzyme> enzymes;
  for (const TEnzyme& t : commonEnzymes()) {
    // Starts from the library's own letters with the remaining fields false and zero; an enzyme
    // without a row in kCutSites is returned like this.
    Enzyme e{std::string(t.name), std::string(t.site), false, 0, 0};
    for (const CutSite& c : kCutSites) {
      // The scan does not stop at a match, so if a name were listed twice, both rows would be
      // checked and the last would win.
      if (c.name != t.name) continue;
      e = parseSite(e.name, std::string(c.rebase), "built-in cut table");
      // The letters that parseSite returns must equal the library's: G^AATTC has to come back as
      // GAATTC. A difference is a mistake in the tables rather than bad user input, hence
      // logic_error and not CliError.
      if (e.site != t.site) throw std::logic_error("the cut table's site of " + e.name + " differs from the site table");
    }
    enzymes.push_back(std::move(e));
  }
  return enzymes;
}

}  // namespace tavrel::cli
