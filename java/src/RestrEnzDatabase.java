import java.util.ArrayList;
import java.util.List;

/** Stand-in for the application's enzyme database: search settings and the stored results. */
public class RestrEnzDatabase {
    public Object[] mEnzList;
    public boolean mEntireSequence = true;
    public boolean mLinear = true;
    public boolean mLimit;
    public int mStart;
    public int mEnd;
    public int mMaxSites;

    /** Every storeResults call as (enzyme index, positions), in order. */
    public final List<Object[]> stored = new ArrayList<>();

    public RestrEnzDatabase(Object[] enzymes) {
        mEnzList = enzymes;
    }

    public void storeResults(int enzymeIndex, int[] positions) {
        stored.add(new Object[] {enzymeIndex, positions});
    }
}
