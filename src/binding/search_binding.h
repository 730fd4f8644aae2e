// What every native of the search engine starts with: the engine peer of the calling Java
// object (through its "mSeqData"), and the sequence document of that SequenceData.
#pragma once

#include <jni.h>

#include "search/search_expert.h"

namespace tavrel::jni {

// The engine of the SequenceData named by the object's "mSeqData"; null for a null object,
// no peer, or a peer of another kind.
SearchExpert* searchEngineOf(JNIEnv* env, jobject self);
// The document ("mSequenceDoc") of that SequenceData, a local reference the caller deletes;
// null when there is none (a missing field's lookup error is cleared).
jobject searchDocumentOf(JNIEnv* env, jobject self);

}  // namespace tavrel::jni
