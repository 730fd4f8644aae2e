import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

class CalculatorTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static float lnConc = Calculator.calculateLnConc(250000f);
    static float saltTerm = Calculator.calculateLogSaltConc(Calculator.calculateSaltConc(50f, 1.5f));

    @Test
    void nucleotidePrimitives() {
        assertEquals('T', Calculator.nuc((byte) 'a', false));
        assertEquals('U', Calculator.nuc((byte) 'A', true));
        assertEquals('Z', Calculator.nuc((byte) 'X', false));
        assertEquals('N', Calculator.nuc((byte) 'E', false));
        assertTrue(Calculator.compare((byte) 'G', (byte) 'A', true));
        assertFalse(Calculator.compare((byte) 'G', (byte) 'A', false));
        assertTrue(Calculator.compare((byte) 'I', (byte) 'R', false));
        assertFalse(Calculator.compare((byte) 'N', (byte) 'N', false));
    }

    @Test
    void reverseAndComplementChangeTheArrayInPlace() {
        byte[] s = b("ACGTN");
        Calculator.complement(s, false);
        assertArrayEquals(b("NACGT"), s);
        s = b("AAC");
        Calculator.complement(s, true);
        assertArrayEquals(b("GUU"), s);
        s = b("TTAACGG");
        Calculator.complement(s, 2, 3, false);
        assertArrayEquals(b("TTGTTGG"), s);
        s = b("ACGTA");
        Calculator.reverse(s);
        assertArrayEquals(b("ATGCA"), s);
        assertEquals(8.0, Calculator.degeneracy(b("ANR-"), 0, 4));
        assertEquals(2.0, Calculator.degeneracy(b("ANR-"), 2, 1));
    }

    @Test
    void thermodynamicsWorkedValues() {
        assertEquals(-10.4f, Calculator.computeDH(b("CG"), 0, 2, false));
        assertEquals(-32.8f, Calculator.computeDS(b("CG"), 0, 2, false));
        assertEquals(-5.12428f, Calculator.computeDG(b("AAAAA"), 0, 5, 25f, false, false));
        assertEquals(-6.17f, Calculator.computeDH(b("xxGGx"), 2, 2, true), 1e-6f);
        assertEquals(-31.2f, Calculator.computeDS(b("xxGGx"), 2, 2, true), 1e-6f);
        // The region form reads exactly the region.
        assertEquals(Calculator.computeDG(b("CGCG"), 0, 4, 37f, false, true),
                     Calculator.computeDG(b("TTCGCGTT"), 2, 4, 37f, false, true));
    }

    @Test
    void meltingTemperatureWithAndWithoutDanglingEnds() {
        byte[] t = b("GACGTTCAGGCATCAGGTCAG");
        float plain = Calculator.computeTM(t, 1, 19, lnConc, saltTerm, false);
        assertTrue(plain > 45f && plain < 70f, "Tm " + plain);
        // No flanks: the dangling form equals the plain one.
        assertEquals(plain, Calculator.computeTM(b("ACGTTCAGGCATCAGGTCA"), 19, 0, 19, lnConc, saltTerm, true, false));
        float dangling = Calculator.computeTM(t, t.length, 1, 19, lnConc, saltTerm, true, false);
        assertTrue(dangling != plain);
    }

    @Test
    void concentrationTermsAndStabilityExtremes() {
        assertEquals(50f, Calculator.calculateSaltConc(50f, 0f));
        assertEquals(204.919f, Calculator.calculateSaltConc(50f, 1.5f), 1e-3f);
        assertEquals(-38.25f, Calculator.calculateLogSaltConc(1000f), 0.01f);
        assertEquals((float) (19.87 * Math.log(250000.0 * 1e-12)), Calculator.calculateLnConc(250000f), 1e-4f);
        assertEquals(-3.9f, Calculator.minStability(false));
        assertEquals(-4.6f, Calculator.minStability(true));
        assertEquals(-10.1f, Calculator.maxStability(false));
        assertEquals(-14.8f, Calculator.maxStability(true));
        short[] values = {10, -5, 40, 30, 99, 98};
        assertEquals(40, Calculator.getGCClamp(values, 0, 8));
        assertEquals(99, Calculator.getGCClamp(values, 1, 9));
    }

    @Test
    void badArgumentsGiveNeutralResults() {
        assertEquals(0f, Calculator.computeDH(null, 0, 2, false));
        assertEquals(0f, Calculator.computeDS(b("CG"), 1, 2, false));
        assertEquals(0f, Calculator.computeDG(b("CG"), -1, 2, 25f, false, true));
        assertEquals(0f, Calculator.computeTM(b("CG"), 0, 0, lnConc, saltTerm, false));
        assertEquals(0f, Calculator.computeTM(b("CGA"), 10, 1, 3, lnConc, saltTerm, true, false));
        assertEquals(0.0, Calculator.degeneracy(b("NN"), 1, Integer.MAX_VALUE));
        assertEquals(0, Calculator.getGCClamp(new short[3], 0, 9));
        assertEquals(0, Calculator.getGCClamp(null, 0, 9));
        byte[] s = b("ACG");
        Calculator.complement(s, 2, 5, false);
        Calculator.complement(null, false);
        Calculator.reverse(null);
        assertArrayEquals(b("ACG"), s);
    }

    static final byte[] TEMPLATE = b("TTGACGGATCCAGTCGATGCACCTGAGGTACTTAGCCAAGTT");

    static byte[] siteComplement(int start, int length) {
        byte[] oligo = java.util.Arrays.copyOfRange(TEMPLATE, start, start + length);
        Calculator.complement(oligo, false);
        return oligo;
    }

    @Test
    void oligoDuplexWithItsSite() {
        Calculator c = new Calculator();
        byte[] oligo = siteComplement(10, 20);
        c.calcOligo(oligo, TEMPLATE, 10, 20, 37f, lnConc, saltTerm, false, false);
        assertTrue(c.mInited);
        // The stretch's own sums plus the dangling terms of template letters 9 and 30:
        // 3' G on G (34 / 126) and 5' G on T (-47 / -142), in stability units.
        assertEquals(Calculator.computeDH(TEMPLATE, 10, 20, false) + 1.3f, c.dH, 1e-3f);
        assertEquals(Calculator.computeDS(TEMPLATE, 10, 20, false) + 1.6f, c.dS, 1e-3f);
        double h = -10.0 * c.dH, s = -10.0 * c.dS;
        assertEquals((float) ((h * 10000 / (s - lnConc) - 2731.5 + saltTerm) * 0.1), c.Tm, 0.01f);
        assertEquals((float) ((h - 310.15 * s / 1000) * -0.1), c.dG, 1e-3f);

        // The parallel form: the oligo written like the site.
        Calculator p = new Calculator();
        p.calcOligo(java.util.Arrays.copyOfRange(TEMPLATE, 10, 30), TEMPLATE, 10, 20, 37f, lnConc,
                    saltTerm, true, false);
        assertTrue(p.mInited);
        assertTrue(p.Tm > 40f);
    }

    @Test
    void oligoDuplexWithoutOverlapOrInRna() {
        byte[] oligo = siteComplement(10, 20);
        Calculator c = new Calculator();
        c.mInited = true;
        c.calcOligo(oligo, TEMPLATE, 41, 20, 37f, lnConc, saltTerm, false, false);  // one letter
        assertFalse(c.mInited);
        c.mInited = true;
        c.calcOligo(oligo, TEMPLATE, 10, 20, 37f, lnConc, saltTerm, false, true);
        assertFalse(c.mInited);
        c.mInited = true;
        c.calcOligo(oligo, TEMPLATE, 10, 25, 37f, lnConc, saltTerm, false, false);  // array too short
        assertFalse(c.mInited);
        c.mInited = true;
        c.calcOligo(null, TEMPLATE, 10, 20, 37f, lnConc, saltTerm, false, false);
        assertFalse(c.mInited);
        c.calcOligo(oligo, TEMPLATE, -3, 20, 37f, lnConc, saltTerm, false, false);
        assertTrue(c.mInited);  // overhanging the template start: still a duplex
    }
}
