/** Stand-in for the application's SequenceData: owns at most one native peer in mPeer. */
public class SequenceData {
    static {
        NativeLibrary.load();
    }

    public long mPeer;
    public Object mSequenceDoc;

    public SequenceData(Object sequenceDoc) {
        mSequenceDoc = sequenceDoc;
    }

    public native void createSearchExpert();
    public native void destroySearchExpert();

    public native void createGraphDescrInitializer();
    public native void destroyGraphDescrInitializer();

    public native void searchForString(byte[] pattern, int maxMismatches, boolean degenerate,
                                       boolean sameStrand);
    public native void createHFPSExpert();
    public native void createHFPSExpert(byte[] sequence, boolean rna);
    public native void destroyHFPSExpert();
    public native void createPECalculator();
    public native void destroyPECalculator();
}
