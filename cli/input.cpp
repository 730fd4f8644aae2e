/*
 * Reads plain or gzip-compressed text and turns it into sequence records, oligo lists or protein
 * records. LineReader lies under all of it: fill() loads decompressed blocks, next() cuts them
 * into lines and counts them, and where() turns that count into the position shown in errors.
 * readSequences picks a format from the first line that is not blank and hands GenBank and EMBL to
 * readFlatFile, while readOligoList and readProteins run their own loops. Input that cannot be
 * used ends in a CliError, and the readers return at least one record or entry when they succeed.
 */
#include "cli/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include "cli/common.h"

namespace tavrel::cli {

namespace {

// 256 KiB, used both for zlib's internal buffer and for the block that fill() loads.
constexpr std::size_t kReadBlock = 1 << 18;

gzFile asGz(void* f) { return static_cast<gzFile>(f); }

}  // namespace

// Until mFile is set, the constructor itself must close the descriptor on each error path, because
// the destructor does not run when a constructor throws.
LineReader::LineReader(const std::string& path) : mPath(path) {
  const bool standardInput = path == "-";
  if (!standardInput && path.empty()) throw CliError("an empty file name was given");
  // Standard input is duplicated so that gzclose in the destructor closes the copy and leaves the
  // process's own descriptor open.
  const int fd = standardInput ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CliError("cannot read " + excerpt(path, 200) + ": " + std::strerror(errno));
  struct stat st {};
  // Opening a directory read-only succeeds on POSIX systems, so it has to be recognised here
  // rather than by open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw CliError("cannot read " + excerpt(path, 200) + ": it is a directory");
  }
  // On success the gzFile owns the descriptor and gzclose closes it; on failure it is still ours
  // to close. zlib passes data without a gzip header through unchanged, so plain files need no
  // separate path.
  gzFile f = gzdopen(fd, "rb");
  if (f == nullptr) {
    ::close(fd);
    throw CliError("cannot read " + excerpt(path, 200));
  }
  // zlib accepts a new buffer size only before the first read.
  gzbuffer(f, kReadBlock);
  mFile = f;
  mBuffer.resize(kReadBlock);
}

LineReader::~LineReader() {
  if (mFile != nullptr) gzclose(asGz(mFile));
}

std::string LineReader::where() const { return mPath + ":" + std::to_string(mLine); }

// Overwrites mBuffer from the start, so it may be called only when next() has used up the block.
// After the end has been reached, mEof makes further calls return false without reading again.
bool LineReader::fill() {
  if (mEof) return false;
  const int got = gzread(asGz(mFile), mBuffer.data(), static_cast<unsigned>(mBuffer.size()));
  if (!mStarted) {
    mStarted = true;
    // Asked once, after the first gzread, when zlib has already looked at the header; zero means
    // that it is decompressing.
    mCompressed = gzdirect(asGz(mFile)) == 0;
  }
  if (got < 0) {
    int code = 0;
    const char* message = gzerror(asGz(mFile), &code);
    // Z_ERRNO means that the system call failed and errno holds the reason; other codes come from
    // the compressed data.
    if (code == Z_ERRNO)
      throw CliError("cannot read " + excerpt(mPath, 200) + ": " + std::strerror(errno));
    throw CliError(excerpt(mPath, 200) + ": the compressed data is corrupt or truncated (" +
                   std::string(message ? message : "zlib error") + ")");
  }
  if (got == 0) {
    // A gzip stream cut short ends without an error from gzread on some zlib versions:
    // gzerror still reports it.
    int code = 0;
    gzerror(asGz(mFile), &code);
    if (code != Z_OK && code != Z_STREAM_END)
      throw CliError(excerpt(mPath, 200) + ": the compressed data is corrupt or truncated");
    mEof = true;
    return false;
  }
  mPos = 0;
  mEnd = static_cast<std::size_t>(got);
  return true;
}

