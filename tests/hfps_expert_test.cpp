#include "priming/hfps_expert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chem/nucleotides.h"
#include "test_sequences.h"

namespace tavrel {
namespace {

using testing::randomSequence;
using testing::reverseComplement;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string lowerComplement(const std::string& s, bool rna = false) {
  std::string out = s;
  for (char& c : out) c = complementBase(c, rna);
  return lower(out);
}

std::unique_ptr<HFPSExpert> finder(const std::string& templ, int k = 6, bool rna = false,
                                   HFPSExpert::ScanMode mode = HFPSExpert::ScanMode::Literal) {
  auto f = std::make_unique<HFPSExpert>();
  f->setRNA(rna);
  f->adoptTemplate(std::vector<char>(templ.begin(), templ.end()));
  f->initHFPSExpert(k);
  f->usePECalculator();
  f->setScanMode(mode);
  return f;
}

int search(HFPSExpert& f, const std::string& oligo, char orientation, SiteScoring scoring) {
  return f.searchSites(oligo.c_str(), static_cast<int>(oligo.size()), orientation, 20, scoring);
}

// Oligos over A, C, G inside a template of T filler: no word can hit the filler, so the
// planted copies are the only sites.
const std::string kFiller(60, 'T');

TEST(HFPSExpert, TwoBitCodes) {
  const char* letters = "ACGTRYMWSKDHVBN";
  const int codes[] = {0, 1, 2, 3, 0, 1, 0, 0, 1, 2, 0, 0, 0, 1, 0};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(twoBitCode(letters[i]), codes[i]) << letters[i];
  EXPECT_EQ(twoBitCode('U'), 3);
  EXPECT_EQ(twoBitCode('-'), 1);  // '-' shares the row of S
}

TEST(HFPSExpert, OligoShorterThanTheWordHasNoSite) {
  auto f = finder("ACGTACGTAAGGCCTT");
  EXPECT_EQ(search(*f, "ACGTA", '-', SiteScoring::Homology), 0);
  EXPECT_EQ(f->count(), 0);
  EXPECT_EQ(f->bestSiteScore(), -1);
  EXPECT_EQ(f->secondSiteScore(), -1);
  EXPECT_EQ(f->bestSite(), nullptr);
  EXPECT_EQ(search(*f, "", '-', SiteScoring::Homology), 0);
}

TEST(HFPSExpert, UniqueOccurrence) {
  std::mt19937 rng(5);
  const std::string templ = randomSequence(2000, rng);
  const std::string oligo = templ.substr(700, 22);
  auto f = finder(templ);

  ASSERT_GE(search(*f, oligo, '-', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).score, 100);
  EXPECT_EQ(f->site(0).alignedOligo, oligo);
  EXPECT_EQ(f->site(0).alignedTarget, lower(oligo));
  EXPECT_EQ(f->site(0).firstPosition, 700);
  EXPECT_EQ(f->site(0).secondPosition, 721);
  EXPECT_EQ(f->bestSiteScore(), 100);

  // Priming efficiency: scored before the target is turned into the strand it anneals to.
  ASSERT_GE(search(*f, oligo, '-', SiteScoring::PrimingEfficiency), 1);
  EXPECT_EQ(f->site(0).score, f->peCalculator()->perfectPE(oligo.c_str()));
  EXPECT_EQ(f->site(0).alignedOligo, oligo);
  EXPECT_EQ(f->site(0).alignedTarget, lowerComplement(oligo));
  EXPECT_EQ(f->site(0).firstPosition, 700);
  EXPECT_EQ(f->site(0).secondPosition, 721);
}

TEST(HFPSExpert, PlusOrientationShowsThePrimer) {
  // A lower-strand primer: its reverse complement lies in the template. Searched with '+',
  // the site shows the primer 5' to 3'; positions run from the higher coordinate down.
  std::mt19937 rng(8);
  const std::string templ = randomSequence(1500, rng);
  const std::string stretch = templ.substr(400, 24);
  const std::string primer = reverseComplement(stretch);
  auto f = finder(templ);

  ASSERT_GE(search(*f, stretch, '+', SiteScoring::PrimingEfficiency), 1);
  const HFPSSite& pe = f->site(0);
  EXPECT_EQ(pe.score, f->peCalculator()->perfectPE(primer.c_str()));
  EXPECT_EQ(pe.alignedOligo, primer);
  // The strand it anneals to, 3' to 5': the template stretch reversed.
  EXPECT_EQ(pe.alignedTarget, lower(std::string(stretch.rbegin(), stretch.rend())));
  EXPECT_EQ(pe.firstPosition, 423);
  EXPECT_EQ(pe.secondPosition, 400);

  ASSERT_GE(search(*f, stretch, '+', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).score, 100);
  EXPECT_EQ(f->site(0).alignedOligo, primer);
  EXPECT_EQ(f->site(0).alignedTarget, lower(primer));  // the identical strand, 5' to 3'
}

TEST(HFPSExpert, OligoRunningOffTheTemplateStart) {
  // The oligo's 3' 14 letters open the template; its 5' 6 letters have no template under
  // them: '*' there, not identical for homology, no penalty for priming.
  const std::string oligo = "GACCAGGCAGCCGAACGCAA";
  const std::string templ = oligo.substr(6) + kFiller;
  auto f = finder(templ);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).alignedOligo, oligo);
  EXPECT_EQ(f->site(0).alignedTarget, "******" + lower(oligo.substr(6)));
  EXPECT_EQ(f->site(0).score, 70);
  EXPECT_EQ(f->site(0).firstPosition, 0);
  EXPECT_EQ(f->site(0).secondPosition, 13);

  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::PrimingEfficiency), 1);
  EXPECT_EQ(f->site(0).score, f->peCalculator()->perfectPE(oligo.substr(6).c_str()));
  EXPECT_EQ(f->site(0).alignedTarget, "******" + lowerComplement(oligo.substr(6)));
}

TEST(HFPSExpert, HomologyPercentIsRoundedFromTheSinglePrecisionFraction) {
  // 7 identical positions out of 40 is 0.175f = 0.17499999..: 17 per cent, not 18.
  std::mt19937 rng(2);
  const std::string oligo = randomSequence(40, rng, "ACG");
  auto f = finder(oligo.substr(33) + kFiller);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).alignedTarget, std::string(33, '*') + lower(oligo.substr(33)));
  EXPECT_EQ(f->site(0).score, 17);
}

