/*
 * Resolves a Java search object to its native engine and its sequence document, both reached
 * through the SequenceData in "mSeqData".
 */
#include "binding/search_binding.h"

#include "binding/jni_util.h"

namespace tavrel::jni {

SearchExpert* searchEngineOf(JNIEnv* env, jobject self) {
  return peerAs<SearchExpert>(seqDataPeer(env, self), PeerKind::SearchExpert);
}

jobject searchDocumentOf(JNIEnv* env, jobject self) {
  if (self == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(self);
  jfieldID id = env->GetFieldID(cls, "mSeqData", "LSequenceData;");
  env->DeleteLocalRef(cls);
  if (id == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  jobject sequenceData = env->GetObjectField(self, id);
  jobject document = sequenceDocument(env, sequenceData);
  // Only the intermediate reference is dropped here; the document's passes to the caller.
  if (sequenceData != nullptr) env->DeleteLocalRef(sequenceData);
  return document;
}

}  // namespace tavrel::jni
