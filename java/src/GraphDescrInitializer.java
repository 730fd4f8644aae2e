/** Stand-in for the application's GraphDescrInitializer: the sequence graph natives. */
public class GraphDescrInitializer {
    static {
        NativeLibrary.load();
    }

    public static native void computeStabilityValues(Object graphDescriptor, Object sequenceData,
                                                     float temperature);
    public static native void computeDG(Object graphDescriptor, Object sequenceData,
                                        float temperature, boolean dangling);
    public static native void computeTM(Object graphDescriptor, Object sequenceData, float lnConc,
                                        float saltTerm, boolean dangling);
    public static native void computeGC(Object graphDescriptor, Object sequenceData);
    public static native void computeDegeneracy(Object graphDescriptor, Object sequenceData);
    public static native void computeFrequencies(Object graphDescriptor, Object sequenceData,
                                                 short[] table);
    public static native void computeOligoStabilityValues(byte[] oligo, short[] values,
                                                          float temperature, boolean rna);
}
