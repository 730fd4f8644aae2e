/** Stand-in for the application's k-mer frequency table. */
public class FrqTable {
    public short[] mTable;
    public int mSeqLength;

    public FrqTable(int seqLength, short[] table) {
        mSeqLength = seqLength;
        mTable = table;
    }
}
