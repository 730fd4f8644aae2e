// Natives of the template's secondary structure: palindromes, hairpin stems in oligo-length
// windows, the hairpin loops of every template window (kept in the engine), and their export
// to and import from the document's "mLoops" as Hairpin objects.
//
// Every analysis finds the engine through the SearchExpert's "mSeqData" and reads its
// parameters from the document's "mParameters". The template length is the length of the
// document's "mSequence"; a document whose sequence is gone or no longer has the length of
// the engine's template (which the engine holds pinned) has nothing to analyse, and the
// results are null. Each analysis tests only its own interrupt bit, whose value it first reads
// from the document's class.
#include <algorithm>
#include <vector>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "search/search_codes.h"
#include "search/search_expert.h"
#include "template/template_structure.h"
#include "util/bit_array.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// An instance field's ID, or null (with the lookup's exception cleared) when the object's
// class has no such field.
jfieldID fieldOf(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (object == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(object);
  jfieldID id = env->GetFieldID(cls, name, signature);
  env->DeleteLocalRef(cls);
  if (id == nullptr) env->ExceptionClear();
  return id;
}

jobject objectField(JNIEnv* env, jobject object, const char* name, const char* signature) {
  jfieldID id = fieldOf(env, object, name, signature);
  return id ? env->GetObjectField(object, id) : nullptr;
}

void setObjectField(JNIEnv* env, jobject object, const char* name, const char* signature, jobject value) {
  if (jfieldID id = fieldOf(env, object, name, signature)) env->SetObjectField(object, id, value);
}

float floatField(JNIEnv* env, jobject object, const char* name) {
  jfieldID id = fieldOf(env, object, name, "F");
  return id ? env->GetFloatField(object, id) : 0.0f;
}

jint intField(JNIEnv* env, jobject object, const char* name) {
  jfieldID id = fieldOf(env, object, name, "I");
  return id ? env->GetIntField(object, id) : 0;
}

// A static int of the object's class (0 when there is none).
jint staticIntOfClass(JNIEnv* env, jobject object, const char* name) {
  if (object == nullptr) return 0;
  jclass cls = env->GetObjectClass(object);
  jfieldID id = env->GetStaticFieldID(cls, name, "I");
  jint value = 0;
  if (id == nullptr) env->ExceptionClear();
  else value = env->GetStaticIntField(cls, id);
  env->DeleteLocalRef(cls);
  return value;
}

// Stores the document class's value of one interrupt bit as the process-wide code.
void readInterruptBit(JNIEnv* env, jobject document, Interrupt which) {
  const auto index = static_cast<std::size_t>(which);
  SearchCodeTable codes = loadSearchCodes();
  codes.interrupts[index] = staticIntOfClass(env, document, kInterruptNames[index]);
  storeSearchCodes(codes);
}

bool interrupted(const SearchExpert& e, Interrupt which) { return (e.interruptMask() & interruptBit(which)) != 0; }

// The engine, its document and the document's parameters, released on every path.
struct Call {
  JNIEnv* env;
  SearchExpert* engine = nullptr;
  jobject document = nullptr;
  jobject parameters = nullptr;
  // The template length: the document's sequence when it matches the engine's, else 0.
  std::int32_t length = 0;

  Call(JNIEnv* e, jobject self) : env(e) {
    engine = searchEngineOf(env, self);
    if (engine == nullptr) return;
    document = searchDocumentOf(env, self);
    if (document == nullptr) return;
    parameters = objectField(env, document, "mParameters", "LParameters;");
    jbyteArray sequence = documentSequence(env, document);
    if (sequence != nullptr) {
      const jsize n = env->GetArrayLength(sequence);
      length = n == engine->sequenceLength() ? n : 0;
      env->DeleteLocalRef(sequence);
    } else if (env->ExceptionCheck()) {
      env->ExceptionClear();  // a document without "mSequence": no template
    }
  }
  ~Call() {
    if (parameters) env->DeleteLocalRef(parameters);
    if (document) env->DeleteLocalRef(document);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  bool ok() const { return engine != nullptr && document != nullptr; }
};

// The scan of the loop analyses covers the whole template.
void takeTemplateLength(Call& c) {
  TemplateStructure& ts = c.engine->templateStructure();
  ts.mScanStart = 0;
  ts.mScanEnd = c.length;
}

void readTemplateLoopSettings(Call& c) {
  takeTemplateLength(c);
  SearchParameters& p = c.engine->params();
  p.mDegrC = floatField(c.env, c.parameters, "mDegrC");
  p.mSaltConc = floatField(c.env, c.parameters, "mSaltConc");
  p.mTemplateWindowSize = std::min<std::int32_t>(intField(c.env, c.parameters, "mTemplateWindowSize"), c.length);
  p.mOK_TemplateLoopDG = floatField(c.env, c.parameters, "mOK_TemplateLoopDG");
  c.engine->mplxParams().mTemplateLoopDGLim = floatField(c.env, c.parameters, "mTemplateLoopDGLim");
}

// The bits as the document's CompactVector field, or null when the analysis was interrupted
// or found nothing.
void setPositions(Call& c, const char* field, const BitArray& bits, std::int32_t count, Interrupt which) {
  jobject vector = nullptr;
  if (!interrupted(*c.engine, which) && count >= 1) vector = makeCompactVector(c.env, bits);
  if (c.env->ExceptionCheck()) {  // CompactVector failed: leave its exception to Java
    if (vector) c.env->DeleteLocalRef(vector);
    return;
  }
  setObjectField(c.env, c.document, field, "LCompactVector;", vector);
  if (vector) c.env->DeleteLocalRef(vector);
}

// The engine's loops as the document's "mLoops" (null when interrupted or there are none).
void exportLoops(Call& c) {
  JNIEnv* env = c.env;
  const TemplateStructure& ts = c.engine->templateStructure();
  jobjectArray array = nullptr;
  if (!interrupted(*c.engine, Interrupt::InitTemplateLoops) && ts.templateLoopCount() >= 1) {
    jclass cls = env->FindClass("Hairpin");
    if (cls == nullptr) return;  // NoClassDefFoundError stays pending for Java
    jmethodID init = env->GetMethodID(cls, "<init>", "(IISSFF[S)V");
    array = init ? env->NewObjectArray(ts.templateLoopCount(), cls, nullptr) : nullptr;
    jsize index = 0;
    for (const TemplateLoop& l : ts.templateLoops()) {
      if (array == nullptr) break;
      jvalue args[7];
      args[0].i = l.pos;
      args[1].i = l.cpos;
      args[2].s = l.len;
      args[3].s = l.bp;
      args[4].f = l.dG;
      args[5].f = l.Tm;
      args[6].l = nullptr;
      jobject hairpin = env->NewObjectA(cls, init, args);
      if (env->ExceptionCheck()) {  // the constructor threw or memory ran out
        if (hairpin) env->DeleteLocalRef(hairpin);
        env->DeleteLocalRef(array);
        array = nullptr;
        break;
      }
      env->SetObjectArrayElement(array, index++, hairpin);
      env->DeleteLocalRef(hairpin);
    }
    env->DeleteLocalRef(cls);
    if (env->ExceptionCheck()) return;
  }
  setObjectField(env, c.document, "mLoops", "[LHairpin;", array);
  if (array) env->DeleteLocalRef(array);
}

}  // namespace

// Even-length inverted repeats of at least max(MIN3 / 2, 2) letters per arm into the
// document's "mPalindromes".
TAVREL_NATIVE(void)
Java_SearchExpert_searchForPalindromes(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (!c.ok()) return;
    readInterruptBit(env, c.document, Interrupt::InitPalindromes);
    TemplateStructure& ts = c.engine->templateStructure();
    ts.mScanStart = 0;
    ts.mScanEnd = c.length - 1;
    const jint min3 = staticIntOfClass(env, c.parameters, "MIN3");
    BitArray bits(c.length);
    const std::int32_t count = c.length > 0 ? findPalindromes(*c.engine, min3, bits) : 0;
    setPositions(c, "mPalindromes", bits, count, Interrupt::InitPalindromes);
  });
}

