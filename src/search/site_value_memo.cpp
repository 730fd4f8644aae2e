/*
 * Keeps search results of the two texts of a site in one flat table, so that a text searched for
 * one strand need not be searched for the other. Opening a `Scope` builds a signature of
 * everything the values depend on and empties the table when it differs from the stored one;
 * closing it only deactivates the memo, so a later scope with an equal signature finds the values
 * again. `store` allocates the table from that signature, and `slot` gives `find` and `store` the
 * same index.
 */
#include "search/site_value_memo.h"

#include <algorithm>
#include <limits>

#include "search/search_expert.h"

namespace tavrel {

namespace {

// No value a query gives (they are -1 and up).
constexpr std::int16_t kUnknown = std::numeric_limits<std::int16_t>::min();

std::uint64_t lettersHash(const char* letters, std::int32_t length) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (std::int32_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(letters[i]);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

SiteValueMemo::Scope::Scope(SiteValueMemo& memo, SearchExpert& e) : mMemo(memo) {
  SiteValueMemo& m = mMemo;
  m.mActive = false;
  const HFPSExpert* upper = e.strand(true).mFalsePriming.get();
  const HFPSExpert* lower = e.strand(false).mFalsePriming.get();
  const Subsearch test = m.mHomology ? Subsearch::HomologousProbes : Subsearch::FalsePrimingOligos;
  // Returning here leaves the memo inactive but keeps its values and signature for a later scope.
  if (!m.mEnabled || !e.params().subsearchOn(test) || upper == nullptr || lower == nullptr ||
      upper->templateLetters() != lower->templateLetters() || upper->templateLength() != lower->templateLength() ||
      upper->templateLetters() == nullptr || upper->wordSize() != lower->wordSize() || upper->rna() != lower->rna() ||
      e.sequence() == nullptr)
    return;
  Signature s;
  s.letters = e.sequence();
  s.length = e.sequenceLength();
  // Hashing the letters catches a template rewritten in place, which address and length alone
  // would miss.
  s.hash = lettersHash(s.letters, s.length);
  s.rna = e.rna();
  const SearchParameters& p = e.params();
  s.inRanges = p.mWithinRange && p.mUseSelReg;
  s.upperFinder = upper->templateLetters();
  s.upperFinderLength = upper->templateLength();
  // The region is copied only when sites are limited to it, so changing it otherwise discards
  // nothing.
  if (s.inRanges && e.selectedRegion()) s.region = *e.selectedRegion();
  const auto& pu = e.strand(true).mParams;
  const auto& pl = e.strand(false).mParams;
  // One range spans both strands: limits of 18 to 22 and 20 to 25 give 18 to 25.
  s.minLength = std::max(1, std::min(pu.mMinOligoLength, pl.mMinOligoLength));
  s.maxLength = std::max(pu.mMaxOligoLength, pl.mMaxOligoLength);
  if (s.maxLength < s.minLength) return;
  s.rejectAbove = m.mHomology ? std::max(pu.mHomology, pl.mHomology) : std::max(pu.mFPEff, pl.mFPEff);
  // `clear` also resets the signature, so the new one must be assigned after it. The table's shape
  // follows the length range, so old values cannot outlive a change of it.
  if (!(s == m.mSignature)) {
    m.clear();
    m.mSignature = std::move(s);
  }
  m.mActive = true;
}

SiteValueMemo::Scope::~Scope() { mMemo.mActive = false; }

void SiteValueMemo::clear() {
  mSignature = Signature{};
  mStarts = 0;
  // Swapping with an empty vector gives the memory back, which `clear()` on the vector would not.
  std::vector<std::int16_t>().swap(mValues);
}

std::int64_t SiteValueMemo::slot(std::int32_t start, std::int32_t length, bool reverse) const {
  const Signature& s = mSignature;
  if (start < 0 || start >= mStarts || length < s.minLength || length > s.maxLength) return -1;
  const std::int64_t lengths = s.maxLength - s.minLength + 1;
  // With lengths 18 to 25, start 10, length 20 and the reverse complement give ((10 * 8 + 2) * 2 +
  // 1) * 2 = 330, so the pair lies at 330 and 331.
  return ((std::int64_t{start} * lengths + (length - s.minLength)) * 2 + (reverse ? 1 : 0)) * 2;
}

bool SiteValueMemo::find(std::int32_t start, std::int32_t length, bool reverse, std::int16_t out[2]) const {
  const std::int64_t i = slot(start, length, reverse);
  // Checking the first value is enough, since `store` writes both. Before any allocation `mStarts`
  // is 0, so `slot` returns -1 and the empty table is not read.
  if (i < 0 || mValues[static_cast<std::size_t>(i)] == kUnknown) return false;
  out[0] = mValues[static_cast<std::size_t>(i)];
  out[1] = mValues[static_cast<std::size_t>(i) + 1];
  return true;
}

bool SiteValueMemo::findForStrand(std::int32_t start, std::int32_t length, bool upper, std::int16_t& own,
                                  std::int16_t& reverse) const {
  std::int16_t site[2], complement[2];
  if (!find(start, length, false, site) || !find(start, length, true, complement)) return false;
  // If the site holds {5, 7} and the complement {3, 9}, an upper candidate gets 5 and 9, a lower
  // one 7 and 3.
  own = site[upper ? 0 : 1];
  reverse = complement[upper ? 1 : 0];
  return true;
}

void SiteValueMemo::store(std::int32_t start, std::int32_t length, bool reverse, const std::int16_t values[2]) {
  if (mValues.empty() && mSignature.length > 0) {
    // Four values per start and length; as many starts as the memory limit allows.
    const std::int64_t perStart = std::int64_t{mSignature.maxLength - mSignature.minLength + 1} * 4;
    // Eight lengths take 32 values per start, so 16777216 values hold 524288 starts.
    const std::int64_t most = static_cast<std::int64_t>(kMaxBytes / sizeof(std::int16_t)) / perStart;
    mStarts = static_cast<std::int32_t>(std::min<std::int64_t>(mSignature.length, most));
    mValues.assign(static_cast<std::size_t>(std::int64_t{mStarts} * perStart), kUnknown);
  }
  const std::int64_t i = slot(start, length, reverse);
  // A value outside the table is dropped silently; `find` then reports it as not stored.
  if (i < 0) return;
  mValues[static_cast<std::size_t>(i)] = values[0];
  mValues[static_cast<std::size_t>(i) + 1] = values[1];
}

}  // namespace tavrel
