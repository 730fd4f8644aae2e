/*
 * Checks that sequence text is parsed into clean letters and then served in chunks that overlap
 * within a sequence. The parsing cases call the static parser directly; the others build a reader
 * from temporary files or in-memory sequences and drain it with a shared walk. That walk snapshots
 * the reader's state after each read, so tests can compare whole walks as text or stitch the
 * chunks back into sequences. Further cases cover restarting, closing early, an empty file list
 * and rejected arguments.
 */
#include "template/fasta_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

struct Chunk {
  std::int32_t size;
  std::int32_t file;
  bool end;
  bool done;
  // Length of the whole sequence, not of this chunk; it is already expected on a sequence's first
  // chunk.
  std::int32_t seqLength;
  std::int32_t seqStartPos;
  // A copy of the buffer, so a recorded chunk does not depend on what later reads do to it.
  std::string letters;
};

std::string show(const Chunk& c) {
  return std::to_string(c.size) + " file " + std::to_string(c.file) + (c.end ? " end" : "") + (c.done ? " done" : "") +
         " of " + std::to_string(c.seqLength) + " from " + std::to_string(c.seqStartPos) + " '" + c.letters + "'";
}

// Reads until done (or `limit` chunks), as the engine's passes do.
std::vector<Chunk> walk(Reader& reader, int limit = 1000) {
  std::vector<Chunk> chunks;
  // The limit ends the loop even if the reader never reports done, and lets a test stop partway
  // through a walk.
  while (!reader.isDone() && limit-- > 0) {
    const std::int32_t size = reader.readNext();
    // The state is queried after readNext, so the flags describe the chunk just delivered. The
    // buffer is touched only when letters were returned.
    chunks.push_back({size, reader.currentFile(), reader.sequenceEnd(), reader.isDone(), reader.seqLength(),
                      reader.seqStartPos(), size > 0 ? std::string(reader.buffer(), size) : std::string()});
  }
  return chunks;
}

std::vector<std::string> shown(const std::vector<Chunk>& chunks) {
  std::vector<std::string> out;
  for (const Chunk& c : chunks) out.push_back(show(c));
  return out;
}

// Rebuilds each sequence from its chunks by the position rule (a letter's position is the
// sum of (size - offset) over the sequence's earlier chunks plus its index), checking that
// overlapping letters agree.
std::vector<std::string> rebuild(const std::vector<Chunk>& chunks, std::int32_t offset) {
  std::vector<std::string> sequences;
  std::string current;
  std::size_t base = 0;
  for (const Chunk& c : chunks) {
    for (std::size_t i = 0; i < c.letters.size(); ++i) {
      const std::size_t at = base + i;
      // Positions already filled are the overlap and must match; only letters past the end extend
      // the sequence.
      if (at < current.size())
        EXPECT_EQ(current[at], c.letters[i]) << "overlap letter " << at;
      else
        current.push_back(c.letters[i]);
    }
    // For a final chunk shorter than the overlap, or an empty one, this difference is negative and
    // wraps. That is harmless only because such a chunk ends its sequence and base is reset below.
    base += static_cast<std::size_t>(c.size - offset);
    if (c.end) {
      EXPECT_EQ(current.size(), static_cast<std::size_t>(c.seqLength));
      sequences.push_back(current);
      current.clear();
      base = 0;
    }
  }
  // Letters whose end chunk never came are not returned, so a missing end flag shows up as a
  // missing sequence.
  return sequences;
}

class FastaReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    mDir = fs::temp_directory_path() / ("tavrel_reader_" + std::to_string(rd()));
    fs::create_directories(mDir);
  }
  void TearDown() override { fs::remove_all(mDir); }
  std::string file(const std::string& name, const std::string& content) {
    const fs::path p = mDir / name;
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // reader opens it. Binary mode keeps line endings exactly as given.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  fs::path mDir;
};

TEST(FastaParseTest, RecordsLettersAndIgnoredCharacters) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> sequences;
  };
  const Case cases[] = {
      {"fasta with lower case, CRLF and a comment", ">one\r\nacg t\r\n;note\r\nTT\r\n>two\nGG\n", {"ACGTTT", "GG"}},
      {"raw listing with numbers", "1 acgtacgtac gtac\n15 ggcc\n", {"ACGTACGTACGTACGGCC"}},
      {"raw lines before a header form a record", "ac\n>x\ngt\n", {"AC", "GT"}},
      {"blank and digit-only lines before a header form none", "  \n12\n>x\ngt", {"GT"}},
      {"empty records stay", ">a\n>b\nN\n>c\n", {"", "N", ""}},
      {"other characters are kept", ">a\nac-*gu\n", {"AC-*GU"}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FastaReader::parseSequences(c.text), c.sequences) << c.name;
}