TEST(HFPSExpert, RunsAlignedToTheSameIntervalGiveOneSite) {
  // A letter inserted in the middle of the copy splits the word hits over two diagonals;
  // both runs align to the same interval.
  const std::string oligo = "GCAGGACCGAGCAACGCCAGAGCA";
  const std::string templ = kFiller + oligo.substr(0, 12) + "T" + oligo.substr(12) + kFiller;
  auto f = finder(templ);
  EXPECT_EQ(f->findRuns(oligo.c_str(), 5, false), 0);  // shorter than a word
  EXPECT_EQ(f->findRuns(oligo.c_str(), 24, false), 2);
  EXPECT_EQ(f->findRuns(oligo.c_str(), 24, true), 2);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::Homology), 1);
  EXPECT_EQ(f->count(), 1);
  ASSERT_GT(f->run(1).score, 0);
  EXPECT_EQ(f->run(0).diagonal + 1, f->run(1).diagonal);
  EXPECT_EQ(f->site(0).alignedOligo, oligo.substr(0, 12) + "-" + oligo.substr(12));
  EXPECT_EQ(f->site(0).alignedTarget, lower(templ.substr(60, 25)));
  EXPECT_EQ(f->site(0).firstPosition, 60);
  EXPECT_EQ(f->site(0).secondPosition, 84);
  EXPECT_EQ(f->site(0).score, 96);  // 24 of 25
}

TEST(HFPSExpert, GapOpeningAndExtensionCosts) {
  // Behind the head, g inserted T's and then a tail worth S (A 8, C 12, G 12 per letter).
  // Reaching the tail costs 24 + 8 (g - 1); laid over the template without a gap, the tail
  // mismatches everywhere. The alignment takes the gap only when the tail pays strictly.
  const std::string head = "GCCGCAGGCGCCGAGGCC";
  const struct { const char* tail; int insertion; bool gapped; } cases[] = {
      {"GC", 1, false},   {"GCA", 1, true},    // S 24 / 32 against 24
      {"GCA", 2, false},  {"GCAA", 2, true},   // S 32 / 40 against 32
      {"GCAA", 3, false}, {"GCAAC", 3, true},  // S 40 / 52 against 40
  };
  for (const auto& c : cases) {
    const std::string oligo = head + c.tail;
    const std::string inserted(static_cast<std::size_t>(c.insertion), 'T');
    auto f = finder(kFiller + head + inserted + c.tail + kFiller);
    ASSERT_GE(search(*f, oligo, '-', SiteScoring::Homology), 1) << c.tail << " " << c.insertion;
    const std::string expected =
        c.gapped ? head + std::string(inserted.size(), '-') + c.tail : oligo;
    EXPECT_EQ(f->site(0).alignedOligo, expected) << c.tail << " " << c.insertion;
  }
}

TEST(HFPSExpert, TenOccurrencesKeepFive) {
  // Copies with 0, 1 or 2 mismatches (96 and 92 per cent for a 24-mer).
  const std::string oligo = "GCAGGACCGAGCAACGCCAGAGCA";
  const int mismatches[10] = {0, 1, 1, 2, 0, 2, 1, 0, 2, 1};
  std::string templ = kFiller;
  std::vector<int> starts;
  for (int m : mismatches) {
    std::string copy = oligo;
    if (m >= 1) copy[8] = 'T';
    if (m >= 2) copy[16] = 'T';
    starts.push_back(static_cast<int>(templ.size()));
    templ += copy + kFiller;
  }
  auto f = finder(templ);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::Homology), 5);
  EXPECT_EQ(f->count(), 10);
  // Sorted by score, then by position.
  const int expectedScores[5] = {100, 100, 100, 96, 96};
  const int expectedStarts[5] = {starts[0], starts[4], starts[7], starts[1], starts[2]};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f->site(i).score, expectedScores[i]) << i;
    EXPECT_EQ(f->site(i).firstPosition, expectedStarts[i]) << i;
  }
  EXPECT_TRUE(f->site(5).alignedOligo.empty());
  EXPECT_EQ(f->site(5).score, 0);
  EXPECT_EQ(f->bestSiteScore(), 100);
  EXPECT_EQ(f->secondSiteScore(), 100);
  EXPECT_EQ(f->secondSiteScoreInRanges(nullptr, 0), 0);

  // Site positions are relative to the template, which starts at the first range's low end.
  const std::int32_t origin = 1000;
  const std::int32_t onlyFourth[] = {origin, origin + 10, origin + starts[1], origin + starts[1] + 23};
  EXPECT_EQ(f->bestSiteScoreInRanges(onlyFourth, 4), 96);
  const std::int32_t tooShort[] = {origin, origin + starts[1] + 22};
  EXPECT_EQ(f->bestSiteScoreInRanges(tooShort, 2), 100);  // sites 0 lies inside
  const std::int32_t none[] = {origin + 5, origin + 20};
  EXPECT_EQ(f->bestSiteScoreInRanges(none, 2), 0);
  EXPECT_EQ(f->bestSiteScoreInRanges(none, 0), 0);
  // Ranges at the ends of the int range: no site lies inside, and nothing overflows.
  const std::int32_t extreme[] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX};
  EXPECT_EQ(f->bestSiteScoreInRanges(extreme, 4), 0);
  const std::int32_t everything[] = {INT32_MIN, INT32_MAX};
  EXPECT_EQ(f->bestSiteScoreInRanges(everything, 2), 100);  // every site lies inside

  // bestSite: the first of the highest; its strings may be taken over.
  HFPSSite* best = f->bestSite();
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best, &f->site(0));
  const std::string taken = std::move(best->alignedOligo);
  EXPECT_EQ(taken, oligo);
  f->clearSites();
  EXPECT_EQ(f->count(), 10);  // kept
  EXPECT_EQ(f->site(0).score, 0);
  EXPECT_TRUE(f->site(0).alignedTarget.empty());
  EXPECT_EQ(f->bestSiteScore(), 0);
}

TEST(HFPSExpert, LimitCapsTheSitesKept) {
  const std::string oligo = "GCAGGACCGAGCAACGCCAGAGCA";
  const std::string templ = kFiller + oligo + kFiller + oligo + kFiller + oligo + kFiller;
  auto f = finder(templ);
  EXPECT_EQ(f->searchSites(oligo.c_str(), 24, '-', 2, SiteScoring::Homology), 2);
  EXPECT_EQ(f->count(), 3);
  EXPECT_TRUE(f->site(2).alignedOligo.empty());
  EXPECT_EQ(f->searchSites(oligo.c_str(), 24, '-', 0, SiteScoring::Homology), 0);
  EXPECT_TRUE(f->findHomologousSites(oligo.c_str(), 24, '-'));
  EXPECT_TRUE(f->findPrimingSites(oligo.c_str(), 24, '-'));
}

TEST(HFPSExpert, LoneSiteIsKeptWhateverItsScore) {
  // The only copy carries two 3' mismatches heavy enough to stop the priming scan: PE 0.
  const std::string oligo = "GCAGGACCGAGCAACGCCAGAGAA";
  const std::string templ = kFiller + oligo.substr(0, 22) + "CC" + kFiller;
  auto f = finder(templ);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::PrimingEfficiency), 1);
  EXPECT_EQ(f->site(0).score, 0);
  EXPECT_EQ(f->count(), 1);
  EXPECT_EQ(f->bestSiteScore(), 0);
  EXPECT_EQ(f->bestSite(), nullptr);
}

