/** Stand-in for the application's PECalculator: priming efficiency natives. */
public class PECalculator {
    static {
        NativeLibrary.load();
    }

    public SequenceData mSeqData;

    public PECalculator(SequenceData seqData) {
        mSeqData = seqData;
    }

    public native short computePerfectPE(byte[] sequence, int start, int length);
    public native short computePerfectPE(byte[] sequence, boolean rna);
    public native short computeActualPE(byte[] oligo, byte[] target, int oligoStart, int targetStart,
                                        int length);
}
