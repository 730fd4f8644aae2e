// What the search commands share: their settings, from the defaults and a --params file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/common.h"
#include "pairs/penalty_terms.h"
#include "search/search_settings.h"
#include "util/progress.h"

namespace tavrel::cli {

// The defaults, overridden by the file named by --params when given. An unreadable file or
// a bad line is a CliError naming the file and line.
SearchSettings searchSettingsFrom(const Options& options);
SearchSettings readSearchSettingsFile(const std::string& path);


// Search progress (0..1000) on one line of standard error, only when it is a terminal; the
// line is cleared at the end.
class TerminalProgress : public ProgressSink {
 public:
  explicit TerminalProgress(std::string label);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) override;
  void setLabel(std::string label) { mLabel = std::move(label); }
  void finish();
  // The sink to hand a search: none when nothing is shown (stderr is no terminal), so that
  // the search makes no progress reports at all.
  ProgressSink* sink() { return mShow ? this : nullptr; }

 private:
  std::string mLabel;
  bool mShow;
  bool mShown = false;
  std::int32_t mLastPercent = -1;
};

// The sub-search of a short name used on the command line (tm, dimers, hairpins, ...).
Subsearch subsearchByName(const std::string& name);
// "a,b,c" split at commas (empty items dropped).
std::vector<std::string> commaList(const std::string& text);
// Applies --enable and --disable lists of short sub-search names.
void applySubsearchOptions(const Options& options, SearchSettings& settings);
// The option's "A-B" as two numbers (CliError naming the option otherwise).
std::pair<long, long> rangeOption(const Options& options, const std::string& name);
// The short names, for usage texts.
const char* subsearchNamesHelp();

// An oligo given as SEQ@POS: its letters (5' to 3', at most 255) and the 0-based position of
// its site's first template letter (POS counts from 1). CliError naming the option otherwise.
std::pair<std::string, std::int32_t> oligoAtOption(const Options& options, const std::string& name);

// The penalty terms that lowered a score: "name=value,name=value" (one decimal) for a TSV
// column, "-" when there are none; and a JSON array [{"term":name,"value":v},...].
std::string penaltiesTsv(const PenaltyBreakdown* terms);
std::string penaltiesJson(const PenaltyBreakdown* terms);

}  // namespace tavrel::cli
