/*
 * Keeps the caller's numeric codes in one process-wide store and answers questions about them for
 * the engine. The enums give fixed array positions, and the store maps each position to the number
 * the caller uses, so a lookup goes from enumerator to code. storeSearchCodes overwrites the whole
 * store, and loadSearchCodes copies it back into a plain table. The predicates read the store
 * again on every call and compare the given code with the current ones. Their range tests mean
 * what they say only for a table that passes validSearchCodes. Until a setup stores its own table,
 * the defaults apply.
 */
#include "search/search_codes.h"

#include <atomic>

namespace tavrel {

// Indexed by the enumerator, not by the code: entry 6 names the selected-primers method although
// its default code is 11. The order must follow Method. A forgotten entry still compiles and
// leaves a null pointer at the end of the array.
const std::array<const char*, kMethodCount> kMethodNames = {
    "METHOD_COMPATIBLE_PAIRS",
    "METHOD_COMPATIBLE_WITH_FORWARD",
    "METHOD_COMPATIBLE_WITH_REVERSE",
    "METHOD_TAQMAN",
    "METHOD_TAQMAN_COMPATIBLE_WITH_UPPER",
    "METHOD_TAQMAN_COMPATIBLE_WITH_LOWER",
    "METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS",
    "METHOD_BEACONS",
    "METHOD_NESTED_PRIMERS",
    "METHOD_SEQUENCING",
    "METHOD_HYBRIDIZATION",
    "METHOD_SIRNA",
};

const std::array<const char*, kSubsearchCount> kSubsearchNames = {
    "SRCH_AMBIGUOUS_BASES",
    "SRCH_DUPLEX_FREE_OLIGOS",
    "SRCH_3_END_STABILITY",
    "SRCH_5_END_STABILITY",
    "SRCH_SIRNA_STABILITY",
    "SRCH_GC_CLAMP",
    "SRCH_TM_LIMITS",
    "SRCH_HAIRPIN_FREE_OLIGOS",
    "SRCH_MONO_DI_NUCLEOTIDE_REPEATS",
    "SRCH_SEQUENCE_REPEATS",
    "SRCH_FREQUENT_OLIGOS",
    "SRCH_HIGH_SECONDARY_STRUCTURE_REGIONS",
    "SRCH_SEQUENCE_CONSTRAINTS",
    "SRCH_G_BASES",
    "SRCH_FALSE_PRIMING_OLIGOS",
    "SRCH_HOMOLOGOUS_PROBES",
    "SRCH_CONTINUE_IN_OTHER_FILES",
    "SRCH_CONSENSUS_PRIMERS",
    "SRCH_CONSENSUS_PROBES",
};

const std::array<const char*, kSetTestCount> kSetTestNames = {
    "SET_TEST_HIGH_SECONDARY_STRUCTURE_REGIONS",
    "SET_TEST_COMPATIBILITY",
    "SET_TEST_LOOP_PRIMERS_DIFF",
    "SET_TEST_PRIMER_PROBE_DIFF",
};

const std::array<const char*, kInterruptCount> kInterruptNames = {
    "INTERRUPT_SEARCH",
    "INTERRUPT_EXPORT",
    "INTERRUPT_INIT_TEMPLATE_LOOPS",
    "INTERRUPT_INIT_LOOP_STEMS",
    "INTERRUPT_INIT_PALINDROMES",
};

namespace {

// The method codes are listed in enum order. Position 6, TaqManCompatibleWithSelectedPrimers,
// takes 11 to lie above hybridization (9), so each later method gets its position minus one:
// Beacons, at position 7, has code 6.
SearchCodeTable makeDefaults() {
  SearchCodeTable t;
  const std::int8_t methods[kMethodCount] = {0, 1, 2, 3, 4, 5, 11, 6, 7, 8, 9, 10};
  for (int i = 0; i < kMethodCount; ++i) t.methods[static_cast<std::size_t>(i)] = methods[i];
  for (int i = 0; i < kSubsearchCount; ++i) t.subsearches[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
  t.numberOfSubsearches = kSubsearchCount;
  for (int i = 0; i < kSetTestCount; ++i) t.setTests[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
  t.numberOfSetTests = kSetTestCount;
  for (int i = 0; i < kInterruptCount; ++i) t.interrupts[static_cast<std::size_t>(i)] = std::int32_t{1} << i;
  return t;
}

// The process-wide copies, preset to the defaults so that an engine set up from C++ alone
// works without a separate store.
struct Store {
  std::array<std::atomic<std::int8_t>, kMethodCount> methods;
  std::array<std::atomic<std::int8_t>, kSubsearchCount> subsearches;
  std::atomic<std::int8_t> numberOfSubsearches;
  std::array<std::atomic<std::int8_t>, kSetTestCount> setTests;
  std::atomic<std::int8_t> numberOfSetTests;
  std::array<std::atomic<std::int32_t>, kInterruptCount> interrupts;

  Store() { put(defaultSearchCodes()); }
  // Each value is stored on its own with no ordering between them, so a reader running during a
  // put of different values can get a mixture of both tables. Setups that repeat the same values
  // don't expose this.
  void put(const SearchCodeTable& t) {
    constexpr auto r = std::memory_order_relaxed;
    for (std::size_t i = 0; i < methods.size(); ++i) methods[i].store(t.methods[i], r);
    for (std::size_t i = 0; i < subsearches.size(); ++i) subsearches[i].store(t.subsearches[i], r);
    numberOfSubsearches.store(t.numberOfSubsearches, r);
    for (std::size_t i = 0; i < setTests.size(); ++i) setTests[i].store(t.setTests[i], r);
    numberOfSetTests.store(t.numberOfSetTests, r);
    for (std::size_t i = 0; i < interrupts.size(); ++i) interrupts[i].store(t.interrupts[i], r);
  }
};

// Built on the first call, which C++ guarantees happens once even when several threads arrive
// together. This also lets code run during static initialization use the store.
Store& store() {
  static Store s;
  return s;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

std::int8_t code(Method m) { return store().methods[static_cast<std::size_t>(m)].load(kRelaxed); }

}  // namespace

const SearchCodeTable& defaultSearchCodes() {
  static const SearchCodeTable table = makeDefaults();
  return table;
}

// Checks the order that the range predicates need. With the defaults, beacons 6 <= sequencing 8 <
// hybridization 9, and the other probe-only codes, 10 and 11, lie above that.
bool validSearchCodes(const SearchCodeTable& t) {
  auto m = [&](Method x) { return t.methods[static_cast<std::size_t>(x)]; };
  const std::int8_t beacons = m(Method::Beacons), sequencing = m(Method::Sequencing),
                    hybridization = m(Method::Hybridization);
  if (beacons > sequencing || sequencing >= hybridization) return false;
  for (Method probeOnly : {Method::Hybridization, Method::SiRNA, Method::TaqManCompatibleWithSelectedPrimers})
    if (m(probeOnly) <= sequencing || m(probeOnly) < hybridization) return false;
  // Every other method is a primer method, and the set-test methods are the first ones.
  for (Method x : {Method::CompatiblePairs, Method::CompatibleWithForward, Method::CompatibleWithReverse,
                   Method::TaqMan, Method::TaqManCompatibleWithUpper, Method::TaqManCompatibleWithLower})
    if (m(x) > beacons) return false;
  if (m(Method::NestedPrimers) > sequencing) return false;
  // Codes must be distinct because isMethod identifies a method by equality alone. This also
  // tightens the <= limits above: TaqMan equal to Beacons gets past them but is rejected here.
  for (int i = 0; i < kMethodCount; ++i)
    for (int j = i + 1; j < kMethodCount; ++j)
      if (t.methods[static_cast<std::size_t>(i)] == t.methods[static_cast<std::size_t>(j)]) return false;
  // Every index must lie in 0 .. count - 1, where the count is the table's own and may exceed
  // kSubsearchCount.
  for (std::int8_t s : t.subsearches)
    if (s < 0 || s >= t.numberOfSubsearches) return false;
  for (std::int8_t s : t.setTests)
    if (s < 0 || s >= t.numberOfSetTests) return false;
  return true;
}

bool storeSearchCodes(const SearchCodeTable& codes) {
  store().put(codes);
  return validSearchCodes(codes);
}

SearchCodeTable loadSearchCodes() {
  SearchCodeTable t;
  Store& s = store();
  for (std::size_t i = 0; i < t.methods.size(); ++i) t.methods[i] = s.methods[i].load(kRelaxed);
  for (std::size_t i = 0; i < t.subsearches.size(); ++i) t.subsearches[i] = s.subsearches[i].load(kRelaxed);
  t.numberOfSubsearches = s.numberOfSubsearches.load(kRelaxed);
  for (std::size_t i = 0; i < t.setTests.size(); ++i) t.setTests[i] = s.setTests[i].load(kRelaxed);
  t.numberOfSetTests = s.numberOfSetTests.load(kRelaxed);
  for (std::size_t i = 0; i < t.interrupts.size(); ++i) t.interrupts[i] = s.interrupts[i].load(kRelaxed);
  return t;
}

std::int8_t methodCode(Method m) { return code(m); }
int subsearchIndex(Subsearch s) { return store().subsearches[static_cast<std::size_t>(s)].load(kRelaxed); }
int numberOfSubsearches() { return store().numberOfSubsearches.load(kRelaxed); }
int setTestIndex(SetTest t) { return store().setTests[static_cast<std::size_t>(t)].load(kRelaxed); }
int numberOfSetTests() { return store().numberOfSetTests.load(kRelaxed); }
std::int32_t interruptBit(Interrupt i) { return store().interrupts[static_cast<std::size_t>(i)].load(kRelaxed); }

bool isMethod(std::int8_t c, Method m) { return c == code(m); }
bool keepsSetTestCounts(std::int8_t c) { return c <= code(Method::Beacons); }
bool isPrimerMethod(std::int8_t c) { return c <= code(Method::Sequencing); }
// Tests equality, not a range. In a valid table it agrees with usesProbeSide for every method
// code, but a number that belongs to no method, such as 12 with the defaults, passes only
// usesProbeSide.
bool isProbeOnlyMethod(std::int8_t c) {
  return c == code(Method::Hybridization) || c == code(Method::SiRNA) ||
         c == code(Method::TaqManCompatibleWithSelectedPrimers);
}
bool usesProbeSide(std::int8_t c) { return c >= code(Method::Hybridization); }
// Overlaps isPrimerMethod at exactly one method of a valid table: sequencing satisfies both.
bool keepsOneOligoPerStart(std::int8_t c) { return c >= code(Method::Sequencing); }
bool isCompatiblePairMethod(std::int8_t c) {
  return c == code(Method::CompatiblePairs) || c == code(Method::CompatibleWithForward) ||
         c == code(Method::CompatibleWithReverse);
}
bool isTaqManMethod(std::int8_t c) {
  return c == code(Method::TaqMan) || c == code(Method::TaqManCompatibleWithUpper) ||
         c == code(Method::TaqManCompatibleWithLower) || c == code(Method::TaqManCompatibleWithSelectedPrimers);
}

// Anything not matched earlier gives 'P', including hybridization, siRNA and numbers that are no
// method's code.
char oligoTypeOf(std::int8_t c) {
  if (c == code(Method::NestedPrimers)) return 'Q';
  if (isTaqManMethod(c) || c == code(Method::Beacons)) return 'T';
  return 'P';
}

}  // namespace tavrel
