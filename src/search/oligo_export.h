// The values that an oligo and an alignment text carry back to the application: the
// arguments of the Java "Oligo" constructor "(BIBSSSSI)V" (also the first eight of
// "ConsensusOligo") and of the Java "Alignment" constructor "([BISZSSFD)V".
//
// Everything here reads the template only inside [0, sequenceLength): an oligo site that
// sticks out of the template (or a missing template) contributes only the letters it has
// inside it. An empty stretch has stability 0 and degeneracy 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/records.h"

namespace tavrel {

// What the export needs to know of the engine.
struct ExportContext {
  const char* sequence = nullptr;  // the template, upper-strand letters
  std::int32_t sequenceLength = 0;
  bool rna = false;
  std::int32_t seqStartPos = 0;  // numbering start of the template, added to positions
  float lnConc = 0;              // oligo concentration term of the Tm
  float logSaltConc = 0;         // salt term of the Tm
  bool consensusProbes = false;  // the consensus pass rated probes (percent homology)
  std::string beacon3Stem;       // 3' stem text of beacon probes (may be empty)
  // Optional: maxPentamerStability of the pentamer at each template index (sequenceLength - 4
  // values), so that an export of many oligos reads each pentamer once.
  const std::int16_t* pentamerStability = nullptr;
};

// The pentamer table of a template for ExportContext::pentamerStability.
std::vector<std::int16_t> pentamerStabilityTable(const char* sequence, std::int32_t sequenceLength, bool rna);

// Arguments of "Oligo" "(BIBSSSSI)V", in order.
struct JavaOligoArgs {
  std::int8_t beacon = 0;              // 1 for a molecular beacon probe
  std::int32_t pos = 0;                // mPos
  std::int8_t length = 0;              // mLength (a Java byte: 128..255 read negative)
  std::int16_t score = 0;              // mScore truncated toward zero
  std::int16_t tm10 = 0;               // mTm x 10, rounded half away from zero
  std::int16_t stability3 = 0;         // 3'-end pentamer dG at 25 deg C x -10, rounded
  std::int16_t internalStability = 0;  // maxPentamerStability of the site
  std::int32_t degeneracy = 0;         // degeneracy of the site, truncated
};

// Arguments of "Alignment" "([BISZSSFD)V", in order.
struct JavaAlignmentArgs {
  std::string text;           // the whole text, gaps and '*' included
  std::int32_t position = 0;  // p + q
  std::int16_t letters = 0;   // characters other than '-' and '*'
  bool plus = false;          // '+' orientation
  std::int16_t value = 0;     // the given value, or a stand-in when it is 0
  std::int16_t pe = 0;        // perfect priming efficiency of the ungapped text
  float tm = 0;               // Tm of the ungapped text
  double degeneracy = 1;      // degeneracy of the ungapped text
};

// The oligo's letters 5' to 3' on its own strand: the template stretch start .. start +
// length - 1 when upper, else its reverse complement. Positions outside the template (or
// any position when the template is missing) read as '*'; a negative length gives "".
std::string oligoLetters(const char* sequence, std::int32_t sequenceLength, bool rna,
                         std::int32_t start, std::int32_t length, bool upper);

// The 3'-end stability (argument 6): the dG at 25 deg C of the five 3'-terminal letters
// (nearest-neighbour steps, no end terms) x -10, rounded half away from zero. An upper-strand
// oligo takes template letters mPos + mLength - 5 .. mPos + mLength - 1, a lower-strand one
// the five from mPos (clipped to the template).
// A beacon probe takes the 3' end of the whole probe molecule instead: the last five letters
// of the 3' stem text; when the stem has fewer than five, the oligo's own 3'-terminal letters
// (on its strand) fill the front, so the five letters are the oligo's last 5 - k letters
// followed by the k stem letters (an empty stem gives the oligo's own 3' end).
std::int16_t threePrimeStability(const ExportContext& context, const Oligo& oligo, bool upper,
                                 bool beaconProbe);

// The eight "Oligo" arguments of an oligo of the given strand.
JavaOligoArgs javaOligoArgs(const ExportContext& context, const Oligo& oligo, bool upper,
                            bool beaconProbe);

// The "Alignment" arguments of a text at position p + q. With consensusProbes the value is
// the given one or 100 when that is 0, and pe is 0; otherwise pe is the perfect priming
// efficiency of the ungapped text and the value the given one or pe when that is 0. The Tm
// of an empty ungapped text is 0.
JavaAlignmentArgs javaAlignmentArgs(const ExportContext& context, std::string_view text,
                                    std::int32_t p, std::int32_t q, bool plus, std::int16_t value);

}  // namespace tavrel