TEST_F(FastaReaderTest, ThreeFilesInOverlappingChunks) {
  // 25 and 5 letters in the first file, nothing in the second, 6 raw letters in the third.
  const std::vector<std::string> paths = {
      file("a.fa", ">long\nACGTACGTAC\nGGTTAACCGGT\nAACA\n>short\nttgca\n"),
      file("b.fa", ""),
      file("c.txt", "1 cagtca\n"),
  };
  FastaReader reader(paths, 8, 3, 1);
  EXPECT_EQ(reader.bufferSize(), 8);
  EXPECT_EQ(reader.offset(), 3);
  EXPECT_EQ(reader.fileCount(), 3);
  const std::vector<Chunk> chunks = walk(reader);
  // Each full chunk starts 8 - 3 = 5 letters after the previous one. The fourth covers indices 15
  // to 22, so the last starts at 20, repeats TAA and adds CA. The next sequence starts without
  // overlap, and the empty file still yields one empty end chunk.
  EXPECT_EQ(shown(chunks), (std::vector<std::string>{
                               "8 file 0 of 25 from 1 'ACGTACGT'",
                               "8 file 0 of 25 from 1 'CGTACGGT'",
                               "8 file 0 of 25 from 1 'GGTTAACC'",
                               "8 file 0 of 25 from 1 'ACCGGTAA'",
                               "5 file 0 end of 25 from 1 'TAACA'",
                               "5 file 0 end of 5 from 1 'TTGCA'",
                               "0 file 1 end of 0 from 1 ''",
                               "6 file 2 end done of 6 from 1 'CAGTCA'",
                           }));
  EXPECT_EQ(rebuild(chunks, 3), (std::vector<std::string>{"ACGTACGTACGGTTAACCGGTAACA", "TTGCA", "", "CAGTCA"}));
  // Reading on after the end delivers nothing.
  EXPECT_EQ(reader.readNext(), 0);
  EXPECT_TRUE(reader.isDone());
  EXPECT_TRUE(reader.sequenceEnd());
}

TEST_F(FastaReaderTest, ChunkPositionsFollowTheOverlapRule) {
  // Every length around the chunk boundaries, for a few chunk and overlap sizes.
  std::mt19937 rng(7);
  // Overlaps of size - 1 are the extreme case: each further chunk adds a single letter, so 50
  // letters at 16/15 take 35 chunks.
  for (const auto& [size, offset] : std::vector<std::pair<int, int>>{{1, 0}, {4, 0}, {5, 4}, {8, 3}, {16, 15}}) {
    std::vector<std::vector<std::string>> files(1);
    for (int length = 0; length <= 3 * size + 2; ++length) {
      std::string s;
      for (int i = 0; i < length; ++i) s.push_back("ACGT"[rng() % 4]);
      files[0].push_back(s);
    }
    auto reader = FastaReader::fromSequences(files, size, offset);
    const std::vector<Chunk> chunks = walk(*reader, 100000);
    EXPECT_EQ(rebuild(chunks, offset), files[0]) << size << "/" << offset;
    for (const Chunk& c : chunks) {
      EXPECT_LE(c.size, size);
      // Only an empty sequence gives an empty chunk.
      EXPECT_EQ(c.size == 0, c.seqLength == 0);
    }
    EXPECT_TRUE(chunks.back().done);
  }
}

TEST_F(FastaReaderTest, ResetStartsOverAndCloseEndsTheWalk) {
  const std::vector<std::string> paths = {file("a.fa", ">x\nACGTACGTACGT\n"), file("b.fa", ">y\nGGGG\n")};
  FastaReader reader(paths, 5, 1, 101);
  const std::vector<Chunk> whole = walk(reader);
  // Twelve letters at 5/1 give chunks from indices 0, 4 and 8, and GGGG gives one more. This is an
  // ASSERT because the next line indexes the result.
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[0].seqStartPos, 101);

  // Half a walk, then reset: the next walk is the whole walk again.
  reader.reset();
  EXPECT_FALSE(reader.isDone());
  EXPECT_FALSE(reader.sequenceEnd());
  // Two of the first sequence's three chunks, so the reset happens mid-sequence.
  walk(reader, 2);
  reader.reset();
  EXPECT_EQ(shown(walk(reader)), shown(whole));

  // Close in the middle: done, and nothing more is read until a reset.
  reader.reset();
  walk(reader, 1);
  reader.close();
  EXPECT_TRUE(reader.isDone());
  EXPECT_TRUE(reader.sequenceEnd());
  EXPECT_EQ(reader.readNext(), 0);
  EXPECT_TRUE(reader.isDone());
  reader.reset();
  EXPECT_EQ(shown(walk(reader)), shown(whole));
}

TEST_F(FastaReaderTest, NoFilesEndsAtTheFirstRead) {
  FastaReader reader({}, 10, 2);
  EXPECT_EQ(reader.fileCount(), 0);
  const std::vector<Chunk> chunks = walk(reader);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].size, 0);
  EXPECT_TRUE(chunks[0].done);
}

TEST_F(FastaReaderTest, BadChunkingAndUnreadableFilesAreErrors) {
  const std::string ok = file("ok.fa", ">x\nACGT\n");
  // The overlap must lie in 0 to size - 1 and the size must be positive; at 8/8 a chunk would
  // bring no new letters.
  for (const auto& [size, offset] : std::vector<std::pair<int, int>>{{8, 8}, {8, 9}, {8, -1}, {0, 0}, {-4, 0}})
    EXPECT_THROW(FastaReader({ok}, size, offset), std::invalid_argument) << size << "/" << offset;
  const std::string missing = (mDir / "missing.fa").string();
  try {
    // The error is expected from construction, before any read, even though the first path is
    // readable.
    FastaReader reader({ok, missing}, 8, 2);
    FAIL() << "no error for a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_THROW(FastaReader({mDir.string()}, 8, 2), std::runtime_error);
}

}  // namespace
}  // namespace tavrel
