// Natives of the search engine's life cycle and parameters: the create and destroy natives
// on SequenceData, setup and the setters, interrupts, clean-up, the result and selected-region
// queries, and the priming-site query through the engine's finder.
//
// The engine borrows the document's sequence, pinned for the engine's whole life and
// released (JNI_ABORT: only read) by destroy.
#include <memory>
#include <vector>

#include "binding/hfps_results.h"
#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "binding/search_parameters_reader.h"
#include "search/search_expert.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// Copies a Java int array into a vector of its own, so nothing has to be released afterwards. A
// null array and an array of length zero both give an empty vector, and callers can't tell them
// apart.
std::vector<std::int32_t> intsOf(JNIEnv* env, jintArray array) {
  std::vector<std::int32_t> values;
  if (array == nullptr) return values;
  const jsize n = env->GetArrayLength(array);
  values.resize(static_cast<std::size_t>(n));
  // The cast holds because jint is a 32-bit signed integer, the same as the vector's elements.
  if (n > 0) env->GetIntArrayRegion(array, 0, n, reinterpret_cast<jint*>(values.data()));
  return values;
}

}  // namespace

// Makes the engine, stores it in the peer field and only then reads the document. The engine is
// thus already reachable for destroySearchExpert when the document yields no sequence; in that
// case it is attached to a null template of length 0.
TAVREL_NATIVE(void)
Java_SequenceData_createSearchExpert(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    auto* engine = new SearchExpert();
    setPeerField(env, self, newPeer(PeerKind::SearchExpert, engine));  // owned by the Java object
    jobject document = sequenceDocument(env, self);
    jbyteArray sequence = documentSequence(env, document);
    const bool rna = documentIsRNA(env, document);
    const char* letters = nullptr;
    jint length = 0;
    if (sequence) {
      length = env->GetArrayLength(sequence);
      letters = reinterpret_cast<const char*>(env->GetByteArrayElements(sequence, nullptr));
      // Dropping the local reference doesn't unpin the letters: the pointer stays valid until
      // ReleaseByteArrayElements is called on it.
      env->DeleteLocalRef(sequence);
    }
    // GetByteArrayElements answers null when it fails, although the length has been read by then.
    // An array of 5000 letters that can't be pinned is therefore attached as null with length 0,
    // never as null with 5000.
    engine->attachTemplate(letters, letters ? length : 0, rna);
    if (document) env->DeleteLocalRef(document);
  });
}

// Undoes createSearchExpert. A second call finds the address 0 and returns, because the field is
// cleared before the engine is freed.
TAVREL_NATIVE(void)
Java_SequenceData_destroySearchExpert(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    const jlong address = peerField(env, self);
    if (address == 0) return;
    SearchExpert* engine = peerAs<SearchExpert>(address, PeerKind::SearchExpert);
    if (engine == nullptr) return;  // a peer of another kind: not ours to free
    setPeerField(env, self, 0);
    // From here the engine is freed on leaving the block, after the letters have been released,
    // since the release still takes its pointer from the engine.
    std::unique_ptr<SearchExpert> owned(releasePeer<SearchExpert>(address, PeerKind::SearchExpert));
    if (owned->sequence() != nullptr) {
      jobject document = sequenceDocument(env, self);
      // The release needs the pinned array as well as the pointer, and create kept no reference to
      // the array. It is looked up again through the document, which must still hold the array
      // that create pinned.
      jbyteArray sequence = documentSequence(env, document);
      if (sequence) {
        env->ReleaseByteArrayElements(sequence, reinterpret_cast<jbyte*>(const_cast<char*>(owned->sequence())),
                                      JNI_ABORT);
        env->DeleteLocalRef(sequence);
      }
      if (document) env->DeleteLocalRef(document);
    }
  });
}

// False means no engine, no document, a failed reading or a refusal by the engine itself. After a
// failed reading the engine isn't called, so its earlier parameters stay in force. The same flag
// must go to the reader and to the engine.
TAVREL_NATIVE(jboolean)
Java_SearchExpert_setup(JNIEnv* env, jobject self, jboolean fullSetup) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return JNI_FALSE;
    jobject document = searchDocumentOf(env, self);
    if (document == nullptr) return JNI_FALSE;
    const bool full = isTrue(fullSetup);
    SearchSetup in = readSearchParameters(env, document, full);
    env->DeleteLocalRef(document);
    if (in.failed) return JNI_FALSE;
    return engine->setup(in, full) ? JNI_TRUE : JNI_FALSE;
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_setSearchRanges(JNIEnv* env, jobject self, jboolean upper, jint start, jint end) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->setSearchRanges(isTrue(upper), start, end);
  });
}

