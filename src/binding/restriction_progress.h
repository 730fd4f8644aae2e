// The Java side of a restriction site search: results go to the enzyme database's
// "storeResults" "(I[I)V", progress to the listener's "updateProgress" "(IIZ)V". Shared by
// the natives of RestrSitesSearchExpert and RestrSitesInProtSearchExpert.
#pragma once

#include <jni.h>

#include "restriction/restriction_listener.h"

namespace tavrel::jni {

class RestrictionProgress : public RestrictionListener {
 public:
  // Global references to the database, the listener and their classes are held for the
  // search; the two methods are looked up once here. A null listener gets no progress.
  RestrictionProgress(JNIEnv* env, jobject database, jobject listener);
  ~RestrictionProgress() override;
  RestrictionProgress(const RestrictionProgress&) = delete;
  RestrictionProgress& operator=(const RestrictionProgress&) = delete;

  // False when there is no database or a method is missing (the lookup's exception is
  // cleared): search nothing.
  bool ready() const { return mReady; }

  bool storeResults(std::int32_t enzymeIndex, const std::int32_t* positions, std::int32_t count) override;
  bool updateProgress(std::int32_t percent, std::int32_t totalSites, bool limitReached) override;

 private:
  JNIEnv* mEnv;
  jobject mDatabase = nullptr;
  jclass mDatabaseClass = nullptr;
  jobject mListener = nullptr;
  jclass mListenerClass = nullptr;
  jmethodID mStoreResults = nullptr;
  jmethodID mUpdateProgress = nullptr;
  bool mReady = false;
};

// The object field `name` of `object` with the given signature (null when the object is
// null or the field is missing; a missing field's exception is cleared).
jobject objectField(JNIEnv* env, jobject object, const char* name, const char* signature);

// Boolean ("== 1") and int fields of `object` (whose class is `cls`); false or 0 when the
// field is missing (the lookup's exception is cleared).
bool booleanField(JNIEnv* env, jobject object, jclass cls, const char* name);
jint intField(JNIEnv* env, jobject object, jclass cls, const char* name);

}  // namespace tavrel::jni
