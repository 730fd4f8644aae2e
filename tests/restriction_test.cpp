#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chem/nucleotides.h"
#include "restriction/common_enzymes.h"
#include "restriction/restr_sites_in_prot_search_expert.h"
#include "restriction/restr_sites_search_expert.h"
#include "restriction/site_windows.h"

namespace tavrel {
namespace {

// Every call a search makes, in order.
struct Call {
  bool store;                        // storeResults, else updateProgress
  std::int32_t a;                    // enzyme index, or percent
  std::int32_t total;                // total sites (updateProgress)
  bool limit;                        // limit reached (updateProgress)
  std::vector<std::int32_t> positions;
  bool operator==(const Call&) const = default;
};
Call stored(std::int32_t enzyme, std::vector<std::int32_t> positions) {
  return {true, enzyme, 0, false, std::move(positions)};
}
Call progress(std::int32_t percent, std::int32_t total, bool limit) {
  return {false, percent, total, limit, {}};
}
std::ostream& operator<<(std::ostream& os, const Call& c) {
  if (!c.store) return os << "updateProgress(" << c.a << ", " << c.total << ", " << c.limit << ")";
  os << "storeResults(" << c.a << ", [";
  for (std::int32_t p : c.positions) os << p << " ";
  return os << "])";
}

struct Recorder : RestrictionListener {
  std::vector<Call> calls;
  bool storeResults(std::int32_t enzyme, const std::int32_t* positions, std::int32_t count) override {
    calls.push_back(stored(enzyme, std::vector<std::int32_t>(positions, positions + count)));
    return true;
  }
  bool updateProgress(std::int32_t percent, std::int32_t total, bool limit) override {
    calls.push_back(progress(percent, total, limit));
    return true;
  }
  // The sites stored per enzyme.
  std::vector<std::vector<std::int32_t>> sitesOf(std::size_t enzymes) const {
    std::vector<std::vector<std::int32_t>> out(enzymes);
    for (const Call& c : calls) {
      if (c.store) out[static_cast<std::size_t>(c.a)] = c.positions;
    }
    return out;
  }
};

RestrSearchSettings linearWhole(std::int32_t length) {
  RestrSearchSettings s;
  s.mEnd = length - 1;
  return s;
}

std::vector<Call> runSearch(const std::string& sequence, const std::vector<std::string>& sites,
                            const RestrSearchSettings& settings) {
  RestrSitesSearchExpert expert(sequence.data(), static_cast<std::int32_t>(sequence.size()), sites, settings);
  Recorder r;
  expert.search(r);
  return r.calls;
}

TEST(SiteLetters, MismatchTable) {
  struct Case { char site; const char* matches; };
  const Case cases[] = {
      {'A', "A"}, {'C', "C"}, {'G', "G"}, {'T', "T"}, {'R', "AG"}, {'Y', "CT"}, {'M', "AC"},
      {'K', "GT"}, {'S', "CG"}, {'W', "AT"}, {'H', "ACT"}, {'B', "CGT"}, {'V', "ACG"}, {'D', "AGT"},
      {'U', ""}, {'E', ""}, {'a', ""}, {'-', ""},
  };
  const std::string letters = "ACGTUNXRYacgtn-*";
  for (const Case& c : cases) {
    for (char x : letters) {
      const bool expected = std::string(c.matches).find(x) != std::string::npos;
      EXPECT_EQ(!siteLetterMismatch(x, c.site), expected) << x << " against " << c.site;
    }
  }
  for (int x = 0; x < 256; ++x) {
    EXPECT_FALSE(siteLetterMismatch(static_cast<char>(x), 'N'));
    EXPECT_FALSE(siteLetterMismatch(static_cast<char>(x), 'X'));
  }
}

// The bit index relies on every site letter accepting either any byte or a subset of the
// plain bases A, C, G, T; check that reading for all byte pairs.
TEST(SiteLetters, MasksAgreeWithMismatch) {
  for (int y = 0; y < 256; ++y) {
    const std::uint8_t mask = siteLetterMask(static_cast<char>(y));
    for (int x = 0; x < 256; ++x) {
      bool accepted = mask == kAnyLetter;
      if (x == 'A') accepted = accepted || (mask & kBaseA);
      if (x == 'C') accepted = accepted || (mask & kBaseC);
      if (x == 'G') accepted = accepted || (mask & kBaseG);
      if (x == 'T') accepted = accepted || (mask & kBaseT);
      ASSERT_EQ(accepted, !siteLetterMismatch(static_cast<char>(x), static_cast<char>(y))) << x << " " << y;
    }
  }
}

TEST(RestrSites, PalindromicSiteFoundOnce) {
  const std::string seq = "TTTGAATTCAAA";
  EXPECT_EQ(runSearch(seq, {"GAATTC"}, linearWhole(12)),
            (std::vector<Call>{stored(0, {3}), progress(100, 1, false)}));
}

TEST(RestrSites, ReverseStrandReportedAtWindowStart) {
  // GGTCTC forward at 0, its reverse complement GAGACC at 10.
  const std::string seq = "GGTCTCAAAAGAGACCAA";
  EXPECT_EQ(runSearch(seq, {"GGTCTC"}, linearWhole(18)),
            (std::vector<Call>{stored(0, {0, 10}), progress(100, 2, false)}));
}

TEST(RestrSites, CircularFindsSitesAcrossTheOrigin) {
  const std::string seq = "ATTCGGGGGA";  // GAATTC at 8, 9, 0, 1, 2, 3
  RestrSearchSettings circular = linearWhole(10);
  circular.mLinear = false;
  EXPECT_EQ(runSearch(seq, {"GAATTC"}, circular), (std::vector<Call>{stored(0, {8}), progress(100, 1, false)}));
  EXPECT_EQ(runSearch(seq, {"GAATTC"}, linearWhole(10)), (std::vector<Call>{progress(100, 0, false)}));
}

TEST(RestrSites, RegionPositionsAreRelativeToItsStart) {
  //                       0123456789012345678901
  const std::string seq = "GAATTCAGAATTCAAGAATTCA";
  RestrSearchSettings region;
  region.mEntireSequence = false;
  region.mStart = 1;
  region.mEnd = 19;  // the site at 15..20 ends after the region
  EXPECT_EQ(runSearch(seq, {"GAATTC"}, region), (std::vector<Call>{stored(0, {6}), progress(100, 1, false)}));
  region.mEnd = 20;
  EXPECT_EQ(runSearch(seq, {"GAATTC"}, region), (std::vector<Call>{stored(0, {6, 14}), progress(100, 2, false)}));
}

TEST(RestrSites, SiteLettersAndProgressPerEnzyme) {
  const std::string seq = "ACGAATTCGT";
  // Cut mark dropped; lower case only gives a null site that still advances the progress;
  // U matches nothing; N matches every letter.
  EXPECT_EQ(RestrSitesSearchExpert::siteLetters("G^AATTC"), "GAATTC");
  EXPECT_EQ(runSearch(seq, {"G^AATTC", "gaattc", "AUG", "NNNNNNNNN"}, linearWhole(10)),
            (std::vector<Call>{stored(0, {2}), progress(25, 1, false), progress(50, 1, false),
                               progress(75, 1, false), stored(3, {0, 1}), progress(100, 3, false)}));
  // Lower-case and U sequence letters match only N and X.
  EXPECT_EQ(runSearch("gaattcGAAUTC", {"GAATTC", "NNNNNN"}, linearWhole(12)),
            (std::vector<Call>{progress(50, 0, false), stored(1, {0, 1, 2, 3, 4, 5, 6}), progress(100, 7, false)}));
}

TEST(RestrSites, LimitStopsAndResumesWithoutIt) {
  const std::string seq = "GAATTCGGATCCGAATTCGGATCCGAATTCAAGCTTAAGCTT";
  // EcoRI: 3 sites, BamHI: 2 (total 5 reaches the maximum), HindIII: 2.
  RestrSearchSettings settings = linearWhole(static_cast<std::int32_t>(seq.size()));
  settings.mLimit = true;
  settings.mMaxSites = 5;
  RestrSitesSearchExpert expert(seq.data(), static_cast<std::int32_t>(seq.size()), {"GAATTC", "GGATCC", "AAGCTT"},
                                settings);
  Recorder first;
  expert.search(first);
  EXPECT_EQ(first.calls, (std::vector<Call>{stored(0, {0, 12, 24}), progress(33, 3, false), progress(67, 5, true)}));
  EXPECT_EQ(expert.totalSiteCount(), 3);
  EXPECT_EQ(expert.resumeEnzyme(), 1);
  EXPECT_FLOAT_EQ(expert.resumeProgress(), 100.0f / 3);
  Recorder second;
  expert.search(second);
  EXPECT_EQ(second.calls, (std::vector<Call>{stored(1, {6, 18}), progress(67, 5, false), stored(2, {30, 36}),
                                             progress(100, 7, false)}));
  EXPECT_FALSE(expert.limit());
}

TEST(RestrSites, InterruptInsideACallbackEndsTheSearchQuietly) {
  const std::string seq = "GAATTCGGATCC";
  RestrSitesSearchExpert expert(seq.data(), 12, {"GAATTC", "GGATCC"}, linearWhole(12));
  struct Interrupting : Recorder {
    RestrSitesSearchExpert* expert;
    bool storeResults(std::int32_t e, const std::int32_t* p, std::int32_t n) override {
      Recorder::storeResults(e, p, n);
      expert->interrupt();
      return true;
    }
  } r;
  r.expert = &expert;
  expert.search(r);
  EXPECT_EQ(r.calls, (std::vector<Call>{stored(0, {0})}));  // no progress for enzyme 0, nothing after
  Recorder later;
  expert.search(later);  // the flag is never cleared
  EXPECT_TRUE(later.calls.empty());
}

TEST(RestrSites, ListenerRefusalEndsTheSearch) {
  struct Refusing : Recorder {
    bool updateProgress(std::int32_t p, std::int32_t t, bool l) override {
      Recorder::updateProgress(p, t, l);
      return false;
    }
  } r;
  RestrSitesSearchExpert expert("GAATTCGGATCC", 12, {"GAATTC", "GGATCC"}, linearWhole(12));
  expert.search(r);
  EXPECT_EQ(r.calls, (std::vector<Call>{stored(0, {0}), progress(50, 1, false)}));
}

// Regions the caller should not send: nothing is read outside the sequence (the sanitizer
// build watches), and the results stay inside what was copied.
TEST(RestrSites, RegionsOutsideTheSequenceAreSafe) {
  const std::string seq = "GAATTCAAGAATTC";
  struct Case { bool entire, linear; std::int32_t start, end; std::vector<std::int32_t> sites; };
  const Case cases[] = {
      {false, true, 8, 40, {0}},          // end beyond the sequence: cut at its last letter
      {false, true, 9, 3, {}},            // end before start
      {false, true, -2, 5, {}},           // start before the sequence
      {true, true, 8, 13, {0}},           // entire flag with a narrower region
      {true, false, 8, 13, {0, 6}},       // circular read from a start above 0
      {false, false, 0, 100, {0, 8}},     // circular region beyond the end
      {true, true, 14, 20, {}},           // start at the length
  };
  for (const Case& c : cases) {
    RestrSearchSettings s;
    s.mEntireSequence = c.entire;
    s.mLinear = c.linear;
    s.mStart = c.start;
    s.mEnd = c.end;
    Recorder r;
    RestrSitesSearchExpert expert(seq.data(), 14, {"GAATTC", "A"}, s);
    expert.search(r);
    EXPECT_EQ(r.sitesOf(2)[0], c.sites) << c.start << ".." << c.end;
  }
  Recorder r;
  RestrSitesSearchExpert empty(nullptr, 0, {"GAATTC"}, RestrSearchSettings{});
  empty.search(r);
  EXPECT_EQ(r.calls, (std::vector<Call>{progress(100, 0, false)}));
  RestrSitesSearchExpert none(seq.data(), 14, {}, linearWhole(14));
  none.search(r);  // no enzymes: no call
  EXPECT_EQ(r.calls.size(), 1u);
}

// The sites of every enzyme found by following the scan's steps directly on a request
// inside the caller's contract (a linear region inside the sequence, or a circular
// sequence from 0): the copy, the last window start, and each window compared with the
// site and, when it differs, its reverse complement.
std::vector<std::vector<std::int32_t>> stepByStepSites(const std::string& seq, const std::vector<std::string>& raw,
                                                       const RestrSearchSettings& s) {
  const auto n = static_cast<std::int32_t>(seq.size());
  const std::string copy = s.mLinear ? seq.substr(static_cast<std::size_t>(s.mStart),
                                                  static_cast<std::size_t>(s.mEnd - s.mStart + 1))
                                     : seq;
  const std::int32_t a = s.mEntireSequence ? n - 1 : std::max(s.mEnd - s.mStart, 0);
  const bool wrap = s.mEntireSequence && !s.mLinear;
  std::vector<std::vector<std::int32_t>> out;
  for (const std::string& r : raw) {
    out.emplace_back();
    const std::string site = RestrSitesSearchExpert::siteLetters(r);
    if (site.empty()) continue;
    const auto length = static_cast<std::int32_t>(site.size());
    std::string reverse(site.size(), ' ');
    reverseComplementInto(site.data(), reverse.data(), length, site.find('U') != std::string::npos);
    auto matches = [&](std::int32_t k, const std::string& letters) {
      for (std::int32_t l = 0; l < length; ++l) {
        const char x = copy[static_cast<std::size_t>(wrap ? (k + l) % n : k + l)];
        if (siteLetterMismatch(x, letters[static_cast<std::size_t>(l)])) return false;
      }
      return true;
    };
    const std::int32_t last = wrap ? a : a - length + 1;
    for (std::int32_t k = 0; k <= last; ++k) {
      if (matches(k, site) || (reverse != site && matches(k, reverse))) out.back().push_back(k);
    }
  }
  return out;
}

// The bit index against the literal letter-by-letter scan: random sequences of plain and
// other letters, random IUPAC sites (N runs, U and lower case included), linear, region and
// circular searches, with and without a limit; every call must be the same.
TEST(RestrSites, IndexAgreesWithLiteralScan) {
  std::mt19937 rng(20240611);
  const std::string seqLetters = "ACGTACGTACGTACGTNRuUaX-";
  const std::string siteAlphabet = "ACGTACGTACGTRYMKSWHBVDNNXUE";
  auto pick = [&](const std::string& from) { return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)]; };
  for (int round = 0; round < 300; ++round) {
    const auto n = std::uniform_int_distribution<std::int32_t>(0, round < 200 ? 300 : 20000)(rng);
    std::string seq;
    for (std::int32_t i = 0; i < n; ++i) seq += std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? pick(seqLetters) : "ACGT"[rng() % 4];
    std::vector<std::string> sites;
    const int enzymes = std::uniform_int_distribution<int>(1, 12)(rng);
    for (int e = 0; e < enzymes; ++e) {
      const int length = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 140 : 9)(rng);
      std::string site;
      for (int l = 0; l < length; ++l) site += rng() % 3 == 0 ? pick(siteAlphabet) : "ACGT"[rng() % 4];
      // Sites taken from the sequence so that matches happen.
      if (n > 8 && rng() % 2 == 0) site = seq.substr(rng() % (n - 8), 4 + rng() % 5);
      sites.push_back(site);
    }
    RestrSearchSettings s;
    s.mLinear = rng() % 2 == 0;
    s.mEntireSequence = rng() % 3 != 0;
    s.mStart = n == 0 ? 0 : static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
    s.mEnd = s.mStart + static_cast<std::int32_t>(rng() % 400) - 20;
    if (s.mEntireSequence) { s.mStart = 0; s.mEnd = n - 1; }
    if (!s.mLinear && round % 2 == 0) s.mStart = 0;  // a circular search inside the contract
    s.mLimit = rng() % 4 == 0;
    s.mMaxSites = static_cast<std::int32_t>(rng() % 50);
    RestrSitesSearchExpert fast(seq.data(), n, sites, s);
    RestrSitesSearchExpert literal(seq.data(), n, sites, s);
    literal.setLiteralScan(true);
    for (int call = 0; call < 2; ++call) {  // a second call resumes after a limit
      Recorder a, b;
      fast.search(a);
      literal.search(b);
      ASSERT_EQ(a.calls, b.calls) << "round " << round << " call " << call;
      const bool inContract = n > 0 && s.mStart <= s.mEnd && s.mEnd < n && (s.mLinear || s.mStart == 0);
      if (call == 0 && !s.mLimit && inContract) {
        ASSERT_EQ(a.sitesOf(sites.size()), stepByStepSites(seq, sites, s)) << "round " << round;
      }
    }
  }
}

