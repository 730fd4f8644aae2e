import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

/** SearchExpert natives without an engine peer: the duplex report and the hairpin count. */
class SearchExpertDuplexTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static final float lnConc = Calculator.calculateLnConc(250000f);
    static final float saltConc = Calculator.calculateSaltConc(50f, 1.5f);
    static final float saltTerm = Calculator.calculateLogSaltConc(saltConc);
    final SearchExpert expert = new SearchExpert();

    static void assertEmpty(DuplexPos p) {
        assertEquals(0, p.len);
        assertEquals(0, p.bp);
        assertNull(p.stems);
    }

    @Test
    void oligosThatCannotPairLeaveEveryResultEmpty() {
        Duplex d = new Duplex(b("AAAACCCAAAC"), 11, b("AACCCAAACCA"), 11);
        d.end1.stems = new short[] {1};  // replaced by null
        expert.duplexFormation(d, 37f, lnConc, saltTerm, false);
        assertEmpty(d.end1);
        assertEmpty(d.end2);
        assertEmpty(d.middle);
    }

    @Test
    void threePrimeDimerIsReportedAtTheEndAndAsTheMostStable() {
        // GGCC at the 3' ends pair with each other; the array beyond len1 is not read.
        Duplex d = new Duplex(b("TTTTTTGGCCGGCCGGCC"), 10, b("TTTTTTGGCC"), 10);
        expert.duplexFormation(d, 37f, lnConc, saltTerm, false);
        for (DuplexPos p : new DuplexPos[] {d.end1, d.end2, d.middle}) {
            assertEquals(6, p.pos1);
            assertEquals(9, p.pos2);
            assertEquals(4, p.len);
            assertEquals(4, p.bp);
            assertEquals(-5.19139f, p.dG, 1e-4f);
            // Tm from the sums: h = 354, s = 974 (stability units).
            float expected = (float) ((354.0 * 10000 / (974f - lnConc) - 2731.5 + saltTerm) * 0.1);
            assertEquals(expected, p.Tm, 1e-3f);
            assertArrayEquals(new short[] {6, 9}, p.stems);
        }
        assertNotSame(d.end1.stems, d.middle.stems);  // each result has its own array
    }

    @Test
    void joinedDimerListsEveryStem() {
        Duplex d = new Duplex(b("GCAGC"), 5, b("GCAGC"), 5);
        expert.duplexFormation(d, 37f, lnConc, saltTerm, false);
        // Through the 3' end: GC, the A.A mismatch, GC, as one chain.
        assertEquals(5, d.end1.len);
        assertEquals(4, d.end1.bp);
        assertEquals(-1.72258f, d.end1.dG, 1e-4f);
        assertArrayEquals(new short[] {0, 1, 3, 4}, d.end1.stems);
        // Anywhere: a two-pair dimer with unpaired letters dangling on both sides is more
        // stable still.
        assertEquals(2, d.middle.len);
        assertEquals(-1.86055f, d.middle.dG, 1e-4f);
        assertArrayEquals(new short[] {0, 1}, d.middle.stems);
    }

    @Test
    void rnaAndOddInputsFindNothing() {
        Duplex d = new Duplex(b("GGGCCCGGGCCC"), 12, b("GGGCCCGGGCCC"), 12);
        expert.duplexFormation(d, 37f, lnConc, saltTerm, true);
        assertEmpty(d.middle);
        // Lengths beyond the arrays are cut to the arrays; a null oligo is empty.
        Duplex longer = new Duplex(b("TTTTTTGGCC"), 300, null, 10);
        expert.duplexFormation(longer, 37f, lnConc, saltTerm, false);
        assertEmpty(longer.middle);
        Duplex negative = new Duplex(b("GGCC"), -4, b("GGCC"), 4);
        expert.duplexFormation(negative, 37f, lnConc, saltTerm, false);
        assertEmpty(negative.middle);
        expert.duplexFormation(null, 37f, lnConc, saltTerm, false);
        Duplex missingResult = new Duplex(b("GGCC"), 4, b("GGCC"), 4);
        missingResult.end2 = null;  // skipped, the others written
        expert.duplexFormation(missingResult, 37f, lnConc, saltTerm, false);
        assertEquals(4, missingResult.middle.len);
    }

    @Test
    void mostStableHairpinWithItsStem() {
        byte[] seq = b("xxGCGCTTTTGCGCxx");
        Hairpin[] one = expert.countHairpins(seq, 2, 12, 37f, saltConc, false, true, false);
        assertNotNull(one);
        assertEquals(1, one.length);
        Hairpin h = one[0];
        assertEquals(0, h.pos);
        assertEquals(11, h.cpos);
        assertEquals(4, h.len);
        assertEquals(4, h.bp);
        assertTrue(h.dG < 0);
        assertTrue(h.Tm > 37f);
        assertArrayEquals(new short[] {0, 3}, h.positions);
        Hairpin[] noPositions = expert.countHairpins(seq, 2, 12, 37f, saltConc, false, false, false);
        assertNull(noPositions[0].positions);
        assertEquals(h.dG, noPositions[0].dG);
    }

    @Test
    void allHairpinsSortedMostStableFirst() {
        byte[] seq = b("GGGCGCAAGCGCCCATTTGGGCGCTTTTGCGCCCAA");
        Hairpin[] all = expert.countHairpins(seq, 0, seq.length, 25f, saltConc, true, true, false);
        assertNotNull(all);
        assertTrue(all.length > 1 && all.length <= 200);
        for (int i = 1; i < all.length; ++i) assertTrue(all[i - 1].dG <= all[i].dG);
        for (Hairpin h : all) {
            assertNotNull(h.positions);
            assertEquals(0, h.positions.length % 2);
        }
        // Without all: the most stable hairpin only, although another one ends at the 3' end.
        Hairpin[] best = expert.countHairpins(seq, 0, seq.length, 25f, saltConc, false, false, false);
        assertEquals(1, best.length);
        assertEquals(all[0].dG, best[0].dG);
        assertEquals(all[0].pos, best[0].pos);
        assertTrue(best[0].cpos < seq.length - 1);
        boolean otherAtEnd = false;
        for (Hairpin h : all) otherAtEnd |= h.cpos == seq.length - 1;
        assertTrue(otherAtEnd);
    }

    @Test
    void noHairpinGivesNull() {
        byte[] seq = b("GCGCTTTTGCGC");
        assertNull(expert.countHairpins(seq, 0, 5, 37f, saltConc, true, true, false));
        assertNull(expert.countHairpins(seq, 8, 5, 37f, saltConc, false, false, false));  // outside
        assertNull(expert.countHairpins(seq, -1, 4, 37f, saltConc, false, false, false));
        assertNull(expert.countHairpins(null, 0, 4, 37f, saltConc, false, false, false));
        assertNull(expert.countHairpins(b("AAAAAAAAAAAA"), 0, 12, 37f, saltConc, true, true, false));
        // Below about 50 mM the loop scale would turn loops stabilising; it is held at a floor
        // where no loop forms.
        assertNull(expert.countHairpins(seq, 0, 12, 37f, 10f, false, true, false));
    }
}
