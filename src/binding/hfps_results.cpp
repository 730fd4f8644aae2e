/*
 * Turns the sites a finder still holds into Java objects. Each entry point resolves the result
 * class and its constructor, then copies a site's two aligned strings into new byte arrays and
 * passes them on with the score and positions. The finder is only read, so results must be built
 * before the caller clears its sites.
 */
#include "binding/hfps_results.h"

#include <string>

namespace tavrel::jni {

namespace {

// The Java class and constructor of the results: looked up on every call.
struct ResultClass {
  jclass cls = nullptr;
  jmethodID init = nullptr;
  explicit ResultClass(JNIEnv* env) {
    cls = env->FindClass("HFPSResult");
    if (cls == nullptr) return;
    init = env->GetMethodID(cls, "<init>", "([B[BSII)V");
  }
  bool ok() const { return cls != nullptr && init != nullptr; }
};

jbyteArray byteArrayOf(JNIEnv* env, const std::string& letters) {
  const auto length = static_cast<jsize>(letters.size());
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr || env->ExceptionCheck()) return nullptr;
  env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(letters.data()));
  return array;
}

// new HFPSResult(aligned oligo, aligned target, score, first position, second position), or
// null when the JVM could not build it.
jobject resultOf(JNIEnv* env, const ResultClass& result, const HFPSSite& site) {
  jbyteArray oligo = byteArrayOf(env, site.alignedOligo);
  // A failed allocation leaves an exception pending, and JNI allows no further allocation then, so
  // the second array is skipped.
  jbyteArray target = oligo ? byteArrayOf(env, site.alignedTarget) : nullptr;
  jobject object = nullptr;
  if (oligo && target) {
    object = env->NewObject(result.cls, result.init, oligo, target, static_cast<jshort>(site.score),
                            static_cast<jint>(site.firstPosition), static_cast<jint>(site.secondPosition));
    if (env->ExceptionCheck()) {
      if (object) env->DeleteLocalRef(object);
      object = nullptr;
    }
  }
  if (target) env->DeleteLocalRef(target);
  if (oligo) env->DeleteLocalRef(oligo);
  return object;
}

}  // namespace

jobjectArray resultsOf(JNIEnv* env, const HFPSExpert& finder, int kept) {
  ResultClass result(env);
  if (!result.ok()) return nullptr;
  jobjectArray array = env->NewObjectArray(kept, result.cls, nullptr);
  if (array == nullptr || env->ExceptionCheck()) {
    env->DeleteLocalRef(result.cls);
    return nullptr;
  }
  for (int i = 0; i < kept; ++i) {
    jobject element = resultOf(env, result, finder.site(i));
    // With kept 5 and a failure at index 2, slots 2 to 4 stay null and the array is still
    // returned, the exception left pending.
    if (element == nullptr) break;
    env->SetObjectArrayElement(array, i, element);
    // Dropped each round so that local references do not pile up with the number of sites.
    env->DeleteLocalRef(element);
    if (env->ExceptionCheck()) break;
  }
  env->DeleteLocalRef(result.cls);
  return array;
}

jobject firstResultOf(JNIEnv* env, const HFPSExpert& finder) {
  ResultClass result(env);
  if (!result.ok()) return nullptr;
  // Index 0 must exist, so the caller has to know that at least one site was kept.
  jobject object = resultOf(env, result, finder.site(0));
  env->DeleteLocalRef(result.cls);
  return object;
}

}  // namespace tavrel::jni
