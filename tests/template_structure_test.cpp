// Template secondary structure: palindromes, loop stems, the template loop list (scan,
// duplicates, growth, import, marking), the interrupt bits, and the window hairpin finder
// against findHairpins window by window.
#include "template/template_structure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "chem/hairpin.h"
#include "search/search_codes.h"
#include "search/search_expert.h"
#include "template/fasta_reader.h"
#include "template/window_hairpins.h"
#include "util/bit_array.h"

namespace tavrel {
namespace {

constexpr float kSalt = 204.9f;  // 50 mM Na+ and 1.5 mM Mg2+ as monovalent equivalent

std::vector<std::int32_t> setBits(const BitArray& bits) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < bits.size(); ++i)
    if (bits.isSet(i)) v.push_back(i);
  return v;
}

std::vector<std::int32_t> range(std::int32_t from, std::int32_t to) {  // from .. to inclusive
  std::vector<std::int32_t> v;
  for (std::int32_t i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// An engine over `letters` with the conditions of the template analyses.
struct Structure {
  std::string letters;
  SearchExpert engine;
  explicit Structure(std::string t, bool rna = false) : letters(std::move(t)) {
    engine.attachTemplate(letters.data(), static_cast<std::int32_t>(letters.size()), rna);
    SearchParameters& p = engine.params();
    p.mDegrC = 37.0f;
    p.mSaltConc = kSalt;
    p.mTemplateWindowSize = 200;
    p.mOK_TemplateLoopDG = -3.0f;
    engine.mplxParams().mTemplateLoopDGLim = -4.0f;
  }
  std::int32_t n() const { return static_cast<std::int32_t>(letters.size()); }
  std::vector<std::int32_t> palindromes(std::int32_t min3) {
    engine.templateStructure().mScanStart = 0;
    engine.templateStructure().mScanEnd = n() - 1;
    BitArray bits(n());
    const std::int32_t count = findPalindromes(engine, min3, bits);
    EXPECT_EQ(count, bits.count());
    return setBits(bits);
  }
  std::vector<std::int32_t> stems(std::int32_t window, float limit) {
    engine.templateStructure().mScanStart = 0;
    engine.templateStructure().mScanEnd = n();
    BitArray bits(n());
    const std::int32_t count = findLoopStems(engine, window, limit, bits);
    EXPECT_EQ(count, bits.count());
    return setBits(bits);
  }
  std::span<const TemplateLoop> loops() const { return engine.templateStructure().templateLoops(); }
};

// Restores the default codes when a test changed them.
struct DefaultCodes {
  ~DefaultCodes() { storeSearchCodes(defaultSearchCodes()); }
};

// ---- palindromes ----

TEST(Palindromes, MinimumArmFromMin3) {
  struct Case {
    const char* templ;
    std::int32_t min3;
    std::vector<std::int32_t> bits;
  } cases[] = {
      {"AAAAAAGAATTCGGGGGG", 6, range(6, 11)},  // six letters, arm 3
      {"AAAAAAGATCGGGGGG", 6, {}},              // four letters: arm 2 < 3
      {"AAAAAAGATCGGGGGG", 5, range(6, 9)},     // MIN3 5 and below: arm 2
      {"AAAAAAGATCGGGGGG", 1, range(6, 9)},     // the arm never falls below 2
      {"AAAAAACGGATCCGGGGGG", 6, range(6, 13)},  // an eight-letter repeat marks all eight
      {"GATCAAAAAAAAAAAA", 4, {}},              // centres start at the arm length: c = 1 is not tried
      {"GGATCCAAAAAAAAAA", 4, range(0, 5)},     // ... but a longer arm reaches the first letter
      {"AAAAAAAAAAAAGATC", 4, {}},              // and end before N - 1 - arm
      {"AAAAAAAAAAGGATCC", 4, range(10, 15)},
      {"AAAAAAAAAA", 6, {}},
  };
  for (const Case& c : cases) {
    Structure s(c.templ);
    EXPECT_EQ(s.palindromes(c.min3), c.bits) << c.templ << " MIN3 " << c.min3;
  }
}

TEST(Palindromes, RNAAndTwoSites) {
  Structure rna("CCCGAAUUCCCCCCCGAAUUCCC", true);
  EXPECT_EQ(rna.palindromes(6), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20}));
}