TEST(HFPSExpert, AmbiguityLettersHitAsTheirWordCode) {
  // N in the oligo is read as A for the words; the alignment gives it 0 and homology counts
  // it as different.
  std::string oligo = "GCAGGACCGAGCAACGCCAGAGCA";
  const std::string templ = kFiller + oligo + kFiller;
  oligo[13] = 'N';  // over an A
  auto f = finder(templ);
  ASSERT_EQ(search(*f, oligo, '-', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).score, 96);
  EXPECT_EQ(f->site(0).firstPosition, 60);
}

TEST(HFPSExpert, RNAFinder) {
  std::mt19937 rng(21);
  const std::string templ = randomSequence(800, rng, "ACGU");
  const std::string stretch = templ.substr(300, 20);
  auto f = finder(templ, 6, true);
  ASSERT_GE(search(*f, stretch, '+', SiteScoring::Homology), 1);
  EXPECT_EQ(f->site(0).score, 100);
  EXPECT_EQ(f->site(0).alignedOligo, reverseComplement(stretch, true));
  ASSERT_GE(search(*f, stretch, '-', SiteScoring::PrimingEfficiency), 1);
  EXPECT_EQ(f->site(0).alignedTarget, lowerComplement(stretch, true));
}

// ---- literal scan against the indexed replay ------------------------------------------------

struct Outcome {
  int kept = 0;
  int count = 0;
  std::vector<DiagonalRun> runs;
  std::vector<HFPSSite> sites;
};

Outcome runSearch(HFPSExpert& f, const std::string& oligo, char orientation, SiteScoring scoring) {
  Outcome o;
  o.kept = search(f, oligo, orientation, scoring);
  o.count = f.count();
  for (int i = 0; i < HFPSExpert::kCapacity; ++i) {
    o.runs.push_back(f.run(i));
    o.sites.push_back(f.site(i));
  }
  return o;
}

void expectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  ASSERT_EQ(a.kept, b.kept) << what;
  ASSERT_EQ(a.count, b.count) << what;
  for (int i = 0; i < HFPSExpert::kCapacity; ++i) {
    const DiagonalRun& x = a.runs[static_cast<std::size_t>(i)];
    const DiagonalRun& y = b.runs[static_cast<std::size_t>(i)];
    ASSERT_EQ(x.score, y.score) << what << " run " << i;
    if (x.score == 0) continue;
    ASSERT_EQ(x.diagonal, y.diagonal) << what << " run " << i;
    ASSERT_EQ(x.start, y.start) << what << " run " << i;
    ASSERT_EQ(x.end, y.end) << what << " run " << i;
  }
  for (int i = 0; i < HFPSExpert::kCapacity; ++i) {
    const HFPSSite& x = a.sites[static_cast<std::size_t>(i)];
    const HFPSSite& y = b.sites[static_cast<std::size_t>(i)];
    ASSERT_EQ(x.score, y.score) << what << " site " << i;
    ASSERT_EQ(x.firstPosition, y.firstPosition) << what << " site " << i;
    ASSERT_EQ(x.secondPosition, y.secondPosition) << what << " site " << i;
    ASSERT_EQ(x.alignedOligo, y.alignedOligo) << what << " site " << i;
    ASSERT_EQ(x.alignedTarget, y.alignedTarget) << what << " site " << i;
  }
}

// Templates of several kinds: random, low complexity, tandem repeats, planted copies.
std::string makeTemplate(int kind, std::mt19937& rng, const std::string& oligo) {
  const std::size_t length = 20 + rng() % 3000;
  switch (kind) {
    case 0: return randomSequence(length, rng);
    case 1: return randomSequence(length, rng, "AC");
    case 2: return std::string(length, "ACGT"[rng() % 4]);
    case 3: {
      const std::string unit = randomSequence(1 + rng() % 9, rng);
      std::string s;
      while (s.size() < length) s += unit;
      return s;
    }
    case 4: {  // copies of the oligo with point changes, in random filler
      std::string s = randomSequence(rng() % 50, rng);
      for (int i = 0; i < 30; ++i) {
        std::string copy = oligo;
        for (int e = 0; e < 3; ++e)
          if (rng() % 2) copy[rng() % copy.size()] = "ACGTN"[rng() % 5];
        if (rng() % 3 == 0) copy.insert(rng() % copy.size(), 1, 'G');
        if (rng() % 3 == 0) copy.erase(rng() % copy.size(), 1);
        s += copy + randomSequence(rng() % 40, rng);
      }
      return s;
    }
    default: return randomSequence(length, rng, "ACGTRYN");
  }
}

// The run stage written out plainly: every template position closes the slot of its own
// diagonal, whether or not any slot is in use, and the slots still open after the last
// position are recorded from the highest diagonal down. The finder skips closings once no
// slot can be in use and replays indexed hits; both must leave the same run list.
std::vector<DiagonalRun> plainRuns(const std::string& oligo, const std::string& templ, int k) {
  struct Slot { int start = 0, last = -1, run = -1, score = 0; };
  const int m = static_cast<int>(oligo.size());
  const int length = static_cast<int>(templ.size());
  std::vector<DiagonalRun> runs(HFPSExpert::kCapacity);
  std::vector<Slot> slots(static_cast<std::size_t>(m));
  int lowestIndex = 0;
  int lowestScore = 0;
  auto lowestFrom = [&](int from) {
    lowestScore = from;
    for (int i = 0; i < HFPSExpert::kCapacity; ++i)
      if (runs[static_cast<std::size_t>(i)].score < lowestScore) {
        lowestScore = runs[static_cast<std::size_t>(i)].score;
        lowestIndex = i;
      }
  };
  auto record = [&](Slot& s, int D, int v) {
    if (s.run >= 0) {
      DiagonalRun& r = runs[static_cast<std::size_t>(s.run)];
      if (r.diagonal == D && r.start == s.start) {
        r.end = s.last;
        r.score = std::max(r.score, v);
        lowestFrom(10000);
        return;
      }
    }
    DiagonalRun& r = runs[static_cast<std::size_t>(lowestIndex)];
    r.score = v;
    r.diagonal = D;
    r.start = s.start;
    r.end = s.last;
    s.run = lowestIndex;
    lowestFrom(v);
  };
  // Word positions by code, last to first, as the oligo's chains list them.
  auto code = [&](const std::string& text, int end) {
    int c = 0;
    for (int i = end - k + 1; i <= end; ++i) c = c * 4 + twoBitCode(text[static_cast<std::size_t>(i)]);
    return c;
  };
  for (int t = k - 1; t < length; ++t) {
    const int word = code(templ, t);
    for (int q = m - 1; q >= k - 1; --q) {
      if (code(oligo, q) != word) continue;
      const int D = (m - 1) + t - q;
      Slot& s = slots[static_cast<std::size_t>(D % m)];
      if (s.last < 0) {
        s.score = k * k;
        s.start = t - (k - 1);
      } else {
        int gap = t - k - s.last;
        int gain = k * k;
        if (gap < 0) {
          gain = (t - s.last) * k;
          gap = 0;
        }
        const int next = gain - gap + s.score;
        if (next < s.score && lowestScore < s.score) record(s, D, s.score);
        if (next < k * k) {
          s.score = k * k;
          s.start = t - (k - 1);
        } else {
          s.score = next;
        }
      }
      s.last = t;
    }
    Slot& closing = slots[static_cast<std::size_t>(t % m)];
    if (closing.score > lowestScore) record(closing, t, closing.score);
    closing = Slot{};
  }
  if (length >= k)
    for (int i = 0, D = (m - 1) + (length - 1); i < m; ++i, --D) {
      Slot& s = slots[static_cast<std::size_t>(D % m)];
      if (s.score > lowestScore) record(s, D, s.score);
    }
  return runs;
}

