// Natives of the Java class PECalculator, and the create and destroy natives of its peer on
// SequenceData. The peer is a calculator initialised for the document's nucleic acid type;
// the compute natives copy the Java letters into zero-ended buffers and run it.
#include "binding/jni_util.h"
#include "priming/pe_calculator.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The calculator of the calling object's SequenceData; null when that holds no calculator.
const PECalculator* calculatorOf(JNIEnv* env, jobject self) {
  return peerAs<PECalculator>(seqDataPeer(env, self), PeerKind::PECalculator);
}

}  // namespace

TAVREL_NATIVE(void)
Java_SequenceData_createPECalculator(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    auto* calculator = new PECalculator();
    setPeerField(env, self, newPeer(PeerKind::PECalculator, calculator));  // owned by the Java object until destroy
    jobject document = sequenceDocument(env, self);
    const bool rna = documentIsRNA(env, document);
    if (document) env->DeleteLocalRef(document);
    initPECalculator(*calculator, rna);
  });
}

TAVREL_NATIVE(void)
Java_SequenceData_destroyPECalculator(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    // No peer, or one of another kind: leave "mPeer" and the peer alone.
    const jlong address = peerField(env, self);
    if (peerAs<PECalculator>(address, PeerKind::PECalculator) == nullptr) return;
    setPeerField(env, self, 0);
    delete releasePeer<PECalculator>(address, PeerKind::PECalculator);
  });
}

TAVREL_NATIVE(jshort)
Java_PECalculator_computePerfectPE___3BII(JNIEnv* env, jobject self, jbyteArray sequence, jint start,
                                          jint length) {
  return guarded<jshort>(0, [&]() -> jshort {
    ByteRegion oligo(env, sequence, start, length);
    const PECalculator* calculator = calculatorOf(env, self);
    if (!oligo.ok() || calculator == nullptr) return 0;
    return calculator->perfectPE(oligo.data());
  });
}

TAVREL_NATIVE(jshort)
Java_PECalculator_computePerfectPE___3BZ(JNIEnv* env, jobject, jbyteArray sequence, jboolean rna) {
  return guarded<jshort>(0, [&]() -> jshort {
    PECalculator calculator;
    initPECalculator(calculator, isTrue(rna));
    ByteRegion oligo(env, sequence);
    if (!oligo.ok()) return 0;
    return calculator.perfectPE(oligo.data());
  });
}

TAVREL_NATIVE(jshort)
Java_PECalculator_computeActualPE(JNIEnv* env, jobject self, jbyteArray oligo, jbyteArray target,
                                  jint oligoStart, jint targetStart, jint length) {
  return guarded<jshort>(0, [&]() -> jshort {
    ByteRegion oligoCopy(env, oligo, oligoStart, length);
    ByteRegion targetCopy(env, target, targetStart, length);
    const PECalculator* calculator = calculatorOf(env, self);
    if (!oligoCopy.ok() || !targetCopy.ok() || calculator == nullptr) return 0;
    return calculator->actualPE(oligoCopy.data(), targetCopy.data(), '-');
  });
}
