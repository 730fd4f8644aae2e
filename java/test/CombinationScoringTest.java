import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

/** Scores of hand-made pairs, triples and quadruples through getPairScore and its kin. */
class CombinationScoringTest {
    static final String PLASMID = SearchExpertOligoSearchTest.PLASMID;

    /** The letters of a template site: upper-strand letters or their reverse complement. */
    static byte[] site(int start, int length, boolean upper) {
        return PairSearchTest.saved(start, length, upper).getSequence();
    }

    static short pair(SearchExpert e, int u, int l) {
        return e.getPairScore(site(u, 20, true), u, (short) 800, site(l, 20, false), l, (short) 800);
    }

    static short quadruple(SearchExpert e, int u, int l, int u2, int l2) {
        return e.getQuadrupleScore(site(u, 20, true), u, (short) 800, site(l, 20, false), l, (short) 800,
                site(u2, 20, true), u2, (short) 800, site(l2, 20, false), l2, (short) 800);
    }

    @Test
    void nullArraysAndMissingPeersScoreZero() {
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_TAQMAN)) {
            byte[] u = site(100, 20, true);
            byte[] l = site(300, 20, false);
            byte[] p = site(180, 24, true);
            SearchExpert e = x.expert;
            assertEquals(0, e.getPairScore(null, 100, (short) 800, l, 300, (short) 800));
            assertEquals(0, e.getPairScore(u, 100, (short) 800, null, 300, (short) 800));
            assertEquals(0, e.getTripleScore(u, 100, (short) 800, l, 300, (short) 800, null, 180, (short) 800, true));
            assertEquals(0, e.getQuadrupleScore(u, 100, (short) 800, l, 300, (short) 800, u, 100, (short) 800,
                    null, 250, (short) 800));
            // Empty letters and a position far outside the template are answered, not read.
            assertEquals(0, e.getPairScore(new byte[0], 100, (short) 800, l, 300, (short) 800));
            e.getPairScore(u, Integer.MIN_VALUE, (short) 800, l, Integer.MAX_VALUE, (short) 800);
            e.getTripleScore(u, Integer.MAX_VALUE, (short) 800, l, Integer.MIN_VALUE, (short) 800, p,
                    Integer.MAX_VALUE, (short) 800, false);
            SearchExpert noPeer = new SearchExpert(new SequenceData(x.doc));
            assertEquals(0, noPeer.getPairScore(u, 100, (short) 800, l, 300, (short) 800));
            assertEquals(0, new SearchExpert().getPairScore(u, 100, (short) 800, l, 300, (short) 800));
        }
    }

    @Test
    void parametersAreReadOnFirstUse() {
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            // No setup: the scorer reads the document's parameters itself.
            short score = pair(x.expert, 100, 300);
            assertTrue(score > 0 && score <= 800, "score " + score);
            x.setUp();
            assertEquals(score, pair(x.expert, 100, 300));
        }
    }

    @Test
    void overlappingPrimersScoreZeroInEveryScorer() {
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_TAQMAN)) {
            x.setUp();
            SearchExpert e = x.expert;
            assertEquals(0, pair(e, 100, 110));
            assertTrue(pair(e, 100, 120) > 0, "touching primers still make a product");
            assertEquals(0, e.getTripleScore(site(100, 20, true), 100, (short) 800, site(110, 20, false), 110,
                    (short) 800, site(115, 10, true), 115, (short) 800, true));
            assertEquals(0, quadruple(e, 100, 500, 110, 450));
        }
    }

    @Test
    void tripleUnderThePairMethodIsItsPairScore() {
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.setUp();
            SearchExpert e = x.expert;
            short pair = pair(e, 100, 300);
            short triple = e.getTripleScore(site(100, 20, true), 100, (short) 800, site(300, 20, false), 300,
                    (short) 800, site(180, 24, false), 180, (short) 10, false);
            assertTrue(pair > 0);
            assertEquals(pair, triple);
        }
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_TAQMAN)) {
            x.setUp();
            // A probe that touches the lower primer is scored.
            short triple = x.expert.getTripleScore(site(100, 20, true), 100, (short) 800, site(300, 20, false), 300,
                    (short) 800, site(276, 24, true), 276, (short) 800, true);
            assertTrue(triple > 0, "triple " + triple);
        }
    }

    @Test
    void quadruplesInTheWrongOrderScoreZero() {
        try (SearchExpertOligoSearchTest.Fixture x =
                new SearchExpertOligoSearchTest.Fixture(1500, Parameters.METHOD_NESTED_PRIMERS)) {
            x.setUp();
            SearchExpert e = x.expert;
            assertTrue(quadruple(e, 100, 500, 140, 450) > 0);
            int[][] wrong = {{500, 100, 140, 450}, {140, 500, 100, 450}, {100, 500, 520, 450}, {100, 500, 140, 560}};
            for (int[] w : wrong) {
                assertEquals(0, quadruple(e, w[0], w[1], w[2], w[3]), java.util.Arrays.toString(w));
            }
        }
    }

    @Test
    void resultsAndCountersStayAsTheSearchLeftThem() {
        try (SearchExpertOligoSearchTest.Fixture x = PairSearchTest.searched(1500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            PairSearchTest.oligoSearch(x);
            assertTrue(x.expert.searchForPairs(null));
            int[] sets = SearchTestSupport.resultSets(x.expert);
            String counts = SearchTestSupport.state(x.expert).get("mSetTestCounts");
            x.expert.exportSetSearchStatistics();
            int checked = x.doc.mCheckedSets;
            int[] upper = x.list(true, false);
            for (int i = 0; i < 50; i++) {
                pair(x.expert, 100 + i, 400);
                quadruple(x.expert, 100, 500, 140 + i, 450);
                x.expert.getTripleScore(site(100, 20, true), 100, (short) 800, site(300, 20, false), 300,
                        (short) 800, site(180, 24, false), 180, (short) 800, false);
            }
            assertArrayEquals(sets, SearchTestSupport.resultSets(x.expert));
            assertEquals(counts, SearchTestSupport.state(x.expert).get("mSetTestCounts"));
            x.expert.exportSetSearchStatistics();
            assertEquals(checked, x.doc.mCheckedSets);
            assertArrayEquals(upper, x.list(true, false));
        }
    }
}
