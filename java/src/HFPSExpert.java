/** Stand-in for the application's HFPSExpert: false priming sites and homology. */
public class HFPSExpert {
    static {
        NativeLibrary.load();
    }

    public SequenceData mSeqData;

    public HFPSExpert(SequenceData seqData) {
        mSeqData = seqData;
    }

    public native HFPSResult[] findFPS(byte[] oligo, int length, boolean plus);
    public native HFPSResult[] homology(byte[] oligo, int length, boolean plus);
    public native HFPSResult bestPrimingSite(byte[] oligo, boolean minus);
    public native short bestPrimingSiteScore(byte[] oligo, boolean minus);
    public native HFPSResult bestHomology(byte[] oligo, boolean minus);
    public native short bestHomologyScore(byte[] oligo, boolean minus);
}
