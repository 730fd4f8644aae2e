/** Stand-in for the application's SearchExpert: the natives that need no engine peer. */
public class SearchExpert {
    static {
        NativeLibrary.load();
    }

    public native void duplexFormation(Object duplex, float temperature, float lnConc,
                                       float saltTerm, boolean rna);

    public native Hairpin[] countHairpins(byte[] sequence, int start, int length,
                                          float temperature, float saltConc, boolean all,
                                          boolean positions, boolean rna);
}
