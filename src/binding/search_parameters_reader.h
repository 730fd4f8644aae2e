// Reading the search engine's parameters from the Java side.
//
// Every field is looked up by its literal name and JNI signature on every call and read in
// the order the engine's setup defines; nothing else is read and nothing is written. The
// values go into the plain records of the core (`SearchSetup`, `AdjustableParams`,
// `MplxParams`), which the engine then takes over.
#pragma once

#include <jni.h>

#include <string>

#include "search/search_expert.h"

namespace tavrel::jni {

// The static constants of the Java class "Parameters" (method, sub-search and set-test
// codes) and the document class's "INTERRUPT_" bits, stored as the process-wide codes.
void readSearchConstants(JNIEnv* env, jobject document);

// One setup from the document: its own fields, "mRanges", "mParameters", the target Tm,
// the graphs (full setup), the constraint texts and "isDegenerate". Stores the constants
// first, since the reading itself depends on them.
SearchSetup readSearchParameters(JNIEnv* env, jobject document, bool fullSetup);

// One strand's limits from its strand parameters object ("mUpperStrandSearchParamsRef" or
// "mLowerStrandSearchParamsRef"), after fetching the document's "mParameters"; for an siRNA
// search, and when the Parameters switch "mConstrSiRNAProbe" is on, also the object's siRNA
// constraint texts. `ok` is false when the document has no such object.
struct AdjustableRead {
  bool ok = false;
  AdjustableParams params{};
  bool siRNAConstraints = false;
  std::string fivePrime;
  std::string threePrime;
};
AdjustableRead readAdjustableParams(JNIEnv* env, jobject document, bool upper, bool siRNAMethod);

// The limits that score single oligos without a strand parameters object, from the
// Parameters object ("mMaxOligoLength" ... "mTmRange"; not "m3LoopLim"), and the four
// multiplex Tm values of the same object.
struct ScoringRead {
  bool ok = false;
  AdjustableParams params{};
  float primerProbeDiff = 0.0f, primerProbeDiffRange = 0.0f;
  float loopPrimersDiff = 0.0f, loopPrimersDiffRange = 0.0f;
};
ScoringRead readScoringParams(JNIEnv* env, jobject document);

// "mMplxParamsRef" into `out`, and its "mMaxProdLen" into maxProdLen; false without the
// object.
bool readMplxParams(JNIEnv* env, jobject document, MplxParams& out, std::int32_t& maxProdLen);

}  // namespace tavrel::jni
