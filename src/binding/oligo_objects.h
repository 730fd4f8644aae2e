// Java result objects for oligos and their alignments: "Oligo" "(BIBSSSSI)V",
// "ConsensusOligo" "(BIBSSSSI[LAlignment;)V" and "Alignment" "([BISZSSFD)V".
//
// Classes and constructors are looked up on every call. Each function returns a new local
// reference, or null when a lookup or a Java allocation fails (any Java exception is left
// pending for the caller). A failed native allocation throws std::bad_alloc: natives call these
// inside `guarded`.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string_view>

#include "search/list.h"
#include "search/oligo_export.h"
#include "search/records.h"

namespace tavrel::jni {

// A Java "Oligo" for an oligo of the given strand; a ConsensusOligo becomes a Java
// "ConsensusOligo" carrying its alignment array (null when it has no alignments).
jobject makeJavaOligo(JNIEnv* env, const ExportContext& context, const Oligo& oligo, bool upper,
                      bool beaconProbe);
// The same with the eight constructor arguments given (for exports that compute some of them
// differently); the alignment array of a consensus oligo is built for the given strand.
jobject makeJavaOligo(JNIEnv* env, const ExportContext& context, const Oligo& oligo,
                      const JavaOligoArgs& args, bool upper);

// A Java "Alignment" for a text at position p + q.
jobject makeJavaAlignment(JNIEnv* env, const ExportContext& context, std::string_view text,
                          std::int32_t p, std::int32_t q, bool plus, std::int16_t value);

// The "Alignment" array of an oligo: element 0 the oligo's own line (position start +
// seqStartPos, orientation upper, value 0), then one element per record (position mPos +
// mStartPos, orientation mStrand == '+', value mValue). Null, with no class looked up, for a
// null or empty list.
jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper);
// The same with the "Alignment" class and its constructor already looked up (for exports that
// build many arrays); null for a null or empty list.
jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper, jclass alignmentClass,
                                 jmethodID alignmentInit);
// The "Alignment" constructor "([BISZSSFD)V" of the class.
jmethodID alignmentConstructor(JNIEnv* env, jclass alignmentClass);
// The eight "Oligo" constructor arguments into values[0..7].
void fillOligoArguments(jvalue* values, const JavaOligoArgs& args);
// The array of a consensus oligo's own alignments, start and length.
jobjectArray buildAlignmentArray(JNIEnv* env, const ExportContext& context,
                                 const ConsensusOligo& oligo, bool upper);

}  // namespace tavrel::jni
