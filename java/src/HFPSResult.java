/** Stand-in for the application's HFPSResult: one site of an oligo in a template. */
public class HFPSResult {
    public final byte[] mOligo;
    public final byte[] mTarget;
    public final short mScore;
    public final int mFirstPos;
    public final int mSecondPos;

    public HFPSResult(byte[] oligo, byte[] target, short score, int firstPos, int secondPos) {
        mOligo = oligo;
        mTarget = target;
        mScore = score;
        mFirstPos = firstPos;
        mSecondPos = secondPos;
    }
}
