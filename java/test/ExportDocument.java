/**
 * A sequence document with the oligo and result arrays that the list exports and the
 * database import write (the application's document has them; the shared stand-in does not
 * yet).
 */
public class ExportDocument extends SequenceDocument {
    public Oligo[] mUpperOligos;
    public Oligo[] mLowerOligos;
    public Oligo[] mUpperProbes;
    public Oligo[] mLowerProbes;
    public Pair[] mPairs;

    public ExportDocument(byte[] sequence, boolean rna) {
        super(sequence, rna);
    }
}
