// Helpers shared by the natives: peer lookup, scoped access to Java arrays, argument
// checks, CompactVector construction and the JNI progress sink.
//
// Every scoped array releases on every path with the mode fixed at construction: arrays a
// native changes are released with mode 0 so the change reaches Java, arrays it only reads
// with JNI_ABORT. Copied regions are plain buffers freed with the object.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "util/bit_array.h"
#include "util/progress.h"

namespace tavrel::jni {

// Exported natives: C linkage, default visibility, the JNI calling convention.
#define TAVREL_NATIVE(ret) extern "C" JNIEXPORT ret JNICALL

// Runs a native's body, turning any C++ exception into the neutral result so that none
// crosses into Java.
template <typename R, typename F>
R guarded(R neutral, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return neutral;
  }
}
template <typename F>
void guardedVoid(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

inline bool isTrue(jboolean b) { return b == 1; }

// The long "mPeer" of a SequenceData object (0 for a null object).
jlong peerField(JNIEnv* env, jobject sequenceData);
void setPeerField(JNIEnv* env, jobject sequenceData, jlong peer);
// The peer of the SequenceData object named by this object's "mSeqData".
jlong seqDataPeer(JNIEnv* env, jobject self);

// Native peers. One "mPeer" field may hold peers of several kinds, and Java may call any
// native on it, so a peer is never reached through a bare cast of the field: the field
// holds the address of a box that carries the peer's kind next to the object, and every
// lookup names the kind it expects. A native that finds a peer of another kind (or none)
// leaves it alone and returns its neutral result. Each kind is always boxed and looked up
// with the same object type.
enum class PeerKind : std::uint32_t {
  SearchExpert = 0x53455850, HFPSExpert, PECalculator, GraphDescrInitializer,
  RestrSitesSearchExpert, RestrSitesInProtSearchExpert };

namespace detail {
// Standard layout, so that the tag is read the same way whatever object the box holds.
struct PeerBox {
  std::uint32_t tag;
  void* object;
};
static_assert(std::is_standard_layout_v<PeerBox>);

inline PeerBox* peerBox(jlong address) {
  return reinterpret_cast<PeerBox*>(static_cast<std::intptr_t>(address));
}
// The box at `address` when it is of `kind`; the check reads only the box.
inline PeerBox* peerBoxOf(jlong address, PeerKind kind) {
  if (address == 0) return nullptr;
  PeerBox* box = peerBox(address);
  return box->tag == static_cast<std::uint32_t>(kind) ? box : nullptr;
}
}  // namespace detail

// Boxes `object` (taking ownership) with its kind tag and returns the address to store in "mPeer".
template <typename T>
jlong newPeer(PeerKind kind, T* object) {
  std::unique_ptr<T> owned(object);  // freed again should the box not be allocated
  auto* box = new detail::PeerBox{static_cast<std::uint32_t>(kind), owned.get()};
  owned.release();
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(box));
}

// The object of the peer at `address` when it is of `kind`, else nullptr (also for 0).
template <typename T>
T* peerAs(jlong address, PeerKind kind) {
  detail::PeerBox* box = detail::peerBoxOf(address, kind);
  return box ? static_cast<T*>(box->object) : nullptr;
}

// Takes the object out of the peer at `address` when it is of `kind` (the caller deletes it),
// clears the box's tag and frees the box; nullptr when the address is 0 or of another kind.
template <typename T>
T* releasePeer(jlong address, PeerKind kind) {
  detail::PeerBox* box = detail::peerBoxOf(address, kind);
  if (box == nullptr) return nullptr;
  T* object = static_cast<T*>(box->object);
  // A volatile store, so that clearing the tag of a box about to be freed is not dropped
  // as a dead store: a stale copy of the address kept by Java is then unlikely to pass for
  // a live peer (using one is still outside the contract; the memory may be reused).
  *static_cast<volatile std::uint32_t*>(&box->tag) = 0;
  box->object = nullptr;
  delete box;
  return object;
}

// The sequence document of a SequenceData object ("mSequenceDoc") and its fields.
jobject sequenceDocument(JNIEnv* env, jobject sequenceData);
jbyteArray documentSequence(JNIEnv* env, jobject document);  // "mSequence"
bool documentIsRNA(JNIEnv* env, jobject document);           // "mRNA"

// Whether [start, start + length) lies inside an array of arrayLength elements.
constexpr bool regionInside(jint arrayLength, jint start, jint length) {
  return start >= 0 && length >= 0 && start <= arrayLength && length <= arrayLength - start;
}

// A copy of array[start .. start+length-1] (GetByteArrayRegion). `ok()` is false for a null
// array or a region outside it; the buffer is then empty.
class ByteRegion {
 public:
  ByteRegion(JNIEnv* env, jbyteArray array, jint start, jint length);
  // The whole array.
  ByteRegion(JNIEnv* env, jbyteArray array);
  bool ok() const { return mOk; }
  char* data() { return mLetters.data(); }
  jint size() const { return mLength; }

 private:
  void copy(JNIEnv* env, jbyteArray array, jint start, jint length);
  std::vector<char> mLetters;
  jint mLength = 0;
  bool mOk = false;
};

// Elements of a primitive array pinned for the object's life (Get<Type>ArrayElements),
// released with the mode given at construction.
template <typename Array, typename Element>
class Pinned {
 public:
  Pinned(JNIEnv* env, Array array, jint releaseMode);
  ~Pinned();
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  bool ok() const { return mElements != nullptr; }
  Element* data() const { return mElements; }
  jint size() const { return mLength; }

 private:
  JNIEnv* mEnv;
  Array mArray;
  Element* mElements = nullptr;
  jint mLength = 0;
  jint mMode;
};
using PinnedBytes = Pinned<jbyteArray, jbyte>;
using PinnedShorts = Pinned<jshortArray, jshort>;

// Letters of pinned bytes.
inline char* letters(const PinnedBytes& p) { return reinterpret_cast<char*>(p.data()); }

// A new Java CompactVector (size, count) with "set" called for every set bit, ascending.
jobject makeCompactVector(JNIEnv* env, const BitArray& bits);

// Progress to a Java listener's "updateProgress" "(III)V"; the method is looked up once
// when the sink is bound, for the operation that bound it.
class JavaProgressSink : public ProgressSink {
 public:
  JavaProgressSink(JNIEnv* env, jobject receiver);
  ~JavaProgressSink() override;
  JavaProgressSink(const JavaProgressSink&) = delete;
  JavaProgressSink& operator=(const JavaProgressSink&) = delete;
  void updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) override;

 private:
  JNIEnv* mEnv;
  jobject mReceiver;
  jclass mClass = nullptr;
  jmethodID mMethod = nullptr;
};

}  // namespace tavrel::jni