TEST(HFPSExpert, BothScansFollowThePlainRunRules) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 400; ++trial) {
    const int k = trial % 3 == 0 ? 2 : 6;
    std::string oligo = randomSequence(static_cast<std::size_t>(k + rng() % 30), rng, trial % 4 ? "ACGT" : "ACGTN");
    if (trial % 9 == 0) oligo = std::string(oligo.size(), 'C');
    std::string templ = makeTemplate(trial % 6, rng, oligo);
    if (trial % 5 == 0) templ = templ.substr(0, 1 + rng() % 40);  // shorter than the oligo
    const std::vector<DiagonalRun> expected = plainRuns(oligo, templ, k);
    for (bool indexed : {false, true}) {
      auto f = finder(templ, k, false, indexed ? HFPSExpert::ScanMode::Indexed : HFPSExpert::ScanMode::Literal);
      int positive = 0;
      for (const DiagonalRun& r : expected) positive += r.score > 0;
      const std::string what = "trial " + std::to_string(trial) + (indexed ? " indexed" : " literal");
      ASSERT_EQ(f->findRuns(oligo.c_str(), static_cast<int>(oligo.size()), indexed), positive) << what;
      for (int i = 0; i < HFPSExpert::kCapacity; ++i) {
        const DiagonalRun& x = expected[static_cast<std::size_t>(i)];
        const DiagonalRun& y = f->run(i);
        ASSERT_EQ(x.score, y.score) << what << " run " << i;
        if (x.score == 0) continue;
        ASSERT_EQ(x.diagonal, y.diagonal) << what << " run " << i;
        ASSERT_EQ(x.start, y.start) << what << " run " << i;
        ASSERT_EQ(x.end, y.end) << what << " run " << i;
      }
    }
  }
}

// The alignment of one run written out plainly: a full score matrix with move bits, the
// band cells computed one by one, then the trace-back, the flanks and the completion of a
// flank cut at a template end. Returns false when no band cell scores.
struct PlainSite {
  std::string oligo, target;
  int first = 0, second = 0;
};
bool plainAlign(const std::string& oligo, const std::string& templ, const DiagonalRun& run, PlainSite& out) {
  const int m = static_cast<int>(oligo.size());
  const int J = static_cast<int>(templ.size());
  const int offset = (m - 1) - run.diagonal;
  const int i0 = std::max(offset, 0);
  const int j0 = std::max(-offset, 0);
  const int c = std::min(J - j0, 16);
  const int d = c / 2;
  struct Cell { int score = 0; bool diagonal = false, left = false, up = false; };
  std::vector<std::vector<Cell>> cells(static_cast<std::size_t>(m), std::vector<Cell>(static_cast<std::size_t>(J)));
  auto at = [&](int R, int j) { return R < 0 || j < 0 ? Cell{} : cells[static_cast<std::size_t>(R)][static_cast<std::size_t>(j)]; };
  auto matrix = [](char x, char y) {
    const int row = nucleotideIndex(x), column = nucleotideIndex(y);
    return row == 0 || column == 0 ? 0 : kAlignmentMatrixDNA[(row - 1) * 15 + (column - 1)];
  };
  int best = 0, bestRow = -1, bestColumn = -1;
  for (int R = std::max(i0 - d, 0); R < m; ++R) {
    auto column = [&](int b) { return j0 + (R - i0) + (b - ((c % 2 == 1 && i0 > d) ? c - d : d)); };
    if (column(1) >= J) break;
    for (int b = 1; b <= c - 2; ++b) {
      const int j = column(b);
      if (j < 0 || j > J - 1) continue;
      const Cell up = at(R - 1, j), left = at(R, j - 1);
      const int dg = at(R - 1, j - 1).score + matrix(oligo[static_cast<std::size_t>(R)], templ[static_cast<std::size_t>(j)]);
      const int l = left.score - (left.left && !left.diagonal ? 8 : 24);
      const int u = up.score - (up.up && !up.diagonal ? 8 : 24);
      Cell& cell = cells[static_cast<std::size_t>(R)][static_cast<std::size_t>(j)];
      cell.score = std::max({0, dg, l, u});
      if (cell.score > 0) {
        cell.diagonal = cell.score == dg;
        cell.left = cell.score == l;
        cell.up = cell.score == u;
      }
      if (cell.score > best) {
        best = cell.score;
        bestRow = R;
        bestColumn = j;
      }
    }
  }
  if (best == 0) return false;
  // Cells of a band column that lies beyond a row's band were never computed and stay
  // empty; those left of a row's first computed cell were never set either.
  const int h = std::min(J, 16) / 2;
  int R = bestRow, j = bestColumn, a0 = R, b0 = j;
  std::string o, t;
  while (R >= std::max(i0 - h, 0) && j >= std::max(j0 - h, 0)) {
    const Cell cell = at(R, j);
    if (cell.diagonal) {
      o.insert(o.begin(), oligo[static_cast<std::size_t>(R)]);
      t.insert(t.begin(), templ[static_cast<std::size_t>(j)]);
      a0 = R--; b0 = j--;
    } else if (cell.left) {
      o.insert(o.begin(), '-');
      t.insert(t.begin(), templ[static_cast<std::size_t>(j)]);
      a0 = R; b0 = j--;
    } else if (cell.up) {
      o.insert(o.begin(), oligo[static_cast<std::size_t>(R)]);
      t.insert(t.begin(), '-');
      a0 = R--; b0 = j;
    } else {
      break;
    }
  }
  const int f = std::min(a0, b0);
  const int g = std::min(m - (bestRow + 1), J - (bestColumn + 1));
  o = oligo.substr(static_cast<std::size_t>(a0 - f), static_cast<std::size_t>(f)) + o +
      oligo.substr(static_cast<std::size_t>(bestRow + 1), static_cast<std::size_t>(g));
  t = templ.substr(static_cast<std::size_t>(b0 - f), static_cast<std::size_t>(f)) + t +
      templ.substr(static_cast<std::size_t>(bestColumn + 1), static_cast<std::size_t>(g));
  std::string letters;
  for (char x : o)
    if (x != '-') letters.push_back(x);
  if (letters.size() < oligo.size()) {
    const std::size_t p = oligo.find(letters);
    const std::size_t e = oligo.size() - p - letters.size();
    o = oligo.substr(0, p) + o + oligo.substr(oligo.size() - e);
    t = std::string(p, '*') + t + std::string(e, '*');
  }
  out = {o, t, b0 - f, bestColumn + g};
  return true;
}

