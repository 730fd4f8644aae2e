import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

class OligoObjectsTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static String s(byte[] bytes) {
        return new String(bytes, StandardCharsets.US_ASCII);
    }

    // Index:                                   0123456789012345678901
    static final byte[] TEMPLATE = b("GGATCCGCGTACGATNCAGGTT");

    static final float LN_CONC = Calculator.calculateLnConc(250000f);
    static final float SALT = Calculator.calculateLogSaltConc(50f);

    // An oligo whose perfect PE is 638 (DNA), inside a template at 2..21.
    static final String PE638 = "GCGCGCAAGCTTGCGGCCGC";
    static final byte[] PE_TEMPLATE = b("TT" + PE638 + "AA");
    static final String GAPPED = "GCGCGC-AAGCTTGCGGCCGC";

    static short perfectPE(String text) {
        return new PECalculator(null).computePerfectPE(b(text), false);
    }

    static float tm(String text) {
        return Calculator.computeTM(b(text), 0, text.length(), LN_CONC, SALT, false);
    }

    @Test
    void oligoConstructorArgumentsArrive() {
        // GTACGATNCA at 8..17: 3' end ATNCA 59 (upper) or GTACG 68 (lower), most stable
        // pentamer ACGAT 69, one N.
        Oligo up = (Oligo) RecordsTestSupport.oligoOf(TEMPLATE, false, 8, 10, 58.25f, 12.9f, true,
                                                      false, null);
        assertSame(Oligo.class, up.getClass());
        assertEquals(0, up.beacon);
        assertEquals(8, up.pos);
        assertEquals(10, up.len);
        assertEquals(12, up.score);
        assertEquals(583, up.tm);
        assertEquals(59, up.stability3);
        assertEquals(69, up.internalStability);
        assertEquals(4, up.degeneracy);

        Oligo down = (Oligo) RecordsTestSupport.oligoOf(TEMPLATE, false, 8, 10, -0.25f, -3.7f,
                                                        false, false, null);
        assertEquals(68, down.stability3);
        assertEquals(-3, down.tm);
        assertEquals(-3, down.score);

        // A beacon probe: flag 1 and the 3' stability of its stem CGCGC.
        Oligo beacon = (Oligo) RecordsTestSupport.oligoOf(TEMPLATE, false, 8, 10, 60f, 1f, true,
                                                          true, b("AACGCGC"));
        assertEquals(1, beacon.beacon);
        assertEquals(100, beacon.stability3);
        assertEquals(69, beacon.internalStability);

        // Lengths above 127 arrive as negative bytes; a site beyond the template reads nothing.
        Oligo longOne = (Oligo) RecordsTestSupport.oligoOf(TEMPLATE, false, 18, 200, 0f, 0f, true,
                                                           false, null);
        assertEquals(-56, longOne.len);
        assertEquals(0, longOne.stability3);
        assertEquals(0, longOne.internalStability);
        assertEquals(1, longOne.degeneracy);
        assertNull(RecordsTestSupport.oligoOf(TEMPLATE, false, 0, 256, 0f, 0f, true, false, null));
        Oligo noTemplate = (Oligo) RecordsTestSupport.oligoOf(null, false, 0, 20, 0f, 0f, true,
                                                              false, null);
        assertEquals(0, noTemplate.stability3);
    }

    @Test
    void alignmentConstructorArgumentsArrive() {
        // Seven characters with one '-' and one '*': five letters, all seven passed.
        Alignment seven = (Alignment) RecordsTestSupport.alignmentOf(b("AN-GT*A"), 40, 1000, true,
                                                                     (short) 0, false, LN_CONC,
                                                                     SALT, false);
        assertEquals("AN-GT*A", s(seven.text));
        assertEquals(5, seven.letters);
        assertEquals(1040, seven.position);
        assertTrue(seven.plus);
        assertEquals(tm("ANGTA"), seven.tm);
        assertEquals(4.0, seven.degeneracy);
        assertEquals(seven.pe, seven.value);

        Alignment pe = (Alignment) RecordsTestSupport.alignmentOf(b(GAPPED + "*"), -5, 2, false,
                                                                  (short) 0, false, LN_CONC, SALT,
                                                                  false);
        assertEquals(22, pe.text.length);
        assertEquals(20, pe.letters);
        assertEquals(-3, pe.position);
        assertFalse(pe.plus);
        assertEquals(638, pe.value);
        assertEquals(638, pe.pe);
        assertEquals(tm(PE638), pe.tm);
        assertEquals(1.0, pe.degeneracy);

        Alignment given = (Alignment) RecordsTestSupport.alignmentOf(b(PE638), 0, 0, true,
                                                                     (short) 57, false, LN_CONC,
                                                                     SALT, false);
        assertEquals(57, given.value);
        assertEquals(638, given.pe);

        Alignment rna = (Alignment) RecordsTestSupport.alignmentOf(b("GCGCGCAAGCUUGCGGCCGC"), 0,
                                                                   0, true, (short) 0, true,
                                                                   LN_CONC, SALT, false);
        assertEquals(718, rna.value);

        Alignment probe = (Alignment) RecordsTestSupport.alignmentOf(b(PE638), 0, 0, true,
                                                                     (short) 0, false, LN_CONC,
                                                                     SALT, true);
        assertEquals(100, probe.value);
        assertEquals(0, probe.pe);
    }

    @Test
    void consensusOligoCarriesItsAlignmentArray() {
        // Record 1 pairs letter for letter; record 2 has an extra site letter after GCGCGC.
        ConsensusOligo oligo = (ConsensusOligo) RecordsTestSupport.consensusOligoOf(
            PE_TEMPLATE, false, 500, LN_CONC, SALT, false, 2, 20, 61.26f, 31.5f, true,
            new int[] {7, 3}, new int[] {100, 10}, new short[] {0, 80}, b("+-"),
            new byte[][] {b(PE638), b(GAPPED)},
            new byte[][] {b("CGCGCGTTCGAACGCCGGCG"), b("CGCGCGATTCGAACGCCGGCG")});
        assertEquals(0, oligo.beacon);
        assertEquals(2, oligo.pos);
        assertEquals(20, oligo.len);
        assertEquals(31, oligo.score);
        assertEquals(613, oligo.tm);
        assertEquals(
            ((Oligo) RecordsTestSupport.oligoOf(PE_TEMPLATE, false, 2, 20, 0f, 0f, true, false,
                                                null)).stability3,
            oligo.stability3);
        assertEquals(1, oligo.degeneracy);

        Alignment[] lines = oligo.alignments;
        assertNotNull(lines);
        assertEquals(3, lines.length);
        Alignment master = lines[0];
        assertEquals(GAPPED, s(master.text));
        assertEquals(502, master.position);
        assertEquals(20, master.letters);
        assertTrue(master.plus);
        assertEquals(638, master.value);
        assertEquals(638, master.pe);
        assertEquals(tm(PE638), master.tm);

        assertEquals(GAPPED, s(lines[1].text));
        assertEquals(107, lines[1].position);
        assertTrue(lines[1].plus);
        assertEquals(638, lines[1].value);

        String inserted = "GCGCGCTAAGCTTGCGGCCGC";
        assertEquals(inserted, s(lines[2].text));
        assertEquals(13, lines[2].position);
        assertEquals(21, lines[2].letters);
        assertFalse(lines[2].plus);
        assertEquals(80, lines[2].value);
        assertEquals(perfectPE(inserted), lines[2].pe);
        assertEquals(tm(inserted), lines[2].tm);
    }

    @Test
    void lowerStrandConsensusOligoShowsItsReverseComplement() {
        // ATTC at 1..4 of GATTCCA reads GAAT on the lower strand.
        ConsensusOligo oligo = (ConsensusOligo) RecordsTestSupport.consensusOligoOf(
            b("GATTCCA"), false, 0, LN_CONC, SALT, true, 1, 4, 0f, 0f, false, new int[] {0},
            new int[] {0}, new short[] {0}, b("+"), new byte[][] {b("GAAT")},
            new byte[][] {b("CTTA")});
        assertEquals("GAAT", s(oligo.alignments[0].text));
        assertFalse(oligo.alignments[0].plus);
        assertEquals(100, oligo.alignments[0].value);  // probes: 100 stands in for 0
        assertEquals(0, oligo.alignments[0].pe);
        assertEquals("GAAT", s(oligo.alignments[1].text));
    }

    @Test
    void noAlignmentsGiveANullArray() {
        ConsensusOligo withoutList = (ConsensusOligo) RecordsTestSupport.consensusOligoOf(
            TEMPLATE, false, 0, LN_CONC, SALT, false, 8, 10, 0f, 0f, true, null, null, null, null,
            null, null);
        assertSame(ConsensusOligo.class, withoutList.getClass());
        assertNull(withoutList.alignments);
        assertEquals(69, withoutList.internalStability);

        ConsensusOligo emptyList = (ConsensusOligo) RecordsTestSupport.consensusOligoOf(
            TEMPLATE, false, 0, LN_CONC, SALT, false, 8, 10, 0f, 0f, true, new int[0], new int[0],
            new short[0], new byte[0], new byte[0][], new byte[0][]);
        assertNull(emptyList.alignments);

        assertNull(RecordsTestSupport.alignmentArrayOf(TEMPLATE, false, 0, LN_CONC, SALT, false, 8,
                                                       10, true, null, null, null, null, null,
                                                       null, false));
        // Null and empty lists make no JNI call at all: with an exception pending, any call
        // would be reported by -Xcheck:jni. The exception then reaches the caller.
        assertThrows(IllegalStateException.class,
                     () -> RecordsTestSupport.alignmentArrayOf(TEMPLATE, false, 0, LN_CONC, SALT,
                                                               false, 8, 10, true, null, null,
                                                               null, null, null, null, true));
        assertThrows(IllegalStateException.class,
                     () -> RecordsTestSupport.alignmentArrayOf(TEMPLATE, false, 0, LN_CONC, SALT,
                                                               false, 8, 10, true, new int[0],
                                                               new int[0], new short[0],
                                                               new byte[0], new byte[0][],
                                                               new byte[0][], true));
    }

    @Test
    void alignmentArrayOfARecordLaidOutUnderItsOligo() {
        // A-CG against the oligo ACG at 1..3 of TACGT: the record shows its inserted letter.
        Object[] array = RecordsTestSupport.alignmentArrayOf(
            b("TACGT"), false, 0, LN_CONC, SALT, false, 1, 3, true, new int[] {4, 9},
            new int[] {0, 0}, new short[] {5, 6}, b("++"), new byte[][] {b("A-CG"), b("ACG")},
            new byte[][] {b("TGGC"), b("TGC")}, false);
        assertSame(Alignment[].class, array.getClass());
        String[] texts = new String[array.length];
        for (int i = 0; i < array.length; ++i) texts[i] = s(((Alignment) array[i]).text);
        assertArrayEquals(new String[] {"A-CG", "ACCG", "A-CG"}, texts);
        assertEquals(5, ((Alignment) array[1]).value);
        assertEquals(9, ((Alignment) array[2]).position);
    }
}
