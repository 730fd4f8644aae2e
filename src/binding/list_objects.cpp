/*
 * Turns the engine's oligo lists and search results into Java objects held by a document object.
 * OligoMaker looks up the oligo class and constructor once, and oligoArray runs it over a whole
 * list. exportResults builds result objects whose members are found by index in the oligo arrays
 * it reads back from the document, so those arrays must be stored there before it runs. Both loops
 * poll the engine's interrupt mask before each element and drop an unfinished array. Failed
 * lookups and allocations also end an export early, some of them with the Java exception left
 * pending.
 */
#include "binding/list_objects.h"

#include "binding/oligo_objects.h"
#include "search/search_codes.h"

namespace tavrel::jni {
namespace {

// The letters must match, in order, the union members that fillOligoArguments writes; the
// consensus form adds the alignment array as a ninth argument.
constexpr const char* kOligoInit = "(BIBSSSSI)V";
constexpr const char* kConsensusOligoInit = "(BIBSSSSI[LAlignment;)V";
constexpr const char* kPairInit = "(LOligo;LOligo;ISSS)V";
constexpr const char* kTripleInit = "(LOligo;LOligo;LOligo;ZISSS)V";
constexpr const char* kQuadrupleInit = "(LOligo;LOligo;LOligo;LOligo;IISSSSS)V";

// A local reference deleted at the end of the scope.
class LocalRef {
 public:
  LocalRef(JNIEnv* env, jobject object) : mEnv(env), mObject(object) {}
  ~LocalRef() {
    if (mObject != nullptr) mEnv->DeleteLocalRef(mObject);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  jobject get() const { return mObject; }

 private:
  JNIEnv* mEnv;
  jobject mObject;
};

// The oligo class of one export and its constructor; for consensus objects also the
// "Alignment" class of their alignment arrays. Looked up once.
class OligoMaker {
 public:
  // Each lookup runs only if the one before it succeeded, because a failed one leaves a Java
  // exception pending and further lookups are not allowed in that state. Members not reached stay
  // null, which is what ok() tests; callers must check it before make().
  OligoMaker(JNIEnv* env, bool consensus) : mEnv(env), mConsensus(consensus) {
    mClass = env->FindClass(consensus ? "ConsensusOligo" : "Oligo");
    if (mClass != nullptr) mInit = env->GetMethodID(mClass, "<init>", consensus ? kConsensusOligoInit : kOligoInit);
    if (consensus && mInit != nullptr) {
      mAlignment = env->FindClass("Alignment");
      if (mAlignment != nullptr) mAlignmentInit = alignmentConstructor(env, mAlignment);
    }
  }
  ~OligoMaker() {
    if (mClass != nullptr) mEnv->DeleteLocalRef(mClass);
    if (mAlignment != nullptr) mEnv->DeleteLocalRef(mAlignment);
  }
  OligoMaker(const OligoMaker&) = delete;
  OligoMaker& operator=(const OligoMaker&) = delete;

  bool ok() const { return mInit != nullptr && (!mConsensus || mAlignmentInit != nullptr); }
  jclass cls() const { return mClass; }

  // The class follows the search mode given to the constructor, not the type of the record, so
  // every element fits an array created with cls().
  jobject make(const ExportContext& context, const Oligo& o, const JavaOligoArgs& args, bool upper) {
    jvalue values[9];
    fillOligoArguments(values, args);
    if (!mConsensus) return mEnv->NewObjectA(mClass, mInit, values);
    // A plain record in a consensus search has no alignments: its array is null.
    const auto* consensus = dynamic_cast<const ConsensusOligo*>(&o);
    jobjectArray alignments =
        consensus ? buildAlignmentArray(mEnv, context, consensus->mAlignments, o.mPos, o.mLength, upper, mAlignment,
                                        mAlignmentInit)
                  : nullptr;
    // A null array is normal for an oligo without alignments; only a pending exception tells that
    // building it failed.
    if (alignments == nullptr && mEnv->ExceptionCheck()) return nullptr;
    values[8].l = alignments;
    jobject object = mEnv->NewObjectA(mClass, mInit, values);
    // The new object was handed the array, so the local reference can go; keeping it would add one
    // reference per oligo during a long export.
    if (alignments != nullptr) mEnv->DeleteLocalRef(alignments);
    return object;
  }

 private:
  JNIEnv* mEnv;
  bool mConsensus;
  jclass mClass = nullptr;
  jmethodID mInit = nullptr;
  jclass mAlignment = nullptr;
  jmethodID mAlignmentInit = nullptr;
};

// The document's oligo array of one role, with its length. The last element fetched is kept
// (one local reference), since consecutive results often share an oligo.
class DocumentArray {
 public:
  // A missing or null field leaves mLength at 0, so at() then answers null for every index and the
  // export goes on with null members.
  DocumentArray(JNIEnv* env, jobject document, const char* name) : mEnv(env) {
    mArray = static_cast<jobjectArray>(documentField(env, document, name, kOligoArraySig));
    if (mArray != nullptr) mLength = env->GetArrayLength(mArray);
  }
  ~DocumentArray() {
    if (mLast != nullptr) mEnv->DeleteLocalRef(mLast);
    if (mArray != nullptr) mEnv->DeleteLocalRef(mArray);
  }
  DocumentArray(const DocumentArray&) = delete;
  DocumentArray& operator=(const DocumentArray&) = delete;

