/** Stand-in for the application's SearchExpert: the search engine's natives. */
public class SearchExpert {
    static {
        NativeLibrary.load();
    }

    public SequenceData mSeqData;

    public SearchExpert() {}

    public SearchExpert(SequenceData seqData) {
        mSeqData = seqData;
    }

    public native void duplexFormation(Object duplex, float temperature, float lnConc,
                                       float saltTerm, boolean rna);

    public native Hairpin[] countHairpins(byte[] sequence, int start, int length,
                                          float temperature, float saltConc, boolean all,
                                          boolean positions, boolean rna);

    // Life cycle and parameters.
    public native boolean setup(boolean fullSetup);
    public native void setSearchRanges(boolean upper, int start, int end);
    public native void setSearchRegion(int[] region);
    public native void setAdjustableParams(boolean upper);
    public native void setMplxParams();
    public native void setConstructorType(char type);
    public native void reset();
    public native void reset(int bits);
    public native void interrupt(int bits);
    public native void cleanup(boolean upper);
    public native void cleanup();
    public native boolean success(boolean upper);
    public native int[] getSelectedRegion();
    public native int getSelectedRegionSize();

    public native HFPSResult bestPrimingSite(byte[] oligo, boolean minus);

    // Oligo search and scoring.
    public native boolean searchForOligonucleotides(boolean upper, Object listener, Object readerA,
                                                    Object readerB);
    public native short getOligoScore(byte[] oligo, int position, boolean upper, boolean primer,
                                      Object readerA, Object readerB);
    public native int createOligo(int id, int position, int length, boolean upper, boolean primer,
                                  boolean beacon);

    // Results made from the database export records.
    public native void createAssociation(int i1, int i2, int i3, int i4);
    public native int findRecordIndex(int id);
    // Use marks, the background result limit, search counters and covered regions.
    public native void markOligos();
    public native void retainBestResults();
    public native void exportStatistics();
    public native void exportStatistics(boolean upper);
    public native void exportSetSearchStatistics();
    public native void exportRegions();
    // Pair search.
    public native boolean searchForPairs(Object listener);
    // Template secondary structure.
    public native void searchForPalindromes();
    public native void searchForHairpinLoopStems();
    public native void searchForHairpinLoopsInTemplate();
    public native void findHairpinLoopsInTemplate();
    public native void exportTemplateLoops();
    public native void importTemplateLoops();
    // Oligo and result lists to and from the document.
    public native void setOligoList(Object[] oligos, boolean upper);
    public native void importOligoList(boolean upper);
    public native void exportOligoList(boolean upper);
    public native Oligo exportBest(boolean upper);
    public native void exportPairList();
    // Database import around createOligo and createAssociation.
    public native void initDBImport();
    public native void finalizeDBImport(Object listener, Object otherReader, Object consensusReader);
    // Scores of hand-made pairs, triples and quadruples.
    public native short getPairScore(byte[] upper, int upperPos, short upperScore,
                                     byte[] lower, int lowerPos, short lowerScore);
    public native short getTripleScore(byte[] upper, int upperPos, short upperScore,
                                       byte[] lower, int lowerPos, short lowerScore,
                                       byte[] probe, int probePos, short probeScore,
                                       boolean probeIsUpper);
    public native short getQuadrupleScore(byte[] outerUpper, int outerUpperPos, short outerUpperScore,
                                          byte[] outerLower, int outerLowerPos, short outerLowerScore,
                                          byte[] innerUpper, int innerUpperPos, short innerUpperScore,
                                          byte[] innerLower, int innerLowerPos, short innerLowerScore);
}