TEST(HFPSExpert, SitesFollowThePlainAlignment) {
  // Homology with orientation '-': every kept site is the plain alignment of one run, with
  // the target in lower case, and the count is the number of distinct intervals.
  std::mt19937 rng(91);
  for (int trial = 0; trial < 300; ++trial) {
    const int k = trial % 3 == 0 ? 2 : 6;
    const std::string oligo = randomSequence(static_cast<std::size_t>(k + rng() % 30), rng, trial % 4 ? "ACGT" : "ACGTN");
    std::string templ = makeTemplate(trial % 6, rng, oligo).substr(0, 800);
    if (trial % 5 == 0) templ = templ.substr(0, 1 + rng() % 40);
    auto f = finder(templ, k);
    const int runs = f->findRuns(oligo.c_str(), static_cast<int>(oligo.size()), false);
    std::vector<PlainSite> plain;
    for (int i = 0; i < runs; ++i) {
      PlainSite site;
      if (plainAlign(oligo, templ, f->run(i), site)) plain.push_back(site);
    }
    std::vector<std::pair<int, int>> intervals;
    for (const PlainSite& p : plain) intervals.emplace_back(p.first, p.second);
    std::sort(intervals.begin(), intervals.end());
    intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());

    const int kept = search(*f, oligo, '-', SiteScoring::Homology);
    const std::string what = "trial " + std::to_string(trial);
    if (plain.size() >= 2) {
      ASSERT_EQ(f->count(), static_cast<int>(intervals.size())) << what;
    } else {
      ASSERT_EQ(f->count(), static_cast<int>(plain.size())) << what;
    }
    ASSERT_EQ(kept, std::min(f->count(), 5)) << what;
    for (int i = 0; i < kept; ++i) {
      const HFPSSite& s = f->site(i);
      const bool found = std::any_of(plain.begin(), plain.end(), [&](const PlainSite& p) {
        return p.first == s.firstPosition && p.second == s.secondPosition && p.oligo == s.alignedOligo &&
               lower(p.target) == s.alignedTarget;
      });
      ASSERT_TRUE(found) << what << " site " << i << " " << s.alignedOligo << " / " << s.alignedTarget;
    }
  }
}

TEST(HFPSExpert, IndexedReplayMatchesTheLiteralScan) {
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 600; ++trial) {
    const int kind = trial % 6;
    const int k = trial % 5 == 0 ? 2 : 6;
    const bool rna = trial % 7 == 0;
    std::string oligo = randomSequence(static_cast<std::size_t>(k + rng() % 40), rng);
    if (trial % 4 == 0) oligo = std::string(oligo.size(), 'A');
    std::string templ = makeTemplate(kind, rng, oligo);
    if (kind != 4 && rng() % 2 && templ.size() > oligo.size()) {
      const std::size_t at = rng() % (templ.size() - oligo.size());
      templ.replace(at, oligo.size(), oligo);
    }
    auto literal = finder(templ, k, rna, HFPSExpert::ScanMode::Literal);
    auto indexed = finder(templ, k, rna, HFPSExpert::ScanMode::Indexed);
    auto automatic = finder(templ, k, rna, HFPSExpert::ScanMode::Auto);
    for (char orientation : {'-', '+'}) {
      for (SiteScoring scoring : {SiteScoring::PrimingEfficiency, SiteScoring::Homology}) {
        const std::string what = "trial " + std::to_string(trial) + " " + orientation;
        const Outcome a = runSearch(*literal, oligo, orientation, scoring);
        expectSame(a, runSearch(*indexed, oligo, orientation, scoring), what + " indexed");
        expectSame(a, runSearch(*automatic, oligo, orientation, scoring), what + " auto");
      }
    }
  }
}

// The values of both orientations from one search are those of a search in each orientation
// followed by the query, on random, low-complexity, tandem-repeat, planted-copy and ambiguous
// templates, with the oligo also taken from the template (its own site is then the best) and
// ranges that take in some sites and leave out others.
TEST(HFPSExpert, ValuesOfBothOrientationsMatchOneSearchEach) {
  std::mt19937 rng(77);
  int seenAboveZero = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int kind = trial % 6;
    const bool rna = trial % 9 == 0;
    std::string oligo = randomSequence(static_cast<std::size_t>(6 + rng() % 30), rng);
    std::string templ = makeTemplate(kind, rng, oligo);
    if (trial % 3 == 0 && templ.size() > 40) oligo = templ.substr(rng() % (templ.size() - 30), 18 + rng() % 12);
    if (trial % 3 == 1) oligo = reverseComplement(oligo);
    const auto length = static_cast<std::int32_t>(templ.size());
    const std::int32_t origin = static_cast<std::int32_t>(rng() % 100);
    std::vector<std::int32_t> ranges = {origin, origin + static_cast<std::int32_t>(rng() % (length + 1))};
    if (rng() % 2) ranges.insert(ranges.end(), {origin + length / 2, origin + length - 1});
    const HFPSExpert::ScanMode mode = trial % 2 ? HFPSExpert::ScanMode::Indexed : HFPSExpert::ScanMode::Auto;
    auto one = finder(templ, 6, rna, mode);
    auto both = finder(templ, 6, rna, mode);
    for (SiteScoring scoring : {SiteScoring::PrimingEfficiency, SiteScoring::Homology}) {
      SiteValues values;
      both->searchSiteValues(oligo.c_str(), static_cast<int>(oligo.size()), scoring, ranges.data(),
                             static_cast<int>(ranges.size()), values);
      for (int o = 0; o < 2; ++o) {
        const char orientation = o == 0 ? '-' : '+';
        const std::string what = "trial " + std::to_string(trial) + " " + orientation;
        const bool kept = search(*one, oligo, orientation, scoring) > 0;
        const int n = static_cast<int>(ranges.size());
        EXPECT_EQ(values.best[o], kept ? one->bestSiteScore() : 0) << what;
        EXPECT_EQ(values.second[o], kept ? one->secondSiteScore() : 0) << what;
        EXPECT_EQ(values.bestInRanges[o], kept ? one->bestSiteScoreInRanges(ranges.data(), n) : 0) << what;
        EXPECT_EQ(values.secondInRanges[o], kept ? one->secondSiteScoreInRanges(ranges.data(), n) : 0) << what;
        if (values.second[o] > 0) ++seenAboveZero;
      }
      EXPECT_EQ(both->count(), one->count()) << "the count after the search in '+'";
    }
  }
  EXPECT_GT(seenAboveZero, 100);
}