// Returns the next line without its ending; LF, CRLF and a lone CR each end a line. A last line
// without an ending is still returned, and false means that nothing was left, with the line empty.
bool LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (mPos == mEnd && !fill()) break;
    // Tested only at the very first byte of the input; the same three bytes later on are ordinary
    // text.
    if (mLine == 0 && !any && mPos == 0 && mEnd >= 3 && static_cast<unsigned char>(mBuffer[0]) == 0xEF &&
        static_cast<unsigned char>(mBuffer[1]) == 0xBB && static_cast<unsigned char>(mBuffer[2]) == 0xBF)
      mPos = 3;  // UTF-8 byte-order mark
    // The flag outlives both the call and the block, so a CR at the end of one block and the LF
    // that opens the next still count as one line end.
    if (mPendingCR) {
      mPendingCR = false;
      if (mPos < mEnd && mBuffer[mPos] == '\n') {
        ++mPos;
        // Goes back to the buffer check because the LF may have been the last byte: "A\r\n" gives
        // the line A and then the end, not an extra empty line.
        continue;
      }
    }
    const char* begin = mBuffer.data() + mPos;
    const char* end = mBuffer.data() + mEnd;
    const char* stop = begin;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    if (std::memchr(begin, '\0', static_cast<std::size_t>(stop - begin)) != nullptr) {
      // The line being read is not counted yet, so the count is raised first to make where() name
      // the right one.
      ++mLine;
      throw CliError(where() + ": a NUL byte: this is not a text file");
    }
    // Appended rather than assigned, since a long line can span several blocks.
    line.append(begin, stop);
    any = true;
    mPos = static_cast<std::size_t>(stop - mBuffer.data());
    if (stop < end) {
      mPendingCR = *stop == '\r';
      ++mPos;
      ++mLine;
      return true;
    }
  }
  if (!any) return false;
  ++mLine;
  return true;
}

namespace {

// An empty line counts as blank too. CR is not in the set because next() has already removed it.
bool blank(const std::string& line) { return line.find_first_not_of(" \t\f\v") == std::string::npos; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Appends the sequence letters of a line; whitespace is skipped, and digits too when
// `digits` (position columns of GenBank, EMBL and raw listings).
void appendLetters(std::string& letters, const std::string& line, bool digits, const LineReader& in,
                   const char* formatName) {
  for (char c : line) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (std::isspace(b) || (digits && std::isdigit(b))) continue;
    const char u = static_cast<char>(std::toupper(b));
    // Gap and stop signs are kept as letters of the record although they are not nucleotide codes.
    if (!isNucleotideCode(u) && u != '-' && u != '*') {
      std::string message = in.where() + ": " + excerpt(std::string(1, c)) + " is not a nucleotide code";
      if (formatName != nullptr) message += std::string(" (") + formatName + ")";
      throw CliError(message);
    }
    letters.push_back(u);
  }
}

// The first whitespace-separated word after `skip` characters.
std::string wordAfter(const std::string& line, std::size_t skip) {
  // Yields an empty word when nothing follows the keyword; readFlatFile then names the record
  // after the path.
  std::istringstream in(line.size() > skip ? line.substr(skip) : std::string());
  std::string word;
  in >> word;
  return word;
}

// The word counts wherever it stands in the header line, in upper or lower case.
bool mentionsCircular(const std::string& line) {
  std::string lower;
  for (char c : line) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find("circular") != std::string::npos;
}

// GenBank and EMBL entries: a header line (LOCUS / ID) with name and topology, a sequence
// block (after ORIGIN / SQ) up to the line "//".
void readFlatFile(LineReader& in, std::string line, bool genbank, std::vector<Record>& records) {
  // The caller has already read the header, so it arrives in `line`. Each turn of the loop below
  // handles one entry and leaves the next entry's header in `line` for the following turn.
  const char* formatName = genbank ? "GenBank" : "EMBL";
  const char* header = genbank ? "LOCUS" : "ID";
  const char* sequenceStart = genbank ? "ORIGIN" : "SQ";
  for (;;) {
    if (!startsWith(line, header))
      throw CliError(in.where() + ": expected a " + formatName + " entry starting with " + header + ", found " +
                     excerpt(line));
    Record r;
    r.format = formatName;
    r.circular = mentionsCircular(line);
    // The numbers are the lengths of LOCUS and ID. An EMBL line "ID   X1; SV 1;" gives "X1;", from
    // which the next line strips the semicolon.
    r.name = genbank ? wordAfter(line, 5) : wordAfter(line, 2);
    if (!r.name.empty() && r.name.back() == ';') r.name.pop_back();
    if (r.name.empty()) r.name = in.path();
    // Saved now because the reader will have moved on by the time an error about this entry is
    // reported.
    const long headerLine = in.lineNumber();
    bool inSequence = false, ended = false;
    while (in.next(line)) {
      // Tested before the sequence branch, since a slash passed to appendLetters would be rejected
      // as a bad letter.
      if (startsWith(line, "//")) {
        ended = true;
        break;
      }
      if (inSequence) {
        appendLetters(r.letters, line, true, in, formatName);
      } else if (startsWith(line, sequenceStart)) {
        inSequence = true;
      } else if (startsWith(line, header) && line.size() > std::strlen(header) &&
                 line[std::strlen(header)] == ' ') {
        break;  // the next entry's header without "//": reported below
      }
    }
    const std::string entry = std::string(formatName) + " entry " + excerpt(r.name) + " (line " +
                              std::to_string(headerLine) + ")";
    // Checked before the missing end mark, so an entry that lacks both is reported as having no
    // sequence.
    if (!inSequence)
      throw CliError(in.path() + ": " + entry + " has no " + sequenceStart + " section: no sequence");
    if (!ended) throw CliError(in.path() + ": " + entry + " does not end with '//': the file is truncated");
    if (r.letters.empty()) throw CliError(in.path() + ": " + entry + " has an empty sequence");
    records.push_back(std::move(r));
    // The next entry, if any.
    bool more = false;
    while (in.next(line)) {
      if (!blank(line)) {
        more = true;
        break;
      }
    }
    if (!more) return;
  }
}

}  // namespace

