/*
 * Builds the Java objects for single oligos and their alignments by packing native values into
 * jvalue arrays and calling constructors through NewObjectA. The argument structs come from
 * javaOligoArgs and javaAlignmentArgs, and the functions here place them in constructor order.
 * Alignment arrays are laid out as text first and then turned into one object per line. Some
 * overloads look up the class themselves, while others take a class and constructor already found,
 * for use in loops. Local references made on the way are deleted before returning, leaving the
 * caller only the result.
 */
#include "binding/oligo_objects.h"

#include <cstddef>

#include "template/alignment_arrays.h"

namespace tavrel::jni {
namespace {

constexpr const char* kOligoInit = "(BIBSSSSI)V";
constexpr const char* kConsensusOligoInit = "(BIBSSSSI[LAlignment;)V";
constexpr const char* kAlignmentInit = "([BISZSSFD)V";

// A new "Alignment" of the class and constructor given.
jobject newAlignment(JNIEnv* env, jclass cls, jmethodID init, const JavaAlignmentArgs& args) {
  const jsize size = static_cast<jsize>(args.text.size());
  jbyteArray bytes = env->NewByteArray(size);
  if (bytes == nullptr) return nullptr;
  // Copies the text into the Java array, so the native text need not outlive this call.
  env->SetByteArrayRegion(bytes, 0, size, reinterpret_cast<const jbyte*>(args.text.data()));
  jvalue values[8];
  values[0].l = bytes;
  values[1].i = args.position;
  values[2].s = args.letters;
  values[3].z = args.plus ? JNI_TRUE : JNI_FALSE;
  values[4].s = args.value;
  values[5].s = args.pe;
  values[6].f = args.tm;
  values[7].d = args.degeneracy;
  jobject alignment = env->NewObjectA(cls, init, values);
  // Deleting a local reference is allowed even while an exception from the constructor is pending,
  // so this needs no check.
  env->DeleteLocalRef(bytes);
  return alignment;
}

}  // namespace

// Writes slots 0 to 7 only. The consensus constructors take a ninth argument, which the caller
// puts in slot 8.
void fillOligoArguments(jvalue* values, const JavaOligoArgs& args) {
  values[0].b = args.beacon;
  values[1].i = args.pos;
  values[2].b = args.length;
  values[3].s = args.score;
  values[4].s = args.tm10;
  values[5].s = args.stability3;
  values[6].s = args.internalStability;
  values[7].i = args.degeneracy;
}

jobject makeJavaAlignment(JNIEnv* env, const ExportContext& context, std::string_view text,
                          std::int32_t p, std::int32_t q, bool plus, std::int16_t value) {
  jclass cls = env->FindClass("Alignment");
  if (cls == nullptr) return nullptr;
  jmethodID init = env->GetMethodID(cls, "<init>", kAlignmentInit);
  // The arguments are computed only when the constructor was found; otherwise the result is null
  // with the lookup's exception pending.
  jobject alignment =
      init ? newAlignment(env, cls, init, javaAlignmentArgs(context, text, p, q, plus, value)) : nullptr;
  env->DeleteLocalRef(cls);
  return alignment;
}

jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper) {
  // Tested before the class lookup, so an empty list costs no JNI call and returns null without an
  // exception.
  if (list == nullptr || list->count() <= 0) return nullptr;
  jclass cls = env->FindClass("Alignment");
  if (cls == nullptr) return nullptr;
  jmethodID init = env->GetMethodID(cls, "<init>", kAlignmentInit);
  jobjectArray array = init ? buildAlignmentArray(env, context, list, start, length, upper, cls, init) : nullptr;
  env->DeleteLocalRef(cls);
  return array;
}

jmethodID alignmentConstructor(JNIEnv* env, jclass alignmentClass) {
  return env->GetMethodID(alignmentClass, "<init>", kAlignmentInit);
}

