/*
 * Holds a fixed table of restriction enzymes, built at compile time, and hands it out read-only
 * through one accessor, so there is nothing to initialise or free. Sites are plain strings that
 * mix A, C, G and T with the ambiguity letters R, Y, M, K, W and N, so a letter-by-letter equality
 * test against a sequence would miss sites: GTYRAC stands for four sequences, GTCAAC among them.
 * Names are unique, but sites are not: HpaII and MspI both carry CCGG, so a site does not identify
 * one entry.
 */
#include "restriction/common_enzymes.h"

namespace tavrel {

namespace {

// Name and recognition site, alphabetical by name.
constexpr TEnzyme kCommonEnzymes[] = {
    {"AatII", "GACGTC"},   {"AccI", "GTMKAC"},       {"AciI", "CCGC"},      {"AclI", "AACGTT"},
    {"AfeI", "AGCGCT"},    {"AflII", "CTTAAG"},      {"AflIII", "ACRYGT"},  {"AgeI", "ACCGGT"},
    {"AhdI", "GACNNNNNGTC"}, {"AluI", "AGCT"},       {"ApaI", "GGGCCC"},    {"ApaLI", "GTGCAC"},
    {"ApoI", "RAATTY"},    {"AscI", "GGCGCGCC"},     {"AseI", "ATTAAT"},    {"AvaI", "CYCGRG"},
    {"AvaII", "GGWCC"},    {"AvrII", "CCTAGG"},      {"BamHI", "GGATCC"},   {"BanI", "GGYRCC"},
    {"BanII", "GRGCYC"},   {"BbsI", "GAAGAC"},       {"BbvCI", "CCTCAGC"},  {"BclI", "TGATCA"},
    {"BfaI", "CTAG"},      {"BglI", "GCCNNNNNGGC"},  {"BglII", "AGATCT"},   {"BsaAI", "YACGTR"},
    {"BsaI", "GGTCTC"},    {"BsiWI", "CGTACG"},      {"BsmAI", "GTCTC"},    {"BsmBI", "CGTCTC"},
    {"BsmI", "GAATGC"},    {"BspEI", "TCCGGA"},      {"BspHI", "TCATGA"},   {"BsrGI", "TGTACA"},
    {"BssHII", "GCGCGC"},  {"BstBI", "TTCGAA"},      {"BstEII", "GGTNACC"}, {"BstNI", "CCWGG"},
    {"BstUI", "CGCG"},     {"BstXI", "CCANNNNNNTGG"}, {"BstYI", "RGATCY"},  {"BstZ17I", "GTATAC"},
    {"Bsu36I", "CCTNAGG"}, {"ClaI", "ATCGAT"},       {"DdeI", "CTNAG"},     {"DraI", "TTTAAA"},
    {"DraIII", "CACNNNGTG"}, {"EaeI", "YGGCCR"},     {"EagI", "CGGCCG"},    {"EarI", "CTCTTC"},
    {"EcoNI", "CCTNNNNNAGG"}, {"EcoO109I", "RGGNCCY"}, {"EcoRI", "GAATTC"}, {"EcoRV", "GATATC"},
    {"FokI", "GGATG"},     {"FseI", "GGCCGGCC"},     {"FspI", "TGCGCA"},    {"HaeII", "RGCGCY"},
    {"HaeIII", "GGCC"},    {"HhaI", "GCGC"},         {"HincII", "GTYRAC"},  {"HindIII", "AAGCTT"},
    {"HinfI", "GANTC"},    {"HpaI", "GTTAAC"},       {"HpaII", "CCGG"},     {"KasI", "GGCGCC"},
    {"KpnI", "GGTACC"},    {"MboI", "GATC"},         {"MfeI", "CAATTG"},    {"MluI", "ACGCGT"},
    {"MscI", "TGGCCA"},    {"MseI", "TTAA"},         {"MspI", "CCGG"},      {"NaeI", "GCCGGC"},
    {"NarI", "GGCGCC"},    {"NcoI", "CCATGG"},       {"NdeI", "CATATG"},    {"NheI", "GCTAGC"},
    {"NlaIII", "CATG"},    {"NotI", "GCGGCCGC"},     {"NruI", "TCGCGA"},    {"NsiI", "ATGCAT"},
    {"NspI", "RCATGY"},    {"PacI", "TTAATTAA"},     {"PciI", "ACATGT"},    {"PflMI", "CCANNNNNTGG"},
    {"PmeI", "GTTTAAAC"},  {"PmlI", "CACGTG"},       {"PsiI", "TTATAA"},    {"PstI", "CTGCAG"},
    {"PvuI", "CGATCG"},    {"PvuII", "CAGCTG"},      {"RsaI", "GTAC"},      {"SacI", "GAGCTC"},
    {"SacII", "CCGCGG"},   {"SalI", "GTCGAC"},       {"SapI", "GCTCTTC"},   {"Sau3AI", "GATC"},
    {"Sau96I", "GGNCC"},   {"SbfI", "CCTGCAGG"},     {"ScaI", "AGTACT"},    {"SfiI", "GGCCNNNNNGGCC"},
    {"SmaI", "CCCGGG"},    {"SnaBI", "TACGTA"},      {"SpeI", "ACTAGT"},    {"SphI", "GCATGC"},
    {"SrfI", "GCCCGGGC"},  {"SspI", "AATATT"},       {"StuI", "AGGCCT"},    {"StyI", "CCWWGG"},
    {"SwaI", "ATTTAAAT"},  {"TaqI", "TCGA"},         {"XbaI", "TCTAGA"},    {"XhoI", "CTCGAG"},
    {"XmaI", "CCCGGG"},    {"XmnI", "GAANNNNTTC"},   {"ZraI", "GACGTC"},
};

}  // namespace

// The span views the table itself without copying it; the table has static storage, so the span
// and references to its entries stay valid until the program ends. Its length follows from the
// array, so an added row needs no count changed, only its place in the name order. Some sites
// differ from their own reverse complement, for example GGTCTC, which reads GAGACC on the other
// strand, so searching one strand for the listed string alone does not find both orientations.
std::span<const TEnzyme> commonEnzymes() { return kCommonEnzymes; }

}  // namespace tavrel
