import java.util.HashMap;
import java.util.Map;

/** Test-only natives (library TavrelTestSupport) that show the search engine's state. */
final class SearchTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private SearchTestSupport() {}

    static native String engineState(SearchExpert expert);

    /** {position, length, score, Tm x 10, mAux bits} per oligo of a list; null without it. */
    static native int[] oligoList(SearchExpert expert, boolean upper, boolean probes);

    /**
     * The result list: {kind (0 pair, 1 tuple), upper, lower, upper probe, lower probe positions
     * (-1 for none), score, GC x 10, inner GC x 10} per entry; null without a list.
     */
    static native int[] resultSets(SearchExpert expert);

    static native boolean isInSearchRegion(SearchExpert expert, int start, int length, boolean upper);

    /** The engine's state as a map from member name to its printed value. */
    static Map<String, String> state(SearchExpert expert) {
        String text = engineState(expert);
        Map<String, String> map = new HashMap<>();
        if (text == null) {
            return map;
        }
        for (String line : text.split("\n")) {
            int eq = line.indexOf(" =");
            if (eq > 0) {
                map.put(line.substring(0, eq), line.substring(eq + 2).trim());
            }
        }
        return map;
    }
}