// Null stands both for nothing to show and for a failure, so callers check for a pending exception
// to tell them apart.
jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper, jclass cls, jmethodID init) {
  if (list == nullptr || list->count() <= 0 || cls == nullptr || init == nullptr) return nullptr;
  const AlignmentLayout layout = layoutAlignments(context.sequence, context.sequenceLength,
                                                  context.rna, list, start, length, upper);
  // One more than the laid-out lines, for the oligo itself: three records give four elements.
  const jsize count = static_cast<jsize>(layout.lines.size()) + 1;
  jobjectArray array = env->NewObjectArray(count, cls, nullptr);
  if (array == nullptr) return nullptr;

  // Element 0 is the oligo's own line; the records follow in list order.
  static const TAlignment kEmpty;
  // The node moves forward once per line, so the layout must not hold more lines than the list has
  // nodes.
  const auto* node = list->head();
  for (jsize i = 0; i < count; ++i) {
    JavaAlignmentArgs args;
    if (i == 0) {
      args = javaAlignmentArgs(context, layout.master, start, context.seqStartPos, upper, 0);
    } else {
      // A null list element is replaced by a default record instead of being skipped, which keeps
      // lines and nodes in step: element 1 pairs lines[0] with the head node, element 2 lines[1]
      // with the next.
      const TAlignment& record = node->mElement ? *node->mElement : kEmpty;
      args = javaAlignmentArgs(context, layout.lines[static_cast<std::size_t>(i - 1)], record.mPos,
                               record.mStartPos, record.mStrand == '+', record.mValue);
      node = node->mNext;
    }
    jobject alignment = newAlignment(env, cls, init, args);
    if (alignment == nullptr) {  // out of memory: give up, leaving the exception pending
      env->DeleteLocalRef(array);
      return nullptr;
    }
    env->SetObjectArrayElement(array, i, alignment);
    env->DeleteLocalRef(alignment);
  }
  return array;
}

jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const ConsensusOligo& oligo, bool upper) {
  return buildAlignmentArray(env, context, oligo.mAlignments, oligo.mPos, oligo.mLength, upper);
}

// The Java class follows the record's own type here, so a plain record becomes an "Oligo" whatever
// the search mode, unlike in OligoMaker.
jobject makeJavaOligo(JNIEnv* env, const ExportContext& context, const Oligo& oligo,
                      const JavaOligoArgs& args, bool upper) {
  // Nine slots serve both constructors; the plain one reads only the first eight.
  jvalue values[9];
  fillOligoArguments(values, args);
  const auto* consensus = dynamic_cast<const ConsensusOligo*>(&oligo);
  if (consensus == nullptr) {
    jclass cls = env->FindClass("Oligo");
    if (cls == nullptr) return nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", kOligoInit);
    jobject object = init ? env->NewObjectA(cls, init, values) : nullptr;
    env->DeleteLocalRef(cls);
    return object;
  }

  jobjectArray alignments = buildAlignmentArray(env, context, *consensus, upper);
  // Without an exception, null just means that the oligo has no alignments, and it is passed on to
  // the constructor as a null array.
  if (alignments == nullptr && env->ExceptionCheck()) return nullptr;
  jobject object = nullptr;
  jclass cls = env->FindClass("ConsensusOligo");
  if (cls != nullptr) {
    jmethodID init = env->GetMethodID(cls, "<init>", kConsensusOligoInit);
    values[8].l = alignments;
    if (init) object = env->NewObjectA(cls, init, values);
    env->DeleteLocalRef(cls);
  }
  // Reached also when the class or constructor lookup failed, so the array's reference is released
  // in each case.
  if (alignments) env->DeleteLocalRef(alignments);
  return object;
}

jobject makeJavaOligo(JNIEnv* env, const ExportContext& context, const Oligo& oligo, bool upper,
                      bool beaconProbe) {
  return makeJavaOligo(env, context, oligo, javaOligoArgs(context, oligo, upper, beaconProbe), upper);
}

}  // namespace tavrel::jni
