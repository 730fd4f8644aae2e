#include "binding/list_objects.h"

#include "binding/oligo_objects.h"
#include "search/search_codes.h"

namespace tavrel::jni {
namespace {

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
    if (alignments == nullptr && mEnv->ExceptionCheck()) return nullptr;
    values[8].l = alignments;
    jobject object = mEnv->NewObjectA(mClass, mInit, values);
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

// The document's oligo array of one role, with its length.
struct DocumentArray {
  jobjectArray array = nullptr;
  jsize length = 0;

  DocumentArray(JNIEnv* env, jobject document, const char* name) {
    array = static_cast<jobjectArray>(documentField(env, document, name, kOligoArraySig));
    if (array != nullptr) length = env->GetArrayLength(array);
  }
  // Element `index` as a new local reference; null for -1 or an index outside the array.
  jobject at(JNIEnv* env, std::int32_t index) const {
    if (array == nullptr || index < 0 || index >= length) return nullptr;
    return env->GetObjectArrayElement(array, index);
  }
};

}  // namespace

bool setDocumentField(JNIEnv* env, jobject document, const char* name, const char* sig, jobject value) {
  if (document == nullptr) return false;
  jclass cls = env->GetObjectClass(document);
  jfieldID id = env->GetFieldID(cls, name, sig);
  env->DeleteLocalRef(cls);
  if (id == nullptr) {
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

bool exportInterrupted(const SearchExpert& e) { return (e.interruptMask() & interruptBit(Interrupt::Export)) != 0; }

jobjectArray oligoArray(JNIEnv* env, SearchExpert& e, const List<Oligo*>* list, bool upper, bool beaconProbes,
                        bool antisense, bool& interrupted) {
  if (list == nullptr || list->count() == 0) return nullptr;
  OligoMaker maker(env, e.consensus());
  if (!maker.ok()) return nullptr;
  const ExportContext context = exportContext(e);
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

jobject oligoObject(JNIEnv* env, SearchExpert& e, const Oligo& o, const JavaOligoArgs& args, bool upper) {
  OligoMaker maker(env, e.consensus());
  if (!maker.ok()) return nullptr;
  return maker.make(exportContext(e), o, args, upper);
}

std::vector<OligoPlace> readOligoPlaces(JNIEnv* env, const SearchExpert& e, jobjectArray oligos) {
  std::vector<OligoPlace> places;
  if (oligos == nullptr) return places;
  jclass cls = env->FindClass(e.consensus() ? "ConsensusOligo" : "Oligo");
  if (cls == nullptr) {
    env->ExceptionClear();
    return places;
  }
  jfieldID pos = env->GetFieldID(cls, "pos", "I");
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
    if (env->IsInstanceOf(element, cls)) {
      const jint p = env->GetIntField(element, pos);
      const auto l = static_cast<std::uint8_t>(env->GetByteField(element, len));
      places.push_back(OligoPlace{p, l});
    }
    env->DeleteLocalRef(element);
  }
  env->DeleteLocalRef(cls);
  return places;
}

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
  LocalRef clsRef(env, cls);
  jmethodID init = env->GetMethodID(cls, "<init>", sig);
  if (init == nullptr) {
    env->ExceptionClear();
    return true;
  }
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(results.size()), cls, nullptr);
  if (array == nullptr) return true;
  LocalRef arrayRef(env, array);

  const DocumentArray upperOligos(env, document, "mUpperOligos");
  const DocumentArray lowerOligos(env, document, "mLowerOligos");
  const DocumentArray upperProbes(env, document, "mUpperProbes");
  const DocumentArray lowerProbes(env, document, "mLowerProbes");
  LocalRef r1(env, upperOligos.array), r2(env, lowerOligos.array), r3(env, upperProbes.array),
      r4(env, lowerProbes.array);

  jsize i = 0;
  for (const ExportedResult& r : results) {
    if (exportInterrupted(e)) {
      setDocumentField(env, document, "mPairs", "[LPair;", nullptr);
      return false;
    }
    LocalRef upper(env, upperOligos.at(env, r.upper));
    LocalRef lower(env, lowerOligos.at(env, r.lower));
    jvalue v[11];
    v[0].l = upper.get();
    v[1].l = lower.get();
    jobject object = nullptr;
    if (kind == ResultClass::Pair) {
      v[2].i = r.length;
      v[3].s = r.score;
      v[4].s = r.gc;
      v[5].s = r.annealing10;
      object = env->NewObjectA(cls, init, v);
    } else if (kind == ResultClass::Triple) {
      LocalRef probe(env, (r.probeUpper ? upperProbes : lowerProbes).at(env, r.probe));
      v[2].l = probe.get();
      v[3].z = r.probeUpper ? JNI_TRUE : JNI_FALSE;
      v[4].i = r.length;
      v[5].s = r.score;
      v[6].s = r.gc;
      v[7].s = r.annealing10;
      object = env->NewObjectA(cls, init, v);
    } else {
      LocalRef innerUpper(env, upperProbes.at(env, r.innerUpper));
      LocalRef innerLower(env, lowerProbes.at(env, r.innerLower));
      v[2].l = innerUpper.get();
      v[3].l = innerLower.get();
      v[4].i = r.length;
      v[5].i = r.innerLength;
      v[6].s = r.score;
      v[7].s = r.gc;
      v[8].s = r.innerGC;
      v[9].s = r.annealing10;
      v[10].s = r.innerAnnealing10;
      object = env->NewObjectA(cls, init, v);
    }
    if (object == nullptr) return true;  // out of memory: the exception stays pending
    env->SetObjectArrayElement(array, i++, object);
    env->DeleteLocalRef(object);
  }
  setDocumentField(env, document, "mPairs", "[LPair;", array);
  return true;
}

}  // namespace tavrel::jni
