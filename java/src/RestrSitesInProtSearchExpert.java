/** Stand-in for the application's searcher of sites in protein-coding frames. */
public class RestrSitesInProtSearchExpert {
    static {
        NativeLibrary.load();
    }

    public long mPeer;
    public Object mSequenceDoc;

    public RestrSitesInProtSearchExpert(Object sequenceDoc) {
        mSequenceDoc = sequenceDoc;
    }

    public native void create(byte[] protein);
    public native void search(Object listener);
    public native void interrupt();
    public native void destroy();
}
