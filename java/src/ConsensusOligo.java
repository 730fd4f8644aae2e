/**
 * Stand-in for the application's ConsensusOligo: an Oligo with its sites in other sequences,
 * built with "(BIBSSSSI[LAlignment;)V". The alignment array may be null.
 */
public class ConsensusOligo extends Oligo {
    public Alignment[] alignments;

    public ConsensusOligo(byte beacon, int pos, byte len, short score, short tm, short stability3,
                          short internalStability, int degeneracy, Alignment[] alignments) {
        super(beacon, pos, len, score, tm, stability3, internalStability, degeneracy);
        this.alignments = alignments;
    }
}
