/*
 * Carries values between Java objects and native code. The field helpers look up their field on
 * every call and turn a null object into a neutral value, so lookups can be chained from an object
 * to its document or peer without checks in between. The array classes either copy a region or
 * hold the elements until destruction. A failed lookup leaves Java's exception pending beside the
 * neutral result.
 */
#include "binding/jni_util.h"

namespace tavrel::jni {

jlong peerField(JNIEnv* env, jobject sequenceData) {
  if (sequenceData == nullptr) return 0;
  jclass cls = env->GetObjectClass(sequenceData);
  jfieldID id = env->GetFieldID(cls, "mPeer", "J");
  // The class reference can go before the ID is used: a field ID is not a reference and stays
  // valid while the class is loaded, which the object itself ensures.
  env->DeleteLocalRef(cls);
  return id ? env->GetLongField(sequenceData, id) : 0;
}

// Needs a non-null object, unlike peerField(). It overwrites the old address without freeing its
// peer, so a caller that destroys a peer must read the address first.
void setPeerField(JNIEnv* env, jobject sequenceData, jlong peer) {
  jclass cls = env->GetObjectClass(sequenceData);
  jfieldID id = env->GetFieldID(cls, "mPeer", "J");
  env->DeleteLocalRef(cls);
  if (id) env->SetLongField(sequenceData, id, peer);
}

jlong seqDataPeer(JNIEnv* env, jobject self) {
  if (self == nullptr) return 0;
  jclass cls = env->GetObjectClass(self);
  jfieldID id = env->GetFieldID(cls, "mSeqData", "LSequenceData;");
  env->DeleteLocalRef(cls);
  if (!id) return 0;
  jobject sequenceData = env->GetObjectField(self, id);
  // A null "mSeqData" needs no test here, since peerField() answers 0 for it, which peer lookups
  // take as no peer.
  const jlong peer = peerField(env, sequenceData);
  if (sequenceData) env->DeleteLocalRef(sequenceData);
  return peer;
}

jobject sequenceDocument(JNIEnv* env, jobject sequenceData) {
  if (sequenceData == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(sequenceData);
  jfieldID id = env->GetFieldID(cls, "mSequenceDoc", "Ljava/lang/Object;");
  env->DeleteLocalRef(cls);
  // The caller receives a new local reference and should delete it when done.
  return id ? env->GetObjectField(sequenceData, id) : nullptr;
}

jbyteArray documentSequence(JNIEnv* env, jobject document) {
  if (document == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(cls, "mSequence", "[B");
  env->DeleteLocalRef(cls);
  return id ? static_cast<jbyteArray>(env->GetObjectField(document, id)) : nullptr;
}

bool documentIsRNA(JNIEnv* env, jobject document) {
  if (document == nullptr) return false;
  jclass cls = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(cls, "mRNA", "Z");
  env->DeleteLocalRef(cls);
  return id && isTrue(env->GetBooleanField(document, id));
}

ByteRegion::ByteRegion(JNIEnv* env, jbyteArray array, jint start, jint length) {
  copy(env, array, start, length);
}

ByteRegion::ByteRegion(JNIEnv* env, jbyteArray array) {
  copy(env, array, 0, array ? env->GetArrayLength(array) : 0);
}

void ByteRegion::copy(JNIEnv* env, jbyteArray array, jint start, jint length) {
  // An array of 10 with start 4 accepts length 6 and refuses 7. A start equal to the array length
  // passes with length 0, giving a valid but empty region.
  if (array == nullptr || !regionInside(env->GetArrayLength(array), start, length)) return;
  // One spare zero byte so that the letters may also be read as a C string.
  mLetters.assign(static_cast<std::size_t>(length) + 1, '\0');
  mLength = length;
  if (length > 0) env->GetByteArrayRegion(array, start, length, reinterpret_cast<jbyte*>(mLetters.data()));
  mOk = true;
}

// Specialized per element type because JNI has a separate get and release function for each. A
// null array or a failed get leaves the element pointer null, so the destructor releases nothing;
// callers must test ok() before using the data.
template <>
Pinned<jbyteArray, jbyte>::Pinned(JNIEnv* env, jbyteArray array, jint releaseMode)
    : mEnv(env), mArray(array), mMode(releaseMode) {
  if (array == nullptr) return;
  mLength = env->GetArrayLength(array);
  mElements = env->GetByteArrayElements(array, nullptr);
}
template <>
Pinned<jbyteArray, jbyte>::~Pinned() {
  if (mElements) mEnv->ReleaseByteArrayElements(mArray, mElements, mMode);
}
template <>
Pinned<jshortArray, jshort>::Pinned(JNIEnv* env, jshortArray array, jint releaseMode)
    : mEnv(env), mArray(array), mMode(releaseMode) {
  if (array == nullptr) return;
  mLength = env->GetArrayLength(array);
  mElements = env->GetShortArrayElements(array, nullptr);
}
template <>
Pinned<jshortArray, jshort>::~Pinned() {
  if (mElements) mEnv->ReleaseShortArrayElements(mArray, mElements, mMode);
}

jobject makeCompactVector(JNIEnv* env, const BitArray& bits) {
  jclass cls = env->FindClass("CompactVector");
  if (cls == nullptr) return nullptr;
  jmethodID init = env->GetMethodID(cls, "<init>", "(II)V");
  jmethodID set = env->GetMethodID(cls, "set", "(I)V");
  // The constructor gets the total size and the number of set bits: 8 bits with 2 and 5 set give
  // (8, 2), followed by set(2) and set(5).
  jobject vector = (init && set) ? env->NewObject(cls, init, bits.size(), bits.count()) : nullptr;
  if (vector) {
    for (std::int32_t i = 0; i < bits.size(); ++i) {
      if (!bits.isSet(i)) continue;
      env->CallVoidMethod(vector, set, i);
      if (env->ExceptionCheck()) break;  // leave the exception to the caller
    }
  }
  env->DeleteLocalRef(cls);
  return vector;
}

// The receiver is borrowed and must outlive the sink. With a null receiver the method ID stays
// null, which turns each report into a no-op.
JavaProgressSink::JavaProgressSink(JNIEnv* env, jobject receiver) : mEnv(env), mReceiver(receiver) {
  if (receiver == nullptr) return;
  mClass = env->GetObjectClass(receiver);
  mMethod = env->GetMethodID(mClass, "updateProgress", "(III)V");
}

JavaProgressSink::~JavaProgressSink() {
  if (mClass) mEnv->DeleteLocalRef(mClass);
}

void JavaProgressSink::updateProgress(std::int32_t stage, std::int32_t value, std::int32_t extra) {
  if (mMethod == nullptr) return;
  mEnv->CallVoidMethod(mReceiver, mMethod, stage, value, extra);
  // A listener that threw gets no further reports; the exception stays pending for Java.
  if (mEnv->ExceptionCheck()) mMethod = nullptr;
}

}  // namespace tavrel::jni
