// The engine's reader of other sequence files over the application's Java "SetReader".
//
// Construction, in this order: FindClass "SetReader"; the static int "BUFFER_SIZE"; one call
// of getFileCount(); the chunk buffer; the reader's "mOffset"; then the methods "read" "()V",
// "close" "()V", "reset" "()V", "getFileCount" "()I", "getCurrentFile" "()I" and the fields
// "mCanRead" "Z", "mSeqLength" "I", "mSeqStartPos" "I", "mSize" "I", "mBuffer" "[B",
// "mDone" "Z". Each readNext calls read(), takes "mSeqLength", "mSeqStartPos" and "mSize",
// copies the chunk out of "mBuffer" (GetByteArrayRegion) when the size is positive, and then
// sets sequenceEnd() from "mCanRead" being false and isDone() from "mDone" being 1.
// fileCount() and currentFile() ask Java on every call. close() calls Java's close() only
// when the reader is not done yet; reset() closes, then calls Java's reset().
//
// What Java hands over is checked so that nothing is read or written out of bounds:
// - "BUFFER_SIZE" below 0 counts as 0 and above kMaxBufferSize (64 MiB) as kMaxBufferSize;
// - "mOffset" is clamped into 0 .. bufferSize() - 1 (0 when the buffer size is 0);
// - a chunk size above bufferSize() or above the length of "mBuffer" is cut to the smaller
//   of the two (the letters Java really holds, up to the capacity); a negative size, or a
//   null "mBuffer", gives an empty chunk (readNext returns 0 and copies nothing);
// - a negative "mSeqLength" reads as 0, a negative file count as 0; "mSeqStartPos" and
//   getCurrentFile() are passed on as Java gives them.
// A null reader object, one that is not a "SetReader", or a failed lookup makes a reader that
// is done from the start and never calls Java. A Java exception thrown by one of the
// reader's methods is cleared and ends the walk (the reader reports done, delivers nothing
// more and calls Java no further until a reset), so the rest of the native runs with no
// exception pending; when an exception is already pending the reader makes no Java call.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>

#include "template/reader.h"

namespace tavrel::jni {

class JavaReader : public Reader {
 public:
  static constexpr std::int32_t kMaxBufferSize = 64 * 1024 * 1024;

  JavaReader(JNIEnv* env, jobject reader);
  ~JavaReader() override;

  std::int32_t readNext() override;
  const char* buffer() const override { return mBuffer ? mBuffer.get() : ""; }
  std::int32_t fileCount() override;
  std::int32_t currentFile() override;

  // False when the reader object could not be bound (see above).
  bool usable() const { return mUsable; }
  // getFileCount() as called at construction.
  std::int32_t initialFileCount() const { return mFileCount; }

 protected:
  void closeSource() override;
  void resetSource() override;

 private:
  // True (after clearing it) when the last Java call threw.
  bool threw();
  // Whether a Java call may be made now: the reader is bound and no exception is pending.
  bool canCall() const;
  void endWalk();

  JNIEnv* mEnv;
  std::unique_ptr<char[]> mBuffer;
  std::int32_t mFileCount = 0;
  jobject mReader;
  jclass mClass = nullptr;
  jmethodID mRead = nullptr;
  jmethodID mClose = nullptr;
  jmethodID mReset = nullptr;
  jmethodID mGetFileCount = nullptr;
  jmethodID mGetCurrentFile = nullptr;
  jfieldID mCanReadField = nullptr;
  jfieldID mSeqLengthField = nullptr;
  jfieldID mSeqStartPosField = nullptr;
  jfieldID mSizeField = nullptr;
  jfieldID mBufferField = nullptr;
  jfieldID mDoneField = nullptr;
  bool mUsable = false;
  bool mFailed = false;  // a Java method threw; no Java calls until a reset
};

}  // namespace tavrel::jni
