/** Test-only natives (library TavrelTestSupport) that show the engine's template structure. */
final class TemplateTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private TemplateTestSupport() {}

    /**
     * {scan start, scan end, loop count, loop capacity, template length, template window,
     * records with a non-zero mark}; null without an engine.
     */
    static native int[] templateState(SearchExpert expert);
}
