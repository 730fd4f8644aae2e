// Natives of the Java test class SearchTestSupport (test-only library): a view of the search
// engine's state, so that the Java tests can check that every field reached its member.
#include "binding/jni_util.h"
#include "binding/search_parameters_reader.h"
#include "search/search_state.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {
SearchExpert* engineOf(JNIEnv* env, jobject searchExpert) {
  return searchExpert ? peerAs<SearchExpert>(seqDataPeer(env, searchExpert), PeerKind::SearchExpert) : nullptr;
}
}  // namespace

// "name = value" lines of the engine's parameters and derived state; null without an engine.
TAVREL_NATIVE(jstring)
Java_SearchTestSupport_engineState(JNIEnv* env, jclass, jobject searchExpert) {
  return guarded<jstring>(nullptr, [&]() -> jstring {
    SearchExpert* engine = engineOf(env, searchExpert);
    if (engine == nullptr) return nullptr;
    // This library keeps its own copy of the process-wide codes: take the caller's first.
    jclass cls = env->GetObjectClass(searchExpert);
    jobject sequenceData = env->GetObjectField(searchExpert, env->GetFieldID(cls, "mSeqData", "LSequenceData;"));
    jobject document = sequenceDocument(env, sequenceData);
    readSearchConstants(env, document);
    if (document) env->DeleteLocalRef(document);
    if (sequenceData) env->DeleteLocalRef(sequenceData);
    env->DeleteLocalRef(cls);
    return env->NewStringUTF(describeSearchState(*engine).c_str());
  });
}

// Whether an oligo of the strand may start at `start` with that length.
TAVREL_NATIVE(jboolean)
Java_SearchTestSupport_isInSearchRegion(JNIEnv* env, jclass, jobject searchExpert, jint start, jint length,
                                        jboolean upper) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = engineOf(env, searchExpert);
    return engine && engine->isInSearchRegion(start, length, isTrue(upper)) ? JNI_TRUE : JNI_FALSE;
  });
}
