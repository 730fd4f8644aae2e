/**
 * A sequence document with the fields the template-structure analyses write (the
 * application's document has them; the shared stand-in does not yet).
 */
public class StructureDocument extends SequenceDocument {
    public CompactVector mPalindromes;
    public CompactVector mHairpinStems;
    public CompactVector mTemplateLoops;
    public Hairpin[] mLoops;

    public StructureDocument(byte[] sequence, boolean rna) {
        super(sequence, rna);
    }
}
