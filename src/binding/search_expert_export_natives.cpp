// Natives that move the engine's oligo lists and results to and from the document:
// setOligoList, importOligoList, exportOligoList, exportBest and exportPairList.
//
// What Java hands over is checked: null elements, objects of another class, and places that
// do not lie inside the template (or are longer than 255 letters) make no oligo. Exports
// stop at the export interrupt bit, leaving null in the field they were building.
#include "binding/jni_util.h"
#include "binding/list_objects.h"
#include "binding/search_binding.h"
#include "pairs/list_export.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The document of the native's receiver, deleted with this object.
struct Document {
  JNIEnv* env;
  jobject object;
  Document(JNIEnv* e, jobject self) : env(e), object(searchDocumentOf(e, self)) {}
  // Runs on each return path of a native, so the early returns after an interrupt need no release
  // of their own.
  ~Document() {
    if (object != nullptr) env->DeleteLocalRef(object);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
};

const char* primerField(bool upper) { return upper ? "mUpperOligos" : "mLowerOligos"; }
const char* probeField(bool upper) { return upper ? "mUpperProbes" : "mLowerProbes"; }

}  // namespace

TAVREL_NATIVE(void)
Java_SearchExpert_setOligoList(JNIEnv* env, jobject self, jobjectArray oligos, jboolean upper) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    if (oligos == nullptr) {
      // A null Java array is passed on as a null pointer, which stays distinct from the pointer to
      // a vector, possibly empty, used below.
      replaceTargetList(*engine, isTrue(upper), nullptr);
      return;
    }
    const std::vector<OligoPlace> places = readOligoPlaces(env, *engine, oligos);
    replaceTargetList(*engine, isTrue(upper), &places);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_importOligoList(JNIEnv* env, jobject self, jboolean upper) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    Document document(env, self);
    if (document.object == nullptr) return;
    // The search method decides which passes run, and each pass names the document array it reads.
    // The field is fetched anew per pass, and a null one skips that pass only.
    for (const ImportPass& pass : importPasses(engine->params().mSearchMethod)) {
      const char* field = pass.fromProbeArray ? probeField(isTrue(upper)) : primerField(isTrue(upper));
      auto array = static_cast<jobjectArray>(documentField(env, document.object, field, kOligoArraySig));
      if (array == nullptr) continue;
      const std::vector<OligoPlace> places = readOligoPlaces(env, *engine, array);
      // The places have been read out by now, so the array can go before the import, and
      // references do not build up over the passes.
      env->DeleteLocalRef(array);
      importPlaces(*engine, isTrue(upper), pass, places);
    }
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_exportOligoList(JNIEnv* env, jobject self, jboolean upperFlag) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    Document document(env, self);
    if (document.object == nullptr) return;
    const bool upper = isTrue(upperFlag);
    // Runs before either list is read, so the arrays below are built from the state it leaves.
    prepareOligoExport(*engine, upper);
    const StrandState& st = engine->strand(upper);
    const std::int8_t method = engine->params().mSearchMethod;
    bool interrupted = false;

    jobjectArray primers = oligoArray(env, *engine, st.mPrimers.get(), upper, false, false, interrupted);
    // Written before the interrupt test, so a stopped export replaces the old array instead of
    // leaving it to pass for the new one.
    setDocumentField(env, document.object, primerField(upper), kOligoArraySig, primers);
    if (primers != nullptr) env->DeleteLocalRef(primers);
    // Stopping here leaves the probe fields with their former contents.
    if (interrupted) return;

    // Matters for the probe list only; the primer call above passes false whatever the method is.
    const bool beacons = isMethod(method, Method::Beacons);
    jobjectArray probes = oligoArray(env, *engine, st.mProbes.get(), upper, beacons, false, interrupted);
    setDocumentField(env, document.object, probeField(upper), kOligoArraySig, probes);
    if (probes != nullptr) env->DeleteLocalRef(probes);
    if (interrupted) return;

    // For this method the upper strand's probe list is exported twice: as it is into
    // "mUpperProbes", then with the last flag set into "mLowerProbes". A later call for the lower
    // strand writes "mLowerProbes" from that strand's own list and replaces this result, so the
    // order of the two calls matters.
    if (upper && isMethod(method, Method::SiRNA)) {
      jobjectArray antisense = oligoArray(env, *engine, st.mProbes.get(), true, false, true, interrupted);
      setDocumentField(env, document.object, probeField(false), kOligoArraySig, antisense);
      if (antisense != nullptr) env->DeleteLocalRef(antisense);
    }
  });
}

TAVREL_NATIVE(jobject)
Java_SearchExpert_exportBest(JNIEnv* env, jobject self, jboolean upper) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return nullptr;
    const Oligo* best = bestOligo(*engine, isTrue(upper));
    // No best oligo gives Java a null result, not an exception.
    if (best == nullptr) return nullptr;
    // The constructor arguments are worked out from the engine's export context first; the Java
    // object is then built from them and the oligo.
    const JavaOligoArgs args = javaOligoArgs(exportContext(*engine), *best, isTrue(upper), false);
    return oligoObject(env, *engine, *best, args, isTrue(upper));
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_exportPairList(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    Document document(env, self);
    if (document.object == nullptr) return;
    // The same routine ends finalizeDBImport, so a change to it affects both the plain pair export
    // and the database import.
    exportResults(env, *engine, document.object);
  });
}