TEST(Palindromes, EmptyAndTinyTemplates) {
  for (const char* t : {"", "A", "AT", "GATC", "GAATTC"}) {
    Structure s(t);
    EXPECT_NO_FATAL_FAILURE(s.palindromes(2)) << t;
  }
  SearchExpert none;
  BitArray bits(10);
  EXPECT_EQ(findPalindromes(none, 6, bits), 0);
}

// ---- loop stems ----

// Poly-A around one hairpin: GGGGGG and CCCCCC paired around an AAAA loop.
const std::string kOneHairpin = std::string(20, 'A') + "GGGGGGAAAACCCCCC" + std::string(20, 'A');

TEST(LoopStems, MarksBothArmsOfTheMostStableHairpin) {
  Structure s(kOneHairpin);
  std::vector<std::int32_t> expected = range(20, 25);
  for (std::int32_t i : range(30, 35)) expected.push_back(i);
  EXPECT_EQ(s.stems(20, -1.0f), expected);
  EXPECT_TRUE(s.stems(20, -100.0f).empty());   // nothing is below the limit
  EXPECT_TRUE(s.stems(100, -1.0f).empty());    // no window fits the template
  EXPECT_TRUE(s.stems(0, -1.0f).empty());
  EXPECT_TRUE(s.stems(-5, -1.0f).empty());
  EXPECT_EQ(s.stems(s.n(), -1.0f), expected);  // one window: the whole template
  Structure flat(std::string(60, 'A'));
  EXPECT_TRUE(flat.stems(20, 10.0f).empty());
}

// ---- the loop list ----

TemplateLoop loop(std::int32_t pos, std::int32_t cpos, std::int16_t len, float dG = -5.0f) {
  TemplateLoop l;
  l.pos = pos;
  l.cpos = cpos;
  l.len = len;
  l.bp = len;
  l.dG = dG;
  l.Tm = 50.0f;
  return l;
}

TEST(TemplateLoopList, DuplicatesGrowthAndMarks) {
  TemplateStructure ts;
  EXPECT_EQ(ts.templateLoopCount(), 0);
  EXPECT_EQ(ts.templateLoopCapacity(), 0);
  TemplateLoop first = loop(1, 20, 4);
  first.mark = 77;
  EXPECT_TRUE(ts.addTemplateLoop(first));
  EXPECT_EQ(ts.templateLoopCapacity(), 1000);
  EXPECT_EQ(ts.templateLoops()[0].mark, 0u);  // stored with an empty mark
  EXPECT_FALSE(ts.addTemplateLoop(loop(1, 20, 4, -9.0f)));  // same pos, cpos, len
  EXPECT_TRUE(ts.addTemplateLoop(loop(1, 20, 5)));
  EXPECT_TRUE(ts.addTemplateLoop(loop(1, 21, 4)));
  EXPECT_TRUE(ts.addTemplateLoop(loop(2, 20, 4)));
  EXPECT_EQ(ts.templateLoopCount(), 4);
  EXPECT_EQ(ts.templateLoops()[0].dG, -5.0f);  // the first one stays
  for (std::int32_t i = 0; ts.templateLoopCount() < 1000; ++i) ts.addTemplateLoop(loop(100 + i, 5000, 3));
  EXPECT_EQ(ts.templateLoopCapacity(), 1000);
  ts.addTemplateLoop(loop(0, 9999, 3));
  EXPECT_EQ(ts.templateLoopCount(), 1001);
  EXPECT_EQ(ts.templateLoopCapacity(), 1500);
  EXPECT_EQ(ts.templateLoops()[0].pos, 1);  // order kept across growth
  EXPECT_EQ(ts.templateLoops()[1000].cpos, 9999);
}

TEST(TemplateLoopList, ReplaceTakesRecordsAsGiven) {
  TemplateStructure ts;
  ts.addTemplateLoop(loop(1, 20, 4));
  ts.replaceTemplateLoops({});
  EXPECT_EQ(ts.templateLoopCount(), 0);
  EXPECT_EQ(ts.templateLoopCapacity(), 1000);

  TemplateLoop marked = loop(3, 30, 4);
  marked.mark = 5;
  ts.replaceTemplateLoops({marked, loop(3, 30, 4), loop(-7, 1 << 30, 32767)});
  EXPECT_EQ(ts.templateLoopCount(), 3);  // duplicates of an import stay
  EXPECT_EQ(ts.templateLoopCapacity(), 3);
  EXPECT_EQ(ts.templateLoops()[0].mark, 0u);
  EXPECT_EQ(ts.templateLoops()[2].pos, -7);
  EXPECT_FALSE(ts.addTemplateLoop(loop(3, 30, 4)));  // present through the import
  EXPECT_TRUE(ts.addTemplateLoop(loop(4, 30, 4)));
  EXPECT_EQ(ts.templateLoopCapacity(), 503);
}

