/** Stand-in for the application's duplex object handed to SearchExpert.duplexFormation. */
public class Duplex {
    public short len1;
    public byte[] oligo1;
    public short len2;
    public byte[] oligo2;
    public DuplexPos end1 = new DuplexPos();
    public DuplexPos end2 = new DuplexPos();
    public DuplexPos middle = new DuplexPos();

    public Duplex(byte[] oligo1, int len1, byte[] oligo2, int len2) {
        this.oligo1 = oligo1;
        this.len1 = (short) len1;
        this.oligo2 = oligo2;
        this.len2 = (short) len2;
    }
}
