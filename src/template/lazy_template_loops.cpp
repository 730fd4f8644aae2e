#include "template/lazy_template_loops.h"

#include <algorithm>
#include <unordered_set>

#include "search/search_expert.h"
#include "template/window_hairpins.h"

namespace tavrel {


LazyTemplateLoops::LazyTemplateLoops(const char* letters, std::int32_t length, std::int32_t window, float temperature,
                                     float saltConc, float okDG, bool rna)
    : mStore(std::make_unique<HairpinStore>(true)),
      mLength(letters != nullptr && length > 0 ? length : 0),
      mIndexWindow(window),
      mTemperature(temperature),
      mLoopScale(templateLoopScale(saltConc)),
      mStableEnough(okDG + 2.0f),
      mRNA(rna) {
  mWindow = std::min<std::int32_t>({window, mLength, INT16_MAX});
  if (mLength < 1 || mWindow < 1) return;
  mChunk = std::max<std::int64_t>(64, std::int64_t{mWindow} + 16);
  // The template read as a circle, as the scan reads it.
  mCircle.reserve(static_cast<std::size_t>(mLength) + static_cast<std::size_t>(mWindow));
  mCircle.append(letters, static_cast<std::size_t>(mLength));
  mCircle.append(letters, static_cast<std::size_t>(mWindow - 1));
  const std::int64_t chunks = (std::int64_t{mLength} + mChunk - 1) / mChunk;
  mChunks.resize(static_cast<std::size_t>(chunks));
  // The windows through the template's end. When they fold records back over the start, the
  // chunks before them are found until they hold enough records to keep the folded ones at
  // least a comparison window away from the rest.
  mTailChunk = chunkOf(std::int64_t{mLength} - mWindow + 1);
  mProofChunk = chunks;
  for (std::int64_t k = chunks - 1; k >= mTailChunk; --k) find(k);
  if (!mFolded) return;
  std::int64_t between = 0;
  for (std::int64_t k = chunks - 1; k >= 0; --k) {
    find(k);
    mProofChunk = k;
    if (k < mTailChunk) between += static_cast<std::int64_t>(mChunks[static_cast<std::size_t>(k)].records.size());
    if (k < mTailChunk && between >= mIndexWindow) break;
  }
}

LazyTemplateLoops::~LazyTemplateLoops() = default;
template <class Take>
void LazyTemplateLoops::runWindows(std::int64_t from, std::int64_t to, Take&& take) {
  if (from >= to) return;
  // The finder reuses what neighbouring windows share: it goes on from where it stopped when
  // the windows follow on, and starts afresh elsewhere.
  if (!mFinder || mFinderNext != from)
    mFinder = std::make_unique<WindowHairpinFinder>(mCircle.data(), static_cast<std::int32_t>(mCircle.size()),
                                                    static_cast<std::int16_t>(mWindow), mTemperature, mLoopScale, mRNA);
  mFinderNext = to;
  HairpinStore& store = *mStore;
  const std::int64_t n = mLength;
  for (std::int64_t s = from; s < to; ++s) {
    ++mWindowsRun;
    const int found = mFinder->find(store, static_cast<std::int32_t>(s));
    for (int i = 0; i < found && store[i].dG < mStableEnough; ++i) take(templateLoopOf(store[i], s, n), s);
  }
}

void LazyTemplateLoops::find(std::int64_t k) {
  Chunk& chunk = mChunks[static_cast<std::size_t>(k)];
  if (chunk.found) return;
  const std::int64_t first = k * mChunk;
  const std::int64_t end = std::min<std::int64_t>(first + mChunk, mLength);
  // What the list holds before this chunk's first window, as far as its records can meet it.
  std::unordered_set<TemplateLoopKey, TemplateLoopKeyHash> present;
  auto keep = [&](const TemplateLoop& l, std::int64_t) { present.insert(TemplateLoopKey::of(l)); };
  const std::int64_t lookback = std::max<std::int64_t>(0, first - mWindow + 1);
  // The windows before come from the chunk before when it was found (and reaches back far
  // enough), else they are run again.
  const Chunk* before = k > 0 ? &mChunks[static_cast<std::size_t>(k - 1)] : nullptr;
  if (before != nullptr && before->found && first - before->lastWindowsFrom >= 0 && before->lastWindowsFrom <= lookback) {
    present.insert(before->lastWindowsKeys.begin(), before->lastWindowsKeys.end());
  } else {
    runWindows(lookback, first, keep);
  }
  if (end - 1 >= std::int64_t{mLength} - mWindow + 1) runWindows(0, std::min<std::int64_t>(mWindow, lookback), keep);
  chunk.lastWindowsFrom = std::max<std::int64_t>(first, end - mWindow + 1);
  runWindows(first, end, [&](const TemplateLoop& l, std::int64_t s) {
    if (s >= chunk.lastWindowsFrom) chunk.lastWindowsKeys.push_back(TemplateLoopKey::of(l));
    if (!present.insert(TemplateLoopKey::of(l)).second) return;
    chunk.records.push_back(l);
    if (l.pos < s || l.cpos < s) mFolded = true;
  });
  chunk.found = true;
}

LazyTemplateLoops::ChunkRange LazyTemplateLoops::chunksFor(std::int64_t first, std::int64_t last) const {
  ChunkRange r;
  r.first = chunkOf(std::clamp<std::int64_t>(first - mWindow + 1, 0, mLength - 1));
  r.last = chunkOf(std::clamp<std::int64_t>(last, 0, mLength - 1));
  // Next to or among the chunks found up to the end: every chunk to the end, numbered exactly.
  r.throughEnd = mFolded && r.last >= mProofChunk - 1;
  if (r.throughEnd) r.last = static_cast<std::int64_t>(mChunks.size()) - 1;
  return r;
}

void LazyTemplateLoops::inside(std::int64_t first, std::int64_t last, std::vector<Entry>& out) {
  out.clear();
  if (mChunks.empty() || first > last) return;
  const ChunkRange range = chunksFor(first, last);
  std::int64_t index = 0;
  auto collect = [&](std::int64_t k) {
    find(k);
    for (TemplateLoop& r : mChunks[static_cast<std::size_t>(k)].records) {
      if (r.pos >= first && r.cpos <= last) out.push_back({index, &r});
      ++index;
    }
  };
  for (std::int64_t k = range.first; k <= range.last; ++k) collect(k);
  if (range.throughEnd || !mFolded) return;
  // The records folded back over the start: at least a comparison window further on.
  index += mIndexWindow;
  for (std::int64_t k = mProofChunk; k < static_cast<std::int64_t>(mChunks.size()); ++k) collect(k);
}

std::int64_t LazyTemplateLoops::missing(std::int64_t first, std::int64_t last) const {
  if (mChunks.empty() || first > last) return 0;
  const ChunkRange range = chunksFor(first, last);
  std::int64_t count = 0;
  for (std::int64_t k = range.first; k <= range.last; ++k) count += !mChunks[static_cast<std::size_t>(k)].found;
  return count;
}

std::unique_ptr<LazyTemplateLoops> templateLoopsOnDemand(const SearchExpert& e) {
  const SearchParameters& p = e.params();
  return std::make_unique<LazyTemplateLoops>(e.sequence(), e.sequenceLength(), p.mTemplateWindowSize, p.mDegrC,
                                             p.mSaltConc, p.mOK_TemplateLoopDG, e.rna());
}

std::vector<TemplateLoop> LazyTemplateLoops::all() {
  std::vector<TemplateLoop> records;
  for (std::int64_t k = 0; k < static_cast<std::int64_t>(mChunks.size()); ++k) {
    find(k);
    for (const TemplateLoop& r : mChunks[static_cast<std::size_t>(k)].records) records.push_back(r);
  }
  return records;
}

}  // namespace tavrel
