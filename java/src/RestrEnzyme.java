import java.nio.charset.StandardCharsets;

/** Stand-in for an element of the enzyme database's list: a name and its site bytes. */
public class RestrEnzyme {
    public final String mName;
    public byte[] mSite;

    public RestrEnzyme(String name, String site) {
        mName = name;
        mSite = site == null ? null : site.getBytes(StandardCharsets.ISO_8859_1);
    }
}
