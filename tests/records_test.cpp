#include "search/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

template <typename T>
std::vector<T> elements(List<T>& list) {
  std::vector<T> out;
  std::unique_ptr<typename List<T>::ListIterator> it(list.iterator());
  while (it->hasNext()) out.push_back(it->next());
  return out;
}

TEST(Records, AuxWordHoldsAFloatOrAnInteger) {
  Oligo oligo;
  oligo.setAuxFloat(1.0f);
  EXPECT_EQ(oligo.mAux, 0x3F800000u);
  oligo.setAuxFloat(-2.75f);
  EXPECT_EQ(oligo.auxFloat(), -2.75f);
  oligo.setAuxInt(-7);
  EXPECT_EQ(oligo.auxInt(), -7);
  EXPECT_EQ(oligo.mAux, 0xFFFFFFF9u);
}

TEST(Records, OligoOrderSortsByPositionThenLength) {
  OwnedList<Oligo*> list(new List<Oligo*>());
  // Positions 30, 10, 10 with lengths 20, 22, 18, then a duplicate of (10, 22).
  Oligo* a = new Oligo(30, 20);
  Oligo* b = new Oligo(10, 22);
  Oligo* c = new Oligo(10, 18);
  Oligo* d = new Oligo(10, 22);
  for (Oligo* o : {a, b, c, d}) list->insertSorted(o, oligoOrder);
  EXPECT_EQ(elements(*list), (std::vector<Oligo*>{c, b, d, a}));
  EXPECT_LT(oligoOrder(c, b), 0);
  EXPECT_GT(oligoOrder(a, b), 0);
  EXPECT_EQ(oligoOrder(b, d), 0);
}

TEST(Records, PairOrderAscendsOnUpperAndDescendsOnLower) {
  Oligo u10(10, 20), u40(40, 20), l200(200, 20), l300(300, 20);
  Pair p1, p2, p3, p4;
  p1.mUpper = &u40, p1.mLower = &l200;
  p2.mUpper = &u10, p2.mLower = &l200;
  p3.mUpper = &u10, p3.mLower = &l300;
  p4.mUpper = nullptr, p4.mLower = &l200;  // a partner-search pair without its upper primer
  List<Pair*> list;
  for (Pair* p : {&p1, &p2, &p3, &p4}) list.insertSorted(p, pairOrder);
  EXPECT_EQ(elements(list), (std::vector<Pair*>{&p4, &p3, &p2, &p1}));
}

TEST(Records, ScoreOrdersAscendAndKeepTiesInInsertionOrder) {
  Pair a, b, c;
  a.mScore = 50, b.mScore = -3, c.mScore = 50;
  List<Pair*> pairs;
  for (Pair* p : {&a, &b, &c}) pairs.insertSorted(p, pairScoreOrder);
  EXPECT_EQ(elements(pairs), (std::vector<Pair*>{&b, &a, &c}));

  Tuple x, y, z;
  x.mScore = 32767, y.mScore = -32768, z.mScore = 0;  // no overflow at the extremes
  List<Tuple*> tuples;
  for (Tuple* t : {&x, &y, &z}) tuples.insertSorted(t, tupleScoreOrder);
  EXPECT_EQ(elements(tuples), (std::vector<Tuple*>{&y, &z, &x}));
}

// Run under the sanitizers: every alignment, its texts, the nodes and the list are freed.
TEST(Records, ConsensusOligoFreesItsAlignments) {
  std::unique_ptr<Oligo> plain(new ConsensusOligo(5, 18));  // no alignments: as an Oligo
  EXPECT_EQ(static_cast<ConsensusOligo*>(plain.get())->mAlignments, nullptr);

  auto* consensus = new ConsensusOligo(7, 20);
  consensus->mAlignments = new List<TAlignment*>();
  for (int i = 0; i < 3; ++i) {
    auto* alignment = new TAlignment;
    alignment->mPos = i;
    alignment->mOligoText = std::string(40, 'A');  // long enough to live on the heap
    alignment->mSiteText = std::string(40, 'T');
    consensus->mAlignments->append(alignment);
  }
  consensus->mAlignments->append(nullptr);  // tolerated
  std::unique_ptr<Oligo> owner(consensus);
  owner.reset();

  // Lists of sets destroy pairs and tuples through their base.
  OwnedList<Set*> sets(new List<Set*>());
  sets->append(new Pair());
  sets->append(new Tuple());
}

}  // namespace
}  // namespace tavrel
