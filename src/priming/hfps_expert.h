// False priming sites and homology: where else in a template an oligo fits well.
//
// `HFPSExpert` searches one template for the places where an oligo binds, in three stages:
//   1. word hits of k letters between oligo and template, gathered per diagonal into runs
//      (`scanDiagonals`), of which the best 20 are kept;
//   2. a banded local alignment of the oligo along each run's diagonal (`bandedAlign`),
//      traced back (`traceBack`) and extended to the whole oligo (`extendFlanks`);
//   3. a score per site: the priming efficiency of the aligned oligo (false priming), or the
//      percentage of identical positions (homology).
// Duplicate sites are merged, the rest sorted by score and at most 5 kept.
//
// Diagonals: a word hit whose last letter lies at oligo position q and template position t
// lies on diagonal (m - 1) + t - q, m being the oligo length; diagonal D uses slot D mod m
// of the slot ring.
//
// Finding the word hits is the hot loop when a finder serves many oligos over one template.
// Besides the literal scan over every template letter, the finder can build a k-mer index
// of its template once and replay only the hits, in exactly the order the scan meets them;
// both give identical sites (see `ScanMode`).
//
// A search engine's candidates overlap: the lengths of one start are prefixes of each other,
// and so are the reverse complements of one end. A band's rows and a word's hits depend only
// on the oligo letters up to them, so the finder keeps both per family of such oligos and a
// search computes only what its family lacks (`BandFamily`); the sites are those of a search
// on its own. `searchSiteValues` answers the queries of both orientations from one search.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "priming/pe_calculator.h"

namespace tavrel {

// Substitution scores of the banded alignment (row: oligo letter, column: template letter,
// by nucleotideIndex - 1); cells of D, H, V, B and N are 0.
extern const std::int16_t kAlignmentMatrixDNA[15 * 15];
extern const std::int16_t kAlignmentMatrixRNA[15 * 15];

// Two-bit word code of a character (by nucleotideIndex): A 0, C 1, G 2, T 3, R 0, Y 1, M 0,
// W 0, S 1, K 2, D 0, H 0, V 0, B 1, N 0. Characters without an index count as 0.
int twoBitCode(char c);

// One site: the oligo and the target aligned letter under letter ('-' gap, '*' beyond the
// template), its score and the template positions of the first and last letter covered.
struct HFPSSite {
  std::string alignedOligo;
  std::string alignedTarget;
  std::int16_t score = 0;
  std::int32_t firstPosition = 0;
  std::int32_t secondPosition = 0;
};

// A run of word hits on one diagonal. Start is the template position of the first letter
// of its first word, end that of the last letter of its last word.
struct DiagonalRun {
  std::int32_t score = 0;
  std::int32_t diagonal = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t siteStart = 0;
  std::int32_t siteEnd = 0;
};

// The state of the diagonal currently using a slot. `last` is the template position of the
// last letter of its latest word hit (-1: no run).
struct DiagonalSlot {
  std::int32_t start = 0;
  std::int32_t last = -1;
  std::int32_t runIndex = -1;
  std::int32_t score = 0;
};

enum class SiteScoring { PrimingEfficiency, Homology };

// What the queries answer after a search of one oligo, for both orientations at once (index
// 0: '-', 1: '+'): `bestSiteScore`, `secondSiteScore`, `bestSiteScoreInRanges` (of the ranges
// given) and `secondSiteScoreInRanges` as they would be after `searchSites` with limit 20 in
// that orientation, or 0 where that search keeps no site.
struct SiteValues {
  std::int16_t best[2] = {0, 0};
  std::int16_t second[2] = {0, 0};
  std::int16_t bestInRanges[2] = {0, 0};
  std::int16_t secondInRanges[2] = {0, 0};
};

class HFPSExpert {
 public:
  static constexpr int kCapacity = 20;  // runs and site records
  static constexpr int kMaxKept = 5;    // sites kept by one search

  // How word hits are found. Literal: scan every template letter. Indexed: replay the hits
  // of a k-mer index of the template (built once per template). Auto: the literal scan for
  // the first search, the index from the second search on, when the oligo's words hit the
  // template rarely enough for the replay to pay.
  enum class ScanMode { Auto, Literal, Indexed };

