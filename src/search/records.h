// The engine's records: candidate oligos, their alignments in other files, and the
// combinations of oligos (pairs, triples, nested quadruples) that a search keeps as results.
//
// Oligos, consensus oligos, pairs and tuples are created on the heap and destroyed through
// their virtual destructor; the containers hold pointers to them (List<T>). A combination
// points at oligos that live in the strand lists and never owns them.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "search/list.h"

namespace tavrel {

// One candidate or result oligo. It covers the template letters mPos .. mPos + mLength - 1;
// a lower-strand oligo is the reverse complement of that stretch. The strand is that of the
// list holding the oligo, not a field.
class Oligo {
 public:
  Oligo() = default;
  Oligo(std::int32_t pos, std::uint8_t length) : mPos(pos), mLength(length) {}
  virtual ~Oligo() = default;

  std::int32_t mPos = 0;     // leftmost template index covered, upper-strand numbering
  float mTm = 0.0f;          // melting temperature, deg C
  float mScore = 0.0f;       // higher is better
  std::uint8_t mLength = 0;  // number of letters
  // Costly tests left for later (see `SearchExpert::deferCostlyTests`): kSettled (none), or
  // kPending (mScore is a bound on the score they would leave), or kSitesPending (only the
  // false priming and homology searches are left; mScore is a bound on the score they would
  // leave), or kFailed (one of them rejects the oligo, which counts as not found).
  std::uint8_t mDeferred = 0;
  static constexpr std::uint8_t kSettled = 0, kPending = 1, kFailed = 2, kSitesPending = 3;
  // Multi-use word: a float while a search runs (the false-priming or homology share of the
  // score, or a beacon's stem-loop Tm), an integer mark afterwards (overlap keep mark, use
  // mark, export index). Read and written through the typed accessors.
  std::uint32_t mAux = 0;

  float auxFloat() const { return std::bit_cast<float>(mAux); }
  void setAuxFloat(float value) { mAux = std::bit_cast<std::uint32_t>(value); }
  std::int32_t auxInt() const { return std::bit_cast<std::int32_t>(mAux); }
  void setAuxInt(std::int32_t value) { mAux = std::bit_cast<std::uint32_t>(value); }
};

// The best site of an oligo in one sequence of another file, as two aligned texts.
struct TAlignment {
  std::int32_t mPos = 0;       // site position within that sequence
  std::int32_t mStartPos = 0;  // numbering start of that sequence; shown as mPos + mStartPos
  std::int16_t mValue = -1;    // priming efficiency or percent homology; -1 when empty
  char mStrand = '+';          // '+' or '-': orientation in which the site was found
  std::string mOligoText;      // oligo side, '-' for gaps
  std::string mSiteText;       // site side
};

// An oligo of a consensus search: it also carries its alignments in the other files.
class ConsensusOligo : public Oligo {
 public:
  using Oligo::Oligo;
  // Frees every alignment, the list's nodes and the list.
  ~ConsensusOligo() override;
  ConsensusOligo(const ConsensusOligo&) = delete;
  ConsensusOligo& operator=(const ConsensusOligo&) = delete;

  // Null until the first alignment is recorded; owned.
  List<TAlignment*>* mAlignments = nullptr;
};

// An oligo created through the database import, with the caller's identifier.
struct TDBExport {
  std::int32_t mId = 0;
  Oligo* mOligo = nullptr;  // not owned: the oligo also sits in a result list
};

// Common base of every combination of oligos held in the result list. The kind tag lets the
// set search, which looks at every entry for every candidate, tell pairs from tuples without
// a run-time type lookup.
enum class SetKind : std::uint8_t { Other, Pair, Tuple };

class Set {
 public:
  Set() = default;
  virtual ~Set() = default;
  Set(const Set&) = default;
  Set& operator=(const Set&) = default;
  SetKind kind() const { return mKind; }

 protected:
  explicit Set(SetKind kind) : mKind(kind) {}

 private:
  SetKind mKind = SetKind::Other;
};

// Two primers. The oligos are not owned.
class Pair : public Set {
 public:
  Pair() : Set(SetKind::Pair) {}
  Oligo* mUpper = nullptr;
  Oligo* mLower = nullptr;
  std::int16_t mScore = 0;
  std::int16_t mGC = 0;  // product GC percent x 10
};

// A triple (primers and one probe) or a nested quadruple (outer and inner primers). The
// oligos are not owned; unused slots are null.
class Tuple : public Set {
 public:
  Tuple() : Set(SetKind::Tuple) {}
  Oligo* mUpper = nullptr;
  Oligo* mLower = nullptr;
  Oligo* mUpperProbe = nullptr;  // probe of a triple, or inner upper primer
  Oligo* mLowerProbe = nullptr;  // probe of a triple, or inner lower primer
  std::int16_t mScore = 0;
  std::int16_t mGC = 0;       // product GC percent x 10
  std::int16_t mInnerGC = 0;  // inner product GC percent x 10 (nested quadruples)
};

// The entry as a pair or a tuple; null when it is of the other kind (or null).
inline const Pair* asPair(const Set* s) {
  return s != nullptr && s->kind() == SetKind::Pair ? static_cast<const Pair*>(s) : nullptr;
}
inline Pair* asPair(Set* s) { return s != nullptr && s->kind() == SetKind::Pair ? static_cast<Pair*>(s) : nullptr; }
inline const Tuple* asTuple(const Set* s) {
  return s != nullptr && s->kind() == SetKind::Tuple ? static_cast<const Tuple*>(s) : nullptr;
}
inline Tuple* asTuple(Set* s) { return s != nullptr && s->kind() == SetKind::Tuple ? static_cast<Tuple*>(s) : nullptr; }

// A result displaced by a better one, and the result that displaced it.
struct TIndexedElement {
  Set* mEntry = nullptr;
  Set* mBlocker = nullptr;
};

// Comparators for List<T>::insertSorted: negative, zero or positive.
// mPos ascending, then mLength ascending.
int oligoOrder(const Oligo* a, const Oligo* b);
// The upper oligo's mPos ascending, then the lower oligo's mPos descending; a missing
// (null) member counts as the smallest position.
int pairOrder(const Pair* a, const Pair* b);
// mScore ascending.
int pairScoreOrder(const Pair* a, const Pair* b);
int tupleScoreOrder(const Tuple* a, const Tuple* b);

// A list that owns its elements: destroying it deletes every element, then the list.
template <typename T>
struct ClearingDelete {
  void operator()(List<T>* list) const {
    list->clear();
    delete list;
  }
};
template <typename T>
using OwnedList = std::unique_ptr<List<T>, ClearingDelete<T>>;

}  // namespace tavrel
