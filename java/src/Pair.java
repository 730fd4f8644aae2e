/**
 * Stand-in for the application's Pair: a primer pair of the results, built by the library with
 * "(LOligo;LOligo;ISSS)V". A side found by a partner search is null (the saved oligo).
 */
public class Pair {
    public Oligo upper;
    public Oligo lower;
    public int productLength;
    public short score;
    public short gc;
    public short annealingTemp;

    public Pair(Oligo upper, Oligo lower, int productLength, short score, short gc, short annealingTemp) {
        this.upper = upper;
        this.lower = lower;
        this.productLength = productLength;
        this.score = score;
        this.gc = gc;
        this.annealingTemp = annealingTemp;
    }
}
