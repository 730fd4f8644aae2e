// Natives of the Java class SearchExpert.
//
// duplexFormation and countHairpins work on the arguments they are given and do not use
// the search engine's peer.
#include <string>

#include "binding/jni_util.h"
#include "chem/duplex.h"
#include "chem/hairpin.h"
#include "chem/nearest_neighbour.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// A new short[] with the entries of the list in order (null for a null list).
jshortArray shortArrayOf(JNIEnv* env, const PositionList* list) {
  if (list == nullptr) return nullptr;
  std::vector<jshort> values;
  values.reserve(static_cast<std::size_t>(list->count()));
  for (auto* node = list->head(); node != nullptr; node = node->mNext) values.push_back(node->mElement);
  jshortArray array = env->NewShortArray(static_cast<jsize>(values.size()));
  if (array != nullptr && !values.empty())
    env->SetShortArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  return array;
}

// One oligo of the duplex object: the "oligoN" letters, limited to "lenN" of them (and to
// the array's length).
std::string duplexOligo(JNIEnv* env, jobject duplex, jclass cls, const char* lengthField,
                        const char* oligoField) {
  const jshort length = env->GetShortField(duplex, env->GetFieldID(cls, lengthField, "S"));
  auto array = static_cast<jbyteArray>(env->GetObjectField(duplex, env->GetFieldID(cls, oligoField, "[B")));
  std::string letters;
  if (array != nullptr) {
    ByteRegion copy(env, array);
    if (copy.ok()) letters.assign(copy.data(), static_cast<std::size_t>(copy.size()));
    env->DeleteLocalRef(array);
  }
  if (length < 0) letters.clear();
  else if (static_cast<std::size_t>(length) < letters.size()) letters.resize(static_cast<std::size_t>(length));
  return letters;
}

// Writes a dimer slot into the duplex object's "DuplexPos" field of that name; the slot's
// position list goes to Java as "stems" and is freed.
void writeDuplexPos(JNIEnv* env, jobject duplex, jclass cls, const char* name, DimerSlot& slot,
                    float lnConc, float saltTerm) {
  jobject pos = env->GetObjectField(duplex, env->GetFieldID(cls, name, "LDuplexPos;"));
  if (pos == nullptr) {
    slot.positions.reset();
    return;
  }
  jclass posClass = env->GetObjectClass(pos);
  env->SetShortField(pos, env->GetFieldID(posClass, "pos1", "S"), slot.topPos);
  env->SetShortField(pos, env->GetFieldID(posClass, "pos2", "S"), slot.bottomPos);
  env->SetShortField(pos, env->GetFieldID(posClass, "len", "S"), slot.length);
  env->SetShortField(pos, env->GetFieldID(posClass, "bp", "S"), slot.pairs);
  env->SetFloatField(pos, env->GetFieldID(posClass, "dG", "F"), slot.dG);
  // An empty slot has no sums to melt: its Tm is 0 like its other values.
  const float tm = slot.empty() ? 0.0f : meltingTemp(Thermo{slot.h, slot.s}, lnConc, saltTerm);
  env->SetFloatField(pos, env->GetFieldID(posClass, "Tm", "F"), tm);
  jshortArray stems = shortArrayOf(env, slot.positions.get());
  slot.positions.reset();
  env->SetObjectField(pos, env->GetFieldID(posClass, "stems", "[S"), stems);
  if (stems != nullptr) env->DeleteLocalRef(stems);
  env->DeleteLocalRef(posClass);
  env->DeleteLocalRef(pos);
}

}  // namespace

// The three most stable dimers of the duplex object's two oligos (3' end of oligo 1, 3'
// end of oligo 2, anywhere) into its "end1", "end2" and "middle" objects.
TAVREL_NATIVE(void)
Java_SearchExpert_duplexFormation(JNIEnv* env, jobject, jobject duplex, jfloat temperature,
                                  jfloat lnConc, jfloat saltTerm, jboolean rna) {
  guardedVoid([&] {
    if (duplex == nullptr) return;
    jclass cls = env->GetObjectClass(duplex);
    const std::string oligo1 = duplexOligo(env, duplex, cls, "len1", "oligo1");
    const std::string oligo2 = duplexOligo(env, duplex, cls, "len2", "oligo2");
    DimerPair pair;
    pair.top = oligo1.c_str();
    pair.bottom = oligo2.c_str();
    // Lengths beyond the 16-bit positions of the search cannot be reported: such oligos
    // get empty slots.
    const bool fits = oligo1.size() <= INT16_MAX && oligo2.size() <= INT16_MAX;
    pair.topLength = fits ? static_cast<std::int16_t>(oligo1.size()) : 0;
    pair.bottomLength = fits ? static_cast<std::int16_t>(oligo2.size()) : 0;
    findDimers(pair, temperature, false, true, isTrue(rna));
    writeDuplexPos(env, duplex, cls, "end1", pair.slotA, lnConc, saltTerm);
    writeDuplexPos(env, duplex, cls, "end2", pair.slotB, lnConc, saltTerm);
    writeDuplexPos(env, duplex, cls, "middle", pair.slotC, lnConc, saltTerm);
    env->DeleteLocalRef(cls);
  });
}

// Hairpins of sequence[start .. start + length - 1]: the most stable one, or with `all` the
// list of up to 200 sorted by dG; with `positions` each carries its stem positions.
TAVREL_NATIVE(jobjectArray)
Java_SearchExpert_countHairpins(JNIEnv* env, jobject, jbyteArray sequence, jint start, jint length,
                                jfloat temperature, jfloat saltConc, jboolean all,
                                jboolean positions, jboolean rna) {
  return guarded<jobjectArray>(nullptr, [&]() -> jobjectArray {
    if (length > INT16_MAX) return nullptr;  // beyond the 16-bit lengths of the search
    ByteRegion region(env, sequence, start, length);
    if (!region.ok()) return nullptr;
    const std::string letters(region.data(), static_cast<std::size_t>(region.size()));
    const bool listMode = isTrue(all), collect = isTrue(positions);
    HairpinStore store(listMode);
    const int n = findHairpins(store, letters.c_str(), static_cast<std::int16_t>(letters.size()),
                               temperature, hairpinLoopScale(saltConc), listMode, collect, true, true,
                               isTrue(rna));
    if (n < 1) return nullptr;

    jclass cls = env->FindClass("Hairpin");
    if (cls == nullptr) return nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", "(IISSFF[S)V");
    jobjectArray result = init ? env->NewObjectArray(n, cls, nullptr) : nullptr;
    for (int i = 0; result != nullptr && i < n; ++i) {
      HairpinRecord& r = store[i];
      jshortArray stems = collect ? shortArrayOf(env, r.positions.get()) : nullptr;
      r.positions.reset();
      jvalue args[7];
      args[0].i = r.pos;
      args[1].i = r.cpos;
      args[2].s = r.span;
      args[3].s = r.pairs;
      args[4].f = r.dG;
      args[5].f = r.Tm;
      args[6].l = stems;
      jobject hairpin = env->NewObjectA(cls, init, args);
      if (env->ExceptionCheck()) {  // the constructor threw: leave the exception to Java
        if (stems != nullptr) env->DeleteLocalRef(stems);
        env->DeleteLocalRef(result);
        result = nullptr;
        break;
      }
      env->SetObjectArrayElement(result, i, hairpin);
      env->DeleteLocalRef(hairpin);
      if (stems != nullptr) env->DeleteLocalRef(stems);
    }
    env->DeleteLocalRef(cls);
    return result;
  });
}
