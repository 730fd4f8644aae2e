/** Stand-in for the application's Calculator: stateless natives. */
public class Calculator {
    static {
        NativeLibrary.load();
    }

    public static native byte nuc(byte base, boolean rna);
    public static native boolean compare(byte base, byte complementOfPartner, boolean wobble);
    public static native void reverse(byte[] sequence);
    public static native void complement(byte[] sequence, boolean rna);
    public static native void complement(byte[] sequence, int start, int length, boolean rna);
    public static native double degeneracy(byte[] sequence, int start, int length);

    public static native float computeDH(byte[] sequence, int start, int length, boolean rna);
    public static native float computeDS(byte[] sequence, int start, int length, boolean rna);
    public static native float computeDG(byte[] sequence, int start, int length, float temperature,
                                         boolean rna, boolean withEnds);
    public static native float computeTM(byte[] sequence, int start, int length, float lnConc,
                                         float saltTerm, boolean rna);
    public static native float computeTM(byte[] sequence, int sequenceLength, int start, int length,
                                         float lnConc, float saltTerm, boolean templateStrand,
                                         boolean rna);

    public static native float calculateSaltConc(float na, float mg);
    public static native float calculateLnConc(float concentration);
    public static native float calculateLogSaltConc(float salt);
    public static native float minStability(boolean rna);
    public static native float maxStability(boolean rna);
    public static native int getGCClamp(short[] values, int start, int length);

    /** Written by calcOligo: whether a duplex was found, and its dH, dS, dG and Tm. */
    public boolean mInited;
    public float dH;
    public float dS;
    public float dG;
    public float Tm;

    public native void calcOligo(byte[] oligo, byte[] template, int position, int length,
                                 float temperature, float lnConc, float saltTerm, boolean parallel,
                                 boolean rna);
}
