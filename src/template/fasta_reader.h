// A reader over sequence files on disk, for the tool and the tests: it delivers chunks the
// way the application's Java reader does, so that the engine gives the same answers when
// driven from either.
//
// Files: FASTA, or a raw sequence. A line starting with '>' opens a record; a line starting
// with ';' is a comment; every other line is sequence, in which whitespace and digits are
// ignored and letters are upper-cased (other characters are kept as they are, for the engine
// to judge). Sequence lines before the first '>' form a record of their own when they hold
// at least one letter. Each record is one sequence.
//
// Chunks: a sequence of length L is delivered in chunks of at most bufferSize letters, the
// first starting at 0 and each next one starting (previous size - offset) letters after the
// previous start, until a chunk reaches the end of the sequence; that chunk sets
// sequenceEnd(). The sequences follow one another in file order and record order.
//
// Empty sequences: an empty record, and a file holding no record at all (an empty file),
// each deliver one chunk of size 0 with sequenceEnd() set and seqLength() 0. Every file thus
// yields at least one chunk carrying its index, so the engine's per-file bookkeeping (which
// runs after every chunk and at every sequence end) covers every file, and a consensus test
// sees an empty sequence as one in which the oligo has no site.
//
// isDone() becomes true with the last chunk of the last file; with no files at all the first
// read returns 0 and reports done. Further reads return 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "template/reader.h"

namespace tavrel {

class FastaReader : public Reader {
 public:
  static constexpr std::int32_t kDefaultBufferSize = 32768;

  // Reads every file at once. Throws std::invalid_argument unless bufferSize > offset >= 0,
  // and std::runtime_error naming the file when one cannot be read or holds a sequence of
  // more than 2^31 - 1 letters.
  FastaReader(const std::vector<std::string>& paths, std::int32_t bufferSize, std::int32_t offset,
              std::int32_t seqStartPos = 1);
  // The same over sequences already in memory: files[f] holds the sequences of file f (an
  // empty vector stands for an empty file). Letters are taken as they are.
  static std::unique_ptr<FastaReader> fromSequences(std::vector<std::vector<std::string>> files,
                                                    std::int32_t bufferSize, std::int32_t offset,
                                                    std::int32_t seqStartPos = 1);
  ~FastaReader() override;

  std::int32_t readNext() override;
  const char* buffer() const override { return mChunk; }
  std::int32_t fileCount() override { return static_cast<std::int32_t>(mFiles.size()); }
  std::int32_t currentFile() override { return mCurrentFile; }

  // The sequences of a FASTA or raw text, by the rules above.
  static std::vector<std::string> parseSequences(std::string_view text);

 protected:
  void closeSource() override;
  void resetSource() override;

 private:
  FastaReader(std::vector<std::vector<std::string>> files, std::int32_t bufferSize, std::int32_t offset,
              std::int32_t seqStartPos);

  std::vector<std::vector<std::string>> mFiles;  // every file holds at least one sequence
  std::int32_t mStartPos;                        // number given to each sequence's first letter
  std::size_t mFile = 0;                         // position of the next chunk
  std::size_t mRecord = 0;
  std::size_t mNextStart = 0;
  std::int32_t mCurrentFile = 0;
  bool mClosed = false;
  const char* mChunk = "";
};

}  // namespace tavrel
