import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The library's reader over a Java SetReader: chunks, flags and file indices as Java delivers
 * them, close and reset calls as the engine makes them, and hostile field values that must
 * neither crash nor read outside the arrays.
 */
class SetReaderTest {
    @TempDir
    Path dir;

    private int savedBufferSize;

    @BeforeEach
    void saveBufferSize() {
        savedBufferSize = SetReader.BUFFER_SIZE;
    }

    @AfterEach
    void restoreBufferSize() {
        SetReader.BUFFER_SIZE = savedBufferSize;
    }

    private String file(String name, String content) throws IOException {
        Path p = dir.resolve(name);
        Files.write(p, content.getBytes(StandardCharsets.US_ASCII));
        return p.toString();
    }

    private static List<String> lines(String walk) {
        return Arrays.asList(walk.split("\n"));
    }

    /** 25 and 5 letters in the first file, nothing in the second, 6 raw letters in the third. */
    private String[] threeFiles() throws IOException {
        return new String[] {
            file("a.fa", ">long\nACGTACGTAC\nGGTTAACCGGT\nAACA\n>short\nttgca\n"),
            file("b.fa", ""),
            file("c.txt", "1 cagtca\n"),
        };
    }

    @Test
    void threeFilesInOverlappingChunksAsTheLibrarysFileReaderCutsThem() throws IOException {
        String[] paths = threeFiles();
        SetReader.BUFFER_SIZE = 8;
        String walked = ReaderTestSupport.walk(new SetReader(paths, 3), 1, true, -1);
        assertEquals(List.of(
            "buffer 8 offset 3 files 3",
            "pass 0",
            "8 file 0 of 25 from 1 'ACGTACGT'",
            "8 file 0 of 25 from 1 'CGTACGGT'",
            "8 file 0 of 25 from 1 'GGTTAACC'",
            "8 file 0 of 25 from 1 'ACCGGTAA'",
            "5 file 0 of 25 from 1 end 'TAACA'",
            "5 file 0 of 5 from 1 end 'TTGCA'",
            "0 file 1 of 0 from 1 end ''",
            "6 file 2 of 6 from 1 end done 'CAGTCA'"), lines(walked));
        assertEquals(walked, ReaderTestSupport.walkFiles(paths, 8, 3, 1, 1, true, -1));
    }

    @Test
    void randomFileSetsGiveTheSameChunksFromJavaAndFromTheLibrary() throws IOException {
        Random random = new Random(11);
        for (int round = 0; round < 20; round++) {
            int fileCount = 1 + random.nextInt(4);
            String[] paths = new String[fileCount];
            for (int f = 0; f < fileCount; f++) {
                StringBuilder text = new StringBuilder();
                int records = random.nextInt(4);
                for (int r = 0; r < records; r++) {
                    text.append(">r").append(r).append('\n');
                    int length = random.nextInt(30);
                    for (int i = 0; i < length; i++) {
                        text.append("acgtACGTN".charAt(random.nextInt(9)));
                        if (random.nextInt(12) == 0) {
                            text.append(random.nextBoolean() ? "\n" : " 7 ");
                        }
                    }
                    text.append('\n');
                }
                paths[f] = file("r" + round + "_" + f + ".fa", text.toString());
            }
            int size = 1 + random.nextInt(9);
            int offset = random.nextInt(size);
            int start = random.nextInt(3) - 1;
            SetReader.BUFFER_SIZE = size;
            String walked = ReaderTestSupport.walk(new SetReader(paths, offset, start), 2, false, -1);
            assertEquals(ReaderTestSupport.walkFiles(paths, size, offset, start, 2, false, -1), walked,
                         "round " + round);
        }
    }

    /** Counts the calls the library makes. */
    static class CountingReader extends SetReader {
        int closes;
        int resets;

        CountingReader(String[] paths, int offset) throws IOException {
            super(paths, offset);
        }

        @Override
        public void close() {
            closes++;
            super.close();
        }

        @Override
        public void reset() {
            resets++;
            super.reset();
        }
    }

    @Test
    void resetStartsOverAndCloseReachesJavaOnlyBeforeTheEnd() throws IOException {
        String[] paths = threeFiles();
        SetReader.BUFFER_SIZE = 8;

        // Two chunks, then a reset in the middle of the walk: Java's close, then its reset,
        // and the same two chunks again; the reader is not done, so it is closed at the end.
        CountingReader halfway = new CountingReader(paths, 3);
        List<String> twice = lines(ReaderTestSupport.walk(halfway, 2, false, 2));
        assertEquals(twice.subList(2, 4), twice.subList(5, 7));
        assertEquals("8 file 0 of 25 from 1 'ACGTACGT'", twice.get(2));
        assertEquals(1, halfway.resets);
        assertEquals(2, halfway.closes);

        // A reset before the first read closes the fresh reader first; once a walk is done,
        // neither the next reset nor the end of the search calls close again.
        CountingReader whole = new CountingReader(paths, 3);
        List<String> both = lines(ReaderTestSupport.walk(whole, 2, true, -1));
        assertEquals(both.subList(2, 10), both.subList(11, 19));
        assertEquals(1, whole.closes);
        assertEquals(2, whole.resets);

        CountingReader untouched = new CountingReader(paths, 3);
        ReaderTestSupport.walk(untouched, 1, false, -1);
        assertEquals(0, untouched.closes);
    }

    /** Plays back a script of chunk fields, then reports done. */
    static class ScriptedReader extends SetReader {
        private final List<Object[]> mSteps = new ArrayList<>();
        private int mNext;

        ScriptedReader() {
            super(new byte[0][][], 0, 1);
        }

