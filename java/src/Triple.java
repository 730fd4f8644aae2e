/**
 * Stand-in for the application's Triple: primers and a probe, built with
 * "(LOligo;LOligo;LOligo;ZISSS)V". It is a Pair so that the document's "[LPair;" holds it.
 */
public class Triple extends Pair {
    public Oligo probe;
    public boolean probeUpper;

    public Triple(Oligo upper, Oligo lower, Oligo probe, boolean probeUpper, int productLength, short score,
                  short gc, short annealingTemp) {
        super(upper, lower, productLength, score, gc, annealingTemp);
        this.probe = probe;
        this.probeUpper = probeUpper;
    }
}