// A caller that needs only the second (or best) value, and above a limit only that it lies
// there, may stop aligning runs early. Whatever it reports must say what the full search
// says: the same value up to the limit, a value above the limit where the search's is above
// it. Templates with copies of the oligo close to each other (tandem repeats, planted copies)
// give runs whose sites cover the same interval, where an earlier run's site merges a later
// one away; overlapping oligos of one start reuse bands aligned out of order. The search may
// also be asked for one orientation only, and score by homology.
TEST(HFPSExpert, ValuesAboveALimitStopEarlyYetAgreeWithTheWholeSearch) {
  std::mt19937 rng(4242);
  int stoppedEarly = 0;
  int whole = 0;
  std::int64_t across = 0;  // band rows computed several bands side by side
  for (int trial = 0; trial < 300; ++trial) {
    const int kind = trial % 6;
    const bool rna = trial % 9 == 0;
    std::string oligo = randomSequence(static_cast<std::size_t>(12 + rng() % 20), rng);
    std::string templ = makeTemplate(kind, rng, oligo);
    if (templ.size() < 80) templ += randomSequence(80, rng);
    auto capped = finder(templ, 6, rna, trial % 2 ? HFPSExpert::ScanMode::Indexed : HFPSExpert::ScanMode::Auto);
    auto reference = finder(templ, 6, rna, HFPSExpert::ScanMode::Literal);
    reference->setVectorBands(false);
    const SiteScoring scoring = trial % 4 == 3 ? SiteScoring::Homology : SiteScoring::PrimingEfficiency;
    // A few overlapping oligos of one start in the template (their own site is the best),
    // or their reverse complements, or the random oligo.
    const std::size_t start = rng() % (templ.size() - 60);
    for (int length = 18; length <= 30; length += 1 + static_cast<int>(rng() % 4)) {
      std::string text = trial % 3 == 2 ? oligo : templ.substr(start, static_cast<std::size_t>(length));
      if (trial % 3 == 1) text = reverseComplement(text);
      // The early stop relies on every site lying within reach of its run's diagonal.
      const int kept = reference->searchSites(text.c_str(), static_cast<int>(text.size()), '-', 20,
                                              SiteScoring::PrimingEfficiency);
      for (int i = 0; i < kept; ++i) {
        const HFPSSite& site = reference->site(i);
        bool reached = false;
        for (int r = 0; r < HFPSExpert::kCapacity; ++r)
          reached = reached || (reference->run(r).score > 0 &&
                                HFPSExpert::withinReach(reference->run(r).diagonal, static_cast<std::int32_t>(text.size()),
                                                        static_cast<std::int32_t>(templ.size()), site.firstPosition,
                                                        site.secondPosition));
        EXPECT_TRUE(reached) << "trial " << trial << " site " << i;
      }
      const bool homology = scoring == SiteScoring::Homology;
      const std::int32_t limits[] = {-1, 0, homology ? 40 : 60, homology ? 70 : 150, homology ? 90 : 250,
                                     static_cast<std::int32_t>(rng() % (homology ? 110 : 700))};
      SiteValues all;
      reference->searchSiteValues(text.c_str(), static_cast<int>(text.size()), scoring, nullptr, 0, all);
      for (bool second : {true, false}) {
        const std::int32_t limit = limits[rng() % 6];
        const char only = "\0-+"[rng() % 3];  // both orientations, or one
        SiteValues values;
        capped->searchSiteValuesAbove(text.c_str(), static_cast<int>(text.size()), second, limit, values, only, scoring);
        for (int o = 0; o < 2; ++o) {
          if (only == (o == 0 ? '+' : '-')) continue;
          const std::string what = "trial " + std::to_string(trial) + (homology ? " homology" : "") + " length " + std::to_string(length) +
                                   (second ? " second " : " best ") + std::to_string(o) + " limit " + std::to_string(limit);
          const std::int16_t expected = second ? all.second[o] : all.best[o];
          const std::int16_t got = second ? values.second[o] : values.best[o];
          const std::int32_t bound = std::max(limit, 0);
          if (expected > bound) {
            EXPECT_GT(got, bound) << what;
            if (got != expected) ++stoppedEarly;
          } else {
            EXPECT_EQ(got, expected) << what;
            ++whole;
          }
        }
      }
    }
    across += capped->rowsAcross();
  }
  EXPECT_GT(stoppedEarly, 100);
  EXPECT_GT(whole, 100);
  EXPECT_GT(across, 10000) << "bands should be computed side by side";
}

