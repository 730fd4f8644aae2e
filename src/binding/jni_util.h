// Helpers shared by the natives: peer lookup, scoped access to Java arrays, argument
// checks, CompactVector construction and the JNI progress sink.
//
// Every scoped array releases on every path with the mode fixed at construction: arrays a
// native changes are released with mode 0 so the change reaches Java, arrays it only reads
// with JNI_ABORT. Copied regions are plain buffers freed with the object.
#pragma once

#include <jni.h>

#include <cstdint>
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

template <typename T>
T* peerOf(jlong address) {
  return reinterpret_cast<T*>(static_cast<std::intptr_t>(address));
}
template <typename T>
jlong addressOf(T* peer) {
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(peer));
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
