// Natives of the Java class GraphDescrInitializer, and the create and destroy natives of
// its peer on SequenceData. The peer pins the document's sequence for its whole life; each
// compute call reads the window and options of a Java graph descriptor, slides the curve
// along the sequence and writes the values, minimum, maximum and average back.
#include <cstdint>
#include <memory>
#include <optional>

#include "binding/jni_util.h"
#include "graphs/graph_descr_initializer.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The peer together with the length of the array it pinned, so that a compute call never
// reads beyond the letters it holds.
struct GraphPeer : GraphDescrInitializer {
  GraphPeer(const char* sequence, bool rna, jint length)
      : GraphDescrInitializer(sequence, rna), mPinnedLength(length) {}
  jint mPinnedLength;
};

// The graph peer held in the "mPeer" of a SequenceData object; null when it holds none.
GraphPeer* graphPeer(JNIEnv* env, jobject sequenceData) {
  return peerAs<GraphPeer>(peerField(env, sequenceData), PeerKind::GraphDescrInitializer);
}

jfieldID fieldOf(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  return env->GetFieldID(cls, name, signature);
}

// Runs one curve: the steps every compute native shares. `prepare` stores the call's
// further arguments on the peer and returns false when they cannot be used; `compute`
// runs the curve.
template <typename Prepare, typename Compute>
void computeCurve(JNIEnv* env, jobject descriptor, jobject sequenceData, Prepare prepare,
                  Compute compute) {
  GraphPeer* peer = graphPeer(env, sequenceData);
  if (peer == nullptr || descriptor == nullptr) return;
  jobject document = sequenceDocument(env, sequenceData);
  jbyteArray sequence = documentSequence(env, document);
  const jint sequenceLength = sequence ? env->GetArrayLength(sequence) : 0;
  if (sequence) env->DeleteLocalRef(sequence);
  if (document) env->DeleteLocalRef(document);

  jclass cls = env->GetObjectClass(descriptor);
  const jint window = env->GetIntField(descriptor, fieldOf(env, cls, "mOligoLength", "I"));
  const jint usable = sequenceLength < peer->mPinnedLength ? sequenceLength : peer->mPinnedLength;
  if (window <= 0 || window > usable) {
    env->DeleteLocalRef(cls);
    return;
  }
  const jint count = sequenceLength - window + 1;
  const bool keepAll = isTrue(env->GetBooleanField(descriptor, fieldOf(env, cls, "mKeepAllValues", "Z")));
  jshortArray valuesArray = nullptr;
  std::unique_ptr<PinnedShorts> values;
  if (keepAll) {
    valuesArray = static_cast<jshortArray>(env->GetObjectField(descriptor, fieldOf(env, cls, "mValues", "[S")));
    if (valuesArray == nullptr || env->GetArrayLength(valuesArray) < count) {
      if (valuesArray) env->DeleteLocalRef(valuesArray);
      env->DeleteLocalRef(cls);
      return;
    }
    values = std::make_unique<PinnedShorts>(env, valuesArray, 0);
  }
  peer->mSequenceLength = usable;
  peer->mWindow = window;
  peer->mPositionCount = usable - window + 1;
  peer->mValues = values ? values->data() : nullptr;
  if (prepare(*peer)) {
    compute(*peer);
    env->SetFloatField(descriptor, fieldOf(env, cls, "mMinValue", "F"), peer->mMinimum);
    env->SetFloatField(descriptor, fieldOf(env, cls, "mMaxValue", "F"), peer->mMaximum);
    env->SetFloatField(descriptor, fieldOf(env, cls, "mAverage", "F"), peer->mAverage);
  }
  peer->mValues = nullptr;
  values.reset();  // release "mValues" with mode 0
  if (valuesArray) env->DeleteLocalRef(valuesArray);
  env->DeleteLocalRef(cls);
}

}  // namespace

TAVREL_NATIVE(void)
Java_SequenceData_createGraphDescrInitializer(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    auto* peer = new GraphPeer(nullptr, false, 0);
    setPeerField(env, self, newPeer(PeerKind::GraphDescrInitializer, peer));  // owned by the Java object until destroy
    // The document's fields first ("mSequence", then "mRNA"), then the peer is filled.
    jobject document = sequenceDocument(env, self);
    jbyteArray sequence = documentSequence(env, document);
    const bool rna = documentIsRNA(env, document);
    if (sequence) {
      peer->mPinnedLength = env->GetArrayLength(sequence);
      peer->mSequence = reinterpret_cast<const char*>(env->GetByteArrayElements(sequence, nullptr));
      if (peer->mSequence == nullptr) peer->mPinnedLength = 0;
      env->DeleteLocalRef(sequence);
    }
    peer->mRNA = rna;
    if (document) env->DeleteLocalRef(document);
  });
}

