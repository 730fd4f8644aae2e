import java.util.ArrayList;
import java.util.List;

/** Stand-in for the application's CompactVector: records how the library builds it. */
public class CompactVector {
    public final int size;
    public final int count;
    public final List<Integer> setCalls = new ArrayList<>();

    public CompactVector(int size, int count) {
        this.size = size;
        this.count = count;
    }

    public void set(int index) {
        setCalls.add(index);
    }
}
