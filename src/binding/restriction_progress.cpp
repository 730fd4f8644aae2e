/*
 * Passes a native site search's results and progress to Java objects, and reads Java fields by
 * name for the natives. The constructor takes its references, looks up the methods and sets mReady
 * last, so the two callbacks may run only once ready() is true. Each callback returns false when
 * its Java method leaves an exception pending.
 */
#include "binding/restriction_progress.h"

#include "binding/jni_util.h"

namespace tavrel::jni {

RestrictionProgress::RestrictionProgress(JNIEnv* env, jobject database, jobject listener) : mEnv(env) {
  if (database == nullptr) return;
  mDatabase = env->NewGlobalRef(database);
  jclass cls = env->GetObjectClass(database);
  mDatabaseClass = static_cast<jclass>(env->NewGlobalRef(cls));
  env->DeleteLocalRef(cls);
  mStoreResults = env->GetMethodID(mDatabaseClass, "storeResults", "(I[I)V");
  // An early return here leaves mReady false, yet the references already taken sit in their
  // members, so the destructor still releases them.
  if (mStoreResults == nullptr) {
    env->ExceptionClear();
    return;
  }
  if (listener != nullptr) {
    mListener = env->NewGlobalRef(listener);
    cls = env->GetObjectClass(listener);
    mListenerClass = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
    mUpdateProgress = env->GetMethodID(mListenerClass, "updateProgress", "(IIZ)V");
    if (mUpdateProgress == nullptr) {
      env->ExceptionClear();
      return;
    }
  }
  mReady = true;
}

// Uses the JNIEnv stored at construction, which JNI ties to one thread, so the object must be
// destroyed on the thread that made it.
RestrictionProgress::~RestrictionProgress() {
  if (mDatabase) mEnv->DeleteGlobalRef(mDatabase);
  if (mDatabaseClass) mEnv->DeleteGlobalRef(mDatabaseClass);
  if (mListener) mEnv->DeleteGlobalRef(mListener);
  if (mListenerClass) mEnv->DeleteGlobalRef(mListenerClass);
}

bool RestrictionProgress::storeResults(std::int32_t enzymeIndex, const std::int32_t* positions,
                                       std::int32_t count) {
  jintArray array = mEnv->NewIntArray(count);
  if (array == nullptr) return false;  // OutOfMemoryError pending
  mEnv->SetIntArrayRegion(array, 0, count, reinterpret_cast<const jint*>(positions));
  mEnv->CallVoidMethod(mDatabase, mStoreResults, static_cast<jint>(enzymeIndex), array);
  // Dropped at once because local references would otherwise pile up over the calls of one long
  // native search; JNI permits this call even with an exception pending.
  mEnv->DeleteLocalRef(array);
  // A method that threw ends the search; the exception reaches the Java caller.
  return !mEnv->ExceptionCheck();
}

bool RestrictionProgress::updateProgress(std::int32_t percent, std::int32_t totalSites, bool limitReached) {
  if (mListener == nullptr) return true;
  mEnv->CallVoidMethod(mListener, mUpdateProgress, static_cast<jint>(percent), static_cast<jint>(totalSites),
                       static_cast<jboolean>(limitReached ? JNI_TRUE : JNI_FALSE));
  return !mEnv->ExceptionCheck();
}

jobject objectField(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (object == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(object);
  jfieldID id = env->GetFieldID(cls, name, signature);
  // The field ID stays valid without this reference, since the object itself keeps its class
  // loaded.
  env->DeleteLocalRef(cls);
  if (id == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  return env->GetObjectField(object, id);
}

bool booleanField(JNIEnv* env, jobject object, jclass cls, const char* name) {
  jfieldID id = env->GetFieldID(cls, name, "Z");
  if (id == nullptr) {
    env->ExceptionClear();
    return false;
  }
  return isTrue(env->GetBooleanField(object, id));
}

jint intField(JNIEnv* env, jobject object, jclass cls, const char* name) {
  jfieldID id = env->GetFieldID(cls, name, "I");
  if (id == nullptr) {
    env->ExceptionClear();
    return 0;
  }
  return env->GetIntField(object, id);
}

}  // namespace tavrel::jni
