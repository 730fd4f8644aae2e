// Natives of the oligo search and of single-oligo scoring: searchForOligonucleotides,
// getOligoScore and createOligo. The readers of other files are the application's SetReader
// objects, read through JavaReader; progress goes to the listener's "updateProgress".
#include <algorithm>
#include <memory>
#include <string>

#include "binding/java_reader.h"
#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "binding/search_parameters_reader.h"
#include "search/oligo_scoring.h"
#include "search/oligo_search.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// One Reader for each non-null reader object.
struct Readers {
  std::unique_ptr<JavaReader> a;
  std::unique_ptr<JavaReader> b;
  Readers(JNIEnv* env, jobject readerA, jobject readerB) {
    if (readerA != nullptr) a = std::make_unique<JavaReader>(env, readerA);
    if (readerB != nullptr) b = std::make_unique<JavaReader>(env, readerB);
  }
};

// A setup of the scoring values when the engine has read no parameters yet: the partial
// reading, then the scoring record of the call's strand and the multiplex Tm values from the
// Parameters object.
bool setUpForScoring(JNIEnv* env, jobject self, SearchExpert& engine, bool upper) {
  if (engine.isSetUp()) return true;
  jobject document = searchDocumentOf(env, self);
  if (document == nullptr) return false;
  SearchSetup in = readSearchParameters(env, document, false);
  if (in.failed) {
    env->DeleteLocalRef(document);
    return false;
  }
  engine.setup(in, false);
  ScoringRead scoring = readScoringParams(env, document);
  env->DeleteLocalRef(document);
  engine.setScoringStrand(upper ? 0 : 1);
  StrandSearchParams& record = engine.strand(upper).mParams;
  if (scoring.ok) {
    const float keep3LoopLim = record.m3LoopLim;  // not among the Parameters fields
    record = makeStrandSearchParams(scoring.params, engine.params().mTargetTm);
    record.m3LoopLim = keep3LoopLim;
    MplxParams& mplx = engine.mplxParams();
    mplx.mPrimerProbeDiff = scoring.primerProbeDiff;
    mplx.mPrimerProbeDiffRange = scoring.primerProbeDiffRange;
    mplx.mLoopPrimersDiff = scoring.loopPrimersDiff;
    mplx.mLoopPrimersDiffRange = scoring.loopPrimersDiffRange;
  }
  return true;
}

}  // namespace

TAVREL_NATIVE(jboolean)
Java_SearchExpert_searchForOligonucleotides(JNIEnv* env, jobject self, jboolean upper, jobject listener,
                                            jobject readerA, jobject readerB) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return JNI_FALSE;
    Readers readers(env, readerA, readerB);
    std::unique_ptr<JavaProgressSink> sink;
    if (listener != nullptr) sink = std::make_unique<JavaProgressSink>(env, listener);
    const bool found = searchForOligonucleotides(*engine, isTrue(upper), sink.get(), readers.a.get(), readers.b.get());
    return found ? JNI_TRUE : JNI_FALSE;
  });
}

TAVREL_NATIVE(jshort)
Java_SearchExpert_getOligoScore(JNIEnv* env, jobject self, jbyteArray oligo, jint position, jboolean upper,
                                jboolean primer, jobject readerA, jobject readerB) {
  return guarded<jshort>(0, [&]() -> jshort {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return 0;
    ByteRegion text(env, oligo);
    // Texts longer than the hairpin and dimer searches take score 0.
    if (!text.ok() || text.size() < 1 || text.size() > 32767) return 0;
    if (!setUpForScoring(env, self, *engine, isTrue(upper))) return 0;
    Readers readers(env, readerA, readerB);
    const float score = oligoScore(*engine, text.data(), text.size(), position, isTrue(upper), isTrue(primer),
                                   readers.a.get(), readers.b.get());
    // Truncated to 16 bits; scores run from 0 to 1000.
    return static_cast<jshort>(std::clamp(score, -32768.0f, 32767.0f));
  });
}

TAVREL_NATIVE(jint)
Java_SearchExpert_createOligo(JNIEnv* env, jobject self, jint id, jint position, jint length, jboolean upper,
                              jboolean primer, jboolean beacon) {
  return guarded<jint>(-1, [&]() -> jint {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return -1;
    return createOligo(*engine, id, position, length, isTrue(upper), isTrue(primer), isTrue(beacon));
  });
}