// Stems of the most stable hairpin of every oligo-length window below "mLoopLim" into the
// document's "mHairpinStems".
TAVREL_NATIVE(void)
Java_SearchExpert_searchForHairpinLoopStems(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (!c.ok()) return;
    readInterruptBit(env, c.document, Interrupt::InitLoopStems);
    takeTemplateLength(c);
    SearchParameters& p = c.engine->params();
    p.mDegrC = floatField(env, c.parameters, "mDegrC");
    p.mSaltConc = floatField(env, c.parameters, "mSaltConc");
    const jint oligoLength = intField(env, c.parameters, "mOligoLength");
    const float loopLim = floatField(env, c.parameters, "mLoopLim");
    BitArray bits(c.length);
    const std::int32_t count =
        c.length > 0 ? findLoopStems(*c.engine, std::min<std::int32_t>(oligoLength, c.length), loopLim, bits) : 0;
    setPositions(c, "mHairpinStems", bits, count, Interrupt::InitLoopStems);
  });
}

// The hairpins of every template window into the engine's loop list, the stems of the stable
// ones into the document's "mTemplateLoops", and the list into "mLoops".
TAVREL_NATIVE(void)
Java_SearchExpert_searchForHairpinLoopsInTemplate(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (!c.ok()) return;
    readInterruptBit(env, c.document, Interrupt::InitTemplateLoops);
    readTemplateLoopSettings(c);
    BitArray bits(c.length);
    const std::int32_t count = c.length > 0 ? markTemplateLoops(*c.engine, bits) : 0;
    setPositions(c, "mTemplateLoops", bits, count, Interrupt::InitTemplateLoops);
    if (env->ExceptionCheck()) return;
    exportLoops(c);
  });
}

