// The engine's one container: a doubly linked list with a heap-allocated cursor.
//
// A node holds the element (a pointer, except in List<short>), and links to its neighbours.
// Removing a node frees the node only; the element belongs to the caller, except in
// `clear`, which deletes every pointer element through its own destructor. Destroying a
// list frees its nodes and leaves the elements alone: an owner that owns them calls `clear`.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tavrel {

template <typename T>
class List {
 public:
  struct Node {
    T mElement;
    Node* mNext = nullptr;
    Node* mPrev = nullptr;
  };

  // A cursor over the list. Starts before the head: `next` moves to the head first. The
  // caller loops while `hasNext`.
  class ListIterator {
   public:
    explicit ListIterator(List* list) : mList(list), mNext(list->mHead) {}
    virtual ~ListIterator() = default;

    bool hasNext() const { return mNext != nullptr; }
    // The last node that `next` passed and that was not removed.
    Node* previous() const { return mPrev; }

    // Steps to the next node and returns its element. Only valid when hasNext().
    T next() {
      if (mCurrent != nullptr) mPrev = mCurrent;
      mCurrent = mNext;
      mNext = mCurrent->mNext;
      return mCurrent->mElement;
    }

    // Unlinks the current node; the next `next` continues with the element after it and
    // `mPrev` stays the last kept node. Does nothing without a current node.
    void removeCurrent() {
      if (mCurrent == nullptr) return;
      mList->unlink(mCurrent);
      mCurrent = nullptr;
    }

   private:
    List* mList;
    Node* mPrev = nullptr;
    Node* mCurrent = nullptr;
    Node* mNext;
  };

  List() = default;
  virtual ~List() { freeNodes(); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  std::int32_t count() const { return mCount; }
  Node* head() const { return mHead; }
  Node* tail() const { return mTail; }

  void append(T item) {
    Node* node = new Node{item, nullptr, mTail};
    if (mTail != nullptr) mTail->mNext = node;
    else mHead = node;
    mTail = node;
    ++mCount;
  }

  // Inserts before the first element e with compare(item, e) < 0, or at the tail, so that
  // equal elements keep their insertion order.
  template <typename Compare>
  void insertSorted(T item, Compare compare) {
    Node* at = mHead;
    while (at != nullptr && compare(item, at->mElement) >= 0) at = at->mNext;
    if (at == nullptr) {
      append(item);
      return;
    }
    Node* node = new Node{item, at, at->mPrev};
    if (at->mPrev != nullptr) at->mPrev->mNext = node;
    else mHead = node;
    at->mPrev = node;
    ++mCount;
  }

  // Unlinks the first node holding this element; false when there is none.
  bool remove(T item) {
    for (Node* node = mHead; node != nullptr; node = node->mNext) {
      if (node->mElement == item) {
        unlink(node);
        return true;
      }
    }
    return false;
  }

  // Unlinks the tail node (nothing on an empty list).
  void removeLast() {
    if (mTail != nullptr) unlink(mTail);
  }

  // Moves every node of `other` to the end of this list in order, leaving `other` empty.
  void appendAll(List& other) {
    if (&other == this || other.mHead == nullptr) return;
    if (mTail != nullptr) {
      mTail->mNext = other.mHead;
      other.mHead->mPrev = mTail;
    } else {
      mHead = other.mHead;
    }
    mTail = other.mTail;
    mCount += other.mCount;
    other.mHead = other.mTail = nullptr;
    other.mCount = 0;
  }

  // Appends the elements of `other` in order (pointer elements are shared, not copied).
  void appendCopyOf(const List& other) {
    for (Node* node = other.mHead; node != nullptr; node = node->mNext) append(node->mElement);
  }

  // Deletes every pointer element, frees every node, leaves an empty list.
  void clear() {
    if constexpr (std::is_pointer_v<T>) {
      for (Node* node = mHead; node != nullptr; node = node->mNext) delete node->mElement;
    }
    freeNodes();
  }

  // A new cursor before the head; the caller deletes it.
  ListIterator* iterator() { return new ListIterator(this); }

 private:
  void unlink(Node* node) {
    if (node->mPrev != nullptr) node->mPrev->mNext = node->mNext;
    else mHead = node->mNext;
    if (node->mNext != nullptr) node->mNext->mPrev = node->mPrev;
    else mTail = node->mPrev;
    delete node;
    --mCount;
  }

  void freeNodes() {
    Node* node = mHead;
    while (node != nullptr) {
      Node* next = node->mNext;
      delete node;
      node = next;
    }
    mHead = mTail = nullptr;
    mCount = 0;
  }

  std::int32_t mCount = 0;
  Node* mHead = nullptr;
  Node* mTail = nullptr;
};

}  // namespace tavrel
