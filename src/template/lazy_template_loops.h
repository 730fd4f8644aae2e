// The template loop records that scanTemplateLoops makes, found only where they are asked for.
//
// The scan runs the window hairpin finder on every window of the template (read as a circle,
// windows of W letters starting at 0 .. N - 1) and appends, window after window, each record
// (stable enough, in the finder's order) whose pos, cpos and len the list does not hold yet.
// A record lies inside the window that finds it, so an earlier window that found it too starts
// at most W - 1 letters before; only a window through the template's end folds its records
// back over the start, where the first W windows may have found them. So the records that a
// run of windows adds follow from those windows, the W - 1 before them and, for the windows
// through the end, the first W: this class finds them in chunks of windows, on demand.
//
// The template loop penalty reads the records inside a product (first letter at or after its
// first, last letter at or before its last) in list order, and compares two of them only when
// they lie fewer than W places apart in the list. The records inside a product that does not
// pass the template's end come from the windows starting between W - 1 letters before it and
// its last letter, plus the records of the windows through the end whose letters fold back
// over the start. `inside` numbers the first kind by their places within the chunks it found
// (all the chunks between them found, so the distances are exact), and places the folded ones
// after them at their exact distance when every chunk up to the end is found, else at least W
// further on: the records of the chunks before the end that the constructor finds are proof
// that the list holds at least W records between the two kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "template/template_structure.h"

namespace tavrel {

class HairpinStore;
class SearchExpert;
class WindowHairpinFinder;

class LazyTemplateLoops {
 public:
  // The letters are borrowed. `window` is the window of the analysis (mTemplateWindowSize),
  // `okDG` the acceptable template loop dG (records are kept while below okDG + 2.0).
  LazyTemplateLoops(const char* letters, std::int32_t length, std::int32_t window, float temperature,
                    float saltConc, float okDG, bool rna);
  ~LazyTemplateLoops();
  // The window finder reads the letters where this object keeps them.
  LazyTemplateLoops(const LazyTemplateLoops&) = delete;
  LazyTemplateLoops& operator=(const LazyTemplateLoops&) = delete;

  struct Entry {
    std::int64_t index;  // place in the list, relative (see above)
    TemplateLoop* record;
  };
  // The records with pos >= first and cpos <= last (a product from `first` to `last` that
  // does not pass the template's end), by their place in the list.
  void inside(std::int64_t first, std::int64_t last, std::vector<Entry>& out);

  // How many chunks of windows `inside` would still find for that product.
  std::int64_t missing(std::int64_t first, std::int64_t last) const;

  // Every record, in the scan's order (finds every chunk).
  std::vector<TemplateLoop> all();

  // Windows the finder has run on so far (for the benchmarks).
  std::int64_t windowsRun() const { return mWindowsRun; }
  // Whether a window through the template's end adds a record folded back over its start.
  bool foldsOverStart() const { return mFolded; }

 private:
  struct Chunk {
    bool found = false;
    std::vector<TemplateLoop> records;  // those the list gains, in its order
    // Every record (new or not) of the chunk's windows from lastWindowsFrom on: what the next
    // chunk's first windows may find again.
    std::int64_t lastWindowsFrom = 0;
    std::vector<TemplateLoopKey> lastWindowsKeys;
  };
  // The chunks `inside` reads for a product (all of them to the end when throughEnd).
  struct ChunkRange {
    std::int64_t first = 0, last = -1;
    bool throughEnd = false;
  };
  ChunkRange chunksFor(std::int64_t first, std::int64_t last) const;
  void find(std::int64_t chunk);
  // Runs the finder on windows [from, to) and hands each stable enough record, in template
  // coordinates, to `take`.
  template <class Take>
  void runWindows(std::int64_t from, std::int64_t to, Take&& take);
  std::int64_t chunkOf(std::int64_t window) const { return window / mChunk; }

  // Windows per chunk: small, so that little is found beyond what is asked, but more than a
  // window's letters, so that a chunk takes what its first windows may find again from the
  // chunk before (when found) instead of running those windows again.
  std::int64_t mChunk = 64;

  std::unique_ptr<WindowHairpinFinder> mFinder;
  std::int64_t mFinderNext = -1;  // the window the finder would take next
  std::unique_ptr<HairpinStore> mStore;
  std::string mCircle;
  std::int32_t mLength = 0;
  std::int32_t mWindow = 0;        // letters of a window
  std::int64_t mIndexWindow = 0;   // the penalty's comparison distance (the window parameter)
  float mTemperature = 0.0f, mLoopScale = 0.0f, mStableEnough = 0.0f;
  bool mRNA = false;
  std::vector<Chunk> mChunks;
  // The chunks from mProofChunk on are found: those before mTailChunk (whose windows pass the
  // template's end) hold at least mIndexWindow records, or mProofChunk is 0.
  std::int64_t mTailChunk = 0, mProofChunk = 0;
  // Whether a window through the end folds a record it adds back over the start.
  bool mFolded = false;
  std::int64_t mWindowsRun = 0;
};

// The template loops of the engine's template, found on demand with its conditions (window,
// temperature, salt, acceptable dG, RNA) as scanTemplateLoops would find them.
std::unique_ptr<LazyTemplateLoops> templateLoopsOnDemand(const SearchExpert& e);

}  // namespace tavrel
