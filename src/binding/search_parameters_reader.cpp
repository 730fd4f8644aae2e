/*
 * Copies search settings out of Java objects into plain C++ records through JNI. One small
 * accessor class does the instance field lookups, and a missing object or field turns into zero,
 * null or empty text instead of an error. The full setup reader refreshes the process-wide codes
 * before it interprets the method and the sub-search switches, then works through the document and
 * the objects it refers to. The other readers fill smaller records from a single object and report
 * whether that object was there. Local references are released along the way, and a Java exception
 * thrown by a called getter is left pending and flagged in the result.
 */
#include "binding/search_parameters_reader.h"

#include <string_view>
#include <type_traits>
#include <vector>

#include "binding/jni_util.h"

namespace tavrel::jni {

namespace {

// Field access by name on one object, its class looked up once per object.
class Fields {
 public:
  // A null object is accepted: the class stays null, each lookup then fails, and the getters
  // return zero, false, null or empty text. Callers can therefore read through a missing object
  // without testing for it first.
  Fields(JNIEnv* env, jobject object) : mEnv(env), mObject(object) {
    if (object != nullptr) mClass = env->GetObjectClass(object);
  }
  // Releases only the class reference made in the constructor. The object belongs to the caller,
  // who may delete it while this accessor is still in scope as long as no getter is called
  // afterwards.
  ~Fields() {
    if (mClass) mEnv->DeleteLocalRef(mClass);
  }
  // A copy would hold the same class reference and delete it a second time.
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;

  bool ok() const { return mClass != nullptr; }
  // Borrowed: the reference is deleted with this accessor, so callers must neither delete nor keep
  // it.
  jclass cls() const { return mClass; }

  // Each getter first lets id() store the field ID in mId and then reads through it. The signature
  // has to match the Java declaration exactly: a Java short asked for with getInt is looked up as
  // "I", is not found, and reads as 0.
  jint getInt(const char* name) { return id(name, "I") ? mEnv->GetIntField(mObject, mId) : 0; }
  jfloat getFloat(const char* name) { return id(name, "F") ? mEnv->GetFloatField(mObject, mId) : 0.0f; }
  jshort getShort(const char* name) { return id(name, "S") ? mEnv->GetShortField(mObject, mId) : 0; }
  jbyte getByte(const char* name) { return id(name, "B") ? mEnv->GetByteField(mObject, mId) : 0; }
  bool getBool(const char* name) { return id(name, "Z") && isTrue(mEnv->GetBooleanField(mObject, mId)); }
  // A local reference the caller deletes.
  jobject getObject(const char* name, const char* signature) {
    return id(name, signature) ? mEnv->GetObjectField(mObject, mId) : nullptr;
  }

  // A Java string field as modified UTF-8 bytes; empty for null.
  std::string getText(const char* name) {
    auto string = static_cast<jstring>(getObject(name, "Ljava/lang/String;"));
    std::string text;
    if (string != nullptr) {
      const char* chars = mEnv->GetStringUTFChars(string, nullptr);
      if (chars != nullptr) {
        // The length is counted in encoded bytes, not characters, so a single accented letter such
        // as é contributes 2. If the characters could not be obtained, this step is skipped and
        // the text stays empty.
        text.assign(chars, static_cast<std::size_t>(mEnv->GetStringUTFLength(string)));
        mEnv->ReleaseStringUTFChars(string, chars);
      }
      mEnv->DeleteLocalRef(string);
    }
    return text;
  }

