// Natives of the Java test class SearchTestSupport (test-only library): a view of the search
// engine's state, so that the Java tests can check that every field reached its member.
#include <cmath>
#include <vector>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "binding/search_parameters_reader.h"
#include "search/search_state.h"

using namespace tavrel;
using namespace tavrel::jni;

// "name = value" lines of the engine's parameters and derived state; null without an engine.
TAVREL_NATIVE(jstring)
Java_SearchTestSupport_engineState(JNIEnv* env, jclass, jobject searchExpert) {
  return guarded<jstring>(nullptr, [&]() -> jstring {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return nullptr;
    // This library keeps its own copy of the process-wide codes: take the caller's first.
    jobject document = searchDocumentOf(env, searchExpert);
    readSearchConstants(env, document);
    if (document) env->DeleteLocalRef(document);
    return env->NewStringUTF(describeSearchState(*engine).c_str());
  });
}

// Whether an oligo of the strand may start at `start` with that length.
TAVREL_NATIVE(jboolean)
Java_SearchTestSupport_isInSearchRegion(JNIEnv* env, jclass, jobject searchExpert, jint start, jint length,
                                        jboolean upper) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    return engine && engine->isInSearchRegion(start, length, isTrue(upper)) ? JNI_TRUE : JNI_FALSE;
  });
}

// The oligos of one list of a strand as {position, length, score, Tm x 10, mAux bits} per
// oligo; null when the list does not exist.
TAVREL_NATIVE(jintArray)
Java_SearchTestSupport_oligoList(JNIEnv* env, jclass, jobject searchExpert, jboolean upper, jboolean probes) {
  return guarded<jintArray>(nullptr, [&]() -> jintArray {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return nullptr;
    const StrandState& st = engine->strand(isTrue(upper));
    const OwnedList<Oligo*>& list = isTrue(probes) ? st.mProbes : st.mPrimers;
    if (!list) return nullptr;
    std::vector<jint> values;
    for (auto* node = list->head(); node != nullptr; node = node->mNext) {
      const Oligo* o = node->mElement;
      values.push_back(o->mPos);
      values.push_back(o->mLength);
      values.push_back(static_cast<jint>(o->mScore));
      values.push_back(static_cast<jint>(std::lround(o->mTm * 10.0f)));
      values.push_back(o->auxInt());
    }
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    if (array != nullptr && !values.empty())
      env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
  });
}

// The result list as {kind (0 pair, 1 tuple), upper, lower, upper probe, lower probe
// positions (-1 for none), score, GC x 10, inner GC x 10} per entry; null without a list.
TAVREL_NATIVE(jintArray)
Java_SearchTestSupport_resultSets(JNIEnv* env, jclass, jobject searchExpert) {
  return guarded<jintArray>(nullptr, [&]() -> jintArray {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr || !engine->sets()) return nullptr;
    auto pos = [](const Oligo* o) { return o ? o->mPos : -1; };
    std::vector<jint> values;
    for (auto* node = engine->sets()->head(); node != nullptr; node = node->mNext) {
      if (auto* pair = asPair(node->mElement)) {
        values.insert(values.end(), {0, pos(pair->mUpper), pos(pair->mLower), -1, -1, pair->mScore, pair->mGC, 0});
      } else if (auto* tuple = asTuple(node->mElement)) {
        values.insert(values.end(), {1, pos(tuple->mUpper), pos(tuple->mLower), pos(tuple->mUpperProbe),
                                     pos(tuple->mLowerProbe), tuple->mScore, tuple->mGC, tuple->mInnerGC});
      }
    }
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    if (array != nullptr && !values.empty())
      env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
  });
}