std::string randomDNA(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

TEST(RestrSites, InterruptFromAnotherThreadStopsALongSearch) {
  const std::string seq = randomDNA(200000, 7);
  std::vector<std::string> sites;
  for (int round = 0; round < 200; ++round) {
    for (const TEnzyme& e : commonEnzymes()) sites.emplace_back(e.site);
  }
  for (bool literal : {false, true}) {
    RestrSitesSearchExpert expert(seq.data(), 200000, sites, linearWhole(200000));
    expert.setLiteralScan(literal);
    // Counts finished enzymes, and the calls that arrive once the flag is already set: the
    // search may have tested the flag just before it was set, so at most one such call.
    struct Watch : RestrictionListener {
      RestrSitesSearchExpert* expert;
      std::atomic<int> enzymesDone{0};
      int lateCalls = 0;
      bool storeResults(std::int32_t, const std::int32_t*, std::int32_t) override {
        lateCalls += expert->interrupted();
        return true;
      }
      bool updateProgress(std::int32_t, std::int32_t, bool) override {
        lateCalls += expert->interrupted();
        enzymesDone.fetch_add(1);
        return true;
      }
    } r;
    r.expert = &expert;
    std::thread other([&] {
      while (r.enzymesDone.load() < 3) std::this_thread::yield();
      expert.interrupt();
    });
    expert.search(r);
    other.join();
    EXPECT_TRUE(expert.interrupted());
    EXPECT_LT(r.enzymesDone.load(), static_cast<int>(sites.size()));
    EXPECT_LE(r.lateCalls, 1);
  }
}

TEST(CommonEnzymes, SitesAreIupacLetters) {
  ASSERT_GE(commonEnzymes().size(), 100u);
  for (const TEnzyme& e : commonEnzymes()) {
    EXPECT_FALSE(e.site.empty()) << e.name;
    for (char c : e.site) EXPECT_NE(std::string("ACGTRYMKSWHBVDN").find(c), std::string::npos) << e.name;
  }
}

// ---- protein-coding frames ----------------------------------------------------------

TEST(ProteinSites, AminoAcidClasses) {
  struct Case { char code; const char* in; const char* out; };
  const Case cases[] = {
      {'1', "AEGIKLPQRSTV-*", "CDFHMNWY"}, {'2', "AEGKLMPQRSTVW-", "CDFHINY"}, {'3', "ACDFGHILNPRSTVY-", "EKMQW"},
      {'4', "IKMNRST", "ACDEFGHLPQVWY-"}, {'5', "ADEGV", "CFHIKLMNPQRSTWY-"}, {'6', "HLPQR", "ACDEFGIKMNSTVWY-"},
      {'7', "CFLSWY-", "ADEGHIKMNPQRTV"}, {'a', "CW-", "ADEFG"}, {'b', "DE", "AN-"}, {'c', "FL", "IM"},
      {'d', "HQ", "EN"}, {'e', "IM", "LV"}, {'f', "KN", "QR"}, {'g', "RS", "TK"}, {'h', "Y-", "FW"},
      {'r', "FILV", "MAY"}, {'s', "GR-", "AS"}, {'t', "ILV", "FM"}, {'u', "LMV", "IF"}, {'v', "EKQ-", "DN"},
      {'w', "APST", "GC"}, {'x', "CGRS", "AT"}, {'y', "DHNY", "EQ"}, {'z', "GRW", "S-"},
      {'M', "M", "ILV-"}, {'8', "8", "AM-"}, {'i', "i", "IM"},
  };
  for (const Case& c : cases) {
    for (const char* x = c.in; *x; ++x) EXPECT_TRUE(aminoAcidClassMatch(*x, c.code)) << *x << " " << c.code;
    for (const char* x = c.out; *x; ++x) EXPECT_FALSE(aminoAcidClassMatch(*x, c.code)) << *x << " " << c.code;
  }
}

// 237 patterns that match nothing ("#" never occurs), with enzyme e's set to the given ones.
std::vector<std::string> quietPatterns() { return std::vector<std::string>(3 * kProteinEnzymeCount, "#"); }

TEST(ProteinSites, FramePatternsAndCodonRange) {
  std::vector<std::string> patterns = quietPatterns();
  patterns[0] = "GS";
  patterns[1] = "WW";
  patterns[2] = "WW";
  // Codons 0..4 are tested; GS at codon 1 (position 3) and again at codon 9, which is not.
  const std::string protein = "MGSKLLLLLGSL";
  RestrProtSearchSettings s;
  RestrSitesInProtSearchExpert expert(protein.data(), 12, patterns, s);
  Recorder r;
  expert.search(r);
  ASSERT_EQ(r.calls.size(), 80u);  // one store, 79 progress calls
  EXPECT_EQ(r.calls[0], stored(0, {3}));
  EXPECT_EQ(r.calls[1], progress(1, 1, false));
  EXPECT_EQ(r.calls.back(), progress(100, 1, false));
}

TEST(ProteinSites, CodonRangeIsLengthMinusPatternsMinusOne) {
  std::vector<std::string> patterns = quietPatterns();
  patterns[3] = "1";    // enzyme 1, frame 0: one letter that matches almost anything
  patterns[4] = "##";   // lengths 1 + 2 + 2 = 5
  patterns[5] = "##";
  const std::string protein(20, 'A');
  RestrSitesInProtSearchExpert expert(protein.data(), 20, patterns, RestrProtSearchSettings{});
  Recorder r;
  expert.search(r);
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 20 - 5 - 1; ++i) expected.push_back(3 * i);
  EXPECT_EQ(r.sitesOf(79)[1], expected);
  // A protein no longer than the patterns plus one is not tested.
  RestrSitesInProtSearchExpert shortOne(protein.data(), 6, patterns, RestrProtSearchSettings{});
  Recorder none;
  shortOne.search(none);
  EXPECT_TRUE(none.sitesOf(79)[1].empty());
  // Patterns of lengths 2, 3 and 3 on 20 letters: codons 0 to 10 (n = 20 - 8 - 1 = 11).
  patterns[3] = "AA";
  patterns[4] = "###";
  patterns[5] = "###";
  RestrSitesInProtSearchExpert worked(protein.data(), 20, patterns, RestrProtSearchSettings{});
  Recorder w;
  worked.search(w);
  ASSERT_FALSE(w.sitesOf(79)[1].empty());
  EXPECT_EQ(w.sitesOf(79)[1].size(), 11u);
  EXPECT_EQ(w.sitesOf(79)[1].back(), 30);
}

