// Input files of the tool: lines of plain or gzip-compressed files (or standard input), and
// the sequence formats built on them (FASTA with any number of records, GenBank, EMBL, a raw
// sequence), the oligo lists of the batch commands and the protein files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::cli {

// Lines of a file ("-" is standard input), gzip-compressed or not (recognised by its
// magic bytes). LF, CRLF and CR-only line endings all end a line; a UTF-8 byte-order mark
// at the start is skipped. Errors (CliError) name the file: a missing or unreadable file, a
// directory, a truncated or corrupt compressed stream, NUL bytes (a binary file).
class LineReader {
 public:
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // The next line without its ending; false at the end of the file.
  bool next(std::string& line);
  long lineNumber() const { return mLine; }
  const std::string& path() const { return mPath; }
  // "path:line" for messages.
  std::string where() const;
  bool compressed() const { return mCompressed; }

 private:
  bool fill();
  std::string mPath;
  void* mFile = nullptr;  // gzFile
  std::vector<char> mBuffer;
  std::size_t mPos = 0, mEnd = 0;
  bool mEof = false;
  bool mPendingCR = false;  // the last line ended in CR: skip an LF that follows
  bool mStarted = false;
  bool mCompressed = false;
  long mLine = 0;
};

struct Record {
  std::string name;
  std::string letters;
  bool circular = false;   // the file says the molecule is circular (GenBank/EMBL topology)
  std::string format;      // "FASTA", "GenBank", "EMBL" or "raw"
};

// Records of a sequence file: FASTA (any number of records), GenBank or EMBL (one or more
// entries; the letters of ORIGIN / SQ, the topology from LOCUS / ID), or one raw sequence
// (whitespace and digits ignored, as in GenBank-style listings). Errors on an unreadable
// file, a file whose format cannot be recognised, an empty sequence or a letter outside the
// nucleotide codes, naming the file and line.
std::vector<Record> readSequences(const std::string& path);

// The record a single-template command uses: the first; a note on standard error says which
// one was used when the file holds several.
const Record& firstRecord(const std::vector<Record>& records, const std::string& path);

// One line of a batch list: a name and an oligo (or two for pairs).
struct ListEntry {
  std::string name;
  std::string first;
  std::string second;  // pairs only
};

// Oligos (pairs: two per entry) from a FASTA file (pairs: consecutive records) or from lines
// of "SEQ", "NAME SEQ" (pairs: "SEQ SEQ" or "NAME SEQ SEQ"); blank lines and lines starting
// with '#' are skipped. Names default to the line number. At most `limit` entries.
std::vector<ListEntry> readOligoList(const std::string& path, bool pairs, std::size_t limit);

// Proteins of a FASTA file or one raw sequence; letters upper-cased, '*' read as the stop
// '-'; whitespace (and digits outside FASTA) ignored.
std::vector<Record> readProteins(const std::string& path);

}  // namespace tavrel::cli
