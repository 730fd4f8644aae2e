// Natives that score hand-made combinations: getPairScore, getTripleScore and
// getQuadrupleScore. Each copies the oligo letters, reads the search parameters from the
// document when the engine has none yet, and answers the scorer's rounded score as a short.
// The result list and the counters of the engine stay as they were.
#include <algorithm>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "binding/search_parameters_reader.h"
#include "pairs/combination_scoring.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The engine, with its parameters read from the document when it has read none yet; null
// without an engine or when the parameters cannot be read.
SearchExpert* scoringEngine(JNIEnv* env, jobject self) {
  SearchExpert* engine = searchEngineOf(env, self);
  if (engine == nullptr) return nullptr;
  jobject document = searchDocumentOf(env, self);
  if (document == nullptr) return nullptr;
  if (!engine->isSetUp()) {
    SearchSetup in = readSearchParameters(env, document, false);
    if (!in.failed) engine->setup(in, false);
  }
  env->DeleteLocalRef(document);
  return engine->isSetUp() ? engine : nullptr;
}

// One oligo's letters copied from Java, with its position and score.
struct JavaOligo {
  ByteRegion letters;
  ScoredOligo oligo;
  JavaOligo(JNIEnv* env, jbyteArray array, jint pos, jshort score) : letters(env, array) {
    if (letters.ok())
      oligo = ScoredOligo{std::string_view(letters.data(), static_cast<std::size_t>(letters.size())), pos, score};
  }
  bool ok() const { return letters.ok(); }
};

// The scorer's result, already rounded, as a short.
jshort asShort(float score) { return static_cast<jshort>(std::clamp(score, -32768.0f, 32767.0f)); }

}  // namespace

TAVREL_NATIVE(jshort)
Java_SearchExpert_getPairScore(JNIEnv* env, jobject self, jbyteArray upper, jint upperPos, jshort upperScore,
                               jbyteArray lower, jint lowerPos, jshort lowerScore) {
  return guarded<jshort>(0, [&]() -> jshort {
    if (upper == nullptr || lower == nullptr) return 0;
    SearchExpert* engine = scoringEngine(env, self);
    if (engine == nullptr) return 0;
    const JavaOligo u(env, upper, upperPos, upperScore), l(env, lower, lowerPos, lowerScore);
    if (!u.ok() || !l.ok()) return 0;
    return asShort(pairScore(*engine, u.oligo, l.oligo));
  });
}

TAVREL_NATIVE(jshort)
Java_SearchExpert_getTripleScore(JNIEnv* env, jobject self, jbyteArray upper, jint upperPos, jshort upperScore,
                                 jbyteArray lower, jint lowerPos, jshort lowerScore, jbyteArray probe, jint probePos,
                                 jshort probeScore, jboolean probeIsUpper) {
  return guarded<jshort>(0, [&]() -> jshort {
    if (upper == nullptr || lower == nullptr || probe == nullptr) return 0;
    SearchExpert* engine = scoringEngine(env, self);
    if (engine == nullptr) return 0;
    const JavaOligo u(env, upper, upperPos, upperScore), l(env, lower, lowerPos, lowerScore);
    const JavaOligo p(env, probe, probePos, probeScore);
    if (!u.ok() || !l.ok() || !p.ok()) return 0;
    return asShort(tripleScore(*engine, u.oligo, l.oligo, p.oligo, isTrue(probeIsUpper)));
  });
}

TAVREL_NATIVE(jshort)
Java_SearchExpert_getQuadrupleScore(JNIEnv* env, jobject self, jbyteArray outerUpper, jint outerUpperPos,
                                    jshort outerUpperScore, jbyteArray outerLower, jint outerLowerPos,
                                    jshort outerLowerScore, jbyteArray innerUpper, jint innerUpperPos,
                                    jshort innerUpperScore, jbyteArray innerLower, jint innerLowerPos,
                                    jshort innerLowerScore) {
  return guarded<jshort>(0, [&]() -> jshort {
    if (outerUpper == nullptr || outerLower == nullptr || innerUpper == nullptr || innerLower == nullptr) return 0;
    SearchExpert* engine = scoringEngine(env, self);
    if (engine == nullptr) return 0;
    const JavaOligo u(env, outerUpper, outerUpperPos, outerUpperScore);
    const JavaOligo l(env, outerLower, outerLowerPos, outerLowerScore);
    const JavaOligo u2(env, innerUpper, innerUpperPos, innerUpperScore);
    const JavaOligo l2(env, innerLower, innerLowerPos, innerLowerScore);
    if (!u.ok() || !l.ok() || !u2.ok() || !l2.ok()) return 0;
    return asShort(quadrupleScore(*engine, u.oligo, l.oligo, u2.oligo, l2.oligo));
  });
}
