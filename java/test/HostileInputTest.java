import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

/**
 * Arguments at the ends of the int range and inputs that used to overflow or run for minutes:
 * each native answers with a neutral or saturated result, quickly. Run under the sanitizer
 * build too, where any undefined behaviour in the library fails the run.
 */
class HostileInputTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static String repeat(String unit, int length) {
        StringBuilder s = new StringBuilder();
        while (s.length() < length) {
            s.append(unit);
        }
        return s.substring(0, length);
    }

    static final int MAX = Integer.MAX_VALUE;
    static final int MIN = Integer.MIN_VALUE;
    static final float lnConc = Calculator.calculateLnConc(250000f);
    static final float saltTerm =
        Calculator.calculateLogSaltConc(Calculator.calculateSaltConc(50f, 1.5f));

    @Test
    void regionsAtTheEndsOfTheIntRangeGiveNeutralResults() {
        byte[] seq = b("ACGTGGCCAATTGCGC");
        int[][] regions = {{MAX, MAX}, {1, MAX}, {MAX, 1}, {MIN, 4}, {0, MIN}, {MIN, MIN}, {-1, MAX}};
        for (int[] r : regions) {
            String what = r[0] + "," + r[1];
            assertEquals(0f, Calculator.computeTM(seq, r[0], r[1], lnConc, saltTerm, false), what);
            assertEquals(0f, Calculator.computeTM(seq, seq.length, r[0], r[1], lnConc, saltTerm, true,
                                                  false), what);
            assertEquals(0f, Calculator.computeTM(seq, MAX, r[0], r[1], lnConc, saltTerm, false,
                                                  false), what);
            assertEquals(0f, Calculator.computeDG(seq, r[0], r[1], 37f, false, true), what);
            assertEquals(0.0, Calculator.degeneracy(seq, r[0], r[1]), what);
            assertEquals(0, Calculator.getGCClamp(new short[8], r[0], r[1]), what);
            Calculator.complement(seq, r[0], r[1], false);
            Calculator c = new Calculator();
            c.calcOligo(seq, seq, r[0], r[1], 37f, lnConc, saltTerm, false, false);
            assertFalse(c.mInited, what);
        }
        assertEquals("ACGTGGCCAATTGCGC", new String(seq, StandardCharsets.US_ASCII));
        // The good region next to them still works.
        assertNotEquals(0f, Calculator.computeTM(seq, seq.length, 2, 10, lnConc, saltTerm, true, false));
    }

    static RestrEnzDatabase regionSearch(String sequence, boolean linear, int start, int end,
                                         String... sites) {
        RestrEnzDatabase db = RestrictionTest.database(sites);
        db.mLinear = linear;
        db.mEntireSequence = false;
        db.mStart = start;
        db.mEnd = end;
        RestrSitesSearchExpert expert = RestrictionTest.searcher(sequence, db);
        expert.search(new RestrictionProgressListener());
        expert.destroy();
        return db;
    }

    @Test
    void restrictionRegionsThatEndBeforeTheyStartHoldNoSite() {
        // One-letter sites match every window, so any window the region admits is reported.
        String seq = repeat("GAATTC", 600);
        int[][] empty = {{10, 5}, {3, 2}, {0, MIN}, {5, MIN}, {MAX, 7}, {1, -1}};
        for (boolean linear : new boolean[] {true, false}) {
            for (int[] r : empty) {
                RestrEnzDatabase db = regionSearch(seq, linear, r[0], r[1], "G", "GAATTC");
                assertTrue(db.stored.isEmpty(), (linear ? "linear " : "circular ") + r[0] + "," + r[1]);
            }
            // An end beyond the sequence is taken as its last letter; the same for both.
            RestrEnzDatabase db = regionSearch(seq, linear, 6, MAX, "GAATTC");
            assertEquals(1, db.stored.size());
            assertEquals(99, ((int[]) db.stored.get(0)[1]).length);
        }
    }

    @Test
    void stabilityValuesBeyondSixteenBitsSaturate() {
        // (GC)2500 in windows of 2000: every window holds about 4,400 tenths of kcal/mol.
        SequenceData data = new SequenceData(new SequenceDocument(b(repeat("GC", 5000)), false));
        data.createGraphDescrInitializer();
        GraphDescr g = new GraphDescr(2000, new short[3001]);
        GraphDescrInitializer.computeStabilityValues(g, data, 25f);
        for (short v : g.mValues) {
            assertEquals(Short.MAX_VALUE, v);
        }
        assertTrue(g.mMinValue < -330f, "true minimum " + g.mMinValue);
        GraphDescr hot = new GraphDescr(2000, new short[3001]);
        GraphDescrInitializer.computeDG(hot, data, 1e6f, true);
        for (short v : hot.mValues) {
            assertEquals(Short.MIN_VALUE, v);
        }
        data.destroyGraphDescrInitializer();
    }

    @Test
    void longRepetitiveDuplexesFinishQuickly() {
        // Poly-G against (CCA)n: every diagonal holds hundreds of identical runs, which the
        // chain search once took minutes over. They finish (the suite's time-out would catch a
        // return of the blow-up; the benchmark measures the time).
        byte[] g = b(repeat("G", 1000));
        byte[] cca = b(repeat("CCA", 1200));
        Calculator c = new Calculator();
        c.calcOligo(g, cca, 100, 1000, 37f, lnConc, saltTerm, false, false);
        assertTrue(c.mInited);
        assertTrue(c.dG < -100f, "dG " + c.dG);

        Duplex d = new Duplex(b(repeat("G", 2000)), 2000, b(repeat("CCA", 2000)), 2000);
        new SearchExpert().duplexFormation(d, 37f, lnConc, saltTerm, false);
        assertTrue(d.middle.bp > 1000, "pairs " + d.middle.bp);
    }
}
