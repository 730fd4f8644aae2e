// Natives of the Java class RestrSitesSearchExpert: the peer lives in the object's own
// "mPeer"; create reads the enzyme sites, the search settings and the sequence through the
// sequence document ("mSequenceDoc"); search reports through the enzyme database's
// "storeResults" and the listener's "updateProgress"; interrupt may come from another
// thread while a search runs.
#include <string>
#include <vector>

#include "binding/jni_util.h"
#include "binding/restriction_progress.h"
#include "restriction/restr_sites_search_expert.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The searcher in the object's own "mPeer"; null when that holds none of this kind.
RestrSitesSearchExpert* expertOf(JNIEnv* env, jobject self) {
  return peerAs<RestrSitesSearchExpert>(peerField(env, self), PeerKind::RestrSitesSearchExpert);
}

jobject enzymeDatabase(JNIEnv* env, jobject self) {
  jobject document = objectField(env, self, "mSequenceDoc", "Ljava/lang/Object;");
  jobject database = objectField(env, document, "mRestrEnzDatabase", "LRestrEnzDatabase;");
  if (document) env->DeleteLocalRef(document);
  return database;
}

// The "mSite" bytes of every element of "mEnzList" (empty for a null element or site).
std::vector<std::string> readSites(JNIEnv* env, jobject database) {
  std::vector<std::string> sites;
  auto list = static_cast<jobjectArray>(objectField(env, database, "mEnzList", "[Ljava/lang/Object;"));
  if (list == nullptr) return sites;
  const jint count = env->GetArrayLength(list);
  sites.resize(static_cast<std::size_t>(count));
  // The class of the first element names the field for all; an element of another class
  // has its own looked up, so no field ID is used on a foreign object.
  jclass firstClass = nullptr;
  jfieldID firstField = nullptr;
  for (jint i = 0; i < count; ++i) {
    jobject enzyme = env->GetObjectArrayElement(list, i);
    if (enzyme == nullptr) continue;
    jfieldID field = nullptr;
    if (firstClass == nullptr) {
      firstClass = env->GetObjectClass(enzyme);
      firstField = env->GetFieldID(firstClass, "mSite", "[B");
      if (firstField == nullptr) env->ExceptionClear();
    }
    if (env->IsInstanceOf(enzyme, firstClass)) {
      field = firstField;
    } else {
      jclass cls = env->GetObjectClass(enzyme);
      field = env->GetFieldID(cls, "mSite", "[B");
      if (field == nullptr) env->ExceptionClear();
      env->DeleteLocalRef(cls);
    }
    if (field != nullptr) {
      auto site = static_cast<jbyteArray>(env->GetObjectField(enzyme, field));
      if (site != nullptr) {
        const jint length = env->GetArrayLength(site);
        std::string& bytes = sites[static_cast<std::size_t>(i)];
        bytes.resize(static_cast<std::size_t>(length));
        env->GetByteArrayRegion(site, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
        env->DeleteLocalRef(site);
      }
    }
    env->DeleteLocalRef(enzyme);
  }
  if (firstClass) env->DeleteLocalRef(firstClass);
  env->DeleteLocalRef(list);
  return sites;
}

}  // namespace

TAVREL_NATIVE(void) Java_RestrSitesSearchExpert_create(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (self == nullptr) return;
    jobject database = enzymeDatabase(env, self);
    std::vector<std::string> sites;
    RestrSearchSettings settings;
    if (database != nullptr) {
      sites = readSites(env, database);
      jclass cls = env->GetObjectClass(database);
      settings.mEntireSequence = booleanField(env, database, cls, "mEntireSequence");
      settings.mLinear = booleanField(env, database, cls, "mLinear");
      settings.mLimit = booleanField(env, database, cls, "mLimit");
      settings.mStart = intField(env, database, cls, "mStart");
      settings.mEnd = intField(env, database, cls, "mEnd");
      settings.mMaxSites = intField(env, database, cls, "mMaxSites");
      env->DeleteLocalRef(cls);
      env->DeleteLocalRef(database);
    }
    jobject document = objectField(env, self, "mSequenceDoc", "Ljava/lang/Object;");
    auto sequence = static_cast<jbyteArray>(objectField(env, document, "mSequence", "[B"));
    auto* expert = [&] {
      const PinnedBytes letters(env, sequence, JNI_ABORT);
      return new RestrSitesSearchExpert(letters.ok() ? jni::letters(letters) : nullptr, letters.size(), sites,
                                        settings);
    }();
    if (sequence) env->DeleteLocalRef(sequence);
    if (document) env->DeleteLocalRef(document);
    setPeerField(env, self, newPeer(PeerKind::RestrSitesSearchExpert, expert));
  });
}

TAVREL_NATIVE(void) Java_RestrSitesSearchExpert_search(JNIEnv* env, jobject self, jobject listener) {
  guardedVoid([&] {
    RestrSitesSearchExpert* expert = expertOf(env, self);
    if (expert == nullptr) return;
    jobject database = enzymeDatabase(env, self);
    if (database == nullptr) return;
    {
      RestrictionProgress progress(env, database, listener);
      if (progress.ready()) expert->search(progress);
    }
    env->DeleteLocalRef(database);
  });
}

TAVREL_NATIVE(void) Java_RestrSitesSearchExpert_interrupt(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (RestrSitesSearchExpert* expert = expertOf(env, self)) expert->interrupt();
  });
}

TAVREL_NATIVE(void) Java_RestrSitesSearchExpert_destroy(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    // No peer, or one of another kind: leave "mPeer" and the peer alone.
    const jlong address = peerField(env, self);
    if (peerAs<RestrSitesSearchExpert>(address, PeerKind::RestrSitesSearchExpert) == nullptr) return;
    setPeerField(env, self, 0);
    delete releasePeer<RestrSitesSearchExpert>(address, PeerKind::RestrSitesSearchExpert);
  });
}
