/** Test-only natives (library TavrelTestSupport) that drive the binding helpers directly. */
final class BindingTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private BindingTestSupport() {}

    static native Object compactVectorOf(int size, int[] bits);

    static native void reportProgress(Object listener, int stage, int step, float[] values,
                                      int interruptAfter);
}
