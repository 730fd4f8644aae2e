/** Stand-in for the application's sequence document. */
public class SequenceDocument {
    // Bits of the search engine's interrupt word; they differ from the library's own table.
    public static int INTERRUPT_SEARCH = 0x100;
    public static int INTERRUPT_EXPORT = 0x200;
    public static int INTERRUPT_INIT_TEMPLATE_LOOPS = 0x400;
    public static int INTERRUPT_INIT_LOOP_STEMS = 0x800;
    public static int INTERRUPT_INIT_PALINDROMES = 0x1000;

    public byte[] mSequence;
    public boolean mRNA;
    public CompactVector mStringSearchResults;
    public RestrEnzDatabase mRestrEnzDatabase;
    public RestrEnzProtDatabase mRestrEnzProtDatabase;

    // Read by the search engine's setup.
    public int mSeqStartPos = 1;
    public float mGCContent = 50.0f;
    public boolean mInBackground;
    public Ranges mRanges = new Ranges();
    public int[] mSelectedRegion;
    public Parameters mParameters = new Parameters();
    public Thresholds mThresholds = new Thresholds();
    public GraphDescr mInternalStability;
    public GraphDescr mFrequencies;
    public Object mUpperStrandSearchParamsRef = new StrandSearchParameters();
    public Object mLowerStrandSearchParamsRef = new StrandSearchParameters();
    public Object mMplxParamsRef = new MplxParameters();
    public boolean mDegenerate;
    // Saved oligos of the partner, saved-probe and selected-primers searches.
    public SavedOligo mForwardPrimer;
    public SavedOligo mReversePrimer;
    public SavedOligo mUpperOligo;
    public SavedOligo mLowerOligo;
    public int mDegenerateCalls;

    public SequenceDocument(byte[] sequence, boolean rna) {
        mSequence = sequence;
        mRNA = rna;
        if (sequence != null) {
            mRanges.mEndU = sequence.length - 1;
            mRanges.mEndL = sequence.length - 1;
        }
    }

    public boolean isDegenerate() {
        mDegenerateCalls++;
        return mDegenerate;
    }

    // Written by the search engine's statistics and cover-region exports.
    public int mCheckedUpperOligos;
    public int[] mUpperAccepted;
    public int mCheckedLowerOligos;
    public int[] mLowerAccepted;
    public int[] mOtherFilesStat;
    public int[] mConsPrimersStat;
    public int[] mConsProbesStat;
    public int mCheckedSets;
    public int[] mSetStat;
    public int[] mCoveredRegion;
    public int[] mUncoveredRegion;
}
