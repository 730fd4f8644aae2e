/** Test-only natives (library TavrelTestSupport) that walk readers as the engine's passes do. */
final class ReaderTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private ReaderTestSupport() {}

    /**
     * Walks a reader object through the library's Java-backed reader: a header line
     * "buffer B offset O files N", then for each pass "pass P" and one line per chunk,
     * "SIZE file F of LENGTH from START[ end][ done] 'LETTERS'". Pass 0 resets first only
     * when resetFirst is set, later passes always do; a pass stops when the reader is done
     * or after maxChunks chunks (no limit when negative).
     */
    static native String walk(Object reader, int passes, boolean resetFirst, int maxChunks);

    /** The same walk over files read by the library's own file reader ("error: ..." on failure). */
    static native String walkFiles(String[] paths, int bufferSize, int offset, int seqStartPos,
                                   int passes, boolean resetFirst, int maxChunks);
}