// ---- the template loop scan ----

// Every record's key is unique, its stem lies in the template and its dG passed the scan.
void expectWellFormed(const Structure& s) {
  std::set<std::tuple<std::int32_t, std::int32_t, std::int16_t>> keys;
  const float stableEnough = s.engine.params().mOK_TemplateLoopDG + 2.0f;
  for (const TemplateLoop& l : s.loops()) {
    EXPECT_TRUE(keys.insert({l.pos, l.cpos, l.len}).second) << l.pos << " " << l.cpos;
    EXPECT_GE(l.pos, 0);
    EXPECT_LT(l.pos, s.n());
    EXPECT_GE(l.cpos, 0);
    EXPECT_LT(l.cpos, s.n());
    EXPECT_LT(l.dG, stableEnough);
    EXPECT_GT(l.len, 0);
    EXPECT_EQ(l.mark, 0u);
  }
}

const TemplateLoop* findLoop(const Structure& s, std::int32_t pos, std::int32_t cpos, std::int16_t len) {
  for (const TemplateLoop& l : s.loops())
    if (l.pos == pos && l.cpos == cpos && l.len == len) return &l;
  return nullptr;
}

TEST(TemplateLoops, HairpinInsideManyWindowsIsStoredOnce) {
  Structure s(std::string(100, 'A') + "GGGGGGAAAACCCCCC" + std::string(100, 'A'));
  s.engine.params().mTemplateWindowSize = 40;
  ASSERT_TRUE(scanTemplateLoops(s.engine));
  const TemplateLoop* full = findLoop(s, 100, 115, 6);
  ASSERT_NE(full, nullptr);
  EXPECT_LT(full->dG, -4.0f);
  expectWellFormed(s);

  // A second scan finds the same hairpins: the list stays as it is.
  const std::int32_t count = s.engine.templateStructure().templateLoopCount();
  ASSERT_TRUE(scanTemplateLoops(s.engine));
  EXPECT_EQ(s.engine.templateStructure().templateLoopCount(), count);

  // Marking: both arms of every record below the limit.
  BitArray bits(s.n());
  const std::int32_t marked = markTemplateLoops(s.engine, bits);
  EXPECT_EQ(marked, bits.count());
  EXPECT_GE(marked, 12);
  for (std::int32_t i : {100, 105, 110, 115}) EXPECT_TRUE(bits.isSet(i)) << i;
  for (std::int32_t i : {0, 99, 106, 109, 116, 215}) EXPECT_FALSE(bits.isSet(i)) << i;
}

TEST(TemplateLoops, WindowsReadTheTemplateAsACircle) {
  // The hairpin's 5' arm ends the template and its 3' arm opens it: only windows that run
  // past the end see it, and it is stored with pos above cpos.
  const std::string t = "CCCCCC" + std::string(60, 'A') + "GGGGGGAAAA";
  Structure s(t);
  s.engine.params().mTemplateWindowSize = 30;
  ASSERT_TRUE(scanTemplateLoops(s.engine));
  const TemplateLoop* wrapped = findLoop(s, s.n() - 10, 5, 6);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_LT(wrapped->dG, -4.0f);
  expectWellFormed(s);
  // Marking skips records whose pos is not below cpos.
  BitArray bits(s.n());
  markTemplateLoops(s.engine, bits);
  for (std::int32_t i : {0, 5, s.n() - 10, s.n() - 5}) EXPECT_FALSE(bits.isSet(i)) << i;
}

