/** Stand-in for the application's file opener. */
public class OpenFile {
    static {
        NativeLibrary.load();
    }

    private OpenFile() {}

    public static native int open(String path);
}
