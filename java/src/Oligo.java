/**
 * Stand-in for the application's Oligo: one oligo of a result list. The library builds it
 * with the constructor "(BIBSSSSI)V" and reads "pos" "I" and "len" "B" when a list comes back.
 */
public class Oligo {
    public byte beacon;
    public int pos;
    public byte len;
    public short score;
    public short tm;
    public short stability3;
    public short internalStability;
    public int degeneracy;

    public Oligo(byte beacon, int pos, byte len, short score, short tm, short stability3,
                 short internalStability, int degeneracy) {
        this.beacon = beacon;
        this.pos = pos;
        this.len = len;
        this.score = score;
        this.tm = tm;
        this.stability3 = stability3;
        this.internalStability = internalStability;
        this.degeneracy = degeneracy;
    }
}