  HFPSExpert() = default;
  virtual ~HFPSExpert();
  HFPSExpert(const HFPSExpert&) = delete;
  HFPSExpert& operator=(const HFPSExpert&) = delete;

  // The template: a private copy (finders created from Java) or a borrowed buffer that
  // outlives the finder (the search engine's finders).
  void adoptTemplate(std::vector<char> letters);
  void borrowTemplate(const char* letters, std::int32_t length);
  void setRNA(bool rna) { mRNA = rna; }
  bool rna() const { return mRNA; }
  // A new PE calculator for the finder's RNA flag, replacing any earlier one.
  void usePECalculator();
  PECalculator* peCalculator() const { return mPECalculator.get(); }
  void setScanMode(ScanMode mode) { mScanMode = mode; }
  // Whether a search may reuse the alignment rows of earlier oligos sharing its first letters
  // (on by default; off, every band is computed afresh: the reference for tests).
  void setBandReuse(bool on) {
    mBandReuse = on;
    clearBands();
  }
  // Whether a band's rows may be computed sixteen cells at a time, and the bands of a run list
  // several side by side, where the machine allows it (on by default; off, one cell at a
  // time: the reference for tests). All give the same cells, move bits and best cells.
  void setVectorBands(bool on) { mVectorBands = on; }
  // A hint for the next search only: its oligo is a prefix of these letters, and later
  // searches are likely to take longer prefixes of them (the lengths of one start of a scan).
  // The shared hits and bands of such oligos are then gathered for all of them at once
  // instead of growing a word at a time. Results do not depend on it.
  void expectLonger(const char* letters, int length) {
    mLonger.clear();
    if (letters != nullptr && length > 0) mLonger.assign(letters, static_cast<std::size_t>(length));
  }

  // Sets the word size k (clamped to 1..12) and the alignment matrix for the RNA flag; no
  // sites.
  void initHFPSExpert(int k);

  // Searches the oligo (its first `length` letters) in the template. Orientation '-': the
  // oligo reads 5' to 3'; '+': it is the reverse complement of the primer. Returns the
  // number of sites kept, at most min(limit, 5). PE scoring needs a PE calculator.
  int searchSites(const char* oligo, int length, char orientation, int limit, SiteScoring scoring);
  bool findPrimingSites(const char* oligo, int length, char orientation);
  // The query values of both orientations from one search: runs and alignments do not
  // depend on the orientation, only the scores and what follows them. The sites are cleared
  // afterwards; the count is that of the search with '+'.
  void searchSiteValues(const char* oligo, int length, SiteScoring scoring, const std::int32_t* ranges, int n,
                        SiteValues& out);
  // The same for a caller that reads one value in each orientation, the second site's
  // (`second`) or else the best site's, and above `above` needs to know only that it lies
  // there (a value above the limit rejects, whatever it is). The runs nearest an end of the
  // oligo are aligned first, then the highest scores, and the search stops once that value
  // is known to lie above max(above, 0) in both orientations: when that many sites score
  // above it and no earlier run's site of the same interval merges one of them away. There
  // the value reported is above that bound, not necessarily the search's; in an orientation
  // where the search does not stop, every run is aligned and the value is the search's. Only
  // that value (best or second) is meaningful in `out`, ranges aside; the count is
  // unspecified. With `only` '-' or '+', the other orientation is left out (its values 0).
  void searchSiteValuesAbove(const char* oligo, int length, bool second, std::int32_t above, SiteValues& out,
                             char only = 0, SiteScoring scoring = SiteScoring::PrimingEfficiency);
  // Whether the site of the run on `diagonal`, for an oligo of m letters, could cover the
  // template positions first to second (what that search relies on).
  static bool withinReach(std::int32_t diagonal, std::int32_t m, std::int32_t templateLength, std::int32_t first,
                          std::int32_t second);
  // How many `searchSiteValuesAbove` calls took their best values from a copy of the oligo
  // in the template without searching (for tests).
  std::int64_t copyValuesTaken() const { return mCopyValuesTaken; }
  // How many band rows were computed several bands side by side (for tests).
  std::int64_t rowsAcross() const { return mRowsAcross; }
  bool findHomologousSites(const char* oligo, int length, char orientation);

