import java.util.ArrayList;
import java.util.List;

/** Stand-in for the protein enzyme database: three frame patterns per enzyme and settings. */
public class RestrEnzProtDatabase {
    public Object[] mEnzList;
    public boolean mEntireSequence = true;
    public boolean mBlunt = true;
    public boolean mOverhang3 = true;
    public boolean mOverhang5 = true;
    public boolean mOdd = true;
    public boolean mLimit;
    public int mReadingFrame;
    public int mMaxSites;

    public final List<Object[]> stored = new ArrayList<>();

    public RestrEnzProtDatabase(Object[] patterns) {
        mEnzList = patterns;
    }

    public void storeResults(int enzymeIndex, int[] positions) {
        stored.add(new Object[] {enzymeIndex, positions});
    }
}
