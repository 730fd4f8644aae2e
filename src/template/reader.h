// The reader of other sequence files, as the search engine sees it.
//
// A reader walks a set of files and delivers their sequences in chunks. The engine's loop:
//
//   reader.reset();                          // start again from the first file
//   while (!reader.isDone()) {
//     const std::int32_t size = reader.readNext();
//     if (size > 0) search(reader.buffer(), size);
//     if (reader.sequenceEnd()) { ... the sequence read so far is complete ... }
//   }
//
// Contract, after each `readNext`:
// - the return value is the chunk's size, 1 .. bufferSize(); 0 (or less, from a foreign
//   reader) when nothing was read: an empty sequence, or a reader with nothing left;
// - buffer() holds the chunk's letters, valid until the next
//   readNext, reset or close;
// - seqLength() is the full length of the sequence the chunk belongs to (0 for an empty
//   sequence, so never divide by it unchecked), seqStartPos() the number the reader gives
//   to that sequence's first letter;
// - sequenceEnd() is true when the chunk is the last one of its sequence;
// - isDone() is true when the reader has nothing more to deliver: set by the read that
//   delivered the last chunk, so the loop above ends after it without an empty extra read;
// - currentFile() is the index of the file the chunk came from. It comes from the reader's
//   owner unchecked: check it against fileCount() before indexing anything with it.
// Consecutive chunks of one sequence overlap by offset() letters: a chunk letter's position
// in its sequence is the sum, over the sequence's earlier chunks, of (chunk size - offset()),
// plus its index in the chunk.
//
// `close` ends the walk: when the reader is not done yet its source is closed; afterwards
// isDone() and sequenceEnd() are true. `reset` closes, rewinds the source to the first file
// and clears both flags. Both are written here once, so every reader behaves alike; a reader
// supplies the source's close and rewind. Destructors of concrete readers call close().
#pragma once

#include <cstdint>

namespace tavrel {

class Reader {
 public:
  virtual ~Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads the next chunk; see the contract above.
  virtual std::int32_t readNext() = 0;
  // Letters of the last chunk (never null).
  virtual const char* buffer() const = 0;
  // Number of files, asked of the source on every call (never negative).
  virtual std::int32_t fileCount() = 0;
  // Index of the file of the last chunk, asked of the source on every call.
  virtual std::int32_t currentFile() = 0;

  // Chunk capacity and the overlap of consecutive chunks, fixed at construction;
  // 0 <= offset() < bufferSize() whenever bufferSize() > 0.
  std::int32_t bufferSize() const { return mBufferSize; }
  std::int32_t offset() const { return mOffset; }
  std::int32_t seqLength() const { return mSeqLength; }
  std::int32_t seqStartPos() const { return mSeqStartPos; }
  bool sequenceEnd() const { return mSequenceEnd; }
  bool isDone() const { return mDone; }

  void close() {
    if (!mDone) closeSource();
    mDone = true;
    mSequenceEnd = true;
  }
  void reset() {
    close();
    resetSource();
    mDone = false;
    mSequenceEnd = false;
  }

 protected:
  Reader() = default;
  // Closes the source: later reads deliver nothing and report done.
  virtual void closeSource() = 0;
  // Rewinds the source to the first chunk of the first file.
  virtual void resetSource() = 0;

  std::int32_t mBufferSize = 0;
  std::int32_t mOffset = 0;
  std::int32_t mSeqLength = 0;
  std::int32_t mSeqStartPos = 0;
  bool mDone = false;
  bool mSequenceEnd = false;
};

}  // namespace tavrel
