// The pair search native: reads the saved oligos the method needs from the document, runs
// the enumeration of the engine's method, and answers whether results were found (in cover
// mode: whether the selected region is covered).
#include <algorithm>
#include <memory>
#include <string>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "pairs/pair_search.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The document's SavedOligo of that field into `target`: its sequence, start and score, then
// the Tm or priming efficiency the engine computes. A null object or a call that throws
// leaves the target as it was.
void readSavedOligoField(JNIEnv* env, SearchExpert& engine, jobject document, const char* field,
                         SavedOligoInfo& target, bool upper) {
  jclass documentClass = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(documentClass, field, "LSavedOligo;");
  env->DeleteLocalRef(documentClass);
  if (id == nullptr) {
    env->ExceptionClear();
    return;
  }
  jobject saved = env->GetObjectField(document, id);
  if (saved == nullptr) return;
  jclass cls = env->GetObjectClass(saved);
  jmethodID getSequence = env->GetMethodID(cls, "getSequence", "()[B");
  jmethodID getStartPos = getSequence ? env->GetMethodID(cls, "getStartPos", "()I") : nullptr;
  jmethodID getScore = getStartPos ? env->GetMethodID(cls, "getScore", "()S") : nullptr;
  env->DeleteLocalRef(cls);
  if (getScore == nullptr) {
    env->ExceptionClear();
    env->DeleteLocalRef(saved);
    return;
  }
  auto letters = static_cast<jbyteArray>(env->CallObjectMethod(saved, getSequence));
  if (env->ExceptionCheck()) {
    env->DeleteLocalRef(saved);
    return;
  }
  std::string text;
  if (letters != nullptr) {
    ByteRegion copy(env, letters);
    // A saved oligo holds at most the 255 letters of an oligo record.
    if (copy.ok()) text.assign(copy.data(), static_cast<std::size_t>(std::min<jint>(copy.size(), 255)));
    env->DeleteLocalRef(letters);
  }
  const jint start = env->CallIntMethod(saved, getStartPos);
  const jshort score = env->ExceptionCheck() ? 0 : env->CallShortMethod(saved, getScore);
  env->DeleteLocalRef(saved);
  if (env->ExceptionCheck()) return;
  readSavedOligo(engine, target, std::move(text), start, score, upper);
}

}  // namespace

TAVREL_NATIVE(jboolean)
Java_SearchExpert_searchForPairs(JNIEnv* env, jobject self, jobject listener) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return JNI_FALSE;
    const std::int8_t m = engine->params().mSearchMethod;
    PairSearchState& ps = engine->pairSearch();
    const bool forward = isMethod(m, Method::CompatibleWithForward);
    const bool reverse = isMethod(m, Method::CompatibleWithReverse);
    const bool probeUpper = isMethod(m, Method::TaqManCompatibleWithUpper);
    const bool probeLower = isMethod(m, Method::TaqManCompatibleWithLower);
    const bool selected = isMethod(m, Method::TaqManCompatibleWithSelectedPrimers);
    if (forward || reverse || probeUpper || probeLower || selected) {
      jobject document = searchDocumentOf(env, self);
      if (document != nullptr) {
        if (forward) readSavedOligoField(env, *engine, document, "mForwardPrimer", ps.mSavedOligo, true);
        if (reverse) readSavedOligoField(env, *engine, document, "mReversePrimer", ps.mSavedOligo, false);
        if (probeUpper) readSavedOligoField(env, *engine, document, "mUpperOligo", ps.mSavedOligo, true);
        if (probeLower) readSavedOligoField(env, *engine, document, "mLowerOligo", ps.mSavedOligo, false);
        if (selected) {
          readSavedOligoField(env, *engine, document, "mForwardPrimer", ps.mSelectedUpper, true);
          if (!env->ExceptionCheck())
            readSavedOligoField(env, *engine, document, "mReversePrimer", ps.mSelectedLower, false);
        }
        env->DeleteLocalRef(document);
      }
      if (env->ExceptionCheck()) return JNI_FALSE;
    }
    std::unique_ptr<JavaProgressSink> sink;
    if (listener != nullptr) sink = std::make_unique<JavaProgressSink>(env, listener);
    runPairSearch(*engine, sink.get());
    return pairSearchSucceeded(*engine) ? JNI_TRUE : JNI_FALSE;
  });
}