  // Queries over the sites of the last search (see the .cpp for the exact rules).
  std::int16_t bestSiteScore() const;
  std::int16_t bestSiteScoreInRanges(const std::int32_t* ranges, int n) const;
  std::int16_t secondSiteScore() const;
  std::int16_t secondSiteScoreInRanges(const std::int32_t* ranges, int n) const;
  // The site with the highest positive score (the first of equal ones), or null. Its
  // strings may be moved out by the caller.
  HFPSSite* bestSite();
  // Frees the strings of all site records and zeroes them; the count is kept.
  void clearSites();

  const HFPSSite& site(int i) const { return mSites[static_cast<std::size_t>(i)]; }
  // Number of distinct sites found by the last search (may exceed the number kept).
  int count() const { return mCount; }
  int wordSize() const { return mWordSize; }
  const char* templateLetters() const { return mTemplate; }
  std::int32_t templateLength() const { return mTemplateLength; }

  // Stage 1 alone, for tests and benchmarks: fills the run list from the word hits of the
  // oligo, by the literal scan or the indexed replay, and returns the number of runs.
  int findRuns(const char* oligo, int length, bool indexed);
  const DiagonalRun& run(int i) const { return mRuns[static_cast<std::size_t>(i)]; }

 private:
  // Stage 1: the run list from the word hits of the current oligo; returns the number of
  // runs.
  int scanDiagonals(bool indexed);
  void buildWordIndex();
  void hitSlot(DiagonalSlot& s, std::int32_t D, std::int32_t t);
  void closeSlot(DiagonalSlot& s, std::int32_t D);
  void recordRun(DiagonalSlot& s, std::int32_t D, std::int32_t v);
  void scanLiteral();
  void replayIndexedHits();
  struct BandFamily;
  void replayByDiagonals(BandFamily& family);
  void gatherDiagonals(BandFamily& family);
  bool shiftNeighbourHits(BandFamily& family, std::int32_t length);
  void collectWordHits(const char* letters, std::int32_t from, std::int32_t to);
  void buildTemplateIndex();
  // The number of word hits the oligo would have in the template (index needed).
  std::int64_t countIndexedHits() const;

  // Stages 1 and 2: the aligned sites of the oligo's runs, unscored, in mSites; returns their
  // number. Leaves the oligo set.
  int alignSites(const char* oligo, int length);
  // The best-site values above a threshold of an oligo with a copy in the template, from the
  // copy alone; false when they do not follow from it (see the .cpp).
  bool copySiteValuesAbove(const char* oligo, int length, std::int32_t threshold, const bool wanted[2],
                           SiteScoring scoring, SiteValues& out);
  // The start of every search: no sites, no runs, a PE calculator for PE scoring; false when
  // the oligo or the template is too short for one word (nothing to find).
  bool startSearch(const char* oligo, int length, SiteScoring scoring);
  // Stage 1 for the oligo (its family selected): the number of runs.
  int findSiteRuns(const char* oligo, int length);
  // Stage 2 for run i into `site` (unscored); false when it gives no site.
  bool alignRun(int i, HFPSSite& site);
  // The first cell of a run's diagonal: oligo row i0, template column j0.
  void bandStart(const DiagonalRun& run, std::int32_t& i0, std::int32_t& j0) const {
    const std::int32_t offset = (mOligoLength - 1) - run.diagonal;
    i0 = std::max(offset, 0);
    j0 = std::max(-offset, 0);
  }
  // Stage 2 for run `run` (its band as prepareBands found it, if it did) from its first cell;
  // false when no cell of the band scores above 0.
  bool bandedAlign(std::int32_t i0, std::int32_t j0, int run);
  void traceBack(std::int32_t i0, std::int32_t j0);
  void extendFlanks(DiagonalRun& run);

  std::int16_t scoreSite(const HFPSSite& site, char orientation, SiteScoring scoring) const;
  void finishSites(char orientation, SiteScoring scoring, int kept);
  void releaseTemplate();

