/** Stand-in for the application's restriction site searcher: owns its peer in mPeer. */
public class RestrSitesSearchExpert {
    static {
        NativeLibrary.load();
    }

    public long mPeer;
    public Object mSequenceDoc;

    public RestrSitesSearchExpert(Object sequenceDoc) {
        mSequenceDoc = sequenceDoc;
    }

    public native void create();
    public native void search(Object listener);
    public native void interrupt();
    public native void destroy();
}
