import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import org.junit.jupiter.api.Test;

class BindingTest {
    @Test
    void compactVectorIsBuiltWithSizeCountAndAscendingSetCalls() {
        CompactVector v = (CompactVector) BindingTestSupport.compactVectorOf(10, new int[] {9, 2, 9});
        assertEquals(10, v.size);
        assertEquals(2, v.count);
        assertEquals(List.of(2, 9), v.setCalls);

        CompactVector empty = (CompactVector) BindingTestSupport.compactVectorOf(0, new int[] {0});
        assertEquals(0, empty.size);
        assertEquals(0, empty.count);
        assertTrue(empty.setCalls.isEmpty());
    }

    @Test
    void progressIsThrottledRoundedAndStopsOnInterrupt() {
        ProgressRecorder r = new ProgressRecorder();
        float[] values = {1.2f, 2.5f, 3.49f, 4.5f, 5.0f, 6.0f, 7.7f};
        BindingTestSupport.reportProgress(r, 3, 2, values, -1);
        // Every second call goes through, and the forced last one.
        assertEquals(4, r.calls.size());
        assertArrayEquals(new int[] {3, 3, 1}, r.calls.get(0));
        assertArrayEquals(new int[] {3, 5, 3}, r.calls.get(1));
        assertArrayEquals(new int[] {3, 6, 5}, r.calls.get(2));
        assertArrayEquals(new int[] {3, 8, 6}, r.calls.get(3));

        ProgressRecorder stopped = new ProgressRecorder();
        BindingTestSupport.reportProgress(stopped, 0, 1, values, 3);
        assertEquals(3, stopped.calls.size());
    }
}