TAVREL_NATIVE(void)
Java_SequenceData_destroyGraphDescrInitializer(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    // No peer, or one of another kind: leave "mPeer" and the peer alone.
    const jlong address = peerField(env, self);
    if (peerAs<GraphPeer>(address, PeerKind::GraphDescrInitializer) == nullptr) return;
    setPeerField(env, self, 0);
    GraphPeer* peer = releasePeer<GraphPeer>(address, PeerKind::GraphDescrInitializer);
    if (peer->mSequence) {
      jobject document = sequenceDocument(env, self);
      jbyteArray sequence = documentSequence(env, document);
      if (sequence) {
        env->ReleaseByteArrayElements(sequence, reinterpret_cast<jbyte*>(const_cast<char*>(peer->mSequence)),
                                      JNI_ABORT);
        env->DeleteLocalRef(sequence);
      }
      if (document) env->DeleteLocalRef(document);
    }
    delete peer;
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeStabilityValues(JNIEnv* env, jobject, jobject descriptor,
                                                  jobject sequenceData, jfloat temperature) {
  guardedVoid([&] {
    computeCurve(
        env, descriptor, sequenceData,
        [&](GraphDescrInitializer& g) { g.mTemperature = temperature; return true; },
        [](GraphDescrInitializer& g) { g.stabilityGraph(); });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeDG(JNIEnv* env, jobject, jobject descriptor, jobject sequenceData,
                                     jfloat temperature, jboolean dangling) {
  guardedVoid([&] {
    computeCurve(
        env, descriptor, sequenceData,
        [&](GraphDescrInitializer& g) {
          g.mTemperature = temperature;
          g.mDangling = isTrue(dangling);
          return true;
        },
        [](GraphDescrInitializer& g) { g.dgGraph(); });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeTM(JNIEnv* env, jobject, jobject descriptor, jobject sequenceData,
                                     jfloat lnConc, jfloat saltTerm, jboolean dangling) {
  guardedVoid([&] {
    computeCurve(
        env, descriptor, sequenceData,
        [&](GraphDescrInitializer& g) {
          g.mLnConc = lnConc;
          g.mSaltTerm = saltTerm;
          g.mDangling = isTrue(dangling);
          return true;
        },
        [](GraphDescrInitializer& g) { g.tmGraph(); });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeGC(JNIEnv* env, jobject, jobject descriptor, jobject sequenceData) {
  guardedVoid([&] {
    computeCurve(
        env, descriptor, sequenceData, [](GraphDescrInitializer&) { return true; },
        [](GraphDescrInitializer& g) { g.gcGraph(); });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeDegeneracy(JNIEnv* env, jobject, jobject descriptor,
                                             jobject sequenceData) {
  guardedVoid([&] {
    computeCurve(
        env, descriptor, sequenceData, [](GraphDescrInitializer&) { return true; },
        [](GraphDescrInitializer& g) { g.degeneracyGraph(); });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeFrequencies(JNIEnv* env, jobject, jobject descriptor,
                                              jobject sequenceData, jshortArray table) {
  guardedVoid([&] {
    // The table holds 4^window entries; it is pinned for the computation and only read.
    PinnedShorts entries(env, table, JNI_ABORT);
    computeCurve(
        env, descriptor, sequenceData,
        [&](GraphDescrInitializer& g) {
          if (!entries.ok() || g.mWindow > 15) return false;
          if (entries.size() < (jint{1} << (2 * g.mWindow))) return false;
          g.mFrequencyTable = reinterpret_cast<const std::uint16_t*>(entries.data());
          return true;
        },
        [](GraphDescrInitializer& g) {
          g.frequencyGraph();
          g.mFrequencyTable = nullptr;
        });
  });
}

TAVREL_NATIVE(void)
Java_GraphDescrInitializer_computeOligoStabilityValues(JNIEnv* env, jobject, jbyteArray oligo,
                                                       jshortArray values, jfloat temperature,
                                                       jboolean rna) {
  guardedVoid([&] {
    if (oligo == nullptr || values == nullptr) return;
    const jint count = env->GetArrayLength(values);
    if (count <= 0 || env->GetArrayLength(oligo) < static_cast<std::int64_t>(count) + 4) return;
    // Pinned oligo first, then the values; released in the same order (the oligo unchanged,
    // the values with their new entries).
    std::optional<PinnedBytes> letters(std::in_place, env, oligo, JNI_ABORT);
    std::optional<PinnedShorts> entries(std::in_place, env, values, 0);
    if (!letters->ok() || !entries->ok()) return;
    GraphDescrInitializer g(reinterpret_cast<const char*>(letters->data()), isTrue(rna));
    g.mValues = entries->data();
    g.mSequenceLength = letters->size();
    g.mWindow = 5;
    g.mPositionCount = count;
    g.mTemperature = temperature;
    g.stabilityGraph();
    letters.reset();
    entries.reset();
  });
}