 private:
  // Leaves its result in mId for the getter that called it. With a null class no lookup is made
  // and the answer is false.
  bool id(const char* name, const char* signature) {
    mId = mClass ? mEnv->GetFieldID(mClass, name, signature) : nullptr;
    // A field the caller's class lacks reads as zero (the lookup's error is dropped so that
    // the reading may go on).
    if (mId == nullptr && mEnv->ExceptionCheck()) mEnv->ExceptionClear();
    return mId != nullptr;
  }
  JNIEnv* mEnv;
  jobject mObject;
  jclass mClass = nullptr;
  // Scratch space overwritten by each lookup, valid only for the read that directly follows.
  jfieldID mId = nullptr;
};

// Picks the getter, and with it the JNI signature, from the C++ type in a parameter list. Types
// other than float, int16 and bool fall through to getInt, so a byte field must be read with
// getByte directly, as the search method is.
template <typename T>
T read(Fields& f, const char* name) {
  if constexpr (std::is_same_v<T, float>) return f.getFloat(name);
  else if constexpr (std::is_same_v<T, std::int16_t>) return f.getShort(name);
  else if constexpr (std::is_same_v<T, bool>) return f.getBool(name);
  else return f.getInt(name);
}

// A constant that the class lacks gives 0, which the caller cannot tell from a constant whose
// value is 0.
jbyte staticByte(JNIEnv* env, jclass cls, const char* name) {
  jfieldID id = env->GetStaticFieldID(cls, name, "B");
  if (id == nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return id ? env->GetStaticByteField(cls, id) : 0;
}
jint staticInt(JNIEnv* env, jclass cls, const char* name) {
  jfieldID id = env->GetStaticFieldID(cls, name, "I");
  if (id == nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return id ? env->GetStaticIntField(cls, id) : 0;
}

// Copies the elements out, so nothing stays pinned and the caller still owns the array reference.
// T must have the size of the Java element because the data is written through a cast pointer.
// Only int and short arrays have a copy branch; another array type would need its own, or the
// result would hold just zeros.
template <typename Array, typename T>
std::vector<T> copyArray(JNIEnv* env, Array array) {
  std::vector<T> values;
  if (array == nullptr) return values;
  const jsize n = env->GetArrayLength(array);
  values.resize(static_cast<std::size_t>(n));
  if (n <= 0) return values;
  if constexpr (std::is_same_v<Array, jintArray>)
    env->GetIntArrayRegion(array, 0, n, reinterpret_cast<jint*>(values.data()));
  else if constexpr (std::is_same_v<Array, jshortArray>)
    env->GetShortArrayRegion(array, 0, n, reinterpret_cast<jshort*>(values.data()));
  return values;
}

// "mValues" of a graph or "mTable" of a frequency table.
std::vector<std::int16_t> shortArrayField(JNIEnv* env, Fields& object, const char* name) {
  auto array = static_cast<jshortArray>(object.getObject(name, "[S"));
  std::vector<std::int16_t> values = copyArray<jshortArray, std::int16_t>(env, array);
  if (array) env->DeleteLocalRef(array);
  return values;
}

}  // namespace

void readSearchConstants(JNIEnv* env, jobject document) {
  // Starts from the current codes so that a group which cannot be read keeps its values: the
  // Parameters codes when that class is not found, the interrupt bits when the document is null. A
  // single constant missing from a class that does exist is different and becomes 0.
  SearchCodeTable codes = loadSearchCodes();
  jclass parameters = env->FindClass("Parameters");
  if (parameters != nullptr) {
    // One index selects both the Java name and the slot it fills, so the name tables must keep the
    // order of the code arrays. The same holds for the sub-search, set-test and interrupt loops.
    for (int i = 0; i < kMethodCount; ++i)
      codes.methods[static_cast<std::size_t>(i)] = staticByte(env, parameters, kMethodNames[static_cast<std::size_t>(i)]);
    for (int i = 0; i < kSubsearchCount; ++i)
      codes.subsearches[static_cast<std::size_t>(i)] =
          staticByte(env, parameters, kSubsearchNames[static_cast<std::size_t>(i)]);
    codes.numberOfSubsearches = staticByte(env, parameters, "NUMBER_OF_SUBSEARCHES");
    for (int i = 0; i < kSetTestCount; ++i)
      codes.setTests[static_cast<std::size_t>(i)] = staticByte(env, parameters, kSetTestNames[static_cast<std::size_t>(i)]);
    codes.numberOfSetTests = staticByte(env, parameters, "NUMBER_OF_SET_TESTS");
    env->DeleteLocalRef(parameters);
  } else {
    env->ExceptionClear();  // NoClassDefFoundError: keep the codes as they were
  }
  if (document != nullptr) {
    jclass documentClass = env->GetObjectClass(document);
    for (int i = 0; i < kInterruptCount; ++i)
      codes.interrupts[static_cast<std::size_t>(i)] =
          staticInt(env, documentClass, kInterruptNames[static_cast<std::size_t>(i)]);
    env->DeleteLocalRef(documentClass);
  }
  // Stored once, after all groups are read, rather than code by code.
  storeSearchCodes(codes);
}

// The numbered steps depend on each other: the method selects field names, the sub-search switches
// decide which graphs and tables are fetched, and a missing graph can change a switch. A null
// document returns the setup as constructed. When the failed flag is set here, a Java exception is
// pending and the caller should go back to Java without further ordinary JNI calls.
SearchSetup readSearchParameters(JNIEnv* env, jobject document, bool fullSetup) {
  SearchSetup setup;
  SearchParameters& p = setup.params;
  Fields doc(env, document);
  if (!doc.ok()) return setup;

  // 1. The document's own values.
  p.mSeqStartPos = doc.getInt("mSeqStartPos");
  p.mGCContent = doc.getFloat("mGCContent");
  p.mInBackground = doc.getBool("mInBackground");

  // 2. The constants.
  readSearchConstants(env, document);

  // 3. Windows, product limits and the selected region.
  {
    // Without a ranges object all the windows and limits below read as 0 and the region switch as
    // false, so the selected region is not fetched either.
    jobject rangesObject = doc.getObject("mRanges", "LRanges;");
    Fields ranges(env, rangesObject);
    p.mStartU = ranges.getInt("mStartU");
    p.mEndU = ranges.getInt("mEndU");
    p.mStartL = ranges.getInt("mStartL");
    p.mEndL = ranges.getInt("mEndL");
    p.mMinProdLen = ranges.getInt("mMinProdLen");
    p.mMaxProdLen = ranges.getInt("mMaxProdLen");
    p.mUseSelReg = ranges.getBool("mUseSelReg");
    if (rangesObject) env->DeleteLocalRef(rangesObject);
    if (p.mUseSelReg) {
      auto region = static_cast<jintArray>(doc.getObject("mSelectedRegion", "[I"));
      if (region != nullptr) {
        setup.selectedRegion = copyArray<jintArray, std::int32_t>(env, region);
        env->DeleteLocalRef(region);
      }
    }
  }

  // Kept until the constraint texts have been read, because the sub-search array and the frequency
  // table come from it too. If it is null, the values read through it are zero and the setup still
  // continues.
  jobject parametersObject = doc.getObject("mParameters", "LParameters;");
  Fields par(env, parametersObject);

  // 4. Method, result limit, acceptable values, weights, caps and penalties.
  p.mSearchMethod = par.getByte("mSearchMethod");
  p.mNumOfResultsPerFile = par.getInt("mNumOfResultsPerFile");
  // Nested searches take the gap values from the PrimersGap fields, other methods from the
  // PrimerProbeGap fields. Both end up in the same PrimersGap members, so later code needs no
  // distinction.
  const bool nested = isMethod(p.mSearchMethod, Method::NestedPrimers);
// The list entry's name serves as both the C++ member and the Java field name. Renaming an entry
// on one side only still compiles against a renamed member, but the lookup fails quietly and the
// value becomes 0.
#define TAVREL_READ(type, name, def, unit, meaning) p.name = read<type>(par, #name);
  TAVREL_OK_FLOATS(TAVREL_READ)
  TAVREL_OK_INTS(TAVREL_READ)
  p.mOK_PrimersGap = par.getInt(nested ? "mOK_PrimersGap" : "mOK_PrimerProbeGap");
  TAVREL_SCORE_WEIGHTS(TAVREL_READ)
  TAVREL_PENALTY_CAPS(TAVREL_READ)
  p.mMaxPenalty_PrimersGap = par.getShort(nested ? "mMaxPenalty_PrimersGap" : "mMaxPenalty_PrimerProbeGap");
  TAVREL_PENALTIES(TAVREL_READ)
  p.mPenalty_PrimersGap = par.getFloat(nested ? "mPenalty_PrimersGap" : "mPenalty_PrimerProbeGap");

  // 5. The target Tm.
  if (p.mInBackground) {
    // Only one of the two temperatures is filled: this one in the background case, mTargetTm
    // otherwise. The other keeps its initial value.
    p.mBatchOligoTm = par.getFloat("mBatchOligoTm");
  } else {
    jobject thresholds = doc.getObject("mThresholds", "LThresholds;");
    if (thresholds != nullptr) {
      jclass cls = env->GetObjectClass(thresholds);
      jmethodID getMedium = env->GetMethodID(cls, "getMedium", "()F");
      if (getMedium == nullptr && env->ExceptionCheck()) env->ExceptionClear();
      if (getMedium) p.mTargetTm = env->CallFloatMethod(thresholds, getMedium);
      // Remembered before the clean-up because deleting local references is permitted while an
      // exception is pending, whereas the field reads that follow are not. That is why a throw
      // ends the setup here.
      const bool threw = env->ExceptionCheck();
      env->DeleteLocalRef(cls);
      env->DeleteLocalRef(thresholds);
      if (threw) {
        // The caller's method threw: the exception stays pending for Java, the setup ends.
        if (parametersObject) env->DeleteLocalRef(parametersObject);
        setup.failed = true;
        return setup;
      }
    }
  }

  // 6. Conditions and limits.
  TAVREL_SEARCH_VALUES(TAVREL_READ)
  // 7. Switches; the inverse search only for the compatible-pair methods outside cover mode.
#define TAVREL_READ_SWITCH(type, name, def, unit, meaning) \
  if (std::string_view(#name) != "mInverse") p.name = read<type>(par, #name);
  TAVREL_SEARCH_SWITCHES(TAVREL_READ_SWITCH)
#undef TAVREL_READ_SWITCH
#undef TAVREL_READ
  p.mInverse = isCompatiblePairMethod(p.mSearchMethod) && !p.mCover && par.getBool("mInverse");

  // 11. Sub-search switches (an element is on only when the Java value is true).
  {
    auto array = static_cast<jbooleanArray>(par.getObject("mSubsearches", "[Z"));
    if (array != nullptr) {
      const jsize n = env->GetArrayLength(array);
      // jboolean is a byte-sized type, so this vector has contiguous storage that JNI can fill,
      // which a vector of bool does not offer.
      std::vector<jboolean> values(static_cast<std::size_t>(n));
      if (n > 0) env->GetBooleanArrayRegion(array, 0, n, values.data());
      p.mSubsearches.resize(values.size());
      for (std::size_t i = 0; i < values.size(); ++i) p.mSubsearches[i] = isTrue(values[i]);
      env->DeleteLocalRef(array);
    }
  }

  // 12. Graphs of a full setup.
  if (fullSetup) {
    if (p.subsearchOn(Subsearch::GCClamp) || p.subsearchOn(Subsearch::ThreeEndStability) ||
        p.subsearchOn(Subsearch::FiveEndStability)) {
      jobject graph = doc.getObject("mInternalStability", "LGraphDescr;");
      Fields g(env, graph);
      if (g.ok()) setup.internalStability = shortArrayField(env, g, "mValues");
      if (graph) env->DeleteLocalRef(graph);
    }
    if (p.subsearchOn(Subsearch::FrequentOligos)) {
      jobject graph = doc.getObject("mFrequencies", "LGraphDescr;");
      // A full setup without a frequency graph turns the sub-search off, which also makes step 13
      // skip the table. For example, a full Beacons setup with null mFrequencies reads neither
      // source.
      if (graph == nullptr) {
        p.setSubsearch(Subsearch::FrequentOligos, false);
      } else {
        Fields g(env, graph);
        setup.frequencyOligoLength = g.getInt("mOligoLength");
        setup.frequencies = shortArrayField(env, g, "mValues");
        env->DeleteLocalRef(graph);
      }
    }
  }
  // 13. The k-mer frequency table.
  if (p.subsearchOn(Subsearch::FrequentOligos) && (!fullSetup || isMethod(p.mSearchMethod, Method::Beacons))) {
    // Reached by a setup that is not full, or by a full one for Beacons, which then holds both the
    // graph and the table. Unlike a missing graph, a missing table leaves the sub-search switched
    // on and the table empty.
    jobject table = par.getObject("mFrqTable", "LFrqTable;");
    Fields t(env, table);
    if (t.ok()) {
      setup.frqTableOligoLength = t.getInt("mSeqLength");
      setup.frqTable = shortArrayField(env, t, "mTable");
    }
    if (table) env->DeleteLocalRef(table);
  }

  // 15. Constraint texts, each pair when its switch is on (converted by the engine).
#define TAVREL_READ_CONSTRAINT(flag, five, three) \
  p.flag = par.getBool(#flag);                    \
  if (p.flag) {                                   \
    p.five = par.getText(#five);                  \
    p.three = par.getText(#three);                \
  }
  TAVREL_CONSTRAINTS(TAVREL_READ_CONSTRAINT)
#undef TAVREL_READ_CONSTRAINT
  if (parametersObject) env->DeleteLocalRef(parametersObject);

  // 16. Whether the template holds ambiguous letters.
  jmethodID isDegenerate = env->GetMethodID(doc.cls(), "isDegenerate", "()Z");
  if (isDegenerate == nullptr && env->ExceptionCheck()) env->ExceptionClear();
  if (isDegenerate) setup.degenerate = isTrue(env->CallBooleanMethod(document, isDegenerate));
  // Catches an exception thrown by isDegenerate and leaves it pending for Java.
  if (env->ExceptionCheck()) setup.failed = true;
  return setup;
}

AdjustableRead readAdjustableParams(JNIEnv* env, jobject document, bool upper, bool siRNAMethod) {
  AdjustableRead result;
  Fields doc(env, document);
  if (!doc.ok()) return result;
  jobject parametersObject = doc.getObject("mParameters", "LParameters;");
  jobject object = doc.getObject(upper ? "mUpperStrandSearchParamsRef" : "mLowerStrandSearchParamsRef",
                                 "Ljava/lang/Object;");
  {
    // The inner block ends the accessor before its object is deleted. The ok flag says only that
    // the strand object exists; fields it lacks still read as zero.
    Fields f(env, object);
    if (f.ok()) {
      result.ok = true;
#define TAVREL_READ(type, name, def, unit, meaning) result.params.name = read<type>(f, #name);
      TAVREL_ADJUSTABLE_PARAMS(TAVREL_READ)
#undef TAVREL_READ
      if (siRNAMethod) {
        // The switch is in the Parameters object, while the two texts come from the strand object.
        // When the switch is off, the texts stay empty and siRNAConstraints stays false.
        Fields par(env, parametersObject);
        if (par.getBool("mConstrSiRNAProbe")) {
          result.siRNAConstraints = true;
          result.fivePrime = f.getText("m5SiRNAProbe");
          result.threePrime = f.getText("m3SiRNAProbe");
        }
      }
    }
  }
  if (object) env->DeleteLocalRef(object);
  if (parametersObject) env->DeleteLocalRef(parametersObject);
  return result;
}

ScoringRead readScoringParams(JNIEnv* env, jobject document) {
  ScoringRead r;
  Fields doc(env, document);
  if (!doc.ok()) return r;
  jobject parametersObject = doc.getObject("mParameters", "LParameters;");
  {
    Fields f(env, parametersObject);
    if (f.ok()) {
      r.ok = true;
      // The members are named one by one instead of through the shared parameter list, so a limit
      // added to that list is not read here until a line is added. Members not named keep their
      // initial value.
      AdjustableParams& a = r.params;
      a.mMaxOligoLength = f.getInt("mMaxOligoLength");
      a.mMinOligoLength = f.getInt("mMinOligoLength");
      a.mFPEff = f.getInt("mFPEff");
      a.mConsensusEff = f.getInt("mConsensusEff");
      a.mHomology = f.getInt("mHomology");
      a.mConsensusHomology = f.getInt("mConsensusHomology");
      a.mMSeqRepeats = f.getInt("mMSeqRepeats");
      a.mDSeqRepeats = f.getInt("mDSeqRepeats");
      a.mMaxLenOfRepeatedSequence = f.getInt("mMaxLenOfRepeatedSequence");
      a.mFrqThreshold = f.getInt("mFrqThreshold");
      a.mMaxNumberOfGBases = f.getInt("mMaxNumberOfGBases");
      a.m3DimLim = f.getFloat("m3DimLim");
      a.mDimLim = f.getFloat("mDimLim");
      a.mLoopLim = f.getFloat("mLoopLim");
      a.mGCClamp = f.getFloat("mGCClamp");
      a.m3Stability = f.getFloat("m3Stability");
      a.m3StabilityRange = f.getFloat("m3StabilityRange");
      a.m5Stability = f.getFloat("m5Stability");
      a.m5StabilityRange = f.getFloat("m5StabilityRange");
      a.mSiRNAStability = f.getFloat("mSiRNAStability");
      a.mSiRNAStabilityRange = f.getFloat("mSiRNAStabilityRange");
      a.mTmRange = f.getFloat("mTmRange");
      r.primerProbeDiff = f.getFloat("mPrimerProbeDiff");
      r.primerProbeDiffRange = f.getFloat("mPrimerProbeDiffRange");
      r.loopPrimersDiff = f.getFloat("mLoopPrimersDiff");
      r.loopPrimersDiffRange = f.getFloat("mLoopPrimersDiffRange");
    }
  }
  if (parametersObject) env->DeleteLocalRef(parametersObject);
  return r;
}

// On false, neither out nor maxProdLen has been touched, so the caller's earlier values remain.
bool readMplxParams(JNIEnv* env, jobject document, MplxParams& out, std::int32_t& maxProdLen) {
  Fields doc(env, document);
  if (!doc.ok()) return false;
  jobject object = doc.getObject("mMplxParamsRef", "Ljava/lang/Object;");
  Fields f(env, object);
  // Taken before the object reference is released, since it decides both the reading and the
  // return value.
  const bool ok = f.ok();
  if (ok) {
#define TAVREL_READ(type, name, def, unit, meaning) out.name = read<type>(f, #name);
    TAVREL_MPLX_PARAMS(TAVREL_READ)
#undef TAVREL_READ
    maxProdLen = f.getInt("mMaxProdLen");
  }
  if (object) env->DeleteLocalRef(object);
  return ok;
}

}  // namespace tavrel::jni