// An oligo with exact copies in the template (an inverted repeat's other arm, as the engine's
// reverse-complement searches meet them) may take its best values from a copy without the
// search. They must agree with the whole search wherever that is not above the limit: one
// copy or several, up to and past the run list's capacity, copies in lower case, with
// ambiguity letters that hit as words but do not pair, near the template's ends, beside a
// second copy (upper or lower case) or a stray word within a band width, copies of a periodic
// oligo a period apart, in DNA and RNA, both scorings, one orientation or both. Lifting the
// limit on the number of copies makes it fail.
TEST(HFPSExpert, BestValuesFromACopyAgreeWithTheWholeSearch) {
  std::mt19937 rng(20270104);
  std::int64_t taken = 0;
  int declined = 0, whole = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool rna = trial % 7 == 3;
    const int length = 18 + static_cast<int>(rng() % 14);
    std::string oligo = randomSequence(static_cast<std::size_t>(length), rng, trial % 5 == 1 ? "AT" : "ACGT");
    if (trial % 23 == 5) oligo[rng() % oligo.size()] = 'N';  // not a letter the copies stand for
    if (rna)
      for (char& c : oligo)
        if (c == 'T') c = 'U';
    const char* filler = trial % 4 == 0 ? "AAT" : "ACGT";
    std::string templ = randomSequence(30 + rng() % 400, rng, filler);
    auto plant = [&](const std::string& copy) { templ += copy + randomSequence(rng() % 300, rng, filler); };
    const int kind = trial % 10;
    if (kind == 9) {  // a period of six letters: copies six letters apart
      const std::string unit = randomSequence(6, rng);
      oligo.clear();
      while (oligo.size() < static_cast<std::size_t>(length)) oligo += unit;
      oligo.resize(static_cast<std::size_t>(length));
    }
    const int copies = kind == 6 ? 19 + static_cast<int>(rng() % 3) : kind == 8 ? 20 : 1 + static_cast<int>(rng() % 3);
    if (kind == 5) templ = oligo.substr(0, 4 + rng() % 10) + templ;  // a copy's word at the start
    for (int i = 0; i < copies; ++i) {
      std::string copy = oligo;
      if (kind == 1 && i == 0) copy = lower(copy);
      if (kind == 2 && i == 0) copy[rng() % copy.size()] = copy[0] == 'A' ? 'R' : 'Y';  // a word hit, not the letter
      if (kind == 3) {  // a second copy, or a word of one, within a band width
        const std::size_t shift = 1 + rng() % 16;
        std::string second = rng() % 2 ? oligo : oligo.substr(rng() % (oligo.size() - 6), 6);
        if (rng() % 2) second = lower(second);
        if (rng() % 2) copy = copy.substr(0, std::min(shift, copy.size())) + second;
        else copy = second + randomSequence(shift, rng, filler) + copy;
      }
      // Copies in lower case (their sites score nothing: the scores compare letters as bytes),
      // each with the oligo's last word eight diagonals away, so that none could be taken, and
      // then one that could.
      if (kind == 8) copy = lower(copy) + "AC" + oligo.substr(oligo.size() - 6);
      plant(copy);
    }
    if (kind == 8) plant(oligo);
    if (kind == 4) templ += oligo;  // a copy at the template's end
    if (kind == 7) templ = oligo + templ;  // and at its start
    // Two copies of the period six letters apart near the template's start, the first one's
    // first six letters in lower case: each copy lies in the other's band.
    if (kind == 9) templ = randomSequence(12, rng, filler) + lower(oligo.substr(0, 6)) + oligo + templ;
    auto capped = finder(templ, 6, rna, trial % 2 ? HFPSExpert::ScanMode::Indexed : HFPSExpert::ScanMode::Auto);
    auto reference = finder(templ, 6, rna, HFPSExpert::ScanMode::Literal);
    const SiteScoring scoring = trial % 3 == 2 ? SiteScoring::Homology : SiteScoring::PrimingEfficiency;
    const bool homology = scoring == SiteScoring::Homology;
    SiteValues all;
    reference->searchSiteValues(oligo.c_str(), length, scoring, nullptr, 0, all);
    const std::int32_t limits[] = {-1, 0, homology ? 60 : 150, homology ? 90 : 250,
                                   static_cast<std::int32_t>(rng() % (homology ? 110 : 900))};
    for (int repeat = 0; repeat < 2; ++repeat) {
      const std::int32_t limit = limits[rng() % 5];
      const char only = "\0-+"[rng() % 3];
      const std::int64_t before = capped->copyValuesTaken();
      SiteValues values;
      capped->searchSiteValuesAbove(oligo.c_str(), length, false, limit, values, only, scoring);
      const bool fromCopy = capped->copyValuesTaken() > before;
      taken += fromCopy;
      declined += !fromCopy;
      for (int o = 0; o < 2; ++o) {
        if (only == (o == 0 ? '+' : '-')) continue;
        const std::string what = "trial " + std::to_string(trial) + " kind " + std::to_string(kind) + " orientation " +
                                 std::to_string(o) + " limit " + std::to_string(limit) + (fromCopy ? " (copy)" : "");
        const std::int32_t bound = std::max(limit, 0);
        if (all.best[o] > bound) {
          EXPECT_GT(values.best[o], bound) << what;
        } else {
          EXPECT_EQ(values.best[o], all.best[o]) << what;
          ++whole;
        }
      }
    }
  }
  EXPECT_GT(taken, 200) << "copies should give the values";
  EXPECT_GT(declined, 200) << "copies should be declined where they do not decide";
  EXPECT_GT(whole, 100);
}

// One finder serving the candidates of a scan, whose site letters overlap (the lengths of one
// start grow the oligo at its 3' end, their reverse complements at the 5' end; starts of one
// end shorten the reverse complement), reuses the alignment rows of earlier oligos with the
// same first letters. Every search must give what a finder computing every band afresh
// gives: on random, low-complexity, tandem-repeat, planted-copy and ambiguous templates,
// lengths taken up and down, both orientations and scorings, and a template shorter than some
// oligos (bands that end at the template's end). The runs of a family's oligos come from its
// hits ordered by diagonal; they must be those of the literal scan.
TEST(HFPSExpert, ReusedBandsGiveTheSitesOfFreshOnes) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 60; ++trial) {
    const int kind = trial % 6;
    const bool rna = trial % 7 == 0;
    std::string templ = makeTemplate(kind, rng, randomSequence(24, rng));
    if (templ.size() < 60) templ += randomSequence(60, rng);
    auto reusing = finder(templ, 6, rna, trial % 2 ? HFPSExpert::ScanMode::Indexed : HFPSExpert::ScanMode::Auto);
    auto fresh = finder(templ, 6, rna, HFPSExpert::ScanMode::Literal);
    fresh->setBandReuse(false);
    fresh->setVectorBands(false);
    const std::size_t starts = std::min<std::size_t>(templ.size() - 40, 25);
    // Starts at the template's end, spread over it, or near each other (mostly one letter
    // apart, sometimes up to ten): a new family then takes the hits of its neighbour's words.
    std::size_t nearby = rng() % (templ.size() - 40);
    for (std::size_t s0 = 0; s0 < starts; ++s0) {
      if (s0 > 0) nearby = std::min(nearby + (rng() % 4 == 0 ? 1 + rng() % 10 : 1), templ.size() - 40);
      const std::size_t s = trial % 3 == 0   ? templ.size() - 40 + s0
                            : trial % 3 == 1 ? nearby
                                             : s0 * (templ.size() - 40) / starts;
      std::vector<std::size_t> lengths;
      // Up to 30 letters, and in some trials past 48, where a diagonal's gaps can outweigh
      // its hits and the finder stops scoring runs diagonal by diagonal.
      const std::size_t longest = trial % 5 == 0 ? 56 : 30;
      for (std::size_t n = 14; n <= longest; n += 1 + rng() % 3) lengths.push_back(n);
      if (rng() % 2) std::reverse(lengths.begin(), lengths.end());
      for (std::size_t n : lengths) {
        const std::size_t take = std::min(n, templ.size() - s);
        std::string text = templ.substr(s, take);
        if (trial % 4 == 1 && text.size() > 8) text[text.size() / 2] = 'A';  // not quite the template
        for (const bool forward : {true, false}) {
          const std::string oligo = forward ? text : reverseComplement(text);
          const char orientation = rng() % 2 ? '-' : '+';
          const SiteScoring scoring = rng() % 3 ? SiteScoring::PrimingEfficiency : SiteScoring::Homology;
          const std::string what = "trial " + std::to_string(trial) + " start " + std::to_string(s) + " length " +
                                   std::to_string(n) + " " + orientation;
          if (forward && rng() % 2 == 0) {
            // Longer letters announced for the next search: the template's own (which the
            // oligo begins unless a letter was changed), the same with a letter beyond the
            // oligo changed (so they part from a family grown earlier), or unrelated ones.
            std::string longer = templ.substr(s, std::min(longest + 8, templ.size() - s));
            const int hint = static_cast<int>(rng() % 3);
            if (hint == 1 && longer.size() > text.size()) {
              char& c = longer[text.size() + rng() % (longer.size() - text.size())];
              c = c == 'A' ? 'C' : 'A';
            }
            if (hint == 2) longer = randomSequence(longest, rng);
            reusing->expectLonger(longer.c_str(), static_cast<int>(longer.size()));
          }
          expectSame(runSearch(*fresh, oligo, orientation, scoring), runSearch(*reusing, oligo, orientation, scoring),
                     what);
          if (rng() % 4 == 0) {  // stage 1 alone, between searches, collects every hit afresh
            const std::string probe = randomSequence(oligo.size(), rng);
            const int n = static_cast<int>(probe.size());
            ASSERT_EQ(fresh->findRuns(probe.c_str(), n, true), reusing->findRuns(probe.c_str(), n, true)) << what;
            for (int i = 0; i < HFPSExpert::kCapacity; ++i) {
              ASSERT_EQ(fresh->run(i).score, reusing->run(i).score) << what;
              ASSERT_EQ(fresh->run(i).diagonal, reusing->run(i).diagonal) << what;
            }
          }
        }
      }
    }
  }
}

