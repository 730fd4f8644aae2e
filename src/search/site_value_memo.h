// Values of the false-priming test, or of the homology test, shared between the strands.
//
// The test of a candidate at template start s and length n searches the finder twice: with
// the site letters t (where the candidate's own site is the best one, so the second-best
// value counts) and with their reverse complement (the best value counts). An upper-strand
// candidate reads t in orientation '-' and the reverse complement in '+'; the lower-strand
// candidate at the same start and length reads the same two texts in the other orientations.
// Runs and alignments do not depend on the orientation, so when both strands' finders search
// the same template, one search of a text gives the values of both strands
// (`HFPSExpert::searchSiteValues`), and the memo keeps them, by start, length and text, for
// the other strand's scan (and for a re-examination of the same candidates). The homology
// test reads the same two texts with the same values and orientations; its scores do not even
// depend on the orientation. One memo serves each test.
//
// The memo is consulted only while a `Scope` is open (one oligo search); opening one checks
// that the template (its address, length and letters), the finders' templates, the RNA flag,
// the selected region, whether sites are limited to it and the strands' false priming limits
// are those the stored values were computed for, and forgets them otherwise.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrel {

class SearchExpert;

class SiteValueMemo {
 public:
  // A memo of false priming values, or of homology values.
  explicit SiteValueMemo(bool homology = false) : mHomology(homology) {}

  // Memory for the values is allocated when first needed and kept to at most this many
  // bytes: starts beyond the limit are not memoised.
  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

  class Scope {
   public:
    Scope(SiteValueMemo& memo, SearchExpert& e);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SiteValueMemo& mMemo;
  };

  // Whether the values of the strands can be shared now: inside a scope, the memo's test on,
  // both finders on the same template, and not turned off.
  bool active() const { return mActive; }
  // On by default; off, every test searches the finder itself (the reference for tests).
  void setEnabled(bool on) {
    mEnabled = on;
    if (!on) clear();
  }

  // The two values ('-' then '+') of a text: the site letters at (start, length) when
  // `reverse` is false, their reverse complement otherwise. False when they are not stored.
  bool find(std::int32_t start, std::int32_t length, bool reverse, std::int16_t out[2]) const;
  void store(std::int32_t start, std::int32_t length, bool reverse, const std::int16_t values[2]);
  // The two values the test of a candidate of one strand reads: that of its site letters in its
  // own orientation ('-' for an upper candidate, '+' for a lower one) and that of their reverse
  // complement in the other. False when either is not stored.
  bool findForStrand(std::int32_t start, std::int32_t length, bool upper, std::int16_t& own,
                     std::int16_t& reverse) const;
  // Whether the stored values are those of sites limited to the selected region.
  bool limitedToRegion() const { return mSignature.inRanges; }

  // The larger of the two strands' limits (false priming, or homology): a value above it
  // rejects a candidate of either strand whatever it is, so a value stored above it may stand
  // for any other above it (see `HFPSExpert::searchSiteValuesAbove`).
  std::int32_t rejectAbove() const { return mSignature.rejectAbove; }

  void clear();
  // Whether some values are stored.
  bool holdsValues() const { return !mValues.empty(); }

 private:
  struct Signature {
    const char* letters = nullptr;
    std::int32_t length = 0;
    std::uint64_t hash = 0;
    bool rna = false;
    bool inRanges = false;
    const char* upperFinder = nullptr;
    std::int32_t upperFinderLength = 0;
    std::vector<std::int32_t> region;
    std::int32_t minLength = 0;
    std::int32_t maxLength = 0;
    std::int32_t rejectAbove = 0;
    bool operator==(const Signature&) const = default;
  };

  // Index of the first value of (start, length, text) in mValues, or -1 when not kept.
  std::int64_t slot(std::int32_t start, std::int32_t length, bool reverse) const;

  bool mHomology = false;
  bool mEnabled = true;
  bool mActive = false;
  Signature mSignature;
  std::int32_t mStarts = 0;  // starts kept: 0 .. mStarts - 1
  // Per start, length (signature's range) and text, the two values; kUnknown where not
  // computed.
  std::vector<std::int16_t> mValues;
};

}  // namespace tavrel
