// Natives of the Java class HFPSExpert, and the create and destroy natives of its peer on
// SequenceData. The peer is a false priming finder over a private copy of a template; each
// native copies the oligo, runs one search and returns the kept sites as Java "HFPSResult"
// objects (or their best score), then clears the finder's sites.
#include <vector>

#include "binding/hfps_results.h"
#include "binding/jni_util.h"
#include "chem/nucleotides.h"
#include "priming/hfps_expert.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

constexpr int kSearchLimit = 20;

// The finder of the calling object's SequenceData; null when that holds no finder.
HFPSExpert* finderOf(JNIEnv* env, jobject self) {
  return peerAs<HFPSExpert>(seqDataPeer(env, self), PeerKind::HFPSExpert);
}

// A copy of the letters of a Java array, without the spare zero byte.
std::vector<char> templateCopy(JNIEnv* env, jbyteArray array) {
  ByteRegion letters(env, array);
  if (!letters.ok()) return {};
  return std::vector<char>(letters.data(), letters.data() + letters.size());
}

// Creates the finder, hands it to the Java object, then fills it.
template <typename Fill>
void createFinder(JNIEnv* env, jobject self, Fill fill) {
  auto* finder = new HFPSExpert();
  setPeerField(env, self, newPeer(PeerKind::HFPSExpert, finder));  // owned by the Java object until destroy
  fill(*finder);
}

// findFPS and homology: the first `length` letters of the array, searched as given.
jobjectArray searchAll(JNIEnv* env, jobject self, jbyteArray oligo, jint length, jboolean plus,
                       SiteScoring scoring) {
  HFPSExpert* finder = finderOf(env, self);
  if (finder == nullptr) return nullptr;
  if (scoring == SiteScoring::PrimingEfficiency) finder->usePECalculator();
  ByteRegion copy(env, oligo, 0, length);
  if (!copy.ok()) return nullptr;
  const int kept = finder->searchSites(copy.data(), copy.size(), isTrue(plus) ? '+' : '-', kSearchLimit, scoring);
  jobjectArray results = kept > 0 ? resultsOf(env, *finder, kept) : nullptr;
  finder->clearSites();
  return results;
}

// The best-site natives: the whole array; a primer given on the other strand ("minus" not
// set) is searched as its reverse complement with orientation '+'. Returns the number of
// sites kept, the finder holding them.
int searchBest(JNIEnv* env, HFPSExpert& finder, jbyteArray oligo, jboolean minus, SiteScoring scoring) {
  if (scoring == SiteScoring::PrimingEfficiency) finder.usePECalculator();
  ByteRegion copy(env, oligo);
  if (!copy.ok()) return finder.searchSites("", 0, '-', kSearchLimit, scoring);  // no sites, count 0
  char orientation = '-';
  if (!isTrue(minus)) {
    reverseComplementInPlace(copy.data(), copy.size(), finder.rna());
    orientation = '+';
  }
  return finder.searchSites(copy.data(), copy.size(), orientation, kSearchLimit, scoring);
}

jobject bestResult(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus, SiteScoring scoring) {
  HFPSExpert* finder = finderOf(env, self);
  if (finder == nullptr) return nullptr;
  const int kept = searchBest(env, *finder, oligo, minus, scoring);
  jobject result = kept > 0 ? firstResultOf(env, *finder) : nullptr;
  finder->clearSites();
  return result;
}

}  // namespace

TAVREL_NATIVE(void)
Java_SequenceData_createHFPSExpert__(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    createFinder(env, self, [&](HFPSExpert& finder) {
      jobject document = sequenceDocument(env, self);
      jbyteArray sequence = documentSequence(env, document);
      finder.adoptTemplate(templateCopy(env, sequence));
      finder.setRNA(documentIsRNA(env, document));
      if (sequence) env->DeleteLocalRef(sequence);
      if (document) env->DeleteLocalRef(document);
      finder.initHFPSExpert(6);
    });
  });
}

TAVREL_NATIVE(void)
Java_SequenceData_createHFPSExpert___3BZ(JNIEnv* env, jobject self, jbyteArray sequence, jboolean rna) {
  guardedVoid([&] {
    createFinder(env, self, [&](HFPSExpert& finder) {
      finder.adoptTemplate(templateCopy(env, sequence));
      finder.setRNA(isTrue(rna));
      finder.initHFPSExpert(2);
    });
  });
}

TAVREL_NATIVE(void)
Java_SequenceData_destroyHFPSExpert(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    // No peer, or one of another kind: leave "mPeer" and the peer alone.
    const jlong address = peerField(env, self);
    if (peerAs<HFPSExpert>(address, PeerKind::HFPSExpert) == nullptr) return;
    setPeerField(env, self, 0);
    delete releasePeer<HFPSExpert>(address, PeerKind::HFPSExpert);
  });
}

TAVREL_NATIVE(jobjectArray)
Java_HFPSExpert_findFPS(JNIEnv* env, jobject self, jbyteArray oligo, jint length, jboolean plus) {
  return guarded<jobjectArray>(nullptr, [&] {
    return searchAll(env, self, oligo, length, plus, SiteScoring::PrimingEfficiency);
  });
}

TAVREL_NATIVE(jobjectArray)
Java_HFPSExpert_homology(JNIEnv* env, jobject self, jbyteArray oligo, jint length, jboolean plus) {
  return guarded<jobjectArray>(nullptr, [&] { return searchAll(env, self, oligo, length, plus, SiteScoring::Homology); });
}

TAVREL_NATIVE(jobject)
Java_HFPSExpert_bestPrimingSite(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus) {
  return guarded<jobject>(nullptr, [&] { return bestResult(env, self, oligo, minus, SiteScoring::PrimingEfficiency); });
}

TAVREL_NATIVE(jobject)
Java_HFPSExpert_bestHomology(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus) {
  return guarded<jobject>(nullptr, [&] { return bestResult(env, self, oligo, minus, SiteScoring::Homology); });
}

TAVREL_NATIVE(jshort)
Java_HFPSExpert_bestPrimingSiteScore(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus) {
  return guarded<jshort>(-1, [&]() -> jshort {
    HFPSExpert* finder = finderOf(env, self);
    if (finder == nullptr) return -1;
    searchBest(env, *finder, oligo, minus, SiteScoring::PrimingEfficiency);
    const jshort score = finder->bestSiteScore();  // -1 when no site was found
    finder->clearSites();
    return score;
  });
}

TAVREL_NATIVE(jshort)
Java_HFPSExpert_bestHomologyScore(JNIEnv* env, jobject self, jbyteArray oligo, jboolean minus) {
  return guarded<jshort>(0, [&]() -> jshort {
    HFPSExpert* finder = finderOf(env, self);
    if (finder == nullptr) return 0;
    const int kept = searchBest(env, *finder, oligo, minus, SiteScoring::Homology);
    const jshort score = kept > 0 ? finder->bestSiteScore() : jshort{0};
    finder->clearSites();
    return score;
  });
}
