// Java "HFPSResult" objects built from the sites of a false priming finder; shared by the
// HFPSExpert natives and the search engine's priming-site query.
#pragma once

#include <jni.h>

#include "priming/hfps_expert.h"

namespace tavrel::jni {

// An HFPSResult[] of the finder's first `kept` sites (null when the JVM could not build it).
jobjectArray resultsOf(JNIEnv* env, const HFPSExpert& finder, int kept);
// new HFPSResult(aligned oligo, aligned target, score, first position, second position) of
// the finder's first site, or null.
jobject firstResultOf(JNIEnv* env, const HFPSExpert& finder);

}  // namespace tavrel::jni
