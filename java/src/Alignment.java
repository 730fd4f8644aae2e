/**
 * Stand-in for the application's Alignment: one line of an oligo's alignment display, built
 * with "([BISZSSFD)V".
 */
public class Alignment {
    public byte[] text;
    public int position;
    public short letters;
    public boolean plus;
    public short value;
    public short pe;
    public float tm;
    public double degeneracy;

    public Alignment(byte[] text, int position, short letters, boolean plus, short value, short pe,
                     float tm, double degeneracy) {
        this.text = text;
        this.position = position;
        this.letters = letters;
        this.plus = plus;
        this.value = value;
        this.pe = pe;
        this.tm = tm;
        this.degeneracy = degeneracy;
    }
}
