/** Stand-in for the application's Hairpin. */
public class Hairpin {
    public int pos;
    public int cpos;
    public short len;
    public short bp;
    public float dG;
    public float Tm;
    public short[] positions;

    public Hairpin(int pos, int cpos, short len, short bp, float dG, float Tm, short[] positions) {
        this.pos = pos;
        this.cpos = cpos;
        this.len = len;
        this.bp = bp;
        this.dG = dG;
        this.Tm = Tm;
        this.positions = positions;
    }
}
