// Natives of the Java class Calculator: stateless nucleotide primitives, thermodynamics
// and concentration terms. The receiver is ignored. Regions of Java arrays are copied
// (read-only natives) or pinned and released with mode 0 (natives that change them).
#include <cstdint>

#include "binding/jni_util.h"
#include "chem/nearest_neighbour.h"
#include "chem/nucleotides.h"
#include "chem/stability.h"
#include "chem/target_duplex.h"

using namespace tavrel;
using namespace tavrel::jni;

// The natives that take only scalars, like this one, use neither env nor a guard wrapper; they
// convert between JNI and C++ types and forward the call.
TAVREL_NATIVE(jbyte) Java_Calculator_nuc(JNIEnv*, jobject, jbyte base, jboolean rna) {
  return static_cast<jbyte>(complementBase(static_cast<char>(base), isTrue(rna)));
}

TAVREL_NATIVE(jboolean)
Java_Calculator_compare(JNIEnv*, jobject, jbyte base, jbyte complementOfPartner, jboolean wobble) {
  return pairsWith(static_cast<char>(base), static_cast<char>(complementOfPartner), isTrue(wobble))
             ? JNI_TRUE
             : JNI_FALSE;
}

TAVREL_NATIVE(void) Java_Calculator_reverse(JNIEnv* env, jobject, jbyteArray sequence) {
  guardedVoid([&] {
    // The reversal works directly on the pinned elements. Release mode 0 is what carries the
    // change back to the Java array when the JVM handed out a copy instead of the array itself.
    PinnedBytes seq(env, sequence, 0);
    if (seq.ok()) reverseInPlace(letters(seq), seq.size());
  });
}

// The tail of the name is the JNI encoding of the Java parameter types, needed because the method
// is overloaded: two underscores, then _3B for byte[] and Z for boolean. It must change together
// with the Java signature, or the JVM no longer finds the native.
TAVREL_NATIVE(void)
Java_Calculator_complement___3BZ(JNIEnv* env, jobject, jbyteArray sequence, jboolean rna) {
  guardedVoid([&] {
    PinnedBytes seq(env, sequence, 0);
    if (seq.ok()) reverseComplementInPlace(letters(seq), seq.size(), isTrue(rna));
  });
}

TAVREL_NATIVE(void)
Java_Calculator_complement___3BIIZ(JNIEnv* env, jobject, jbyteArray sequence, jint start,
                                   jint length, jboolean rna) {
  guardedVoid([&] {
    // The range is checked before pinning because the pointer is later advanced by start with no
    // further check. The null test has to come first, since GetArrayLength needs a real array. A
    // bad range leaves the array unchanged.
    if (sequence == nullptr || !regionInside(env->GetArrayLength(sequence), start, length)) return;
    PinnedBytes seq(env, sequence, 0);
    if (seq.ok()) reverseComplementInPlace(letters(seq) + start, length, isTrue(rna));
  });
}

TAVREL_NATIVE(jdouble)
Java_Calculator_degeneracy(JNIEnv* env, jobject, jbyteArray sequence, jint start, jint length) {
  return guarded(0.0, [&]() -> jdouble {
    ByteRegion seq(env, sequence, start, length);
    // The copy begins at the requested stretch, so the index passed on is 0 and not start. The
    // other natives that work on a ByteRegion follow the same rule.
    return seq.ok() ? degeneracyProduct(seq.data(), 0, seq.size()) : 0.0;
  });
}

namespace {

// duplexSums with end corrections of a copied region; false when the region is empty or
// outside the array.
bool regionSums(JNIEnv* env, jbyteArray sequence, jint start, jint length, bool rna, Thermo& t) {
  // t is written only on success, so callers must look at the result before using it. The copy
  // lives only for this call, which is enough because the sums are returned by value in t.
  ByteRegion seq(env, sequence, start, length);
  if (!seq.ok() || seq.size() == 0) return false;
  t = duplexSums(seq.data(), 0, seq.size(), rna, true);
  return true;
}

}  // namespace

