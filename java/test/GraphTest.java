import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

class GraphTest {
    static SequenceData open(String letters, boolean rna) {
        SequenceData data = new SequenceData(
            new SequenceDocument(letters.getBytes(StandardCharsets.US_ASCII), rna));
        data.createGraphDescrInitializer();
        assertNotEquals(0L, data.mPeer);
        return data;
    }

    @Test
    void gcAndStabilityOfOneWindow() {
        SequenceData data = open("GGCC", false);
        GraphDescr g = new GraphDescr(4, new short[1]);
        GraphDescrInitializer.computeGC(g, data);
        assertArrayEquals(new short[] {1000}, g.mValues);
        assertEquals(100f, g.mMinValue);
        assertEquals(100f, g.mMaxValue);
        assertEquals(100f, g.mAverage);
        data.destroyGraphDescrInitializer();
        assertEquals(0L, data.mPeer);
        data.destroyGraphDescrInitializer();  // a second destroy finds no peer
        assertEquals(0L, data.mPeer);

        data = open("AAAAA", false);
        g = new GraphDescr(5, new short[1]);
        GraphDescrInitializer.computeStabilityValues(g, data, 25f);
        assertEquals(51, g.mValues[0]);
        assertEquals(-5.1f, g.mAverage);
        data.destroyGraphDescrInitializer();
    }

    @Test
    void degeneracyOfN() {
        SequenceData data = open("N", false);
        GraphDescr g = new GraphDescr(1, new short[1]);
        GraphDescrInitializer.computeDegeneracy(g, data);
        assertEquals(602, g.mValues[0]);
        assertEquals(602.06f, g.mAverage, 0.01f);
        data.destroyGraphDescrInitializer();
    }

    @Test
    void everyCurveFillsOneValuePerPosition() {
        String seq = "ACGTTGCAAGGCTTAACCGGTATCGATCGGCTAGCTAGGATCCA";
        SequenceData data = open(seq, false);
        int w = 8, count = seq.length() - w + 1;
        float lnConc = Calculator.calculateLnConc(250000f);
        float salt = Calculator.calculateLogSaltConc(Calculator.calculateSaltConc(50f, 1.5f));
        GraphDescr tm = new GraphDescr(w, new short[count]);
        GraphDescrInitializer.computeTM(tm, data, lnConc, salt, true);
        for (short v : tm.mValues) {
            assertNotEquals(0, v);
        }
        assertEquals(true, tm.mMinValue <= tm.mAverage && tm.mAverage <= tm.mMaxValue);
        GraphDescr dg = new GraphDescr(w, new short[count]);
        GraphDescrInitializer.computeDG(dg, data, 37f, false);
        assertEquals(true, dg.mMinValue >= dg.mAverage && dg.mAverage >= dg.mMaxValue);

        // Frequency: a 4^2 table over dinucleotides; AC and its reverse complement GT.
        GraphDescr f = new GraphDescr(2, new short[seq.length() - 1]);
        short[] table = new short[16];
        table[1] = 10;   // AC
        table[11] = 30;  // GT
        GraphDescrInitializer.computeFrequencies(f, data, table);
        assertEquals(20, f.mValues[0]);
        assertEquals(20f, f.mMaxValue);  // AC and GT windows score (10 + 30) / 2
        assertEquals(0f, f.mMinValue);

        // Without mKeepAllValues the values are untouched but the results are set.
        short[] untouched = {7, 7};
        GraphDescr quiet = new GraphDescr(w, untouched);
        quiet.mKeepAllValues = false;
        GraphDescrInitializer.computeGC(quiet, data);
        assertArrayEquals(new short[] {7, 7}, untouched);
        assertNotEquals(0f, quiet.mMaxValue);
        data.destroyGraphDescrInitializer();
    }

    @Test
    void oligoStabilityProfileNeedsNoPeer() {
        short[] values = new short[3];
        GraphDescrInitializer.computeOligoStabilityValues(
            "AAAAAAA".getBytes(StandardCharsets.US_ASCII), values, 25f, false);
        assertArrayEquals(new short[] {51, 51, 51}, values);
        short[] tooMany = new short[4];
        GraphDescrInitializer.computeOligoStabilityValues(
            "AAAAAAA".getBytes(StandardCharsets.US_ASCII), tooMany, 25f, false);
        assertArrayEquals(new short[4], tooMany);
    }

    @Test
    void badDescriptorsLeaveFieldsUntouched() {
        SequenceData data = open("ACGTACGT", false);
        GraphDescr tooLong = new GraphDescr(9, new short[1]);
        tooLong.mMinValue = 42f;
        GraphDescrInitializer.computeGC(tooLong, data);
        assertEquals(42f, tooLong.mMinValue);
        GraphDescr shortValues = new GraphDescr(4, new short[2]);
        shortValues.mMinValue = 42f;
        GraphDescrInitializer.computeTM(shortValues, data, -300f, -40f, false);
        assertEquals(42f, shortValues.mMinValue);
        GraphDescr f = new GraphDescr(4, new short[5]);
        f.mMinValue = 42f;
        GraphDescrInitializer.computeFrequencies(f, data, new short[16]);  // needs 4^4 entries
        assertEquals(42f, f.mMinValue);
        GraphDescrInitializer.computeFrequencies(f, data, null);
        assertEquals(42f, f.mMinValue);
        data.destroyGraphDescrInitializer();
        GraphDescrInitializer.computeGC(new GraphDescr(4, new short[5]), data);  // no peer
    }
}
