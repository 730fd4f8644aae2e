// Java objects of the engine's lists: oligo arrays ("Oligo" or "ConsensusOligo"), the result
// array ("Pair", "Triple" or "Quadruple") and the document fields that hold them.
//
// Classes, constructors and field IDs are looked up once per list, never per object; local
// references are deleted as the loops go. Every loop stops at the export interrupt bit: the
// array being built is then dropped (null) and the caller is told.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

#include "pairs/list_export.h"
#include "search/search_expert.h"

namespace tavrel::jni {

inline constexpr const char* kOligoArraySig = "[LOligo;";

// Sets an object field of the document by name and signature; false (nothing set, lookup
// error cleared) when the document has no such field.
bool setDocumentField(JNIEnv* env, jobject document, const char* name, const char* sig, jobject value);
// An object field of the document (a local reference), or null.
jobject documentField(JNIEnv* env, jobject document, const char* name, const char* sig);

// Whether the export interrupt bit is set on the engine.
bool exportInterrupted(const SearchExpert& e);

// The Java array of a strand list in list order ("ConsensusOligo" objects when the engine runs
// a consensus search); `beaconProbes` marks the objects as beacon probes and takes their 3'
// end on the 3' stem. With `antisense`, each upper-strand probe gives its siRNA antisense
// strand instead (consensus alignments are turned to the lower strand in place). Null for a
// missing or empty list, and when interrupted (then `interrupted` is set).
jobjectArray oligoArray(JNIEnv* env, SearchExpert& e, const List<Oligo*>* list, bool upper, bool beaconProbes,
                        bool antisense, bool& interrupted);

// One Java oligo object for the oligo, as the array building makes it; null when a lookup
// or the allocation fails.
jobject oligoObject(JNIEnv* env, SearchExpert& e, const Oligo& o, const JavaOligoArgs& args, bool upper);

// The places of the caller's oligo objects ("pos" "I", "len" "B" of "ConsensusOligo" when the
// engine runs a consensus search, else "Oligo"): null elements and objects of another class
// are skipped; the length byte reads as 0..255.
std::vector<OligoPlace> readOligoPlaces(JNIEnv* env, const SearchExpert& e, jobjectArray oligos);

// exportPairList: "mPairs" becomes the array of the engine's results (null without any),
// each member taken from the document's oligo arrays by its index (null where the index lies
// outside the array). False when interrupted ("mPairs" is then null).
bool exportResults(JNIEnv* env, SearchExpert& e, jobject document);

}  // namespace tavrel::jni