  // Element `index` (owned by this object, valid until the next call); null for -1 or an
  // index outside the array.
  jobject at(std::int32_t index) {
    if (mArray == nullptr || index < 0 || index >= mLength) return nullptr;
    // mLastIndex starts at -1, which the range check above rejects, so the first valid index is
    // fetched. Indexes 4, 4, 7 cost two fetches, and moving on to 7 deletes the reference to
    // element 4.
    if (index != mLastIndex) {
      if (mLast != nullptr) mEnv->DeleteLocalRef(mLast);
      mLast = mEnv->GetObjectArrayElement(mArray, index);
      mLastIndex = index;
    }
    return mLast;
  }

 private:
  JNIEnv* mEnv;
  jobjectArray mArray = nullptr;
  jsize mLength = 0;
  jobject mLast = nullptr;
  std::int32_t mLastIndex = -1;
};

}  // namespace

bool setDocumentField(JNIEnv* env, jobject document, const char* name, const char* sig, jobject value) {
  if (document == nullptr) return false;
  jclass cls = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(cls, name, sig);
  env->DeleteLocalRef(cls);
  if (id == nullptr) {
    // A failed GetFieldID raises NoSuchFieldError; it is cleared so that the caller can go on
    // making JNI calls.
    env->ExceptionClear();
    return false;
  }
  env->SetObjectField(document, id, value);
  return true;
}

jobject documentField(JNIEnv* env, jobject document, const char* name, const char* sig) {
  if (document == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(cls, name, sig);
  env->DeleteLocalRef(cls);
  if (id == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  return env->GetObjectField(document, id);
}

// Only the export bit counts here; other bits set in the mask do not stop an export.
bool exportInterrupted(const SearchExpert& e) { return (e.interruptMask() & interruptBit(Interrupt::Export)) != 0; }

// `interrupted` is written only on an interruption, so the caller must set it to false first. That
// flag tells an interrupted export from an empty list, and a pending exception marks a failed
// lookup or allocation.
jobjectArray oligoArray(JNIEnv* env, SearchExpert& e, const List<Oligo*>* list, bool upper, bool beaconProbes,
                        bool antisense, bool& interrupted) {
  if (list == nullptr || list->count() == 0) return nullptr;
  OligoMaker maker(env, e.consensus());
  if (!maker.ok()) return nullptr;
  ExportContext context = exportContext(e);
  // Many oligos on a short template: read each pentamer's stability once.
  std::vector<std::int16_t> pentamers;
  // The table pays off once 16 times the oligo count exceeds the sequence length: for 1000
  // letters, 62 oligos (992) go without it and 63 (1008) build it. The product is taken in 64 bits
  // so that a large count cannot overflow.
  if (std::int64_t{list->count()} * 16 > e.sequenceLength()) {
    pentamers = pentamerStabilityTable(e.sequence(), e.sequenceLength(), e.rna());
    // The context only borrows this pointer, so the vector is declared outside the block and must
    // stay unchanged until the loop ends.
    if (!pentamers.empty()) context.pentamerStability = pentamers.data();
  }
  jobjectArray array = env->NewObjectArray(list->count(), maker.cls(), nullptr);
  if (array == nullptr) return nullptr;
  jsize i = 0;
  for (auto* node = list->head(); node != nullptr; node = node->mNext, ++i) {
    if (exportInterrupted(e)) {
      interrupted = true;
      env->DeleteLocalRef(array);
      return nullptr;
    }
    Oligo& o = *node->mElement;
    jobject object = nullptr;
    if (antisense) {
      // The turn must come before make(), which reads the same alignment records to build the Java
      // array. It changes the engine's own records, not a copy.
      if (auto* consensus = dynamic_cast<ConsensusOligo*>(&o)) turnAlignments(*consensus, e.rna());
      object = maker.make(context, o, antisenseOligoArgs(context, o), false);
    } else {
      object = maker.make(context, o, javaOligoArgs(context, o, upper, beaconProbes), upper);
    }
    if (object == nullptr) {  // out of memory: give up, leaving the exception pending
      env->DeleteLocalRef(array);
      return nullptr;
    }
    env->SetObjectArrayElement(array, i, object);
    env->DeleteLocalRef(object);
  }
  return array;
}

// Repeats the class lookups on each call and builds no pentamer table, so it suits single objects;
// oligoArray is the way to export many.
jobject oligoObject(JNIEnv* env, SearchExpert& e, const Oligo& o, const JavaOligoArgs& args, bool upper) {
  OligoMaker maker(env, e.consensus());
  if (!maker.ok()) return nullptr;
  return maker.make(exportContext(e), o, args, upper);
}

// Skipped elements leave no gap, so an index into the result need not equal the index in the Java
// array. A failed lookup is cleared and gives an empty result.
std::vector<OligoPlace> readOligoPlaces(JNIEnv* env, const SearchExpert& e, jobjectArray oligos) {
  std::vector<OligoPlace> places;
  if (oligos == nullptr) return places;
  jclass cls = env->FindClass(e.consensus() ? "ConsensusOligo" : "Oligo");
  if (cls == nullptr) {
    env->ExceptionClear();
    return places;
  }
  jfieldID pos = env->GetFieldID(cls, "pos", "I");
  // The second lookup is skipped when the first failed, so a single null test on `len` covers
  // both.
  jfieldID len = pos ? env->GetFieldID(cls, "len", "B") : nullptr;
  if (len == nullptr) {
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return places;
  }
  const jsize n = env->GetArrayLength(oligos);
  places.reserve(static_cast<std::size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    jobject element = env->GetObjectArrayElement(oligos, i);
    if (element == nullptr) continue;
    // The field IDs belong to this class, and reading them from an unrelated object would be
    // undefined.
    if (env->IsInstanceOf(element, cls)) {
      const jint p = env->GetIntField(element, pos);
      // A Java byte is signed: a length of 200 arrives as -56, and the cast restores 200.
      const auto l = static_cast<std::uint8_t>(env->GetByteField(element, len));
      places.push_back(OligoPlace{static_cast<std::int32_t>(p), l});
    }
    env->DeleteLocalRef(element);
  }
  env->DeleteLocalRef(cls);
  return places;
}

// True means only that no interrupt stopped the export. After a failed lookup or allocation it is
// also returned, and "mPairs" keeps its former value.
bool exportResults(JNIEnv* env, SearchExpert& e, jobject document) {
  if (!e.sets() || e.sets()->count() == 0) {
    setDocumentField(env, document, "mPairs", "[LPair;", nullptr);
    return true;
  }
  const ResultClass kind = resultClassOf(e.oligoType());
  const std::vector<ExportedResult> results = planResultExport(e);

  const char* name = kind == ResultClass::Quadruple ? "Quadruple" : kind == ResultClass::Triple ? "Triple" : "Pair";
  const char* sig = kind == ResultClass::Quadruple ? kQuadrupleInit : kind == ResultClass::Triple ? kTripleInit : kPairInit;
  jclass cls = env->FindClass(name);
  if (cls == nullptr) {
    env->ExceptionClear();
    return true;
  }
  // From here on the guards release the class and the array on every return path.
  LocalRef clsRef(env, cls);
  jmethodID init = env->GetMethodID(cls, "<init>", sig);
  if (init == nullptr) {
    env->ExceptionClear();
    return true;
  }
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(results.size()), cls, nullptr);
  if (array == nullptr) return true;
  LocalRef arrayRef(env, array);

  DocumentArray upperOligos(env, document, "mUpperOligos");
  DocumentArray lowerOligos(env, document, "mLowerOligos");
  DocumentArray upperProbes(env, document, "mUpperProbes");
  DocumentArray lowerProbes(env, document, "mLowerProbes");

  jsize i = 0;
  for (const ExportedResult& r : results) {
    if (exportInterrupted(e)) {
      setDocumentField(env, document, "mPairs", "[LPair;", nullptr);
      return false;
    }
    // Sized for the largest case: a Quadruple takes 4 objects, 2 ints and 5 shorts, 11 in all. A
    // Pair fills 6 slots and a Triple 8, and NewObjectA reads only as many as the signature names.
    jvalue v[11];
    // Each DocumentArray is asked at most once per result, so the references placed in `v` stay
    // valid until the constructor call below.
    v[0].l = upperOligos.at(r.upper);
    v[1].l = lowerOligos.at(r.lower);
    if (kind == ResultClass::Pair) {
      v[2].i = r.length;
      v[3].s = r.score;
      v[4].s = r.gc;
      v[5].s = r.annealing10;
    } else if (kind == ResultClass::Triple) {
      // The probe index counts within the array of its own strand, so probeUpper has to choose the
      // array first; Java receives the same flag.
      v[2].l = (r.probeUpper ? upperProbes : lowerProbes).at(r.probe);
      v[3].z = r.probeUpper ? JNI_TRUE : JNI_FALSE;
      v[4].i = r.length;
      v[5].s = r.score;
      v[6].s = r.gc;
      v[7].s = r.annealing10;
    } else {
      v[2].l = upperProbes.at(r.innerUpper);
      v[3].l = lowerProbes.at(r.innerLower);
      v[4].i = r.length;
      v[5].i = r.innerLength;
      v[6].s = r.score;
      v[7].s = r.gc;
      v[8].s = r.innerGC;
      v[9].s = r.annealing10;
      v[10].s = r.innerAnnealing10;
    }
    jobject object = env->NewObjectA(cls, init, v);
    if (object == nullptr) return true;  // out of memory: the exception stays pending
    env->SetObjectArrayElement(array, i++, object);
    env->DeleteLocalRef(object);
  }
  // The field is set only after the loop has filled the array, so the document never shows a
  // partial one. Its field then keeps the array alive once the local reference is released.
  setDocumentField(env, document, "mPairs", "[LPair;", array);
  return true;
}

}  // namespace tavrel::jni
