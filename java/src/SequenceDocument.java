/** Stand-in for the application's sequence document. */
public class SequenceDocument {
    public byte[] mSequence;
    public boolean mRNA;
    public CompactVector mStringSearchResults;
    public RestrEnzDatabase mRestrEnzDatabase;
    public RestrEnzProtDatabase mRestrEnzProtDatabase;

    public SequenceDocument(byte[] sequence, boolean rna) {
        mSequence = sequence;
        mRNA = rna;
    }
}
