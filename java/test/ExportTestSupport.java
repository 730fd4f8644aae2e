/** Test-only natives (library TavrelTestSupport) for the export tests and benchmark. */
final class ExportTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private ExportTestSupport() {}

    /** Makes n bare Oligo objects through JNI; the number made. */
    static native int bareOligos(int n);

    /** Makes n bare Pair objects (null oligos) through JNI; the number made. */
    static native int barePairs(int n);
}
