// Natives of the database import: initDBImport readies the engine for scoring oligos made on
// request (createOligo, createAssociation); finalizeDBImport rescores them against other files
// and consensus alignments, exports the four oligo lists and scores and exports the
// combinations. Progress goes to the listener's "updateProgress" on stage 0.
#include <memory>

#include "binding/java_reader.h"
#include "binding/jni_util.h"
#include "binding/list_objects.h"
#include "binding/search_binding.h"
#include "binding/search_parameters_reader.h"
#include "pairs/db_import.h"
#include "search/search_progress.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// Progress value before the first list; each of the four lists then adds 50, ending at 700.
constexpr float kListsProgressStart = 500.0f;

// "mTemplateLoopDGLim" "F" of the document's Parameters object; `fallback` when it has none.
float templateLoopLimit(JNIEnv* env, jobject document, float fallback) {
  jobject parameters = documentField(env, document, "mParameters", "LParameters;");
  if (parameters == nullptr) return fallback;
  jclass cls = env->GetObjectClass(parameters);
  jfieldID id = env->GetFieldID(cls, "mTemplateLoopDGLim", "F");
  env->DeleteLocalRef(cls);
  float value = fallback;
  // A missing field keeps the fallback, and clearing the lookup error lets the JNI calls that
  // follow run normally.
  if (id != nullptr) value = env->GetFloatField(parameters, id);
  else env->ExceptionClear();
  env->DeleteLocalRef(parameters);
  return value;
}

// One imported list, its document field and the progress value reported after it.
struct ImportedList {
  // The two flags pick the engine list: upper chooses the strand, probes chooses mProbes over
  // mPrimers.
  bool upper;
  bool probes;
  const char* field;
  float progress;
};
constexpr ImportedList kLists[] = {
    {true, false, "mUpperOligos", 550.0f},
    {false, false, "mLowerOligos", 600.0f},
    {true, true, "mUpperProbes", 650.0f},
    {false, true, "mLowerProbes", 700.0f},
};

}  // namespace

TAVREL_NATIVE(void)
Java_SearchExpert_initDBImport(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    jobject document = searchDocumentOf(env, self);
    if (document == nullptr) return;
    SearchSetup in = readSearchParameters(env, document, false);
    // A failed read returns before setup, so the engine is not given a partly read set of
    // parameters.
    if (in.failed) {
      env->DeleteLocalRef(document);
      return;
    }
    engine->setup(in, false);
    // The upper strand's record scores every imported oligo, filled from the Parameters object.
    engine->setScoringStrand(0);
    const ScoringRead scoring = readScoringParams(env, document);
    MplxParams& mplx = engine->mplxParams();
    // When the scoring read fails, this block is skipped and both the strand record and mplx keep
    // what they held after setup.
    if (scoring.ok) {
      StrandSearchParams& record = engine->strand(true).mParams;
      // The next assignment replaces the whole record, so this limit is saved first and put back
      // afterwards.
      const float keep3LoopLim = record.m3LoopLim;  // not among the Parameters fields
      record = makeStrandSearchParams(scoring.params, engine->params().mTargetTm);
      record.m3LoopLim = keep3LoopLim;
      mplx.mPrimerProbeDiff = scoring.primerProbeDiff;
      mplx.mPrimerProbeDiffRange = scoring.primerProbeDiffRange;
      mplx.mLoopPrimersDiff = scoring.loopPrimersDiff;
      mplx.mLoopPrimersDiffRange = scoring.loopPrimersDiffRange;
      mplx.m3DimLim = scoring.params.m3DimLim;
      // The current limit goes in as the fallback, so a document without Parameters or without
      // that field leaves it unchanged.
      mplx.mTemplateLoopDGLim = templateLoopLimit(env, document, mplx.mTemplateLoopDGLim);
    }
    env->DeleteLocalRef(document);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_finalizeDBImport(JNIEnv* env, jobject self, jobject listener, jobject otherReader,
                                   jobject consensusReader) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    // An interrupt that is already set returns before any document field is written.
    if (engine == nullptr || engine->interrupted()) return;
    jobject documentRef = searchDocumentOf(env, self);
    if (documentRef == nullptr) return;
    // Releases the document on every way out, including the early return inside the loop and an
    // exception thrown by a call below.
    struct Cleanup {
      JNIEnv* env;
      jobject document;
      ~Cleanup() { env->DeleteLocalRef(document); }
    } cleanup{env, documentRef};

    std::unique_ptr<JavaReader> other, consensus;
    if (otherReader != nullptr) other = std::make_unique<JavaReader>(env, otherReader);
    if (consensusReader != nullptr) consensus = std::make_unique<JavaReader>(env, consensusReader);
    std::unique_ptr<JavaProgressSink> sink;
    if (listener != nullptr) sink = std::make_unique<JavaProgressSink>(env, listener);
    // The sink is declared before the progress object that points to it, so it is destroyed after
    // it. Without a listener the pointer is null, and the rescoring gets a null progress as well.
    SearchProgress progress(sink.get(), engine->interruptWord(), 0);
    progress.setProgress(kListsProgressStart);
    progress.setWeight(importPassWeight(*engine));

    for (const ImportedList& item : kLists) {
      StrandState& st = engine->strand(item.upper);
      List<Oligo*>* list = (item.probes ? st.mProbes : st.mPrimers).get();
      jobjectArray array = nullptr;
      // A null or empty list skips rescoring and leaves the array null, which still goes into the
      // document field and replaces whatever was there.
      if (list != nullptr && list->count() > 0) {
        rescoreImportedList(*engine, list, item.upper, item.probes, other.get(), consensus.get(),
                            sink ? &progress : nullptr);
        bool interrupted = false;
        const bool beaconProbes = item.probes && isMethod(engine->params().mSearchMethod, Method::Beacons);
        // Rescoring may have been interrupted, so the flag is read again; if it is set, no array
        // is built and the field receives null.
        if (!engine->interrupted())
          array = oligoArray(env, *engine, list, item.upper, beaconProbes, false, interrupted);
      }
      setDocumentField(env, documentRef, item.field, kOligoArraySig, array);
      if (array != nullptr) env->DeleteLocalRef(array);
      // Moves to the list's fixed mark even when the list was empty: with no lower primers,
      // progress still goes from 550 to 600.
      if (sink) progress.jumpTo(item.progress, 0);
      // Checked after the field is written. An interrupt while the lower primers are rescored
      // leaves "mUpperOligos" filled, "mLowerOligos" null and both probe fields untouched, and the
      // combinations are neither scored nor exported.
      if (engine->interrupted()) return;
    }
    // Combinations are scored only after all four lists have been rescored and written, and
    // exported last.
    scoreImportedSets(*engine, importScorer(), sink.get());
    exportResults(env, *engine, documentRef);
  });
}
