// Natives of the Java test class MarkingTestSupport (test-only library): they build the
// engine state that marking, best results, statistics and region exports read (results in
// the set list, scores, counters, per-file statistics, the covered region) and show where
// the members of each result live afterwards.
#include <array>
#include <vector>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "template/search_statistics.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The oligo of database-export record `index`; null for -1, and `ok` false for an index that
// names no record.
Oligo* recordOligo(SearchExpert& e, jint index, bool& ok) {
  if (index == -1) return nullptr;
  OwnedList<TDBExport*>& records = e.dbExport();
  if (!records || index < 0 || index >= records->count()) {
    ok = false;
    return nullptr;
  }
  auto* node = records->head();
  for (jint i = 0; i < index; ++i) node = node->mNext;
  if (node->mElement->mOligo == nullptr) ok = false;
  return node->mElement->mOligo;
}

// The values of an int array; nothing for null.
std::optional<std::vector<std::int32_t>> intValues(JNIEnv* env, jintArray array) {
  if (array == nullptr) return std::nullopt;
  const jsize n = env->GetArrayLength(array);
  std::vector<jint> buffer(static_cast<std::size_t>(n));
  if (n > 0) env->GetIntArrayRegion(array, 0, n, buffer.data());
  return std::vector<std::int32_t>(buffer.begin(), buffer.end());
}

// Where an oligo lives: {list code, index in that list}. Lists: 0 upper primers, 1 lower
// primers, 2 upper probes, 3 lower probes, 4 upper earlier primers, 5 lower earlier primers;
// {-1, -1} for an empty slot, {-2, -2} for an oligo in none of the lists.
std::array<jint, 2> locate(SearchExpert& e, const Oligo* o) {
  if (o == nullptr) return {-1, -1};
  const std::array<List<Oligo*>*, 6> lists = {
      e.strand(true).mPrimers.get(), e.strand(false).mPrimers.get(),        e.strand(true).mProbes.get(),
      e.strand(false).mProbes.get(), e.strand(true).mEarlierPrimers.get(), e.strand(false).mEarlierPrimers.get()};
  for (jint code = 0; code < 6; ++code) {
    if (lists[static_cast<std::size_t>(code)] == nullptr) continue;
    jint index = 0;
    for (auto* node = lists[static_cast<std::size_t>(code)]->head(); node != nullptr; node = node->mNext, ++index)
      if (node->mElement == o) return {code, index};
  }
  return {-2, -2};
}

}  // namespace

// Appends a Pair (tuple false; i3, i4 unused) or a Tuple of the oligos of database-export
// records i1..i4 (-1: none) with the score to the set list; false when an index names no
// record.
TAVREL_NATIVE(jboolean)
Java_MarkingTestSupport_appendSet(JNIEnv* env, jclass, jobject searchExpert, jboolean tuple, jint i1, jint i2,
                                  jint i3, jint i4, jshort score) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return JNI_FALSE;
    bool ok = true;
    Oligo* upper = recordOligo(*engine, i1, ok);
    Oligo* lower = recordOligo(*engine, i2, ok);
    Oligo* upperProbe = isTrue(tuple) ? recordOligo(*engine, i3, ok) : nullptr;
    Oligo* lowerProbe = isTrue(tuple) ? recordOligo(*engine, i4, ok) : nullptr;
    if (!ok) return JNI_FALSE;
    Set* set = nullptr;
    if (isTrue(tuple)) {
      auto* t = new Tuple();
      t->mUpper = upper;
      t->mLower = lower;
      t->mUpperProbe = upperProbe;
      t->mLowerProbe = lowerProbe;
      t->mScore = score;
      set = t;
    } else {
      auto* p = new Pair();
      p->mUpper = upper;
      p->mLower = lower;
      p->mScore = score;
      set = p;
    }
    if (!engine->sets()) engine->sets().reset(new List<Set*>());
    engine->sets()->append(set);
    return JNI_TRUE;
  });
}

