#include "cli/restriction_cli.h"

#include "cli/common.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace tavrel::cli {

CollectingListener::CollectingListener(std::string label)
    : mLabel(std::move(label)), mShow(isatty(STDERR_FILENO) == 1) {}

CollectingListener::~CollectingListener() { finish(); }

bool CollectingListener::storeResults(std::int32_t enzymeIndex, const std::int32_t* positions,
                                      std::int32_t count) {
  mSites[enzymeIndex].assign(positions, positions + count);
  return true;
}

bool CollectingListener::updateProgress(std::int32_t percent, std::int32_t, bool limitReached) {
  if (limitReached) mLimitReached = true;
  if (mShow && percent != mLastPercent) {
    std::fprintf(stderr, "\r%s: %3d%%", mLabel.c_str(), static_cast<int>(percent));
    std::fflush(stderr);
    mShown = true;
    mLastPercent = percent;
  }
  return !mStopAfterEnzyme;
}

void CollectingListener::finish() {
  if (!mShown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  mShown = false;
}

std::string joinPositions(const std::vector<std::int32_t>& positions, std::int64_t offset) {
  std::string out;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(positions[i] + offset);
  }
  return out;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

std::vector<EnzymeLine> readEnzymeLines(const std::string& path, std::size_t fieldCount,
                                        const std::string& layout, bool foldCase) {
  std::ifstream in(path);
  if (!in) throw CliError("cannot read " + path);
  std::vector<EnzymeLine> lines;
  std::set<std::string> names;
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.empty()) continue;
    const std::string where = path + ":" + std::to_string(number);
    if (fields.size() != fieldCount) throw CliError(where + ": expected '" + layout + "'");
    std::string key = fields[0];
    if (foldCase)
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!names.insert(key).second) throw CliError(where + ": enzyme " + fields[0] + " is listed twice");
    lines.push_back({where, std::move(fields)});
  }
  if (in.bad()) throw CliError("cannot read " + path);
  if (lines.empty()) throw CliError(path + " lists no enzyme");
  return lines;
}

}  // namespace tavrel::cli
