// Per-position property curves along a template.
//
// For every position p (0 .. positionCount-1) a curve takes the window of `mWindow` letters
// that starts at p: the oligo that would start there. Each curve keeps one running value,
// slides it along the sequence with a constant amount of work per position, stores the
// rounded value per position (when a values buffer is given) and reports its minimum,
// maximum and average in the units the application shows.
#pragma once

#include <cstdint>

namespace tavrel {

class GraphDescrInitializer {
 public:
  GraphDescrInitializer(const char* sequence, bool rna) : mSequence(sequence), mRNA(rna) {}
  virtual ~GraphDescrInitializer() = default;

  // Internal stability: sum of the step free energies (tenths of kcal/mol, positive when
  // stable). Reports dG in kcal/mol: -0.1 x floor(min), -0.1 x ceil(max), -0.1 x round(avg).
  void stabilityGraph();
  // Free energy: stability plus the end terms and, with mDangling, the dangling ends.
  void dgGraph();
  // Melting temperature in tenths of a degree; reports deg C.
  void tmGraph();
  // GC content in tenths of a percent (only the letters G and C count); reports percent.
  void gcGraph();
  // 1000 x log10 of the number of sequences the window stands for (65535 at most).
  void degeneracyGraph();
  // Frequency of the window and its reverse complement in a k-mer table of 4^window
  // entries: round((f1 + f2) x 0.5).
  void frequencyGraph();

  // Parameters (set by the caller before a compute call) and results.
  const char* mSequence;
  std::int16_t* mValues = nullptr;
  std::int32_t mSequenceLength = 0;
  std::int32_t mPositionCount = 0;
  std::int32_t mWindow = 0;
  float mTemperature = 0.0f;
  float mLnConc = 0.0f;
  float mSaltTerm = 0.0f;
  float mMinimum = 0.0f;
  float mMaximum = 0.0f;
  float mAverage = 0.0f;
  bool mDangling = false;
  bool mRNA;
  const std::uint16_t* mFrequencyTable = nullptr;

 private:
  // Whether the parameters describe at least one whole window inside the sequence.
  bool hasWindows() const;
};

}  // namespace tavrel