// The hairpins of every template window into the engine's loop list only.
TAVREL_NATIVE(void)
Java_SearchExpert_findHairpinLoopsInTemplate(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (!c.ok()) return;
    readTemplateLoopSettings(c);
    if (c.length > 0) scanTemplateLoops(*c.engine);
  });
}

TAVREL_NATIVE(void)
Java_SearchExpert_exportTemplateLoops(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (c.ok()) exportLoops(c);
  });
}

// Replaces the engine's loop list by the document's "mLoops" (null counts as empty). Null
// elements carry no hairpin and are skipped; the field IDs come from the first element.
TAVREL_NATIVE(void)
Java_SearchExpert_importTemplateLoops(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    Call c(env, self);
    if (!c.ok()) return;
    auto array = static_cast<jobjectArray>(objectField(env, c.document, "mLoops", "[LHairpin;"));
    std::vector<TemplateLoop> loops;
    if (array != nullptr) {
      const jsize n = env->GetArrayLength(array);
      loops.reserve(static_cast<std::size_t>(n));
      jfieldID pos = nullptr, cpos = nullptr, len = nullptr, bp = nullptr, dG = nullptr, tm = nullptr;
      bool haveIds = false;
      for (jsize i = 0; i < n; ++i) {
        jobject hairpin = env->GetObjectArrayElement(array, i);
        if (hairpin == nullptr) continue;
        if (!haveIds) {
          pos = fieldOf(env, hairpin, "pos", "I");
          cpos = fieldOf(env, hairpin, "cpos", "I");
          len = fieldOf(env, hairpin, "len", "S");
          bp = fieldOf(env, hairpin, "bp", "S");
          dG = fieldOf(env, hairpin, "dG", "F");
          tm = fieldOf(env, hairpin, "Tm", "F");
          haveIds = true;
        }
        TemplateLoop l;
        if (pos) l.pos = env->GetIntField(hairpin, pos);
        if (cpos) l.cpos = env->GetIntField(hairpin, cpos);
        if (len) l.len = env->GetShortField(hairpin, len);
        if (bp) l.bp = env->GetShortField(hairpin, bp);
        if (dG) l.dG = env->GetFloatField(hairpin, dG);
        if (tm) l.Tm = env->GetFloatField(hairpin, tm);
        loops.push_back(l);
        env->DeleteLocalRef(hairpin);
      }
      env->DeleteLocalRef(array);
    }
    c.engine->templateStructure().replaceTemplateLoops(std::move(loops));
  });
}
