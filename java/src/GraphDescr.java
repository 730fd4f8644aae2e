/** Stand-in for the application's graph descriptor. */
public class GraphDescr {
    public int mOligoLength;
    public boolean mKeepAllValues;
    public short[] mValues;
    public float mMinValue;
    public float mMaxValue;
    public float mAverage;

    public GraphDescr(int oligoLength, short[] values) {
        mOligoLength = oligoLength;
        mKeepAllValues = values != null;
        mValues = values;
    }
}
