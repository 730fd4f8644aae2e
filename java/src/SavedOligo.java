/** Stand-in for the application's saved oligo: a primer or probe the user kept. */
public class SavedOligo {
    public byte[] mSequence;
    public int mStartPos;
    public short mScore;

    public SavedOligo(byte[] sequence, int startPos, short score) {
        mSequence = sequence;
        mStartPos = startPos;
        mScore = score;
    }

    public byte[] getSequence() {
        return mSequence;
    }

    public int getStartPos() {
        return mStartPos;
    }

    public short getScore() {
        return mScore;
    }
}
