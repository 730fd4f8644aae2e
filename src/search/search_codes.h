// The numeric codes of search methods, sub-searches, set tests and interrupt bits.
//
// The codes belong to the caller: the Java application hands its own values to every setup
// (static constants of its "Parameters" class and of its document class), and the tool and
// the tests hand the table below. They are held in process-wide relaxed atomics, written by
// every setup (always with the same values in one process) and read by every engine, so
// that engines on different threads may read them at the same time.
//
// No code of the engine compares a method code with a literal or relies on the order of
// the codes except through the named predicates at the end of this header: the order
// relations they rely on are part of the contract with the caller.
#pragma once

#include <array>
#include <cstdint>

namespace tavrel {

// Search methods, in the order of the caller's "METHOD_" constants.
enum class Method : int {
  CompatiblePairs,
  CompatibleWithForward,
  CompatibleWithReverse,
  TaqMan,
  TaqManCompatibleWithUpper,
  TaqManCompatibleWithLower,
  TaqManCompatibleWithSelectedPrimers,
  Beacons,
  NestedPrimers,
  Sequencing,
  Hybridization,
  SiRNA,
  Count
};

// Sub-searches: each names an index into the sub-search switches and counters.
enum class Subsearch : int {
  AmbiguousBases,
  DuplexFreeOligos,
  ThreeEndStability,
  FiveEndStability,
  SiRNAStability,
  GCClamp,
  TmLimits,
  HairpinFreeOligos,
  MonoDiNucleotideRepeats,
  SequenceRepeats,
  FrequentOligos,
  HighSecondaryStructureRegions,
  SequenceConstraints,
  GBases,
  FalsePrimingOligos,
  HomologousProbes,
  ContinueInOtherFiles,
  ConsensusPrimers,
  ConsensusProbes,
  Count
};

// Set tests: indices into the set-test counters.
enum class SetTest : int { HighSecondaryStructureRegions, Compatibility, LoopPrimersDiff, PrimerProbeDiff, Count };

// Interrupt requests: bits of the engine's interrupt word.
enum class Interrupt : int { Search, Export, InitTemplateLoops, InitLoopStems, InitPalindromes, Count };

constexpr int kMethodCount = static_cast<int>(Method::Count);
constexpr int kSubsearchCount = static_cast<int>(Subsearch::Count);
constexpr int kSetTestCount = static_cast<int>(SetTest::Count);
constexpr int kInterruptCount = static_cast<int>(Interrupt::Count);

// The caller's names of the codes, in enum order (for the binding's lookups and for messages).
extern const std::array<const char*, kMethodCount> kMethodNames;        // "METHOD_..."
extern const std::array<const char*, kSubsearchCount> kSubsearchNames;  // "SRCH_..."
extern const std::array<const char*, kSetTestCount> kSetTestNames;      // "SET_TEST_..."
extern const std::array<const char*, kInterruptCount> kInterruptNames;  // "INTERRUPT_..."

// One complete set of codes.
struct SearchCodeTable {
  std::array<std::int8_t, kMethodCount> methods{};
  std::array<std::int8_t, kSubsearchCount> subsearches{};
  std::int8_t numberOfSubsearches = 0;
  std::array<std::int8_t, kSetTestCount> setTests{};
  std::int8_t numberOfSetTests = 0;
  std::array<std::int32_t, kInterruptCount> interrupts{};
};

// The codes of the tool and the tests:
//   methods: compatible pairs 0, with forward 1, with reverse 2, TaqMan 3, TaqMan with upper
//   4, TaqMan with lower 5, beacons 6, nested primers 7, sequencing 8, hybridization 9,
//   siRNA 10, and TaqMan with selected primers 11 (a probe-only method, so it lies above
//   sequencing and at or above hybridization);
//   sub-searches 0..18 in enum order, 19 of them; set tests 0..3, 4 of them;
//   interrupt bits 1, 2, 4, 8, 16.
const SearchCodeTable& defaultSearchCodes();

// Whether the table satisfies the order relations the engine relies on (see the predicates)
// and its indices lie inside its counts.
bool validSearchCodes(const SearchCodeTable& codes);

// Stores the table in the process-wide copies; returns the result of validSearchCodes (the
// table is stored either way, as the caller's classes define it).
bool storeSearchCodes(const SearchCodeTable& codes);
SearchCodeTable loadSearchCodes();

// The current code of a method, the current index of a sub-search or set test (may lie
// outside the arrays of a hostile caller: users check against the array length), the
// current counts, and an interrupt bit.
std::int8_t methodCode(Method m);
int subsearchIndex(Subsearch s);
int numberOfSubsearches();
int setTestIndex(SetTest t);
int numberOfSetTests();
std::int32_t interruptBit(Interrupt i);

// ---- predicates on a method code (the only places that rely on the codes' order) ----
bool isMethod(std::int8_t code, Method m);
// Keeps set-test counters: code <= beacons.
bool keepsSetTestCounts(std::int8_t code);
// A primer method (its main results are the primer lists): code <= sequencing.
bool isPrimerMethod(std::int8_t code);
// A probe-only method: hybridization, siRNA, TaqMan compatible with selected primers.
bool isProbeOnlyMethod(std::int8_t code);
// Selects the probe-side thresholds and lists: code >= hybridization.
bool usesProbeSide(std::int8_t code);
// Sequencing and the probe-only methods (code >= sequencing): a search keeps one oligo per
// start, may drop overlapping oligos and limits its results in background mode.
bool keepsOneOligoPerStart(std::int8_t code);
// One of the three compatible-pair methods (plain, with forward, with reverse).
bool isCompatiblePairMethod(std::int8_t code);
// One of the TaqMan methods (plain, compatible with upper, lower or selected primers).
bool isTaqManMethod(std::int8_t code);

// The oligo kind a method makes: 'Q' nested primers, 'T' TaqMan methods and beacons, 'P'
// otherwise.
char oligoTypeOf(std::int8_t code);

}  // namespace tavrel
