/**
 * Test-only natives (library TavrelTestSupport) that build the engine state the marking,
 * best-result, statistics and region natives read, and show where result members live.
 */
final class MarkingTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private MarkingTestSupport() {}

    /** Lists named by {@link #setMembers}. */
    static final int PRIMERS_U = 0, PRIMERS_L = 1, PROBES_U = 2, PROBES_L = 3, NONE = -1, NOWHERE = -2;

    /** A Pair (i3, i4 unused) or Tuple of database-export records (-1: none) appended to the sets. */
    static native boolean appendSet(SearchExpert expert, boolean tuple, int i1, int i2, int i3, int i4,
                                    short score);

    /** Per set: kind (0 pair, 1 tuple), then {list, index} of upper, lower, upper probe, lower probe. */
    static native int[] setMembers(SearchExpert expert);

    static native boolean setScore(SearchExpert expert, int index, float score);

    static native void setCounters(SearchExpert expert, boolean upper, int found, int[] subsearchHits);

    static native void setSetCounters(SearchExpert expert, int checked, int[] setTestCounts);

    /** kind: 0 other files, 1 consensus primers, 2 consensus probes. */
    static native void setFileStatistics(SearchExpert expert, int kind, boolean upper, int[] values);

    static native void setCovered(SearchExpert expert, int[] covered);
}