TEST(ProteinSites, FramesComeInOrderWithinACodon) {
  std::vector<std::string> patterns = quietPatterns();
  patterns[6] = "A";
  patterns[7] = "s";  // G, R or a stop
  patterns[8] = "A";
  RestrSitesInProtSearchExpert expert("AGA-AAAA", 8, patterns, RestrProtSearchSettings{});
  Recorder r;
  expert.search(r);
  // n = 8 - 3 - 1 = 4 codons.
  EXPECT_EQ(r.sitesOf(79)[2], (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10}));
}

TEST(ProteinSites, KindMaskSelectsEnzymes) {
  std::vector<std::string> patterns(3 * kProteinEnzymeCount, "");  // empty patterns match everywhere
  const std::string protein = "AAA";                                 // n = 2: six sites per enzyme
  struct Case { bool blunt, o3, o5, odd; std::size_t enzymes; };
  std::size_t counts[16] = {};
  for (std::uint8_t kind : enzymeKindTable) ++counts[kind];
  const Case cases[] = {
      {false, false, false, false, 0}, {true, false, false, false, counts[1]}, {false, true, false, false, counts[2]},
      {false, false, true, false, counts[4]}, {false, false, false, true, counts[8]},
      {true, true, true, true, 79}, {true, false, true, false, counts[1] + counts[4]},
  };
  for (const Case& c : cases) {
    RestrProtSearchSettings s;
    s.mBlunt = c.blunt;
    s.mOverhang3 = c.o3;
    s.mOverhang5 = c.o5;
    s.mOdd = c.odd;
    RestrSitesInProtSearchExpert expert(protein.data(), 3, patterns, s);
    Recorder r;
    expert.search(r);
    std::size_t stores = 0;
    for (const Call& call : r.calls) {
      if (!call.store) continue;
      ++stores;
      EXPECT_EQ(call.positions, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
      EXPECT_TRUE(s.mBlunt + s.mOverhang3 + s.mOverhang5 + s.mOdd == 4 ||
                  (RestrSitesInProtSearchExpert::kindMask(s) & enzymeKindTable[call.a]) != 0);
    }
    EXPECT_EQ(stores, c.enzymes);
    EXPECT_EQ(r.calls.size(), 2 * c.enzymes);  // skipped enzymes report no progress
  }
  EXPECT_EQ(counts[1] + counts[2] + counts[4] + counts[8], 79u);
}

// The enzymes of each kind of cut, listed by index: a single wrong entry of the kind table
// moves an enzyme from one list to another.
TEST(ProteinSites, EnzymesOfEachKind) {
  const std::vector<std::string> patterns(3 * kProteinEnzymeCount, "");
  struct Case { bool blunt, o3, o5, odd; std::vector<std::int32_t> enzymes; };
  const Case cases[] = {
      {true, false, false, false, {10, 22, 27, 31, 34, 37, 40, 44, 50, 54, 55, 58, 64, 65, 66, 67, 71, 73, 74, 75}},
      {false, true, false, false, {1, 2, 3, 5, 6, 7, 18, 23, 36, 41, 42, 51, 52, 56, 57, 60, 61, 69, 72}},
      {false, false, true, false, {0, 4, 8, 9, 11, 12, 13, 14, 15, 20, 24, 25, 26, 29, 33, 35, 39, 43, 45, 46, 47,
                                   48, 49, 62, 63, 68, 70, 76, 77, 78}},
      {false, false, false, true, {16, 17, 19, 21, 28, 30, 32, 38, 53, 59}},
  };
  for (const Case& c : cases) {
    RestrProtSearchSettings s;
    s.mBlunt = c.blunt;
    s.mOverhang3 = c.o3;
    s.mOverhang5 = c.o5;
    s.mOdd = c.odd;
    RestrSitesInProtSearchExpert expert("AAA", 3, patterns, s);
    Recorder r;
    expert.search(r);
    std::vector<std::int32_t> searched;
    for (const Call& call : r.calls) {
      if (call.store) searched.push_back(call.a);
    }
    EXPECT_EQ(searched, c.enzymes) << "mask " << int(RestrSitesInProtSearchExpert::kindMask(s));
  }
}

TEST(ProteinSites, LimitStopsAndResumes) {
  std::vector<std::string> patterns = quietPatterns();
  patterns[0] = "K";  // enzyme 0: 2 sites
  patterns[6] = "K";  // enzyme 2: 2 sites, brings the total to 4
  patterns[9] = "L";  // enzyme 3: 1 site
  RestrProtSearchSettings s;
  s.mLimit = true;
  s.mMaxSites = 3;
  RestrSitesInProtSearchExpert expert("KAKLAAAAAA", 10, patterns, s);
  Recorder first;
  expert.search(first);
  EXPECT_EQ(first.calls, (std::vector<Call>{stored(0, {0, 6}), progress(1, 2, false), progress(3, 2, false),
                                            progress(4, 3, true)}));
  EXPECT_EQ(expert.resumeEnzyme(), 2);
  EXPECT_EQ(expert.totalSiteCount(), 2);
  Recorder second;
  expert.search(second);
  ASSERT_GE(second.calls.size(), 4u);
  EXPECT_EQ(second.calls[0], stored(2, {0, 6}));
  EXPECT_EQ(second.calls[1], progress(4, 4, false));
  EXPECT_EQ(second.calls[2], stored(3, {9}));
  EXPECT_EQ(second.calls.back(), progress(100, 5, false));
}

TEST(ProteinSites, InterruptAndShortPatternLists) {
  std::vector<std::string> patterns(3 * kProteinEnzymeCount, "");
  RestrSitesInProtSearchExpert expert("AAAA", 4, patterns, RestrProtSearchSettings{});
  struct Interrupting : Recorder {
    RestrSitesInProtSearchExpert* expert;
    bool storeResults(std::int32_t e, const std::int32_t* p, std::int32_t n) override {
      Recorder::storeResults(e, p, n);
      if (e == 1) expert->interrupt();
      return true;
    }
  } r;
  r.expert = &expert;
  expert.search(r);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_FALSE(r.calls[1].store);
  EXPECT_TRUE(r.calls[2].store);  // the interrupted enzyme gets no progress
  // Fewer than 237 patterns: only the enzymes with all three frames are searched.
  RestrSitesInProtSearchExpert few("AAAA", 4, std::vector<std::string>(7, ""), RestrProtSearchSettings{});
  Recorder f;
  few.search(f);
  EXPECT_EQ(f.calls.size(), 4u);
}

}  // namespace
}  // namespace tavrel