  std::unique_ptr<PECalculator> mPECalculator;
  std::array<HFPSSite, kCapacity> mSites{};
  std::vector<DiagonalSlot> mSlots;
  std::array<DiagonalRun, kCapacity> mRuns{};
  std::array<std::int16_t, kCapacity> mPlusScores{};  // searchSiteValues: the scores with '+'
  std::int16_t mAlignmentMatrix[15 * 15] = {};
  // The same with a zero row and column 0 for characters without an index, so that a cell
  // is one lookup by nucleotideIndex of the two letters.
  std::int16_t mScores[16 * 16] = {};
  bool mRNA = false;
  const char* mOligo = nullptr;  // borrowed for the length of one search
  std::int32_t mOligoLength = 0;
  const char* mTemplate = nullptr;
  std::int32_t mTemplateLength = 0;
  std::vector<char> mOwnedTemplate;
  std::int32_t mWordSize = 6;
  std::int32_t mCount = 0;
  std::int32_t mRunCount = 0;
  std::int32_t mLowestRunIndex = 0;
  std::int32_t mLowestRunScore = 0;
  std::int32_t mMinRunScore = 0;

  // Word index of the oligo: heads by code (-1 empty) and chains by position (-1 end).
  std::vector<std::int32_t> mHeads;
  std::vector<std::int32_t> mChains;

  // k-mer index of the template: for each code, the template positions of the last
  // letters of its words, ascending: mTemplateHits[mTemplateOffsets[c] .. [c + 1]).
  std::vector<std::int32_t> mTemplateOffsets;
  std::vector<std::int32_t> mTemplateHits;
  bool mTemplateIndexed = false;
  // By nucleotideIndex: the letter's alignment score against itself is above its score
  // against any other template letter.
  bool mSelfBest[16] = {};
  std::int64_t mCopyValuesTaken = 0;
  std::int64_t mRowsAcross = 0;
  // nucleotideIndex of each template letter, for the alignment (made when first needed).
  std::vector<std::uint8_t> mTemplateIndices;
  std::array<std::vector<std::int8_t>, 16> mLetterScores;
  bool mVectorBands = true;
  ScanMode mScanMode = ScanMode::Auto;
  int mSearchesRun = 0;
  std::vector<std::uint64_t> mHitKeys;      // replay scratch
  std::vector<std::uint64_t> mSortScratch;  // replay scratch
  std::vector<std::int32_t> mSortCounts;    // replay scratch
  std::vector<std::int32_t> mOpen;          // replay: open diagonals, ascending
  // replayByDiagonals: a diagonal's run (its offset, template position minus oligo position;
  // its score; the template positions of the last letters of its first and last hits)
  struct DiagonalScore {
    std::int32_t offset, score, first, last;
  };
  // A diagonal of a family's hits: its offset (template position minus oligo position) and
  // where its hits lie in the family's diagonal keys.
  struct FamilyDiagonal {
    std::int32_t offset, firstKey, keys;
  };

