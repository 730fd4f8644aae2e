/*
 * Exercises a doubly linked list with plain values and with pointers to heap objects: appending,
 * sorted insertion, removal by value or through an iterator, and moving or copying whole lists.
 * Contents are read by a forward walk, which can't reveal a wrong tail, count or back link, so the
 * tests check those separately. Clearing a list of pointers also deletes the objects, which is
 * observed through a counter that has to outlive them.
 */
#include "search/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavrel {
namespace {

template <typename T>
std::vector<T> elements(List<T>& list) {
  std::vector<T> out;
  // The caller owns the iterator that `iterator()` returns, hence the `unique_ptr`.
  std::unique_ptr<typename List<T>::ListIterator> it(list.iterator());
  while (it->hasNext()) out.push_back(it->next());
  return out;
}

// Counts deletions, to see which elements `clear` deletes.
struct Tracked {
  explicit Tracked(int v, int* deleted) : value(v), deletedCount(deleted) {}
  virtual ~Tracked() { ++*deletedCount; }
  int value;
  int* deletedCount;
};

TEST(List, AppendRemoveAndLast) {
  List<short> list;
  for (short v : {1, 2, 3, 4}) list.append(v);
  EXPECT_EQ(list.count(), 4);
  EXPECT_TRUE(list.remove(3));
  // Removing a value that is not in the list reports false and changes nothing.
  EXPECT_FALSE(list.remove(9));
  list.removeLast();
  EXPECT_EQ(elements(list), (std::vector<short>{1, 2}));
  EXPECT_EQ(list.tail()->mElement, 2);
  list.removeLast();
  list.removeLast();
  list.removeLast();  // on an empty list: nothing
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
}

TEST(List, InsertSortedKeepsEqualElementsInInsertionOrder) {
  int deleted = 0;
  List<Tracked*> list;
  // Only the sign matters: negative puts the first argument earlier, and 0 marks the two as equal.
  const auto byValue = [](Tracked* a, Tracked* b) { return a->value - b->value; };
  Tracked* first5 = new Tracked(5, &deleted);
  Tracked* second5 = new Tracked(5, &deleted);
  list.insertSorted(first5, byValue);  // into an empty list: appended
  list.insertSorted(new Tracked(1, &deleted), byValue);
  list.insertSorted(new Tracked(9, &deleted), byValue);
  list.insertSorted(second5, byValue);
  const std::vector<Tracked*> got = elements(list);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]->value, 1);
  EXPECT_EQ(got[1], first5);
  // The two fives can be told apart only by pointer, so this shows that the later one went behind
  // its equal.
  EXPECT_EQ(got[2], second5);
  EXPECT_EQ(got[3]->value, 9);
  EXPECT_EQ(list.head()->mPrev, nullptr);
  EXPECT_EQ(list.tail()->mNext, nullptr);
  list.clear();  // deletes every element
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(list.count(), 0);
}

TEST(List, IteratorRemovesCurrent) {
  List<short> list;
  for (short v : {10, 20, 30}) list.append(v);
  {
    std::unique_ptr<List<short>::ListIterator> it(list.iterator());
    EXPECT_EQ(it->next(), 10);
    it->removeCurrent();  // the head: the next element becomes the head
    EXPECT_EQ(list.head()->mElement, 20);
    EXPECT_EQ(it->next(), 20);
    EXPECT_EQ(it->next(), 30);
    it->removeCurrent();  // the tail: the previous kept element stays mPrev
    EXPECT_EQ(it->previous()->mElement, 20);
    EXPECT_FALSE(it->hasNext());
  }
  EXPECT_EQ(elements(list), (std::vector<short>{20}));

  std::unique_ptr<List<short>::ListIterator> it(list.iterator());
  it->next();
  it->removeCurrent();  // the only element
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
}

TEST(List, AppendAllMovesNodesAndCopyIsIndependent) {
  List<short> a, b;
  a.append(1);
  b.append(2);
  b.append(3);
  // The nodes change hands, so the source must end up empty; otherwise two lists would share them.
  a.appendAll(b);
  EXPECT_EQ(elements(a), (std::vector<short>{1, 2, 3}));
  EXPECT_EQ(b.count(), 0);
  EXPECT_EQ(b.head(), nullptr);
  List<short> empty;
  empty.appendAll(a);  // into an empty list
  EXPECT_EQ(elements(empty), (std::vector<short>{1, 2, 3}));
  EXPECT_EQ(a.count(), 0);

  List<short> copy;
  copy.appendCopyOf(empty);
  // Shortening the copy must leave the source at three elements, which shows that the copy has
  // nodes of its own.
  copy.removeLast();
  EXPECT_EQ(empty.count(), 3);
  EXPECT_EQ(copy.count(), 2);
}

}  // namespace
}  // namespace tavrel
