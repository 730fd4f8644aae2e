// Natives of the result list made from the database export records: createAssociation and
// findRecordIndex.
#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "pairs/set_admission.h"

using namespace tavrel;
using namespace tavrel::jni;

// A result of the export records i1 (upper primer), i2 (lower primer) and, for triples and
// quadruples, i3 and i4 when not negative; nothing when an index names no record.
TAVREL_NATIVE(void)
Java_SearchExpert_createAssociation(JNIEnv* env, jobject self, jint i1, jint i2, jint i3, jint i4) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine != nullptr) createAssociation(*engine, i1, i2, i3, i4);
  });
}

// Index of the first export record with this identifier, or -1.
TAVREL_NATIVE(jint)
Java_SearchExpert_findRecordIndex(JNIEnv* env, jobject self, jint id) {
  return guarded<jint>(-1, [&]() -> jint {
    SearchExpert* engine = searchEngineOf(env, self);
    return engine != nullptr ? findRecordIndex(*engine, id) : -1;
  });
}