        /** One read: the size, the array (or null), the sequence length and both flags. */
        ScriptedReader step(int size, String letters, int seqLength, boolean canRead, boolean done) {
            byte[] buffer = letters == null ? null : letters.getBytes(StandardCharsets.US_ASCII);
            mSteps.add(new Object[] {size, buffer, seqLength, canRead, done});
            return this;
        }

        @Override
        public void read() {
            if (mNext >= mSteps.size()) {
                mSize = 0;
                mCanRead = false;
                mDone = true;
                return;
            }
            Object[] s = mSteps.get(mNext++);
            mSize = (Integer) s[0];
            mBuffer = (byte[]) s[1];
            mSeqLength = (Integer) s[2];
            mCanRead = (Boolean) s[3];
            mDone = (Boolean) s[4];
        }

        @Override
        public void reset() {
            mNext = 0;
            super.reset();
        }
    }

    @Test
    void aFirstReadOfNothingThatIsDoneEndsTheWalk() throws IOException {
        SetReader.BUFFER_SIZE = 8;
        assertEquals(List.of("buffer 8 offset 0 files 0", "pass 0", "0 file 0 of 0 from 1 end done ''"),
                     lines(ReaderTestSupport.walk(new SetReader(new String[0], 0), 1, true, -1)));
        ScriptedReader scripted = new ScriptedReader().step(0, "ACGT", 4, true, true)
            .step(4, "ACGT", 4, false, false);
        assertEquals(List.of("buffer 8 offset 0 files 0", "pass 0", "0 file 0 of 4 from 1 done ''"),
                     lines(ReaderTestSupport.walk(scripted, 1, true, -1)));
    }

    @Test
    void hostileSizesAndBuffersReadNothingOutOfBounds() {
        SetReader.BUFFER_SIZE = 4;
        ScriptedReader hostile = new ScriptedReader()
            .step(10, "ACGTACGTAC", 10, true, false)    // above BUFFER_SIZE: cut to 4
            .step(100, "GGC", 10, true, false)          // above the array: cut to its 3
            .step(-7, "TTTT", -5, true, false)          // negative: nothing
            .step(5, null, 10, true, false)             // no array: nothing
            .step(2, "AC", 10, false, true);
        hostile.mOffset = -3;
        assertEquals(List.of(
            "buffer 4 offset 0 files 0",
            "pass 0",
            "4 file 0 of 10 from 1 'ACGT'",
            "3 file 0 of 10 from 1 'GGC'",
            "0 file 0 of 0 from 1 ''",
            "0 file 0 of 10 from 1 ''",
            "2 file 0 of 10 from 1 end done 'AC'"), lines(ReaderTestSupport.walk(hostile, 1, false, -1)));

        ScriptedReader wideOffset = new ScriptedReader().step(1, "A", 1, false, true);
        wideOffset.mOffset = 100;
        assertEquals("buffer 4 offset 3 files 0",
                     lines(ReaderTestSupport.walk(wideOffset, 1, false, -1)).get(0));

        // The capacity the library reads when it binds the reader, not the one Java chunked with.
        ScriptedReader negativeCapacity = new ScriptedReader().step(5, "ACGTA", 5, false, true);
        ScriptedReader hugeCapacity = new ScriptedReader().step(5, "ACGTA", 5, false, true);
        SetReader.BUFFER_SIZE = -5;
        assertEquals(List.of("buffer 0 offset 0 files 0", "pass 0", "0 file 0 of 5 from 1 end done ''"),
                     lines(ReaderTestSupport.walk(negativeCapacity, 1, false, -1)));

        SetReader.BUFFER_SIZE = Integer.MAX_VALUE;
        assertEquals(List.of("buffer 67108864 offset 0 files 0", "pass 0",
                             "5 file 0 of 5 from 1 end done 'ACGTA'"),
                     lines(ReaderTestSupport.walk(hugeCapacity, 1, false, -1)));
    }

    /** Throws from read() after its first chunk. */
    static class ThrowingReader extends SetReader {
        private int mReads;

        ThrowingReader(String[] paths, int offset) throws IOException {
            super(paths, offset);
        }

        @Override
        public void read() {
            if (mReads++ > 0) {
                throw new IllegalStateException("disk gone");
            }
            super.read();
        }
    }

    @Test
    void objectsThatAreNoReaderOrThatThrowEndTheWalkQuietly() throws IOException {
        List<String> nothing = List.of("buffer 0 offset 0 files 0", "pass 0", "0 file 0 of 0 from 0 end done ''");
        assertEquals(nothing, lines(ReaderTestSupport.walk(new Object(), 1, true, -1)));
        assertEquals(nothing, lines(ReaderTestSupport.walk(null, 1, true, -1)));

        SetReader.BUFFER_SIZE = 8;
        ThrowingReader throwing = new ThrowingReader(threeFiles(), 3);
        assertEquals(List.of(
            "buffer 8 offset 3 files 3",
            "pass 0",
            "8 file 0 of 25 from 1 'ACGTACGT'",
            "0 file 0 of 0 from 1 end done ''"), lines(ReaderTestSupport.walk(throwing, 1, false, -1)));
    }

    @Test
    void badChunkingAndUnreadableFilesAreRefused() throws IOException {
        SetReader.BUFFER_SIZE = 8;
        String[] paths = threeFiles();
        assertThrows(IllegalArgumentException.class, () -> new SetReader(paths, 8));
        assertThrows(IllegalArgumentException.class, () -> new SetReader(paths, -1));
        String missing = dir.resolve("missing.fa").toString();
        IOException e = assertThrows(IOException.class, () -> new SetReader(new String[] {missing}, 0));
        assertTrue(e.getMessage().contains(missing));
        assertTrue(ReaderTestSupport.walkFiles(new String[] {missing}, 8, 0, 1, 1, true, -1)
                       .startsWith("error: cannot read " + missing));
    }
}