TEST(TemplateLoops, TemplateShorterThanTheWindow) {
  // The window is lowered to the template: each of the N windows reads the whole template,
  // rotated, and finds the hairpin (stored once, in template coordinates).
  const std::string t = "AAAGGGGGGAAAACCCCCCAAA";
  Structure s(t);
  s.engine.params().mTemplateWindowSize = 500;
  ASSERT_TRUE(scanTemplateLoops(s.engine));
  ASSERT_NE(findLoop(s, 3, 18, 6), nullptr);
  expectWellFormed(s);
  for (std::int32_t w : {0, -3, 5}) {  // no window of six letters or more: nothing to fold
    Structure none(t);
    none.engine.params().mTemplateWindowSize = w;
    EXPECT_TRUE(scanTemplateLoops(none.engine));
    EXPECT_EQ(none.engine.templateStructure().templateLoopCount(), 0);
  }
  Structure empty("");
  EXPECT_TRUE(scanTemplateLoops(empty.engine));
  BitArray bits(0);
  EXPECT_EQ(markTemplateLoops(empty.engine, bits), 0);
}

TEST(TemplateLoops, MarkingOfImportedRecordsStaysInsideTheTemplate) {
  Structure s(std::string(30, 'A'));  // no hairpins of its own
  s.engine.templateStructure().replaceTemplateLoops({
      loop(-5, 3, 10, -9.0f),                   // arms cross the start
      loop(25, 40, 10, -9.0f),                  // arms cross the end
      loop(INT32_MAX - 2, INT32_MAX, 32767, -9.0f),
      loop(INT32_MIN, INT32_MIN + 1, 32767, -9.0f),
      loop(10, 12, 0, -9.0f),                   // no stem
      loop(12, 10, 2, -9.0f),                   // pos not below cpos
      loop(14, 20, 2, -1.0f),                   // not stable enough
  });
  BitArray bits(s.n());
  const std::int32_t count = markTemplateLoops(s.engine, bits);
  std::vector<std::int32_t> expected = range(0, 4);
  for (std::int32_t i : range(25, 29)) expected.push_back(i);
  EXPECT_EQ(setBits(bits), expected);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(s.engine.templateStructure().templateLoopCount(), 7);  // the import stays
}

// ---- interrupts ----

TEST(TemplateStructureInterrupts, OnlyTheAnalysisOwnBitStopsIt) {
  DefaultCodes restore;
  SearchCodeTable codes = defaultSearchCodes();
  codes.interrupts = {0x100, 0x200, 0x400, 0x800, 0x1000};  // not the default bits
  storeSearchCodes(codes);
  const std::string t = std::string(20, 'A') + "GGGGGGAAAACCCCCC" + "GAATTC" + std::string(20, 'A');
  Structure s(t);
  s.engine.params().mTemplateWindowSize = 40;
  const std::int32_t all = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x1f;

  for (std::int32_t others : {0, all & ~0x1000}) {
    s.engine.reset();
    s.engine.interrupt(others);
    EXPECT_FALSE(s.palindromes(6).empty()) << others;
  }
  s.engine.reset();
  s.engine.interrupt(0x1000);
  EXPECT_TRUE(s.palindromes(6).empty());

  s.engine.reset();
  s.engine.interrupt(all & ~0x800);
  EXPECT_FALSE(s.stems(20, -1.0f).empty());
  s.engine.reset();
  s.engine.interrupt(0x800);
  EXPECT_TRUE(s.stems(20, -1.0f).empty());

  s.engine.reset();
  s.engine.interrupt(0x400);
  EXPECT_FALSE(scanTemplateLoops(s.engine));
  BitArray bits(s.n());
  EXPECT_EQ(markTemplateLoops(s.engine, bits), 0);
  EXPECT_EQ(s.engine.templateStructure().templateLoopCount(), 0);
  s.engine.reset();
  s.engine.interrupt(all & ~0x400);
  const std::int32_t marked = markTemplateLoops(s.engine, bits);
  EXPECT_GT(marked, 0);
  EXPECT_EQ(marked, bits.count());
}

std::string randomLetters(std::mt19937& rng, std::size_t n, const char* alphabet) {
  const std::size_t k = std::strlen(alphabet);
  std::uniform_int_distribution<std::size_t> pick(0, k - 1);
  std::string s(n, 'A');
  for (char& c : s) c = alphabet[pick(rng)];
  return s;
}

TEST(TemplateStructureInterrupts, BitSetFromAnotherThreadStopsALongScan) {
  std::mt19937 rng(7);
  Structure s(randomLetters(rng, 400000, "ACGT"));  // many seconds of scanning
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.engine.interrupt(interruptBit(Interrupt::InitTemplateLoops));
  });
  BitArray bits(s.n());
  const auto started = std::chrono::steady_clock::now();
  const std::int32_t count = markTemplateLoops(s.engine, bits);
  const auto took = std::chrono::steady_clock::now() - started;
  stopper.join();
  EXPECT_EQ(count, 0);
  EXPECT_LT(took, std::chrono::seconds(5));
  // The loops found before the interruption stay.
  EXPECT_GT(s.engine.templateStructure().templateLoopCount(), 0);
  expectWellFormed(s);
}