std::vector<Record> readSequences(const std::string& path) {
  LineReader in(path);
  std::vector<Record> records;
  std::string line;
  // The first line that is not blank tells the format.
  while (in.next(line) && blank(line)) {
  }
  // A failed next() leaves the line empty, so a file of nothing but blank lines ends here as well
  // as an empty one.
  if (in.lineNumber() == 0 || blank(line)) throw CliError(excerpt(path, 200) + " holds no sequence");
  if (startsWith(line, "LOCUS")) {
    readFlatFile(in, line, true, records);
    return records;
  }
  if (startsWith(line, "ID   ")) {
    readFlatFile(in, line, false, records);
    return records;
  }
  // The line is not blank at this point, so its first character exists.
  const bool fasta = line[0] == '>' || line[0] == ';';
  if (!fasta) {
    // A raw sequence: letters, whitespace and position digits only. A first line that is
    // none of that is a format we do not know.
    Record r;
    r.name = path;
    r.format = "raw";
    // The first line is already in hand, so it is processed before the next is read. The whole
    // file becomes one record, and the long text ends up in brackets after the message about a bad
    // letter.
    do appendLetters(r.letters, line, true, in, "not FASTA, GenBank or EMBL, so read as plain letters");
    while (in.next(line));
    if (r.letters.empty()) throw CliError(excerpt(path, 200) + " holds no sequence");
    records.push_back(std::move(r));
    return records;
  }
  // The first line is already read here too; `continue` in a do-while goes to the condition, which
  // fetches the next line.
  do {
    if (!line.empty() && line[0] == '>') {
      Record r;
      r.name = line.substr(1);
      r.format = "FASTA";
      records.push_back(std::move(r));
      continue;
    }
    if (!line.empty() && line[0] == ';') continue;  // FASTA comment
    // Can happen only when the file opens with ';' comments, since otherwise the first line was a
    // '>' header.
    if (records.empty()) {
      if (blank(line)) continue;
      throw CliError(in.where() + ": sequence letters before the first '>' header");
    }
    // Digits are not skipped here, so a number inside a FASTA sequence is an error.
    appendLetters(records.back().letters, line, false, in, nullptr);
  } while (in.next(line));
  if (records.empty()) throw CliError(excerpt(path, 200) + " holds no sequence");
  // Waits until the end because a header is stored before its letters have been seen.
  for (const Record& r : records)
    if (r.letters.empty()) throw CliError(path + ": sequence " + excerpt(r.name) + " is empty");
  return records;
}

// Needs at least one record, which readSequences guarantees. The result refers into `records` and
// is valid only as long as that vector is.
const Record& firstRecord(const std::vector<Record>& records, const std::string& path) {
  if (records.size() > 1)
    std::cerr << "tavrel: " << excerpt(path, 200) << " holds " << records.size() << " records; using the first, "
              << excerpt(records.front().name, 60) << "\n";
  return records.front();
}

