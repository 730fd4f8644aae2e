import java.util.ArrayList;
import java.util.List;

/** A progress listener that records every updateProgress call as {stage, value, extra}. */
public class ProgressRecorder {
    public final List<int[]> calls = new ArrayList<>();

    public void updateProgress(int stage, int value, int extra) {
        calls.add(new int[] {stage, value, extra});
    }
}
