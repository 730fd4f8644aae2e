import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

class PECalculatorTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static PECalculator open(boolean rna) {
        SequenceData data = new SequenceData(new SequenceDocument(b("ACGT"), rna));
        data.createPECalculator();
        assertNotEquals(0L, data.mPeer);
        return new PECalculator(data);
    }

    static final String CG50 = "CG".repeat(25);

    @Test
    void perfectAndActualPEThroughThePeer() {
        PECalculator pe = open(false);
        // The oligo sits inside a longer array; only the region is read.
        byte[] letters = b("TTTGCGCGCAAGCTTGCGGCCGCAAA");
        assertEquals(638, pe.computePerfectPE(letters, 3, 20));
        assertEquals(1000, pe.computePerfectPE(b(CG50), 0, 50));
        // A C over A at the 3' end (distance 0) of the same oligo.
        byte[] target = b("xGCGCGCAAGCTTGCGGCCGA");
        assertEquals(228, pe.computeActualPE(letters, target, 3, 1, 20));
        assertEquals(638, pe.computeActualPE(letters, letters, 3, 3, 20));
        pe.mSeqData.destroyPECalculator();
        assertEquals(0L, pe.mSeqData.mPeer);
        pe.mSeqData.destroyPECalculator();  // a second destroy finds no peer
        assertEquals(0L, pe.mSeqData.mPeer);
    }

    @Test
    void rnaDocumentSelectsTheRnaParameters() {
        PECalculator pe = open(true);
        assertEquals(1001, pe.computePerfectPE(b(CG50), 0, 50));
        assertEquals(718, pe.computePerfectPE(b("GCGCGCAAGCUUGCGGCCGC"), 0, 20));
        pe.mSeqData.destroyPECalculator();
    }

    @Test
    void temporaryCalculatorTouchesNoField() {
        PECalculator pe = new PECalculator(null);
        assertEquals(638, pe.computePerfectPE(b("GCGCGCAAGCTTGCGGCCGC"), false));
        assertEquals(718, pe.computePerfectPE(b("GCGCGCAAGCUUGCGGCCGC"), true));
        assertEquals(0, pe.computePerfectPE(b("A"), false));
        assertEquals(0, pe.computePerfectPE((byte[]) null, false));
    }

    @Test
    void regionsOutsideTheArrayGiveZero() {
        PECalculator pe = open(false);
        byte[] letters = b("GCGCGCAAGCTTGCGGCCGC");
        assertEquals(0, pe.computePerfectPE(letters, 5, 20));
        assertEquals(0, pe.computePerfectPE(letters, -1, 5));
        assertEquals(0, pe.computePerfectPE(null, 0, 5));
        assertEquals(0, pe.computeActualPE(letters, b("GCGC"), 0, 0, 20));
        assertEquals(0, pe.computeActualPE(letters, null, 0, 0, 20));
        assertEquals(0, pe.computeActualPE(letters, letters, 0, 0, 0));
        pe.mSeqData.destroyPECalculator();
    }
}
