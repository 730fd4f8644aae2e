/*
 * Pulls sequence data chunk by chunk from a Java reader object into a native buffer. The
 * constructor binds the class, its methods and its fields once; each read then runs the Java
 * method and picks up its outcome from the object's fields. Two flags gate the Java calls: one
 * says that binding succeeded, the other that a call has thrown since the last reset. The
 * environment and the object reference are borrowed, so an instance must not outlive the native
 * call that supplied them.
 */
#include "binding/java_reader.h"

#include <algorithm>

namespace tavrel::jni {

JavaReader::JavaReader(JNIEnv* env, jobject reader) : mEnv(env), mReader(reader) {
  // Until everything is bound the reader counts as done, so that close() calls nothing.
  mDone = true;
  mSequenceEnd = true;
  if (env == nullptr || reader == nullptr || env->ExceptionCheck()) return;

  mClass = env->FindClass("SetReader");
  // Method and field IDs are only valid on instances of the class they came from, so the type is
  // checked before any ID is used.
  if (threw() || mClass == nullptr || !env->IsInstanceOf(reader, mClass)) return;

  const jfieldID bufferSizeField = env->GetStaticFieldID(mClass, "BUFFER_SIZE", "I");
  if (threw() || bufferSizeField == nullptr) return;
  const jint bufferSize = env->GetStaticIntField(mClass, bufferSizeField);

  mGetFileCount = env->GetMethodID(mClass, "getFileCount", "()I");
  if (threw() || mGetFileCount == nullptr) return;
  mFileCount = std::max<jint>(0, env->CallIntMethod(reader, mGetFileCount));
  if (threw()) return;

  mBufferSize = std::clamp<jint>(bufferSize, 0, kMaxBufferSize);
  mBuffer.reset(new char[static_cast<std::size_t>(mBufferSize) + 1]);

  const jfieldID offsetField = env->GetFieldID(mClass, "mOffset", "I");
  if (threw() || offsetField == nullptr) return;
  // The inner max keeps the clamp's upper bound from falling below its lower one: a buffer size of
  // 0 gives the range 0 to 0, not 0 to -1.
  mOffset = std::clamp<jint>(env->GetIntField(reader, offsetField), 0, std::max(0, mBufferSize - 1));

  mRead = env->GetMethodID(mClass, "read", "()V");
  if (threw()) return;
  mClose = env->GetMethodID(mClass, "close", "()V");
  if (threw()) return;
  mReset = env->GetMethodID(mClass, "reset", "()V");
  if (threw()) return;
  mGetFileCount = env->GetMethodID(mClass, "getFileCount", "()I");
  if (threw()) return;
  mGetCurrentFile = env->GetMethodID(mClass, "getCurrentFile", "()I");
  if (threw()) return;
  mCanReadField = env->GetFieldID(mClass, "mCanRead", "Z");
  if (threw()) return;
  mSeqLengthField = env->GetFieldID(mClass, "mSeqLength", "I");
  if (threw()) return;
  mSeqStartPosField = env->GetFieldID(mClass, "mSeqStartPos", "I");
  if (threw()) return;
  mSizeField = env->GetFieldID(mClass, "mSize", "I");
  if (threw()) return;
  mBufferField = env->GetFieldID(mClass, "mBuffer", "[B");
  if (threw()) return;
  mDoneField = env->GetFieldID(mClass, "mDone", "Z");
  if (threw()) return;

  // Set only here, so every early return above leaves the object unbound and canCall() refuses.
  mUsable = mRead && mClose && mReset && mGetFileCount && mGetCurrentFile && mCanReadField && mSeqLengthField &&
            mSeqStartPosField && mSizeField && mBufferField && mDoneField;
  if (!mUsable) return;
  mDone = false;
  mSequenceEnd = false;
}

JavaReader::~JavaReader() {
  // Must run in this destructor: once the base destructor starts, closeSource() no longer resolves
  // to this class's override.
  close();
  if (mClass != nullptr) mEnv->DeleteLocalRef(mClass);
}

bool JavaReader::threw() {
  // Clears the exception as well as reporting it, because most JNI functions may not be called
  // while one is pending.
  if (!mEnv->ExceptionCheck()) return false;
  mEnv->ExceptionClear();
  return true;
}

bool JavaReader::canCall() const { return mUsable && !mFailed && !mEnv->ExceptionCheck(); }

void JavaReader::endWalk() {
  mFailed = true;
  mSeqLength = 0;
  mDone = true;
  mSequenceEnd = true;
}

std::int32_t JavaReader::readNext() {
  if (!canCall()) {
    mSeqLength = 0;
    mDone = true;
    mSequenceEnd = true;
    return 0;
  }
  mEnv->CallVoidMethod(mReader, mRead);
  if (threw()) {
    endWalk();
    return 0;
  }
  mSeqLength = std::max<jint>(0, mEnv->GetIntField(mReader, mSeqLengthField));
  mSeqStartPos = mEnv->GetIntField(mReader, mSeqStartPosField);
  jint size = mEnv->GetIntField(mReader, mSizeField);
  if (size > 0) {
    auto array = static_cast<jbyteArray>(mEnv->GetObjectField(mReader, mBufferField));
    if (array == nullptr) {
      size = 0;
    } else {
      // The smallest of three limits wins: a reported size of 5000 with a capacity of 4096 and a
      // Java array of 3000 copies 3000 bytes.
      size = std::min<jint>({size, static_cast<jint>(mBufferSize), mEnv->GetArrayLength(array)});
      if (size > 0) mEnv->GetByteArrayRegion(array, 0, size, reinterpret_cast<jbyte*>(mBuffer.get()));
      if (threw()) size = 0;
      mEnv->DeleteLocalRef(array);
    }
  } else {
    size = 0;
  }
  mSequenceEnd = mEnv->GetBooleanField(mReader, mCanReadField) != 1;
  // The end comes from Java's flag, not from the chunk size, so a return of 0 alone does not mean
  // that the walk is over.
  mDone = mEnv->GetBooleanField(mReader, mDoneField) == 1;
  return size;
}

std::int32_t JavaReader::fileCount() {
  if (!canCall()) return 0;
  const jint count = mEnv->CallIntMethod(mReader, mGetFileCount);
  if (threw()) {
    endWalk();
    return 0;
  }
  return std::max<jint>(0, count);
}

std::int32_t JavaReader::currentFile() {
  if (!canCall()) return 0;
  const jint file = mEnv->CallIntMethod(mReader, mGetCurrentFile);
  if (threw()) {
    endWalk();
    return 0;
  }
  return file;
}

void JavaReader::closeSource() {
  if (!canCall()) return;
  mEnv->CallVoidMethod(mReader, mClose);
  if (threw()) mFailed = true;
}

void JavaReader::resetSource() {
  // A reset tries again after a failed call.
  if (!mUsable || mEnv->ExceptionCheck()) return;
  mEnv->CallVoidMethod(mReader, mReset);
  mFailed = threw();
}

}  // namespace tavrel::jni