// A null region isn't skipped: it reaches the engine as an empty one.
TAVREL_NATIVE(void)
Java_SearchExpert_setSearchRegion(JNIEnv* env, jobject self, jintArray region) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->setSearchRegion(intsOf(env, region));
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_setAdjustableParams(JNIEnv* env, jobject self, jboolean upper) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    jobject document = searchDocumentOf(env, self);
    if (document == nullptr) return;
    // The method is the one the engine holds now, not one read from the document here, so the
    // engine's parameters have to be in place before this call.
    const bool siRNA = isMethod(engine->params().mSearchMethod, Method::SiRNA);
    AdjustableRead read = readAdjustableParams(env, document, isTrue(upper), siRNA);
    env->DeleteLocalRef(document);
    if (!read.ok) return;
    engine->setAdjustableParams(isTrue(upper), read.params);
    // These constraints are passed without a strand, unlike the parameters above, and only when
    // the reader reports having them.
    if (read.siRNAConstraints) engine->setSiRNAConstraints(read.fivePrime, read.threePrime);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_setMplxParams(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    jobject document = searchDocumentOf(env, self);
    if (document == nullptr) return;
    MplxParams mplx{};
    std::int32_t maxProdLen = 0;
    // The zeroed values are only a buffer for the reader; when it answers false they are dropped
    // and the engine keeps its own.
    if (readMplxParams(env, document, mplx, maxProdLen)) engine->setMplxParams(mplx, maxProdLen);
    env->DeleteLocalRef(document);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_setConstructorType(JNIEnv* env, jobject self, jchar type) {
  guardedVoid([&] {
    // A jchar has 16 bits and only the low 8 are kept: 'A' (0x0041) passes as 0x41, and so would
    // 0x0141.
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->setConstructorType(static_cast<char>(type & 0xFF));
  });
}

// The double underscore and the signature after it are JNI's naming for overloaded natives:
// reset__ is reset() and reset__I is reset(int). The cleanup pair follows the same scheme, and a
// changed suffix would break the lookup by name.
TAVREL_NATIVE(void)
Java_SearchExpert_reset__(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->reset();
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_reset__I(JNIEnv* env, jobject self, jint bits) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->reset(bits);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_interrupt(JNIEnv* env, jobject self, jint bits) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->interrupt(bits);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_cleanup__Z(JNIEnv* env, jobject self, jboolean upper) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->cleanup(isTrue(upper));
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_cleanup__(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) engine->cleanup();
  });
}

TAVREL_NATIVE(jboolean)
Java_SearchExpert_success(JNIEnv* env, jobject self, jboolean upper) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, self);
    return engine != nullptr && engine->success(isTrue(upper)) ? JNI_TRUE : JNI_FALSE;
  });
}

// Null means no engine or no selected region, while a region without elements gives an array of
// length zero.
TAVREL_NATIVE(jintArray)
Java_SearchExpert_getSelectedRegion(JNIEnv* env, jobject self) {
  return guarded<jintArray>(nullptr, [&]() -> jintArray {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr || !engine->selectedRegion()) return nullptr;
    const std::vector<std::int32_t>& region = *engine->selectedRegion();
    const auto n = static_cast<jsize>(region.size());
    jintArray array = env->NewIntArray(n);
    // NewIntArray answers null with an OutOfMemoryError pending; the copy is then skipped and Java
    // gets the error.
    if (array != nullptr && n > 0) env->SetIntArrayRegion(array, 0, n, reinterpret_cast<const jint*>(region.data()));
    return array;
  });
}

TAVREL_NATIVE(jint)
Java_SearchExpert_getSelectedRegionSize(JNIEnv* env, jobject self) {
  return guarded<jint>(0, [&]() -> jint {
    SearchExpert* engine = searchEngineOf(env, self);
    return engine != nullptr ? engine->selectedRegionSize() : 0;
  });
}

// The best priming site of an oligo in the template, through the engine's finder (created
// over the whole template when the engine has none). The oligo is searched as given:
// orientation '-' when `minus` is set, '+' otherwise.
TAVREL_NATIVE(jobject)
Java_SearchExpert_bestPrimingSite(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    SearchExpert* engine = searchEngineOf(env, self);
    if (engine == nullptr) return nullptr;
    HFPSExpert& finder = engine->primingSiteFinder();
    ByteRegion copy(env, oligo);
    if (!copy.ok()) return nullptr;
    // The finder stays with the engine between calls, so the calculator is set up by the first
    // call that needs it and reused later.
    if (finder.peCalculator() == nullptr) finder.usePECalculator();
    const bool kept = finder.findPrimingSites(copy.data(), copy.size(), isTrue(minus) ? '-' : '+');
    jobject result = kept ? firstResultOf(env, finder) : nullptr;
    // The result object is built from the finder's sites, so they may be cleared only after it.
    // Clearing also runs when nothing was kept, so that no sites are left in the shared finder for
    // its next user.
    finder.clearSites();
    return result;
  });
}
