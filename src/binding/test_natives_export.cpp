// Natives of the Java test class ExportTestSupport (test-only library): bare object
// construction, the baseline that the export benchmark measures its objects against.
#include "binding/jni_util.h"

using namespace tavrel::jni;

namespace {

// Makes n objects of the class with the constructor and arguments given, deleting each local
// reference at once; the number made.
jint makeBare(JNIEnv* env, const char* name, const char* sig, const jvalue* args, jint n) {
  jclass cls = env->FindClass(name);
  if (cls == nullptr) return 0;
  jmethodID init = env->GetMethodID(cls, "<init>", sig);
  jint made = 0;
  for (jint i = 0; init != nullptr && i < n; ++i) {
    jobject object = env->NewObjectA(cls, init, args);
    if (object == nullptr) break;
    env->DeleteLocalRef(object);
    ++made;
  }
  env->DeleteLocalRef(cls);
  return made;
}

}  // namespace

// n bare "Oligo" objects "(BIBSSSSI)V" with fixed arguments.
TAVREL_NATIVE(jint)
Java_ExportTestSupport_bareOligos(JNIEnv* env, jclass, jint n) {
  return guarded<jint>(0, [&]() -> jint {
    jvalue v[8];
    v[0].b = 0;
    v[1].i = 100;
    v[2].b = 20;
    v[3].s = 800;
    v[4].s = 600;
    v[5].s = 80;
    v[6].s = 90;
    v[7].i = 1;
    return makeBare(env, "Oligo", "(BIBSSSSI)V", v, n);
  });
}

// n bare "Pair" objects "(LOligo;LOligo;ISSS)V" with null oligos.
TAVREL_NATIVE(jint)
Java_ExportTestSupport_barePairs(JNIEnv* env, jclass, jint n) {
  return guarded<jint>(0, [&]() -> jint {
    jvalue v[6];
    v[0].l = nullptr;
    v[1].l = nullptr;
    v[2].i = 200;
    v[3].s = 700;
    v[4].s = 500;
    v[5].s = 600;
    return makeBare(env, "Pair", "(LOligo;LOligo;ISSS)V", v, n);
  });
}
