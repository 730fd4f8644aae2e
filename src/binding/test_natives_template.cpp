// Natives of the Java test class TemplateTestSupport (test-only library): the engine's
// template-structure state.
#include "binding/jni_util.h"
#include "search/search_expert.h"

using namespace tavrel;
using namespace tavrel::jni;

// Packs the engine's template-structure state into seven ints that carry no labels, so their order
// is the contract with the Java caller; null when no engine is found.
TAVREL_NATIVE(jintArray)
Java_TemplateTestSupport_templateState(JNIEnv* env, jclass, jobject searchExpert) {
  return guarded<jintArray>(nullptr, [&]() -> jintArray {
    SearchExpert* engine =
        searchExpert ? peerAs<SearchExpert>(seqDataPeer(env, searchExpert), PeerKind::SearchExpert) : nullptr;
    if (engine == nullptr) return nullptr;
    const TemplateStructure& ts = engine->templateStructure();
    jint marked = 0;
    // Counts loops with a nonzero mark rather than summing the marks: marks 0, 2, 1 give 2.
    for (const TemplateLoop& l : ts.templateLoops()) marked += l.mark != 0 ? 1 : 0;
    const jint values[7] = {ts.mScanStart,       ts.mScanEnd,
                            ts.templateLoopCount(), ts.templateLoopCapacity(),
                            engine->sequenceLength(), engine->params().mTemplateWindowSize,
                            marked};
    jintArray array = env->NewIntArray(7);
    // A failed allocation leaves a Java exception pending, so the copy is skipped and null goes
    // back.
    if (array) env->SetIntArrayRegion(array, 0, 7, values);
    return array;
  });
}
