/*
 * Turns the search commands' options into settings, ranges and oligos, and formats progress and
 * penalty terms for output. Settings start from the defaults or a parameter file, and
 * applySubsearchOptions then switches single sub-searches on or off in them. Malformed option text
 * is reported as a CliError, so the caller sees one error type whether a number, a name or a
 * settings line was wrong. Progress goes to standard error, apart from the result strings, which
 * are returned to the caller.
 */
#include "cli/search_cli.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace tavrel::cli {

SearchSettings readSearchSettingsFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw CliError("cannot read the settings file '" + path + "'");
  try {
    return readSearchSettings(in, path);
  } catch (const SettingsError& e) {
    // Rethrown as a CliError so that main treats a bad settings line as a usage error with status
    // 2, not as a general failure with status 1.
    throw CliError(e.what());
  }
}

SearchSettings searchSettingsFrom(const Options& options) {
  if (!options.has("params")) return defaultSearchSettings();
  return readSearchSettingsFile(options.get("params", ""));
}


TerminalProgress::TerminalProgress(std::string label) : mLabel(std::move(label)), mShow(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::updateProgress(std::int32_t, std::int32_t value, std::int32_t extra) {
  // The value runs to 1000, so 995 shows as 99%. The clamp holds values outside the range to 0 or
  // 100.
  const std::int32_t percent = std::clamp(value / 10, 0, 100);
  // The line is redrawn only when the percentage changes, so the found count can lag behind
  // between two steps.
  if (!mShow || percent == mLastPercent) return;
  std::fprintf(stderr, "\r%s: %3d%% (%d found)", mLabel.c_str(), static_cast<int>(percent), static_cast<int>(extra));
  std::fflush(stderr);
  mShown = true;
  mLastPercent = percent;
}

void TerminalProgress::finish() {
  if (!mShown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  mShown = false;
  // Forgetting the percentage lets the same object serve another search, perhaps under a new
  // label, and draw even if that starts at the value last shown.
  mLastPercent = -1;
}

namespace {

struct NamedSubsearch {
  const char* name;
  Subsearch subsearch;
};

// subsearchNamesHelp spells these names out separately, so a name added or changed here must be
// changed there too.
constexpr NamedSubsearch kSubsearchNames[] = {
    {"ambiguous", Subsearch::AmbiguousBases},
    {"dimers", Subsearch::DuplexFreeOligos},
    {"3-end", Subsearch::ThreeEndStability},
    {"5-end", Subsearch::FiveEndStability},
    {"sirna-stability", Subsearch::SiRNAStability},
    {"gc-clamp", Subsearch::GCClamp},
    {"tm", Subsearch::TmLimits},
    {"hairpins", Subsearch::HairpinFreeOligos},
    {"repeats", Subsearch::MonoDiNucleotideRepeats},
    {"sequence-repeats", Subsearch::SequenceRepeats},
    {"template-loops", Subsearch::HighSecondaryStructureRegions},
    {"constraints", Subsearch::SequenceConstraints},
    {"g-bases", Subsearch::GBases},
    {"false-priming", Subsearch::FalsePrimingOligos},
    {"homology", Subsearch::HomologousProbes},
};

}  // namespace

Subsearch subsearchByName(const std::string& name) {
  for (const NamedSubsearch& n : kSubsearchNames)
    if (name == n.name) return n.subsearch;
  throw CliError("unknown sub-search '" + name + "' (known: " + subsearchNamesHelp() + ")");
}

const char* subsearchNamesHelp() {
  return "ambiguous, dimers, 3-end, 5-end, sirna-stability, gc-clamp, tm, hairpins, repeats, sequence-repeats, "
         "template-loops, constraints, g-bases, false-priming, homology";
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  // The added comma ends the last item, so no extra step is needed after the loop. "a,,b" gives
  // "a" and "b", and an empty text gives an empty list.
  for (char c : text + ",") {
    if (c == ',') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  return items;
}

void applySubsearchOptions(const Options& options, SearchSettings& settings) {
  // Enabling comes first, so a sub-search named in both lists ends up off. The enum value is the
  // index into the settings' switches.
  for (const std::string& name : commaList(options.get("enable", "")))
    settings.subsearches[static_cast<std::size_t>(subsearchByName(name))] = true;
  for (const std::string& name : commaList(options.get("disable", "")))
    settings.subsearches[static_cast<std::size_t>(subsearchByName(name))] = false;
}

std::pair<long, long> rangeOption(const Options& options, const std::string& name) {
  const std::string text = options.get(name, "");
  // The search starts at index 1 so that a leading minus is read as a sign: "-5-10" splits at
  // index 2 into -5 and 10. The order of the bounds is not checked here, so "25-18" is returned as
  // it stands.
  const auto dash = text.find('-', 1);
  try {
    if (dash == std::string::npos) throw std::invalid_argument(text);
    std::size_t used = 0;
    const long a = std::stol(text.substr(0, dash), &used);
    // stol stops quietly at the first character it cannot use, so the count must cover the whole
    // part; otherwise "18x-25" would pass as 18.
    if (used != dash) throw std::invalid_argument(text);
    const std::string rest = text.substr(dash + 1);
    const long b = std::stol(rest, &used);
    if (used != rest.size()) throw std::invalid_argument(text);
    return {a, b};
  } catch (const std::logic_error&) {
    // std::logic_error is the base of both invalid_argument and out_of_range, so text that is no
    // number and numbers too large for long end in the same message.
    throw CliError("--" + name + " '" + text + "' is not a range like 18-25");
  }
}

std::pair<std::string, std::int32_t> oligoAtOption(const Options& options, const std::string& name) {
  const std::string text = options.get(name, "");
  const auto at = text.find('@');
  if (at == std::string::npos || at == 0) throw CliError("--" + name + " must be SEQ@POS");
  const std::string letters = parseOligo(text.substr(0, at), "--" + name);
  if (letters.size() > 255) throw CliError("--" + name + ": a primer has at most 255 letters");
  long pos = 0;
  try {
    std::size_t used = 0;
    pos = std::stol(text.substr(at + 1), &used);
    // For "ACGT@12" the size is 7 and the '@' is at 4, so both remaining characters must have been
    // read.
    if (used != text.size() - at - 1) throw std::invalid_argument(text);
  } catch (const std::logic_error&) {
    throw CliError("--" + name + ": '" + text.substr(at + 1) + "' is not a position");
  }
  if (pos < 1) throw CliError("--" + name + ": positions start at 1");
  // The bound lies below the 32-bit maximum of 2147483647, so the cast on return cannot overflow.
  // The return also shifts to 0-based: POS 1 becomes 0.
  if (pos > 2000000000L) throw CliError("--" + name + ": position " + std::to_string(pos) + " is too large");
  return {letters, static_cast<std::int32_t>(pos - 1)};
}

std::string penaltiesTsv(const PenaltyBreakdown* terms) {
  // The dash keeps the column from being empty, both for a null breakdown and for one without
  // terms.
  if (terms == nullptr || terms->terms.empty()) return "-";
  std::string out;
  for (const PenaltyTerm& t : terms->terms) {
    if (!out.empty()) out += ',';
    out += t.name;
    out += '=';
    out += fixed(t.value, 1);
  }
  return out;
}

std::string penaltiesJson(const PenaltyBreakdown* terms) {
  std::string out = "[";
  if (terms != nullptr)
    for (const PenaltyTerm& t : terms->terms) {
      // The string already holds "[", so a size above 1 means a term has been written and a comma
      // is due. A null breakdown gives "[]".
      if (out.size() > 1) out += ',';
      out += "{\"term\":";
      out += jsonString(t.name);
      out += ",\"value\":";
      out += fixed(t.value, 1);
      out += '}';
    }
  out += ']';
  return out;
}

}  // namespace tavrel::cli