  // The banded alignment of one diagonal (by template column minus oligo row at its first
  // cell), row by row: the cells of the last computed row, move bits per row (bit b for band
  // cell b) and the best cell after each row.
  struct BandRow {
    std::uint32_t diagonalBits;
    std::uint32_t leftBits;
    std::uint32_t upBits;
    std::int32_t bestScore;  // the best cell up to this row
    std::int32_t bestRow;
    std::int32_t bestColumn;
  };
  struct BandState {
    std::int32_t width = 0;     // band width c
    std::int32_t shift = 0;     // band cell b of row R is column j0 + (R - i0) + (b - shift)
    std::int32_t firstRow = 0;  // first computed row
    bool ended = false;         // a row began beyond the template: no further rows
    std::int32_t last[16] = {};
    std::uint32_t lastDiagonal = 0;
    std::uint32_t lastUp = 0;
    std::vector<BandRow> rows;  // from firstRow on
    // The trace-back from the best cell last traced (-1: none), with the cell where it
    // began (a0, b0) and its letters: the rows and oligo letters up to a best cell never
    // change, so a later oligo of the family with the same best cell has the same path.
    std::int32_t tracedRow = -1;
    std::int32_t tracedColumn = -1;
    std::int32_t tracedStartRow = 0;
    std::int32_t tracedStartColumn = 0;
    std::string tracedOligo;
    std::string tracedTarget;
  };
  // The bands of oligos of which each is a prefix of the longest (`letters`): overlapping
  // candidates of one start (their site letters) or one end (the reverse complements) share
  // every row up to the shorter one's end.
  struct BandFamily {
    std::string letters;
    std::vector<std::int32_t> deltas;  // of the bands in use, in the order of `bands`
    std::vector<BandState> bands;      // the first deltas.size() are in use (the rest keep
                                       // their memory for reuse)
    // The indexed hits of the words of the first keysLength letters, as the replay sorts them.
    std::vector<std::uint64_t> hitKeys;
    std::int32_t keysLength = 0;
    // The same hits ordered by diagonal (template position minus oligo position, plus
    // kDiagonalBias) and then by oligo position: (diagonal << 32) | oligo position. Kept for
    // oligos short enough for replayByDiagonals.
    std::vector<std::uint64_t> diagonalKeys;
    std::int32_t diagonalKeysLength = 0;
    std::vector<FamilyDiagonal> diagonals;  // ascending
    std::vector<std::int32_t> several;      // those of several hits (indices, ascending)
    std::uint64_t lastUse = 0;
    // Empties it (its vectors keep their room).
    void forget() {
      letters.clear();
      deltas.clear();
      hitKeys.clear();
      keysLength = 0;
      diagonalKeys.clear();
      diagonalKeysLength = 0;
      diagonals.clear();
      several.clear();
    }
  };
  static constexpr std::int32_t kDiagonalBias = 256;  // above the longest oligo of replayByDiagonals
  static constexpr std::int32_t kMaxShift = 8;        // families this far apart share hits
  static constexpr std::size_t kBandFamilies = 32;
  static constexpr std::size_t kMaxBandsPerFamily = 256;
  void selectFamily();
  BandState& bandOf(std::int32_t i0, std::int32_t j0);
  bool samePrefix(const BandFamily& f, std::size_t length) const;
  void extendBand(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow);
  void extendBandByCell(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow);
  // The missing rows of the bands of several runs of the current oligo (run indices), computed
  // side by side where they can be (see the .cpp); the others are left to bandedAlign.
  void prepareBands(const int* runs, int count);
  static constexpr int kBandsAcross = 8;
  // By run index, for the current search: the index of the run's band in its family's bands
  // as prepareBands found it (-1: not looked up, or the family's bands were forgotten since).
  std::array<std::int32_t, kCapacity> mRunBands{};
  void forgetRunBands() { mRunBands.fill(-1); }
  void extendBandsAcross(BandState* const* bands, const std::int32_t* bases, int n, std::int32_t from,
                         std::int32_t until);
  // Where row R of a band lies: the template column of its band cell 0 and its first and last
  // computed cells; false when the row begins beyond the template (as every later one does).
  struct RowSpan {
    std::int32_t base, first, last;
  };
  bool rowSpan(const BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t R, RowSpan& span) const {
    const std::int32_t J = mTemplateLength;
    span.base = j0 + (R - i0) - band.shift;
    if (span.base + 1 >= J) return false;
    span.first = std::max(1, -span.base);  // columns below 0 are not computed
    span.last = std::min(band.width - 2, J - 1 - span.base);
    return true;
  }
  // The best cell of a band's rows so far (score 0 before its first row), where its next rows
  // go on from.
  static BandRow bestSoFar(const BandState& band);
  bool extendBandByRow(BandState& band, std::int32_t i0, std::int32_t j0, std::int32_t untilRow);
  // The alignment score of each template letter against an oligo letter (by nucleotideIndex),
  // as bytes, with kBandWidth zero bytes before and after the template (made when first
  // needed).
  const std::int8_t* letterScores(int oligoLetter);
  void clearBands();
  std::array<BandFamily, kBandFamilies> mFamilies{};
  std::uint64_t mFamilyClock = 0;
  bool mBandReuse = true;
  BandFamily* mFamily = nullptr;  // the current oligo's
  BandState* mBand = nullptr;  // the band of the current run
  std::int32_t mRowCount = 0;     // rows of the band that belong to the current oligo
  std::int32_t mBestScore = 0;
  std::int32_t mBestRow = 0;
  std::int32_t mBestColumn = 0;
  std::int32_t mStartRow = 0;     // a0 of the trace-back
  std::int32_t mStartColumn = 0;  // b0 of the trace-back
  std::string mTraceOligo;   // trace-back scratch, written back to front
  std::string mTraceTarget;
  std::string mAlignedOligo;  // the traced path with its flanks
  std::string mAlignedTarget;
  std::string mGapless;  // a site's aligned oligo without its gaps (scratch)
  std::string mLonger;   // letters of expectLonger, until the next search
};

}  // namespace tavrel
