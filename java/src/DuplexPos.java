/** Stand-in for the application's DuplexPos: one dimer of a duplex report. */
public class DuplexPos {
    public short pos1;
    public short pos2;
    public short len;
    public short bp;
    public float dG;
    public float Tm;
    public short[] stems;
}
