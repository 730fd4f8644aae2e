/*
 * Loads every sequence into memory up front, then hands it out as overlapping chunks. Both
 * constructors fill mFiles so that no file is without a sequence, and readNext relies on that as
 * it walks file, record and start offset. A chunk is a pointer into the stored string, not a copy
 * and not terminated at its end, so its length is what readNext returns. Closing keeps the
 * sequences, so a reset can walk them again from the start.
 */
#include "template/fasta_reader.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace tavrel {

namespace {

// The walk advances by bufferSize - offset letters, so an overlap as large as the chunk would
// repeat the same start forever.
void checkChunking(std::int32_t bufferSize, std::int32_t offset) {
  if (offset < 0 || bufferSize <= offset)
    throw std::invalid_argument("chunk size " + std::to_string(bufferSize) + " and overlap " + std::to_string(offset) +
                                ": the overlap must be at least 0 and below the chunk size");
}

// Counting '\r' as space lets files with CRLF line ends parse like the others.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sequences of one file; an empty file stands as one empty sequence.
std::vector<std::string> readFile(const std::string& path) {
  // The error_code overload does not throw; a path that does not exist falls through to the failed
  // open below.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw std::runtime_error("cannot read " + path + ": a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file inserts nothing, which sets failbit on text but not on in, so it passes the
  // check and parses to no records.
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> sequences = FastaReader::parseSequences(text.view());
  // readNext reports the length as an int32, hence the limit.
  for (const std::string& s : sequences)
    if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw std::runtime_error(path + " holds a sequence of more than 2147483647 letters");
  return sequences;
}

}  // namespace

std::vector<std::string> FastaReader::parseSequences(std::string_view text) {
  std::vector<std::string> records;
  bool open = false;  // a record is open (a header was seen, or sequence letters)
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // The header text is dropped. Two headers in a row leave an empty record between them.
    if (!line.empty() && line[0] == '>') {
      records.emplace_back();
      open = true;
      continue;
    }
    if (!line.empty() && line[0] == ';') continue;
    for (char c : line) {
      // A numbered line such as "61 acgt ttga" therefore adds ACGTTTGA.
      if (isSpace(c) || isDigit(c)) continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!open) {
        records.emplace_back();
        open = true;
      }
      records.back().push_back(c);
    }
  }
  return records;
}

FastaReader::FastaReader(const std::vector<std::string>& paths, std::int32_t bufferSize, std::int32_t offset,
                         std::int32_t seqStartPos)
    : mStartPos(seqStartPos) {
  // Checked before any file is read. The fields set next are inherited from Reader, so the
  // initializer list cannot set them.
  checkChunking(bufferSize, offset);
  mBufferSize = bufferSize;
  mOffset = offset;
  mSeqStartPos = seqStartPos;
  mFiles.reserve(paths.size());
  for (const std::string& path : paths) {
    mFiles.push_back(readFile(path));
    // A file without header or letters parses to no records; the empty sequence keeps readNext's
    // indexing valid.
    if (mFiles.back().empty()) mFiles.back().emplace_back();
  }
}

FastaReader::FastaReader(std::vector<std::vector<std::string>> files, std::int32_t bufferSize, std::int32_t offset,
                         std::int32_t seqStartPos)
    : mFiles(std::move(files)), mStartPos(seqStartPos) {
  checkChunking(bufferSize, offset);
  mBufferSize = bufferSize;
  mOffset = offset;
  mSeqStartPos = seqStartPos;
  for (std::vector<std::string>& file : mFiles) {
    for (const std::string& s : file)
      if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::runtime_error("a sequence of more than 2147483647 letters");
    if (file.empty()) file.emplace_back();
  }
}

std::unique_ptr<FastaReader> FastaReader::fromSequences(std::vector<std::vector<std::string>> files,
                                                        std::int32_t bufferSize, std::int32_t offset,
                                                        std::int32_t seqStartPos) {
  return std::unique_ptr<FastaReader>(new FastaReader(std::move(files), bufferSize, offset, seqStartPos));
}

FastaReader::~FastaReader() { close(); }

// With 10 letters, chunk size 4 and overlap 1, the chunks start at 0, 3 and 6; the last reaches
// letter 10 and ends the sequence.
std::int32_t FastaReader::readNext() {
  if (mClosed || mFile >= mFiles.size()) {
    mChunk = "";
    mSeqLength = 0;
    mSequenceEnd = true;
    mDone = true;
    return 0;
  }
  const std::string& sequence = mFiles[mFile][mRecord];
  const std::size_t start = mNextStart;
  // mNextStart is 0 or lies inside the sequence, so the subtraction cannot wrap.
  const std::size_t size = std::min(static_cast<std::size_t>(mBufferSize), sequence.size() - start);
  mChunk = sequence.data() + start;
  mSeqLength = static_cast<std::int32_t>(sequence.size());
  mSeqStartPos = mStartPos;
  // Taken before mFile advances, so currentFile() names the file of this chunk, not of the next.
  mCurrentFile = static_cast<std::int32_t>(mFile);
  if (start + size >= sequence.size()) {
    mSequenceEnd = true;
    mNextStart = 0;
    // One step to the next file is enough, since each file has a sequence.
    if (++mRecord >= mFiles[mFile].size()) {
      mRecord = 0;
      ++mFile;
    }
  } else {
    // size == bufferSize > offset here, so the walk always moves on.
    mSequenceEnd = false;
    mNextStart = start + size - static_cast<std::size_t>(mOffset);
  }
  mDone = mFile >= mFiles.size();
  return static_cast<std::int32_t>(size);
}

void FastaReader::closeSource() {
  mClosed = true;
  mChunk = "";
}

// Rewinds the position only; the next readNext sets mDone and mSequenceEnd.
void FastaReader::resetSource() {
  mClosed = false;
  mFile = 0;
  mRecord = 0;
  mNextStart = 0;
  mCurrentFile = 0;
  mSeqLength = 0;
  mChunk = "";
}

}  // namespace tavrel