// ---- the window hairpin finder ----

struct FinderCase {
  std::string letters;
  std::int16_t window;
  float temperature;
  float salt;
  bool rna;
};

// The finder's report for every window equals findHairpins on that window, bit for bit.
void expectSameAsFindHairpins(const FinderCase& c) {
  const std::int32_t n = static_cast<std::int32_t>(c.letters.size());
  const float q = hairpinLoopScale(c.salt);
  WindowHairpinFinder finder(c.letters.data(), n, c.window, c.temperature, q, c.rna);
  HairpinStore fast(true), plain(true);
  std::int32_t mismatches = 0;
  for (std::int32_t s = 0; s + c.window <= n && mismatches < 3; ++s) {
    const int a = finder.find(fast, s);
    const int b = findHairpins(plain, c.letters.data() + s, c.window, c.temperature, q, true, false, true, true, c.rna);
    bool same = a == b;
    for (int i = 0; same && i < a; ++i) {
      const HairpinRecord& x = fast[i];
      const HairpinRecord& y = plain[i];
      same = x.pos == y.pos && x.cpos == y.cpos && x.span == y.span && x.pairs == y.pairs &&
             std::memcmp(&x.dG, &y.dG, sizeof(float)) == 0 && std::memcmp(&x.Tm, &y.Tm, sizeof(float)) == 0 &&
             x.atEnd3 == y.atEnd3;
    }
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "window " << s << " of " << c.window << ": " << a << " vs " << b << " records";
    }
  }
}

TEST(WindowHairpinFinder, SameRecordsAsFindHairpinsForEveryWindow) {
  std::mt19937 rng(2024);
  std::vector<FinderCase> cases;
  for (std::int16_t w : {6, 7, 20, 33, 64, 120})
    cases.push_back({randomLetters(rng, 700, "ACGT"), w, 37.0f, kSalt, false});
  cases.push_back({randomLetters(rng, 600, "ACGU"), 50, 37.0f, kSalt, true});
  cases.push_back({randomLetters(rng, 600, "ACGTNRYKMSWBDHV"), 45, 37.0f, kSalt, false});
  cases.push_back({randomLetters(rng, 500, "ACGT"), 40, 60.0f, 1000.0f, false});
  cases.push_back({randomLetters(rng, 500, "ACGT"), 40, 25.0f, 0.0f, false});  // the loop-scale floor
  // Low complexity: long runs of stems, where the kept scans matter most.
  std::string repeats;
  while (repeats.size() < 600) repeats += "GCGCGCATATGC";
  cases.push_back({repeats, 80, 37.0f, kSalt, false});
  std::string hairpins;
  while (hairpins.size() < 600) hairpins += "GGGGCCAAAAGGCCCC" + randomLetters(rng, 9, "ACGT");
  cases.push_back({hairpins, 64, 37.0f, kSalt, false});
  cases.push_back({std::string(300, 'A'), 30, 37.0f, kSalt, false});
  for (const FinderCase& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window) + " letters " + c.letters.substr(0, 12));
    expectSameAsFindHairpins(c);
  }
}

TEST(WindowHairpinFinder, WindowsOutsideTheLettersReportNothing) {
  const std::string t = kOneHairpin;
  const std::int32_t n = static_cast<std::int32_t>(t.size());
  WindowHairpinFinder finder(t.data(), n, 20, 37.0f, hairpinLoopScale(kSalt), false);
  HairpinStore store(true);
  for (std::int32_t start : {-1, n - 19, n, INT32_MAX, INT32_MIN}) EXPECT_EQ(finder.find(store, start), 0) << start;
  EXPECT_GT(finder.find(store, 18), 0);
  WindowHairpinFinder nothing(nullptr, 100, 20, 37.0f, 1.0f, false);
  EXPECT_EQ(nothing.find(store, 0), 0);
  WindowHairpinFinder tiny(t.data(), n, 5, 37.0f, 1.0f, false);
  EXPECT_EQ(tiny.find(store, 0), 0);
}

}  // namespace
}  // namespace tavrel
