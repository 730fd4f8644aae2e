import java.util.ArrayList;
import java.util.List;

/** Stand-in for the restriction search's progress listener: records every call. */
public class RestrictionProgressListener {
    /** Every updateProgress call as {percent, totalSites, limitReached ? 1 : 0}. */
    public final List<int[]> calls = new ArrayList<>();

    public void updateProgress(int percent, int totalSites, boolean limitReached) {
        calls.add(new int[] {percent, totalSites, limitReached ? 1 : 0});
    }
}
