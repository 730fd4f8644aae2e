/** Stand-in for the application's per-strand search parameters. */
public class StrandSearchParameters {
    public int mMinOligoLength = 18;
    public int mMaxOligoLength = 25;
    public int mFPEff = 250;
    public int mConsensusEff = 300;
    public int mHomology = 70;
    public int mConsensusHomology = 90;
    public int mMSeqRepeats = 4;
    public int mDSeqRepeats = 3;
    public int mMaxLenOfRepeatedSequence = 6;
    public int mFrqThreshold = 10;
    public int mMaxNumberOfGBases = 50;
    public float m3DimLim = -6.0f;
    public float mDimLim = -10.0f;
    public float m3LoopLim = -3.0f;
    public float mLoopLim = -4.5f;
    public float mGCClamp = -6.0f;
    public float m3Stability = -7.0f;
    public float m3StabilityRange = 2.0f;
    public float m5Stability = -8.0f;
    public float m5StabilityRange = 3.0f;
    public float mSiRNAStability = -15.0f;
    public float mSiRNAStabilityRange = 5.0f;
    public float mTmRange = 3.0f;
    public String m5SiRNAProbe;
    public String m3SiRNAProbe;
}
