// Natives of the housekeeping between and after searches: use marks (markOligos), the
// background result limit (retainBestResults), the search counters (exportStatistics,
// exportSetSearchStatistics) and the covered regions of the cover mode (exportRegions).
// The counters and regions are written into fields of the sequence document; a document
// that lacks one of them leaves that field alone.
#include <optional>
#include <vector>

#include "binding/jni_util.h"
#include "binding/search_binding.h"
#include "template/cover_regions.h"
#include "template/marking.h"
#include "template/search_statistics.h"

using namespace tavrel;
using namespace tavrel::jni;

namespace {

// The engine and its document, both present, or nothing to do.
struct Target {
  SearchExpert* engine = nullptr;
  jobject document = nullptr;
};

// Writes fields of one document object. A field the document's class lacks is skipped (the
// lookup's exception cleared); a failed array allocation leaves its OutOfMemoryError pending
// and ends the writing.
class DocumentWriter {
 public:
  DocumentWriter(JNIEnv* env, jobject document) : mEnv(env), mDocument(document) {
    mClass = env->GetObjectClass(document);
  }
  ~DocumentWriter() {
    if (mClass != nullptr) mEnv->DeleteLocalRef(mClass);
  }
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  bool usable() const { return mClass != nullptr && !mEnv->ExceptionCheck(); }

  void setInt(const char* name, std::int32_t value) {
    if (!usable()) return;
    if (jfieldID id = field(name, "I")) mEnv->SetIntField(mDocument, id, value);
  }

  // A new int array with the values, or null for nothing.
  void setIntArray(const char* name, const std::vector<std::int32_t>* values) {
    if (!usable()) return;
    jfieldID id = field(name, "[I");
    if (id == nullptr) return;
    jintArray array = nullptr;
    if (values != nullptr) {
      // jint is not int32_t on every platform (long on Windows): copy element by element.
      const std::vector<jint> elements(values->begin(), values->end());
      array = mEnv->NewIntArray(static_cast<jsize>(elements.size()));
      if (array == nullptr) return;
      if (!elements.empty()) mEnv->SetIntArrayRegion(array, 0, static_cast<jsize>(elements.size()), elements.data());
    }
    mEnv->SetObjectField(mDocument, id, array);
    if (array != nullptr) mEnv->DeleteLocalRef(array);
  }

 private:
  jfieldID field(const char* name, const char* signature) {
    jfieldID id = mEnv->GetFieldID(mClass, name, signature);
    if (id == nullptr) mEnv->ExceptionClear();
    return id;
  }

  JNIEnv* mEnv;
  jobject mDocument;
  jclass mClass = nullptr;
};

// Runs `write` with the engine and a writer on its document; nothing without either.
template <typename F>
void withDocument(JNIEnv* env, jobject self, F&& write) {
  SearchExpert* engine = searchEngineOf(env, self);
  if (engine == nullptr) return;
  jobject document = searchDocumentOf(env, self);
  if (document == nullptr) return;
  {
    DocumentWriter writer(env, document);
    if (writer.usable()) write(*engine, writer);
  }
  env->DeleteLocalRef(document);
}

}  // namespace

TAVREL_NATIVE(void) Java_SearchExpert_markOligos(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) markUsedOligos(*engine);
  });
}

TAVREL_NATIVE(void) Java_SearchExpert_retainBestResults(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    if (SearchExpert* engine = searchEngineOf(env, self)) retainBestResults(*engine);
  });
}

TAVREL_NATIVE(void) Java_SearchExpert_exportStatistics__(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    withDocument(env, self, [](SearchExpert& engine, DocumentWriter& doc) {
      const struct {
        FileStatistics kind;
        const char* field;
      } kinds[] = {{FileStatistics::OtherFiles, "mOtherFilesStat"},
                   {FileStatistics::ConsensusPrimers, "mConsPrimersStat"},
                   {FileStatistics::ConsensusProbes, "mConsProbesStat"}};
      for (const auto& k : kinds) {
        const std::optional<std::vector<std::int32_t>> sums = summedFileStatistics(engine, k.kind);
        doc.setIntArray(k.field, sums ? &*sums : nullptr);
      }
    });
  });
}

TAVREL_NATIVE(void) Java_SearchExpert_exportStatistics__Z(JNIEnv* env, jobject self, jboolean upper) {
  guardedVoid([&] {
    const bool u = isTrue(upper);
    withDocument(env, self, [u](SearchExpert& engine, DocumentWriter& doc) {
      doc.setInt(u ? "mCheckedUpperOligos" : "mCheckedLowerOligos", engine.strand(u).mFound);
      const std::vector<std::int32_t> hits = subsearchHitsForExport(engine, u);
      doc.setIntArray(u ? "mUpperAccepted" : "mLowerAccepted", &hits);
    });
  });
}

TAVREL_NATIVE(void) Java_SearchExpert_exportSetSearchStatistics(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    withDocument(env, self, [](SearchExpert& engine, DocumentWriter& doc) {
      doc.setInt("mCheckedSets", engine.pairTests());
      const std::vector<std::int32_t> counts = setTestCountsForExport(engine);
      doc.setIntArray("mSetStat", &counts);
    });
  });
}

TAVREL_NATIVE(void) Java_SearchExpert_exportRegions(JNIEnv* env, jobject self) {
  guardedVoid([&] {
    withDocument(env, self, [](SearchExpert& engine, DocumentWriter& doc) {
      updateUncovered(engine);
      const CoverState& c = engine.coverState();
      doc.setIntArray("mCoveredRegion", c.mCovered ? &c.mCovered->intervals() : nullptr);
      doc.setIntArray("mUncoveredRegion", c.mUncovered ? &c.mUncovered->intervals() : nullptr);
    });
  });
}
