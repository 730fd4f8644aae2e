// Natives of the Java test class RecordsTestSupport (library TavrelTestSupport, never
// shipped): they build oligo, consensus oligo and alignment objects from given values on a
// given template through the shared builders, so the Java tests can check what arrives.
#include <algorithm>
#include <string>

#include "binding/jni_util.h"
#include "binding/oligo_objects.h"
#include "search/oligo_export.h"
#include "search/records.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// An export context over a copy of the template; the copy lives as long as this object.
struct TestContext {
  ByteRegion sequence;
  ExportContext context;

  TestContext(JNIEnv* env, jbyteArray templateLetters, jboolean rna, jint seqStartPos, jfloat lnConc,
              jfloat logSaltConc, jboolean consensusProbes)
      : sequence(env, templateLetters) {
    if (sequence.ok()) {
      context.sequence = sequence.data();
      context.sequenceLength = sequence.size();
    }
    context.rna = isTrue(rna);
    context.seqStartPos = seqStartPos;
    context.lnConc = lnConc;
    context.logSaltConc = logSaltConc;
    context.consensusProbes = isTrue(consensusProbes);
  }
};

std::string textOf(JNIEnv* env, jbyteArray bytes) {
  ByteRegion region(env, bytes);
  return region.ok() ? std::string(region.data(), static_cast<std::size_t>(region.size())) : std::string();
}

jint lengthOf(JNIEnv* env, jarray array) { return array ? env->GetArrayLength(array) : 0; }

// Alignment records from parallel arrays, as many as the shortest array holds; null when
// `positions` is null.
OwnedList<TAlignment*> alignmentList(JNIEnv* env, jintArray positions, jintArray startPositions,
                                     jshortArray values, jbyteArray strands, jobjectArray oligoTexts,
                                     jobjectArray siteTexts) {
  if (positions == nullptr) return nullptr;
  OwnedList<TAlignment*> list(new List<TAlignment*>());
  const jint n = std::min({lengthOf(env, positions), lengthOf(env, startPositions), lengthOf(env, values),
                           lengthOf(env, strands), lengthOf(env, oligoTexts), lengthOf(env, siteTexts)});
  for (jint i = 0; i < n; ++i) {
    auto* record = new TAlignment;
    list->append(record);
    jint position = 0, startPosition = 0;
    jshort value = 0;
    jbyte strand = 0;
    env->GetIntArrayRegion(positions, i, 1, &position);
    env->GetIntArrayRegion(startPositions, i, 1, &startPosition);
    env->GetShortArrayRegion(values, i, 1, &value);
    env->GetByteArrayRegion(strands, i, 1, &strand);
    record->mPos = position;
    record->mStartPos = startPosition;
    record->mValue = value;
    record->mStrand = static_cast<char>(strand);
    auto oligoText = static_cast<jbyteArray>(env->GetObjectArrayElement(oligoTexts, i));
    auto siteText = static_cast<jbyteArray>(env->GetObjectArrayElement(siteTexts, i));
    record->mOligoText = textOf(env, oligoText);
    record->mSiteText = textOf(env, siteText);
    if (oligoText) env->DeleteLocalRef(oligoText);
    if (siteText) env->DeleteLocalRef(siteText);
  }
  return list;
}

constexpr bool fitsOligoLength(jint length) { return length >= 0 && length <= 255; }

}  // namespace

// A Java "Oligo" for an oligo of the given values on the template; null for a length that an
// oligo record cannot hold.
TAVREL_NATIVE(jobject)
Java_RecordsTestSupport_oligoOf(JNIEnv* env, jclass, jbyteArray templateLetters, jboolean rna, jint pos,
                                jint length, jfloat tm, jfloat score, jboolean upper, jboolean beaconProbe,
                                jbyteArray beacon3Stem) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    if (!fitsOligoLength(length)) return nullptr;
    TestContext test(env, templateLetters, rna, 0, 0, 0, JNI_FALSE);
    test.context.beacon3Stem = textOf(env, beacon3Stem);
    Oligo oligo(pos, static_cast<std::uint8_t>(length));
    oligo.mTm = tm;
    oligo.mScore = score;
    return makeJavaOligo(env, test.context, oligo, isTrue(upper), isTrue(beaconProbe));
  });
}

// A Java "ConsensusOligo" whose alignments are given as parallel arrays (positions null: the
// oligo has no alignment list).
TAVREL_NATIVE(jobject)
Java_RecordsTestSupport_consensusOligoOf(JNIEnv* env, jclass, jbyteArray templateLetters, jboolean rna,
                                         jint seqStartPos, jfloat lnConc, jfloat logSaltConc,
                                         jboolean consensusProbes, jint pos, jint length, jfloat tm,
                                         jfloat score, jboolean upper, jintArray positions,
                                         jintArray startPositions, jshortArray values, jbyteArray strands,
                                         jobjectArray oligoTexts, jobjectArray siteTexts) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    if (!fitsOligoLength(length)) return nullptr;
    TestContext test(env, templateLetters, rna, seqStartPos, lnConc, logSaltConc, consensusProbes);
    ConsensusOligo oligo(pos, static_cast<std::uint8_t>(length));
    oligo.mTm = tm;
    oligo.mScore = score;
    oligo.mAlignments =
        alignmentList(env, positions, startPositions, values, strands, oligoTexts, siteTexts).release();
    return makeJavaOligo(env, test.context, oligo, isTrue(upper), false);
  });
}

// A Java "Alignment" for the text at position p + q.
TAVREL_NATIVE(jobject)
Java_RecordsTestSupport_alignmentOf(JNIEnv* env, jclass, jbyteArray text, jint p, jint q, jboolean plus,
                                    jshort value, jboolean rna, jfloat lnConc, jfloat logSaltConc,
                                    jboolean consensusProbes) {
  return guarded<jobject>(nullptr, [&]() -> jobject {
    TestContext test(env, nullptr, rna, 0, lnConc, logSaltConc, consensusProbes);
    return makeJavaAlignment(env, test.context, textOf(env, text), p, q, isTrue(plus), value);
  });
}

// The "Alignment" array of an oligo at start .. start + length - 1 with the given records
// (positions null: no list). With throwFirst set, a Java exception is raised before the
// build, so that any JNI call the build makes shows under -Xcheck:jni; the exception then
// reaches the caller.
TAVREL_NATIVE(jobjectArray)
Java_RecordsTestSupport_alignmentArrayOf(JNIEnv* env, jclass, jbyteArray templateLetters, jboolean rna,
                                         jint seqStartPos, jfloat lnConc, jfloat logSaltConc,
                                         jboolean consensusProbes, jint start, jint length, jboolean upper,
                                         jintArray positions, jintArray startPositions, jshortArray values,
                                         jbyteArray strands, jobjectArray oligoTexts, jobjectArray siteTexts,
                                         jboolean throwFirst) {
  return guarded<jobjectArray>(nullptr, [&]() -> jobjectArray {
    if (!fitsOligoLength(length)) return nullptr;
    TestContext test(env, templateLetters, rna, seqStartPos, lnConc, logSaltConc, consensusProbes);
    OwnedList<TAlignment*> list =
        alignmentList(env, positions, startPositions, values, strands, oligoTexts, siteTexts);
    if (isTrue(throwFirst)) {
      jclass error = env->FindClass("java/lang/IllegalStateException");
      if (error == nullptr) return nullptr;
      env->ThrowNew(error, "raised before the build");
      env->DeleteLocalRef(error);
    }
    return buildAlignmentArray(env, test.context, list.get(), start, length, isTrue(upper));
  });
}
