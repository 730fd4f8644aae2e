#include "cli/restriction_cli.h"

#include <unistd.h>

#include <cstdio>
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

}  // namespace tavrel::cli
