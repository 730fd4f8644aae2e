// Native of the Java class SequenceData that searches a short pattern (alternatives
// separated by '+', mismatches, degenerate letters, either strand) in the document's
// sequence and stores the hit starts in the document's "mStringSearchResults".
#include <string>

#include "binding/jni_util.h"
#include "chem/pattern_search.h"
#include "util/bit_array.h"

using namespace tavrel;
using namespace tavrel::jni;

TAVREL_NATIVE(void) Java_SequenceData_searchForString(JNIEnv* env, jobject self, jbyteArray pattern,
                                                      jint maxMismatches, jboolean degenerate,
                                                      jboolean sameStrand) {
  guardedVoid([&] {
    jobject document = sequenceDocument(env, self);
    if (document == nullptr) return;
    jbyteArray sequence = documentSequence(env, document);
    const bool rna = documentIsRNA(env, document);
    jobject result = nullptr;
    {
      const PinnedBytes letters(env, sequence, JNI_ABORT);
      ByteRegion copy(env, pattern);
      if (letters.ok() && copy.ok()) {
        // The pattern ends at its first zero byte, if any.
        std::string text(copy.data());
        // On the other strand every alternative is searched as its reverse complement.
        if (!isTrue(sameStrand)) text = otherStrandPattern(text, rna);
        BitArray hits(letters.size());
        if (searchAlternatives(text, jni::letters(letters), letters.size(), maxMismatches, isTrue(degenerate), hits) > 0) {
          result = makeCompactVector(env, hits);
        }
      }
    }
    if (!env->ExceptionCheck()) {
      jclass cls = env->GetObjectClass(document);
      jfieldID field = env->GetFieldID(cls, "mStringSearchResults", "LCompactVector;");
      if (field != nullptr) env->SetObjectField(document, field, result);
      env->DeleteLocalRef(cls);
    }
    if (result) env->DeleteLocalRef(result);
    if (sequence) env->DeleteLocalRef(sequence);
    env->DeleteLocalRef(document);
  });
}
