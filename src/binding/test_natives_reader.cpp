// Natives of the Java test class ReaderTestSupport: they walk a reader the way the engine's
// passes do and describe every chunk, so that the Java tests can check the Java-backed reader
// and compare it with the file reader of the core.
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "binding/java_reader.h"
#include "binding/jni_util.h"
#include "template/fasta_reader.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// A walk cannot run away on a reader that never reports done.
constexpr int kMaxChunksPerPass = 100000;

// Header "buffer B offset O files N", then per pass a line "pass P" and one line per chunk:
// "SIZE file F of LENGTH from START[ end][ done] 'LETTERS'" (bytes outside printable ASCII
// as \xHH). Pass 0 resets first only when resetFirst is set, later passes always do; a pass
// reads until done or maxChunks chunks (no limit when negative). The reader is closed by
// its destructor afterwards, as at the end of a search.
std::string walk(Reader& reader, jint passes, bool resetFirst, jint maxChunks) {
  std::string out = "buffer " + std::to_string(reader.bufferSize()) + " offset " + std::to_string(reader.offset()) +
                    " files " + std::to_string(reader.fileCount()) + "\n";
  const int limit = maxChunks < 0 ? kMaxChunksPerPass : std::min<int>(maxChunks, kMaxChunksPerPass);
  for (jint pass = 0; pass < passes; ++pass) {
    if (pass > 0 || resetFirst) reader.reset();
    out += "pass " + std::to_string(pass) + "\n";
    for (int n = 0; n < limit && !reader.isDone(); ++n) {
      const std::int32_t size = reader.readNext();
      out += std::to_string(size) + " file " + std::to_string(reader.currentFile()) + " of " +
             std::to_string(reader.seqLength()) + " from " + std::to_string(reader.seqStartPos()) +
             (reader.sequenceEnd() ? " end" : "") + (reader.isDone() ? " done" : "") + " '";
      for (std::int32_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(reader.buffer()[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
          out += static_cast<char>(c);
        } else {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          out += escaped;
        }
      }
      out += "'\n";
    }
  }
  return out;
}

std::string javaString(JNIEnv* env, jstring s) {
  if (s == nullptr) return {};
  const char* chars = env->GetStringUTFChars(s, nullptr);
  if (chars == nullptr) return {};
  std::string out(chars);
  env->ReleaseStringUTFChars(s, chars);
  return out;
}

}  // namespace

// Walks a Java "SetReader" through the native reader.
TAVREL_NATIVE(jstring)
Java_ReaderTestSupport_walk(JNIEnv* env, jclass, jobject reader, jint passes, jboolean resetFirst, jint maxChunks) {
  return guarded<jstring>(nullptr, [&]() -> jstring {
    std::string out;
    {
      JavaReader javaReader(env, reader);
      out = walk(javaReader, passes, isTrue(resetFirst), maxChunks);
    }
    return env->NewStringUTF(out.c_str());
  });
}

// Walks the same files through the core's file reader; "error: MESSAGE" when it fails.
TAVREL_NATIVE(jstring)
Java_ReaderTestSupport_walkFiles(JNIEnv* env, jclass, jobjectArray paths, jint bufferSize, jint offset,
                                 jint seqStartPos, jint passes, jboolean resetFirst, jint maxChunks) {
  return guarded<jstring>(nullptr, [&]() -> jstring {
    std::vector<std::string> files;
    const jint n = paths ? env->GetArrayLength(paths) : 0;
    for (jint i = 0; i < n; ++i) {
      auto path = static_cast<jstring>(env->GetObjectArrayElement(paths, i));
      files.push_back(javaString(env, path));
      if (path) env->DeleteLocalRef(path);
    }
    std::string out;
    try {
      FastaReader reader(files, bufferSize, offset, seqStartPos);
      out = walk(reader, passes, isTrue(resetFirst), maxChunks);
    } catch (const std::exception& e) {
      out = std::string("error: ") + e.what();
    }
    return env->NewStringUTF(out.c_str());
  });
}
