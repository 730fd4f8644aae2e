// Native of the Java class OpenFile: open a file with the program the desktop associates
// with it. Always returns 0; whether the opener succeeded is not reported.
#include <string>
#include <vector>

#include "binding/jni_util.h"
#include "util/desktop_open.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

#ifdef _WIN32
// The whole string in the JVM's modified UTF-8, as the "A" shell call takes it.
std::string pathBytes(JNIEnv* env, jstring path) {
  const jsize bytes = env->GetStringUTFLength(path);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  env->GetStringUTFRegion(path, 0, env->GetStringLength(path), out.data());
  return out;
}
#else
// The whole string in standard UTF-8, the encoding of file names on the desktop (modified
// UTF-8 would spell characters beyond U+FFFF, and U+0000, differently). A lone surrogate
// becomes U+FFFD.
std::string pathBytes(JNIEnv* env, jstring path) {
  const jsize length = env->GetStringLength(path);
  std::vector<jchar> units(static_cast<std::size_t>(length));
  env->GetStringRegion(path, 0, length, units.data());
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
#endif

}  // namespace

// Declared with a jobject receiver so that it serves a static or an instance method.
TAVREL_NATIVE(jint) Java_OpenFile_open(JNIEnv* env, jobject, jstring path) {
  return guarded<jint>(0, [&] {
    if (path == nullptr) return 0;
    const std::string bytes = pathBytes(env, path);
    // A path with a zero character cannot name a file; do not open a shortened one.
    if (bytes.find('\0') == std::string::npos) openWithDesktop(bytes);
    return 0;
  });
}