// Plain lists are parsed line by line, but FASTA records are collected first and parsed after the
// loop, because a sequence may run over several lines.
std::vector<ListEntry> readOligoList(const std::string& path, bool pairs, std::size_t limit) {
  LineReader in(path);
  std::vector<ListEntry> entries;
  std::string line;
  auto add = [&](ListEntry e) {
    // Checked before adding, so a list of exactly `limit` entries is accepted.
    if (entries.size() >= limit)
      throw CliError(in.where() + ": more than " + std::to_string(limit) + " entries; split the list");
    entries.push_back(std::move(e));
  };
  bool fasta = false, firstLine = true;
  std::vector<std::pair<std::string, std::string>> fastaRecords;  // name, letters
  std::vector<std::string> fastaWhere;
  while (in.next(line)) {
    if (firstLine && !blank(line)) {
      fasta = line[0] == '>';
      firstLine = false;
    }
    if (fasta) {
      if (!line.empty() && line[0] == '>') {
        fastaRecords.emplace_back(line.substr(1), "");
        // Grows in step with fastaRecords, so the same index gives the header's position once
        // parsing is done and the reader stands at the end.
        fastaWhere.push_back(in.where());
      } else if (!blank(line) && line[0] != ';') {
        if (fastaRecords.empty()) throw CliError(in.where() + ": letters before the first '>' header");
        for (char c : line)
          if (!std::isspace(static_cast<unsigned char>(c))) fastaRecords.back().second.push_back(c);
      }
      continue;
    }
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    const std::size_t need = pairs ? 2 : 1;
    if (fields.size() != need && fields.size() != need + 1)
      throw CliError(in.where() + ": expected " + (pairs ? "'SEQ SEQ' or 'NAME SEQ SEQ'" : "'SEQ' or 'NAME SEQ'") +
                     ", found " + excerpt(line));
    ListEntry e;
    // One field more than needed means that the first is a name: with pairs, "p1 ACGT TTGA" is
    // named, while "ACGT TTGA" takes its running number in the list, which does not count blank
    // and comment lines.
    const bool named = fields.size() == need + 1;
    e.name = named ? fields[0] : std::to_string(entries.size() + 1);
    e.first = parseOligo(fields[named ? 1 : 0], in.where() + ": oligo");
    if (pairs) e.second = parseOligo(fields[named ? 2 : 1], in.where() + ": oligo");
    add(std::move(e));
  }
  if (fasta) {
    if (pairs && fastaRecords.size() % 2 != 0)
      throw CliError(excerpt(path, 200) + ": pairs need an even number of FASTA records, not " +
                     std::to_string(fastaRecords.size()));
    // Pairs take two neighbouring records at a time and join their names with '+'; the even count
    // checked above keeps i + 1 in range.
    for (std::size_t i = 0; i < fastaRecords.size(); i += pairs ? 2 : 1) {
      ListEntry e;
      e.name = fastaRecords[i].first;
      e.first = parseOligo(fastaRecords[i].second, fastaWhere[i] + ": " + excerpt(e.name));
      if (pairs) {
        e.name += "+" + fastaRecords[i + 1].first;
        e.second = parseOligo(fastaRecords[i + 1].second, fastaWhere[i + 1] + ": " + excerpt(fastaRecords[i + 1].first));
      }
      add(std::move(e));
    }
  }
  if (entries.empty()) throw CliError(excerpt(path, 200) + " lists no oligo");
  return entries;
}

// Accepts FASTA or bare letters; text that comes before any header starts a record named after the
// path.
std::vector<Record> readProteins(const std::string& path) {
  LineReader in(path);
  std::vector<Record> records;
  std::string line;
  bool fasta = false;
  while (in.next(line)) {
    if (!line.empty() && line[0] == '>') {
      fasta = true;
      Record r;
      r.name = line.substr(1);
      r.format = "FASTA";
      records.push_back(std::move(r));
      continue;
    }
    if (!line.empty() && line[0] == ';') continue;
    if (records.empty()) {
      if (blank(line)) continue;
      Record r;
      r.name = path;
      r.format = "raw";
      records.push_back(std::move(r));
    }
    for (char c : line) {
      // Position digits are skipped only while no '>' header has been seen; after one, a digit is
      // an error.
      if (std::isspace(static_cast<unsigned char>(c)) || (!fasta && std::isdigit(static_cast<unsigned char>(c)))) continue;
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Stop and gap signs are both stored as '-', so they cannot be told apart later.
      if (u == '*' || u == '-') {
        records.back().letters.push_back('-');
      } else if (u >= 'A' && u <= 'Z') {
        // Takes all letters from A to Z, not just the twenty standard amino acids.
        records.back().letters.push_back(u);
      } else {
        throw CliError(in.where() + ": " + excerpt(std::string(1, c)) + " is not an amino-acid code");
      }
    }
  }
  if (records.empty()) throw CliError(excerpt(path, 200) + " holds no sequence");
  for (const Record& r : records) {
    if (r.letters.empty()) throw CliError(path + ": sequence " + excerpt(r.name) + " is empty");
    // The bound is 715827882 residues, so three times the length, as in letters of coding
    // sequence, still fits a 32-bit signed integer.
    if (r.letters.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 3))
      throw CliError(path + ": sequence " + excerpt(r.name) + " is too long");
  }
  return records;
}

}  // namespace tavrel::cli
