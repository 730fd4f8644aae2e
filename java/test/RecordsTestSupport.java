/**
 * Test-only natives (library TavrelTestSupport) that build the Java oligo and alignment
 * objects from given values on a given template.
 */
final class RecordsTestSupport {
    static {
        System.loadLibrary("TavrelTestSupport");
    }

    private RecordsTestSupport() {}

    static native Object oligoOf(byte[] template, boolean rna, int pos, int length, float tm,
                                 float score, boolean upper, boolean beaconProbe,
                                 byte[] beacon3Stem);

    /** Alignment records as parallel arrays; positions null: no alignment list. */
    static native Object consensusOligoOf(byte[] template, boolean rna, int seqStartPos,
                                          float lnConc, float logSaltConc,
                                          boolean consensusProbes, int pos, int length, float tm,
                                          float score, boolean upper, int[] positions,
                                          int[] startPositions, short[] values, byte[] strands,
                                          byte[][] oligoTexts, byte[][] siteTexts);

    static native Object alignmentOf(byte[] text, int p, int q, boolean plus, short value,
                                     boolean rna, float lnConc, float logSaltConc,
                                     boolean consensusProbes);

    /** throwFirst: a Java exception is pending while the array is built. */
    static native Object[] alignmentArrayOf(byte[] template, boolean rna, int seqStartPos,
                                            float lnConc, float logSaltConc,
                                            boolean consensusProbes, int start, int length,
                                            boolean upper, int[] positions, int[] startPositions,
                                            short[] values, byte[] strands, byte[][] oligoTexts,
                                            byte[][] siteTexts, boolean throwFirst);
}
