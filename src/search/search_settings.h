// Search settings for people without Java: one documented set of defaults and a plain
// "name = value" file that overrides them.
//
// The defaults aim at ordinary PCR primers: a target Tm of 60 C (57 to 63), 18 to 25
// letters, products of 100 to 300 letters, 50 mM Na+ with 1.5 mM Mg2+ and 250 nM oligo,
// free energies at 37 C, no self-dimer or hairpin more stable than the limits of
// `AdjustableParams`, a 3'-end pentamer between -9 and -5 kcal/mol. Sub-searches on by
// default: ambiguous bases, self-dimers, 3'-end stability, GC clamp, Tm limits, hairpins,
// mono- and dinucleotide repeats and template secondary structure; false priming,
// homology, other files and consensus are switched on by the user.
//
// File format: one "name = value" per line; '#' starts a comment; blank lines are ignored.
// Names are the field names without their 'm' prefix (OK_3Dimer, Score_OligoTm,
// MinOligoLength, ...), multiplex limits prefixed "Mplx_", sub-searches by their code name
// (SRCH_TM_LIMITS = on|off), and the conditions Na, Mg (mM), OligoConc (nM), TargetTm (C),
// MinProdLen, MaxProdLen. Booleans are on/off (also true/false, yes/no, 1/0).
#pragma once

#include <array>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "search/search_expert.h"
#include "search/search_parameters.h"

namespace tavrel {

struct SearchSettings {
  SearchParameters params;  // thresholds, weights, penalties, switches, constraint texts
  AdjustableParams strand;  // the limits of both strands
  MplxParams mplx;
  float na = 50.0f;          // mM monovalent cations
  float mg = 1.5f;           // mM Mg2+
  float oligoConc = 250.0f;  // nM
  float targetTm = 60.0f;    // C
  std::int32_t minProdLen = 100;
  std::int32_t maxProdLen = 300;
  std::array<bool, kSubsearchCount> subsearches{};  // by Subsearch
  Method method = Method::CompatiblePairs;
};

SearchSettings defaultSearchSettings();

// A settings file's error: "source:line: message".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every setting with its value, unit and meaning, in a form readSearchSettings reads back.
void writeSearchSettings(std::ostream& out, const SearchSettings& s);
// The defaults overridden by the file's lines; a misspelt name, a value that is not a number
// of the field's type or lies out of range, or contradictory limits throw SettingsError
// naming the source and line.
SearchSettings readSearchSettings(std::istream& in, const std::string& sourceName);
// Checks the limits that involve several settings; throws SettingsError(sourceName: ...).
void validateSearchSettings(const SearchSettings& s, const std::string& sourceName);

// The setup of an engine over a template of `length` letters: both windows cover the whole
// template, conditions turned into the salt and concentration terms, the default search
// codes, the sub-searches of the settings.
SearchSetup makeSearchSetup(const SearchSettings& s, std::int32_t length);
// What a setup reads from the template itself: the internal stability graph (free energy of
// each pentamer at 25 C, tenths of kcal/mol, positive = stable) and whether the template
// holds ambiguous letters.
void addTemplateGraphs(SearchSetup& setup, const char* sequence, std::int32_t length, bool rna);
// The codes' method byte of a method.
std::int8_t methodByte(Method m);

}  // namespace tavrel
