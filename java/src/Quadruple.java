/**
 * Stand-in for the application's Quadruple: outer and inner primers of a nested PCR, built
 * with "(LOligo;LOligo;LOligo;LOligo;IISSSSS)V". It is a Pair so that the document's
 * "[LPair;" holds it.
 */
public class Quadruple extends Pair {
    public Oligo innerUpper;
    public Oligo innerLower;
    public int innerProductLength;
    public short innerGC;
    public short innerAnnealingTemp;

    public Quadruple(Oligo upper, Oligo lower, Oligo innerUpper, Oligo innerLower, int productLength,
                     int innerProductLength, short score, short gc, short innerGC, short annealingTemp,
                     short innerAnnealingTemp) {
        super(upper, lower, productLength, score, gc, annealingTemp);
        this.innerUpper = innerUpper;
        this.innerLower = innerLower;
        this.innerProductLength = innerProductLength;
        this.innerGC = innerGC;
        this.innerAnnealingTemp = innerAnnealingTemp;
    }
}