TAVREL_NATIVE(jfloat)
Java_Calculator_computeDH(JNIEnv* env, jobject, jbyteArray sequence, jint start, jint length,
                          jboolean rna) {
  return guarded(0.0f, [&]() -> jfloat {
    Thermo t;
    // The sums are kept in tenths with the sign reversed: a t.h of 80 is returned as -8.0. An
    // unusable region gives 0, which a caller cannot tell from a true sum of 0.
    return regionSums(env, sequence, start, length, isTrue(rna), t) ? static_cast<float>(-0.1 * t.h) : 0.0f;
  });
}

TAVREL_NATIVE(jfloat)
Java_Calculator_computeDS(JNIEnv* env, jobject, jbyteArray sequence, jint start, jint length,
                          jboolean rna) {
  return guarded(0.0f, [&]() -> jfloat {
    Thermo t;
    return regionSums(env, sequence, start, length, isTrue(rna), t) ? static_cast<float>(-0.1 * t.s) : 0.0f;
  });
}

// Unlike computeDH and computeDS, this returns the result of oligoDG unscaled, and the caller
// decides through withEnds whether the ends count.
TAVREL_NATIVE(jfloat)
Java_Calculator_computeDG(JNIEnv* env, jobject, jbyteArray sequence, jint start, jint length,
                          jfloat temperature, jboolean rna, jboolean withEnds) {
  return guarded(0.0f, [&]() -> jfloat {
    ByteRegion seq(env, sequence, start, length);
    if (!seq.ok() || seq.size() == 0) return 0.0f;
    return oligoDG(seq.data(), 0, seq.size(), temperature, isTrue(rna), isTrue(withEnds));
  });
}

TAVREL_NATIVE(jfloat)
Java_Calculator_computeTM___3BIIFFZ(JNIEnv* env, jobject, jbyteArray sequence, jint start,
                                    jint length, jfloat lnConc, jfloat saltTerm, jboolean rna) {
  return guarded(0.0f, [&]() -> jfloat {
    ByteRegion seq(env, sequence, start, length);
    if (!seq.ok() || seq.size() == 0) return 0.0f;
    return oligoTm(seq.data(), 0, seq.size(), lnConc, saltTerm, isTrue(rna));
  });
}

TAVREL_NATIVE(jfloat)
Java_Calculator_computeTM___3BIIIFFZZ(JNIEnv* env, jobject, jbyteArray sequence,
                                      jint sequenceLength, jint start, jint length, jfloat lnConc,
                                      jfloat saltTerm, jboolean templateStrand, jboolean rna) {
  return guarded(0.0f, [&]() -> jfloat {
    // Must precede the flank tests: a negative start would otherwise pass as a stretch with no
    // letter before it.
    if (length <= 0 || start < 0) return 0.0f;
    // The stretch with one flanking letter on each side that has one.
    const bool before = start > 0;
    // The end is compared with the length the caller gives, not with that of the array, so the
    // caller decides where the sequence stops. The sum is widened because start + length can
    // exceed the int range.
    const bool after = start + static_cast<long long>(length) < sequenceLength;
    // In 64 bits: a length near the int range would overflow with its flanking letters, and
    // no array holds such a stretch anyway.
    const std::int64_t copyLength = static_cast<std::int64_t>(length) + (before ? 1 : 0) + (after ? 1 : 0);
    if (copyLength > INT32_MAX) return 0.0f;
    // With start 5, length 10 and sequenceLength 20 both flanks exist: 12 letters are copied from
    // index 4, and the stretch begins at index 1 of the copy. With start 0 the copy begins at 0
    // and so does the stretch.
    const jint copyStart = start - (before ? 1 : 0);
    ByteRegion seq(env, sequence, copyStart, static_cast<jint>(copyLength));
    if (!seq.ok()) return 0.0f;
    return oligoTmWithDangling(seq.data(), seq.size(), before ? 1 : 0, length, lnConc, saltTerm,
                               isTrue(templateStrand), isTrue(rna));
  });
}

TAVREL_NATIVE(jfloat) Java_Calculator_calculateSaltConc(JNIEnv*, jobject, jfloat na, jfloat mg) {
  return calculateSaltConc(na, mg);
}

TAVREL_NATIVE(jfloat) Java_Calculator_calculateLnConc(JNIEnv*, jobject, jfloat concentration) {
  return calculateLnConc(concentration);
}

