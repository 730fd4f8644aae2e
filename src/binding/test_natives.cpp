// Natives of the Java test class BindingTestSupport. They live in a separate library that
// is never shipped, and let the Java tests drive the shared binding helpers directly.
#include <atomic>

#include "binding/jni_util.h"

using namespace tavrel;
using namespace tavrel::jni;

// A CompactVector built from a bit set of the given size with the listed bits set.
TAVREL_NATIVE(jobject)
Java_BindingTestSupport_compactVectorOf(JNIEnv* env, jclass, jint size, jintArray bits) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    BitArray array(size);
    const jint n = bits ? env->GetArrayLength(bits) : 0;
    for (jint i = 0; i < n; ++i) {
      jint bit = 0;
      env->GetIntArrayRegion(bits, i, 1, &bit);
      array.set(bit);
    }
    return makeCompactVector(env, array);
  });
}

// Reports `values` through a ProgressReporter with the given stage and step to the
// listener's "updateProgress" "(III)V"; the interrupt word is raised after `interruptAfter`
// values (never when negative). The last value is forced.
TAVREL_NATIVE(void)
Java_BindingTestSupport_reportProgress(JNIEnv* env, jclass, jobject listener, jint stage, jint step,
                                       jfloatArray values, jint interruptAfter) {
  guardedVoid([&] {
    std::atomic<std::int32_t> interrupt{0};
    JavaProgressSink sink(env, listener);
    ProgressReporter reporter(&sink, &interrupt, stage, step);
    const jint n = values ? env->GetArrayLength(values) : 0;
    for (jint i = 0; i < n; ++i) {
      if (i == interruptAfter) interrupt.store(1, std::memory_order_relaxed);
      jfloat v = 0;
      env->GetFloatArrayRegion(values, i, 1, &v);
      reporter.report(v, i, i == n - 1);
    }
  });
}
