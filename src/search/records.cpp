#include "search/records.h"

#include <cstdint>

namespace tavrel {

ConsensusOligo::~ConsensusOligo() {
  if (mAlignments == nullptr) return;
  mAlignments->clear();
  delete mAlignments;
  mAlignments = nullptr;
}

namespace {
// Three-way comparison without the overflow of a subtraction.
constexpr int compareInts(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }

// Position of a pair member; a missing member (a partner search keeps one side outside the
// lists) counts as the smallest position.
constexpr std::int32_t positionOf(const Oligo* oligo) { return oligo ? oligo->mPos : INT32_MIN; }
}  // namespace

int oligoOrder(const Oligo* a, const Oligo* b) {
  if (a->mPos != b->mPos) return compareInts(a->mPos, b->mPos);
  return compareInts(a->mLength, b->mLength);
}

int pairOrder(const Pair* a, const Pair* b) {
  const int byUpper = compareInts(positionOf(a->mUpper), positionOf(b->mUpper));
  if (byUpper != 0) return byUpper;
  return compareInts(positionOf(b->mLower), positionOf(a->mLower));
}

int pairScoreOrder(const Pair* a, const Pair* b) { return compareInts(a->mScore, b->mScore); }

int tupleScoreOrder(const Tuple* a, const Tuple* b) { return compareInts(a->mScore, b->mScore); }

}  // namespace tavrel