TEST(HFPSExpert, BandRowsAtOnceGiveTheCellsOneByOne) {
  // The band computed sixteen cells at a time against one cell at a time: every run, site,
  // alignment and score the same. Short templates narrow the band and put its rows over the
  // template's ends; gapped copies make the left and up moves and their ties; words of 2
  // letters give many runs; an oligo of more than 2,000 letters takes the cell-by-cell path.
  // The bands of a run list whose rows lie inside the template are computed several side by
  // side, one per lane, for oligos of up to 170 letters.
  std::mt19937 rng(57);
  std::int64_t across = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int k = trial % 4 == 0 ? 2 : 6;
    const bool rna = trial % 9 == 0;
    std::string oligo = randomSequence(static_cast<std::size_t>(1 + rng() % 70), rng, trial % 5 ? "ACGT" : "ACGTRYN");
    std::string templ = makeTemplate(trial % 6, rng, oligo);
    if (trial % 3 == 0) templ = templ.substr(0, 1 + rng() % 40);
    if (trial == 7) oligo = templ.substr(0, std::min<std::size_t>(templ.size(), 200)) + randomSequence(2100, rng);
    std::vector<std::unique_ptr<HFPSExpert>> finders;
    for (bool vector : {false, true}) {
      finders.push_back(finder(templ, k, rna, HFPSExpert::ScanMode::Literal));
      finders.back()->setBandReuse(trial % 2 == 0);
      finders.back()->setVectorBands(vector);
    }
    for (int repeat = 0; repeat < 3; ++repeat) {  // with reuse: the rows of a family continued
      const std::string text = repeat == 0 ? oligo : oligo + randomSequence(1 + rng() % 12, rng);
      const char orientation = rng() % 2 ? '-' : '+';
      const SiteScoring scoring = rng() % 2 ? SiteScoring::PrimingEfficiency : SiteScoring::Homology;
      const std::string what = "trial " + std::to_string(trial) + " repeat " + std::to_string(repeat);
      expectSame(runSearch(*finders[0], text, orientation, scoring), runSearch(*finders[1], text, orientation, scoring),
                 what);
    }
    across += finders[1]->rowsAcross();
  }
  EXPECT_GT(across, 10000);
}

TEST(HFPSExpert, LongGapsAcrossTheBandGiveTheCellsOneByOne) {
  // A gap that runs along most of a band's row: the oligo is P + Q, the template holds P, an
  // insertion of L letters and Q. A 6-letter word of the oligo is planted in the insertion
  // on a diagonal `shift` letters right of P's (P's last letters, or Q's first), so a run lies
  // between P's diagonal and Q's; that run's band holds P at lane 8 - shift and Q at lane
  // 8 - shift + L, joined by a left gap of L cells. Every kernel must give the same sites.
  // P's last word fits in the insertion at shifts 6 and 7. Q's first word starts `shift`
  // letters into it, so it fits up to shift L - 6, and the band holds Q (at lane 8 - shift + L)
  // from shift L - 7 on: Q's word goes in at shift L - 6, for insertions of 8 to 11 letters.
  std::mt19937 rng(91);
  int gapped = 0;  // searches with a site that gaps the whole insertion at once
  for (int trial = 0; trial < 120; ++trial) {
    const int L = 8 + trial % 6;  // 8 to 13 letters inserted
    std::vector<int> shifts = {6, 7};
    if (L - 6 >= 2 && L - 6 < 6) shifts.push_back(L - 6);
    const int shift = shifts[rng() % shifts.size()];
    const std::string p = randomSequence(16, rng);
    const std::string q = randomSequence(16, rng);
    std::string insertion = randomSequence(static_cast<std::size_t>(L), rng);
    const int at = shift >= 6 ? shift - 6 : shift;  // where the word starts in the insertion
    ASSERT_LE(at + 6, L);
    const std::string word = shift >= 6 ? p.substr(10, 6) : q.substr(0, 6);
    insertion.replace(static_cast<std::size_t>(at), 6, word);
    const std::string templ = randomSequence(40, rng) + p + insertion + q + randomSequence(40, rng);
    const std::string oligo = p + q;
    std::vector<std::unique_ptr<HFPSExpert>> finders;
    for (bool vector : {false, true}) {
      finders.push_back(finder(templ, 6, trial % 5 == 0, HFPSExpert::ScanMode::Literal));
      finders.back()->setVectorBands(vector);
    }
    for (const char orientation : {'-', '+'}) {
      const std::string what = "trial " + std::to_string(trial) + " insertion " + std::to_string(L) + " shift " +
                               std::to_string(shift) + " " + orientation;
      const Outcome scalar = runSearch(*finders[0], oligo, orientation, SiteScoring::PrimingEfficiency);
      expectSame(scalar, runSearch(*finders[1], oligo, orientation, SiteScoring::PrimingEfficiency), what);
      const std::string gap(static_cast<std::size_t>(L), '-');
      for (const HFPSSite& site : scalar.sites)
        if (site.alignedOligo.find(gap) != std::string::npos || site.alignedTarget.find(gap) != std::string::npos) {
          ++gapped;
          break;
        }
    }
  }
  // The planted words make a site take the whole insertion as one gap in about a third of the
  // searches (82 of 240).
  EXPECT_GE(gapped, 60);
}

}  // namespace
}  // namespace tavrel