// Per result of the set list, in order: kind (0 pair, 1 tuple), then {list code, index} of
// the upper, lower, upper-probe and lower-probe members (see `locate`); null without a list.
TAVREL_NATIVE(jintArray)
Java_MarkingTestSupport_setMembers(JNIEnv* env, jclass, jobject searchExpert) {
  return guarded<jintArray>(nullptr, [&]() -> jintArray {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr || !engine->sets()) return nullptr;
    std::vector<jint> values;
    for (auto* node = engine->sets()->head(); node != nullptr; node = node->mNext) {
      const Oligo* members[4] = {nullptr, nullptr, nullptr, nullptr};
      jint kind = -1;
      if (auto* p = asPair(node->mElement)) {
        kind = 0;
        members[0] = p->mUpper;
        members[1] = p->mLower;
      } else if (auto* t = asTuple(node->mElement)) {
        kind = 1;
        members[0] = t->mUpper;
        members[1] = t->mLower;
        members[2] = t->mUpperProbe;
        members[3] = t->mLowerProbe;
      }
      values.push_back(kind);
      for (const Oligo* o : members) {
        const std::array<jint, 2> at = locate(*engine, o);
        values.push_back(at[0]);
        values.push_back(at[1]);
      }
    }
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    if (array != nullptr && !values.empty())
      env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
  });
}

// Sets the score of the oligo of database-export record `index`; false when there is none.
TAVREL_NATIVE(jboolean)
Java_MarkingTestSupport_setScore(JNIEnv* env, jclass, jobject searchExpert, jint index, jfloat score) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return JNI_FALSE;
    bool ok = index >= 0;
    Oligo* o = recordOligo(*engine, index, ok);
    if (!ok || o == nullptr) return JNI_FALSE;
    o->mScore = score;
    return JNI_TRUE;
  });
}

// One strand's examined-candidate count and sub-search counters (null: none).
TAVREL_NATIVE(void)
Java_MarkingTestSupport_setCounters(JNIEnv* env, jclass, jobject searchExpert, jboolean upper, jint found,
                                    jintArray subsearchHits) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return;
    StrandState& st = engine->strand(isTrue(upper));
    st.mFound = found;
    st.mSubsearchHits = intValues(env, subsearchHits).value_or(std::vector<std::int32_t>{});
  });
}

// The candidate-test count and the set-test counters (null: none).
TAVREL_NATIVE(void)
Java_MarkingTestSupport_setSetCounters(JNIEnv* env, jclass, jobject searchExpert, jint checked,
                                       jintArray setTestCounts) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return;
    engine->pairTests() = checked;
    engine->setTestCounts() = intValues(env, setTestCounts).value_or(std::vector<std::int32_t>{});
  });
}

// One strand's per-file statistics of a kind (0 other files, 1 consensus primers, 2
// consensus probes); null: none.
TAVREL_NATIVE(void)
Java_MarkingTestSupport_setFileStatistics(JNIEnv* env, jclass, jobject searchExpert, jint kind, jboolean upper,
                                          jintArray values) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr || kind < 0 || kind > 2) return;
    fileStatistics(engine->strand(isTrue(upper)), static_cast<FileStatistics>(kind)) =
        intValues(env, values).value_or(std::vector<std::int32_t>{});
  });
}

// The covered region of the cover mode from a flat start/end list; null: none.
TAVREL_NATIVE(void)
Java_MarkingTestSupport_setCovered(JNIEnv* env, jclass, jobject searchExpert, jintArray covered) {
  guardedVoid([&] {
    SearchExpert* engine = searchEngineOf(env, searchExpert);
    if (engine == nullptr) return;
    std::optional<std::vector<std::int32_t>> values = intValues(env, covered);
    CoverState& c = engine->coverState();
    if (!values) {
      c.mCovered.reset();
      return;
    }
    Region region;
    for (std::size_t i = 0; i + 1 < values->size(); i += 2) region.addInterval((*values)[i], (*values)[i + 1]);
    c.mCovered = std::move(region);
  });
}
