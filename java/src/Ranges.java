/** Stand-in for the application's search ranges: strand windows and product limits. */
public class Ranges {
    public int mStartU;
    public int mEndU;
    public int mStartL;
    public int mEndL;
    public int mMinProdLen = 100;
    public int mMaxProdLen = 300;
    public boolean mUseSelReg;
}
