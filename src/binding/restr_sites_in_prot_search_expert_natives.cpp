// Natives of the Java class RestrSitesInProtSearchExpert: the peer lives in the object's
// own "mPeer"; create copies the protein and the frame patterns of the protein enzyme
// database ("mRestrEnzProtDatabase" of the sequence document) with its flags; search,
// interrupt and destroy work as for RestrSitesSearchExpert.
#include <string>
#include <vector>

#include "binding/jni_util.h"
#include "binding/restriction_progress.h"
#include "restriction/restr_sites_in_prot_search_expert.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The searcher in the object's own "mPeer"; null when that holds none of this kind.
RestrSitesInProtSearchExpert* expertOf(JNIEnv* env, jobject self) {
  return peerAs<RestrSitesInProtSearchExpert>(peerField(env, self), PeerKind::RestrSitesInProtSearchExpert);
}

// A pattern code outside the protein alphabet (letters and the stop "-").
constexpr char kMatchesNoProtein = '\x01';

jobject proteinDatabase(JNIEnv* env, jobject self) {
  jobject document = objectField(env, self, "mSequenceDoc", "Ljava/lang/Object;");
  jobject database = objectField(env, document, "mRestrEnzProtDatabase", "LRestrEnzProtDatabase;");
  if (document) env->DeleteLocalRef(document);
  return database;
}

// Every element of "mEnzList" copied whole. A null or non-byte[] element becomes a pattern
// that no protein letter matches, so that enzyme reports nothing in that frame.
std::vector<std::string> readPatterns(JNIEnv* env, jobject database) {
  std::vector<std::string> patterns;
  auto list = static_cast<jobjectArray>(objectField(env, database, "mEnzList", "[Ljava/lang/Object;"));
  if (list == nullptr) return patterns;
  const jint count = env->GetArrayLength(list);
  patterns.resize(static_cast<std::size_t>(count));
  jclass bytes = env->FindClass("[B");
  for (jint i = 0; i < count; ++i) {
    jobject element = env->GetObjectArrayElement(list, i);
    if (element == nullptr || bytes == nullptr || !env->IsInstanceOf(element, bytes)) {
      patterns[static_cast<std::size_t>(i)] = std::string(1, kMatchesNoProtein);
      if (element) env->DeleteLocalRef(element);
      continue;
    }
    auto pattern = static_cast<jbyteArray>(element);
    const jint length = env->GetArrayLength(pattern);
    std::string& p = patterns[static_cast<std::size_t>(i)];
    p.resize(static_cast<std::size_t>(length));
    env->GetByteArrayRegion(pattern, 0, length, reinterpret_cast<jbyte*>(p.data()));
    env->DeleteLocalRef(element);
  }
  if (bytes) env->DeleteLocalRef(bytes);
  env->DeleteLocalRef(list);
  return patterns;
}

}  // namespace

TAVREL_NATIVE(void) Java_RestrSitesInProtSearchExpert_create(JNIEnv* env, jobject self, jbyteArray protein) {
  guardedVoid([&] {
    if (self == nullptr) return;
    jobject database = proteinDatabase(env, self);
    std::vector<std::string> patterns;
    RestrProtSearchSettings settings;
    if (database != nullptr) {
      patterns = readPatterns(env, database);
      jclass cls = env->GetObjectClass(database);
      settings.mEntireSequence = booleanField(env, database, cls, "mEntireSequence");
      settings.mBlunt = booleanField(env, database, cls, "mBlunt");
      settings.mOverhang3 = booleanField(env, database, cls, "mOverhang3");
      settings.mOverhang5 = booleanField(env, database, cls, "mOverhang5");
      settings.mOdd = booleanField(env, database, cls, "mOdd");
      settings.mLimit = booleanField(env, database, cls, "mLimit");
      settings.mReadingFrame = intField(env, database, cls, "mReadingFrame");
      settings.mMaxSites = intField(env, database, cls, "mMaxSites");
      env->DeleteLocalRef(cls);
      env->DeleteLocalRef(database);
    }
    ByteRegion letters(env, protein);
    auto* expert = new RestrSitesInProtSearchExpert(letters.ok() ? letters.data() : nullptr, letters.size(),
                                                    patterns, settings);
    setPeerField(env, self, newPeer(PeerKind::RestrSitesInProtSearchExpert, expert));
  });
}

TAVREL_NATIVE(void) Java_RestrSitesInProtSearchExpert_search(JNIEnv* env, jobject self, jobject listener) {
  guardedVoid([&] {
    RestrSitesInProtSearchExpert* expert = expertOf(env, self);
    if (expert == nullptr) return;
    jobject database = proteinDatabase(env, self);
    if (database == nullptr) return;
    {
      RestrictionProgress progress(env, database, listener);
      if (progress.ready()) expert->search(progress);
    }
    env->DeleteLocalRef(database);
  });
}

TAVREL_NATIVE(void) Java_RestrSitesInProtSearchExpert_interrupt(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (RestrSitesInProtSearchExpert* expert = expertOf(env, self)) expert->interrupt();
  });
}

TAVREL_NATIVE(void) Java_RestrSitesInProtSearchExpert_destroy(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    // No peer, or one of another kind: leave "mPeer" and the peer alone.
    const jlong address = peerField(env, self);
    if (peerAs<RestrSitesInProtSearchExpert>(address, PeerKind::RestrSitesInProtSearchExpert) == nullptr) return;
    setPeerField(env, self, 0);
    delete releasePeer<RestrSitesInProtSearchExpert>(address, PeerKind::RestrSitesInProtSearchExpert);
  });
}