TAVREL_NATIVE(jfloat) Java_Calculator_calculateLogSaltConc(JNIEnv*, jobject, jfloat salt) {
  return calculateLogSaltConc(salt);
}

TAVREL_NATIVE(jfloat) Java_Calculator_minStability(JNIEnv*, jobject, jboolean rna) {
  return minStability(isTrue(rna));
}

TAVREL_NATIVE(jfloat) Java_Calculator_maxStability(JNIEnv*, jobject, jboolean rna) {
  return maxStability(isTrue(rna));
}

TAVREL_NATIVE(jint)
Java_Calculator_getGCClamp(JNIEnv* env, jobject, jshortArray values, jint start, jint length) {
  return guarded(0, [&]() -> jint {
    // Reads values[start .. start + length - 5]; nothing to read below five letters.
    if (values == nullptr || length < 5) return 0;
    // Checked before the vector is created, so its size is bounded by the real array. The earlier
    // length test keeps length - 4 at 1 or more.
    if (!regionInside(env->GetArrayLength(values), start, length - 4)) return 0;
    std::vector<jshort> copy(static_cast<std::size_t>(length - 4));
    env->GetShortArrayRegion(values, start, length - 4, copy.data());
    // The last argument counts letters, not copied values: for 20 letters the copy holds 16
    // entries. Passing the size of the copy would shorten the stretch by four.
    return getGCClamp(copy.data(), 0, length);
  });
}

// The real duplex of an oligo with its template site. Writes "mInited" and, when a duplex
// is found, "dH", "dS" (kcal/mol, cal/(mol K)), "dG" and "Tm" on the calling object.
TAVREL_NATIVE(void)
Java_Calculator_calcOligo(JNIEnv* env, jobject self, jbyteArray oligo, jbyteArray templ,
                          jint position, jint length, jfloat temperature, jfloat lnConc,
                          jfloat saltTerm, jboolean parallel, jboolean rna) {
  guardedVoid([&] {
    if (self == nullptr) return;
    jclass cls = env->GetObjectClass(self);
    const auto setInited = [&](bool inited) {
      env->SetBooleanField(self, env->GetFieldID(cls, "mInited", "Z"), inited ? JNI_TRUE : JNI_FALSE);
    };
    // Stays as constructed when an array is null, the site does not overlap or a copy fails, so
    // all these cases end in the branch that clears "mInited".
    DuplexSummary summary;
    if (oligo != nullptr && templ != nullptr) {
      // The site holds separate start and count values for the oligo and the template, and only
      // these parts are copied below. siteDuplex therefore gets the site along with the two
      // copies.
      const TargetSite site = targetSite(env->GetArrayLength(templ), position, length, isTrue(parallel));
      if (site.overlaps) {
        // Both copies must lie inside their arrays (the oligo array may be shorter than
        // the length the caller gives).
        ByteRegion oligoCopy(env, oligo, site.oligoStart, site.oligoCount);
        ByteRegion templateCopy(env, templ, site.templateStart, site.templateCount);
        if (oligoCopy.ok() && templateCopy.ok()) {
          summary = siteDuplex(site, oligoCopy.data(), templateCopy.data(), temperature, lnConc,
                               saltTerm, isTrue(parallel), isTrue(rna));
        }
      }
    }
    if (summary.span > 0) {
      setInited(true);
      // dH and dS need the same -0.1 scaling as in computeDH and computeDS, whereas dG and Tm are
      // stored as they come.
      env->SetFloatField(self, env->GetFieldID(cls, "dH", "F"), static_cast<float>(-0.1 * summary.h));
      env->SetFloatField(self, env->GetFieldID(cls, "dS", "F"), static_cast<float>(-0.1 * summary.s));
      env->SetFloatField(self, env->GetFieldID(cls, "dG", "F"), summary.dG);
      env->SetFloatField(self, env->GetFieldID(cls, "Tm", "F"), summary.Tm);
    } else {
      // Only the flag is written here. The four result fields keep whatever an earlier call left
      // in them, so Java code has to read "mInited" first.
      setInited(false);
    }
    env->DeleteLocalRef(cls);
  });
}
