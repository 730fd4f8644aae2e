import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Stand-in for the application's reader of other sequence files. It serves the sequences of
 * a list of files in chunks, as the library's native reader expects, and cuts them exactly as
 * the library's own file reader does, so that a search gives the same answers from Java and
 * from the command-line tool.
 *
 * <p>Files are FASTA or raw sequence: a line starting with '&gt;' opens a record, one
 * starting with ';' is a comment, every other line is sequence in which whitespace and digits
 * are ignored and letters upper-cased; sequence lines before the first header form a record
 * of their own when they hold a letter. Each record is one sequence; an empty file stands as
 * one empty sequence.
 *
 * <p>Each {@link #read()} delivers the next chunk in {@link #mBuffer}: at most BUFFER_SIZE
 * letters (the value when the reader was made), consecutive chunks of one sequence
 * overlapping by {@link #mOffset} letters. {@link #mCanRead} is false after the last chunk
 * of a sequence, {@link #mDone} true after the last chunk of the last file. An empty sequence
 * gives one chunk of size 0. Reads after the end, or after {@link #close()}, deliver nothing
 * and report done; {@link #reset()} starts again from the first file.
 */
public class SetReader {
    /** Chunk capacity; the tests may change it before making a reader. */
    static int BUFFER_SIZE = 32768;

    boolean mCanRead;
    int mSeqLength;
    int mSeqStartPos;
    int mSize;
    byte[] mBuffer;
    boolean mDone;
    int mOffset;

    private final byte[][][] mFiles;
    private final int mChunkSize;
    private final int mStartPos;
    private int mFile;
    private int mRecord;
    private int mNextStart;
    private int mCurrentFile;
    private boolean mClosed;

    public SetReader(String[] paths, int offset) throws IOException {
        this(paths, offset, 1);
    }

    /** Reads every file at once; seqStartPos is the number given to each sequence's first letter. */
    public SetReader(String[] paths, int offset, int seqStartPos) throws IOException {
        this(readFiles(paths), offset, seqStartPos);
    }

    /** Sequences already in memory: files[f] holds the letters of the sequences of file f. */
    public SetReader(byte[][][] files, int offset, int seqStartPos) {
        if (offset < 0 || BUFFER_SIZE <= offset) {
            throw new IllegalArgumentException(
                "chunk size " + BUFFER_SIZE + " and overlap " + offset
                    + ": the overlap must be at least 0 and below the chunk size");
        }
        mFiles = new byte[files.length][][];
        for (int f = 0; f < files.length; f++) {
            mFiles[f] = files[f].length > 0 ? files[f] : new byte[][] {new byte[0]};
        }
        mChunkSize = BUFFER_SIZE;
        mBuffer = new byte[mChunkSize];
        mOffset = offset;
        mStartPos = seqStartPos;
        mSeqStartPos = seqStartPos;
        mCanRead = true;
    }

    public void read() {
        mSize = 0;
        if (mClosed || mFile >= mFiles.length) {
            mSeqLength = 0;
            mCanRead = false;
            mDone = true;
            return;
        }
        byte[] sequence = mFiles[mFile][mRecord];
        int start = mNextStart;
        int size = Math.min(mChunkSize, sequence.length - start);
        System.arraycopy(sequence, start, mBuffer, 0, size);
        mSize = size;
        mSeqLength = sequence.length;
        mSeqStartPos = mStartPos;
        mCurrentFile = mFile;
        if (start + size >= sequence.length) {
            mCanRead = false;
            mNextStart = 0;
            if (++mRecord >= mFiles[mFile].length) {
                mRecord = 0;
                mFile++;
            }
        } else {
            mCanRead = true;
            mNextStart = start + size - mOffset;
        }
        mDone = mFile >= mFiles.length;
    }

    public void close() {
        mClosed = true;
        mSize = 0;
        mCanRead = false;
        mDone = true;
    }

    public void reset() {
        mClosed = false;
        mFile = 0;
        mRecord = 0;
        mNextStart = 0;
        mCurrentFile = 0;
        mSize = 0;
        mSeqLength = 0;
        mCanRead = true;
        mDone = false;
    }

    public int getFileCount() {
        return mFiles.length;
    }

    public int getCurrentFile() {
        return mCurrentFile;
    }

    /** The sequences of a FASTA or raw text. */
    static byte[][] parseSequences(byte[] text) {
        List<ByteArrayOutputStream> records = new ArrayList<>();
        ByteArrayOutputStream current = null;
        int pos = 0;
        while (pos < text.length) {
            int end = pos;
            while (end < text.length && text[end] != '\n') {
                end++;
            }
            if (end > pos && text[pos] == '>') {
                current = new ByteArrayOutputStream();
                records.add(current);
            } else if (!(end > pos && text[pos] == ';')) {
                for (int i = pos; i < end; i++) {
                    byte c = text[i];
                    if (isSpace(c) || (c >= '0' && c <= '9')) {
                        continue;
                    }
                    if (c >= 'a' && c <= 'z') {
                        c = (byte) (c - 'a' + 'A');
                    }
                    if (current == null) {
                        current = new ByteArrayOutputStream();
                        records.add(current);
                    }
                    current.write(c);
                }
            }
            pos = end + 1;
        }
        byte[][] sequences = new byte[records.size()][];
        for (int r = 0; r < sequences.length; r++) {
            sequences[r] = records.get(r).toByteArray();
        }
        return sequences;
    }

    private static boolean isSpace(byte c) {
        return c == ' ' || c == '\t' || c == '\n' || c == 0x0B || c == '\f' || c == '\r';
    }

    private static byte[][][] readFiles(String[] paths) throws IOException {
        byte[][][] files = new byte[paths.length][][];
        for (int f = 0; f < paths.length; f++) {
            try {
                files[f] = parseSequences(Files.readAllBytes(Paths.get(paths[f])));
            } catch (IOException e) {
                throw new IOException("cannot read " + paths[f], e);
            }
        }
        return files;
    }
}
