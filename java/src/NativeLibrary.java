/** Loads the native library once; every stand-in class with natives calls load(). */
final class NativeLibrary {
    private static boolean loaded;

    private NativeLibrary() {}

    static synchronized void load() {
        if (!loaded) {
            System.loadLibrary("TavrelLibrary64");
            loaded = true;
        }
    }
}
