import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import org.junit.jupiter.api.Test;

/** Use marks, best results, statistics and covered regions through JNI. */
class MarkingTest {
    /** An engine over 1200 letters of the example plasmid, set up for `method`. */
    static final class Fixture implements AutoCloseable {
        final SequenceDocument doc;
        final SequenceData data;
        final SearchExpert expert;

        Fixture(byte method) {
            this(method, 10, null);
        }

        Fixture(byte method, int resultsPerFile, int[] selectedRegion) {
            byte[] letters = SearchExpertOligoSearchTest.PLASMID.substring(0, 1200).getBytes(StandardCharsets.US_ASCII);
            doc = new SequenceDocument(letters, false);
            doc.mParameters.mSearchMethod = method;
            doc.mParameters.mNumOfResultsPerFile = resultsPerFile;
            if (selectedRegion != null) {
                doc.mRanges.mUseSelReg = true;
                doc.mSelectedRegion = selectedRegion;
            }
            data = new SequenceData(doc);
            data.createSearchExpert();
            expert = new SearchExpert(data);
            expert.setup(true);
            expert.setAdjustableParams(true);
            expert.setAdjustableParams(false);
        }

        /** A new oligo of 20 letters; its index among the records of createOligo. */
        int oligo(int position, boolean upper, boolean primer) {
            int index = expert.createOligo(1000 + position, position, 20, upper, primer, false);
            assertTrue(index >= 0);
            return index;
        }

        /** The use marks of one list, in list order; empty without the list. */
        int[] marks(boolean upper, boolean probes) {
            return field(upper, probes, 4);
        }

        int[] positions(boolean upper, boolean probes) {
            return field(upper, probes, 0);
        }

        int[] field(boolean upper, boolean probes, int offset) {
            int[] list = SearchTestSupport.oligoList(expert, upper, probes);
            if (list == null) {
                return new int[0];
            }
            int[] out = new int[list.length / 5];
            for (int i = 0; i < out.length; i++) {
                out[i] = list[5 * i + offset];
            }
            return out;
        }

        void tuple(int upper, int lower, int upperProbe, int lowerProbe) {
            assertTrue(MarkingTestSupport.appendSet(expert, true, upper, lower, upperProbe, lowerProbe, (short) 500));
        }

        @Override
        public void close() {
            data.destroySearchExpert();
        }
    }

    static int[] filled(int length, int value) {
        int[] a = new int[length];
        Arrays.fill(a, value);
        return a;
    }

    @Test
    void marksFollowTheResultsAndTheMethod() {
        for (byte method : new byte[] {Parameters.METHOD_TAQMAN, Parameters.METHOD_COMPATIBLE_PAIRS}) {
            try (Fixture x = new Fixture(method)) {
                int u0 = x.oligo(100, true, true);
                x.oligo(130, true, true);
                int l0 = x.oligo(400, false, true);
                int p0 = x.oligo(200, true, false);
                x.expert.markOligos();  // no results: every mark 0
                assertArrayEquals(new int[] {0, 0}, x.marks(true, false));
                assertArrayEquals(new int[] {0}, x.marks(false, false));
                assertArrayEquals(new int[] {0}, x.marks(true, true));

                x.tuple(u0, l0, p0, -1);
                x.expert.markOligos();
                assertArrayEquals(new int[] {1, 0}, x.marks(true, false));
                assertArrayEquals(new int[] {1}, x.marks(false, false));
                int probeMark = method == Parameters.METHOD_TAQMAN ? 1 : 0;
                assertArrayEquals(new int[] {probeMark}, x.marks(true, true), "method " + method);
            }
        }
    }

    @Test
    void nestedMarkingSortsOuterAndInnerPrimers() {
        try (Fixture x = new Fixture(Parameters.METHOD_NESTED_PRIMERS)) {
            int a = x.oligo(10, true, true);
            int b = x.oligo(40, true, true);
            int f = x.oligo(70, true, true);
            int c = x.oligo(700, false, true);
            int d = x.oligo(670, false, true);
            int e = x.oligo(650, false, true);
            int g = x.oligo(620, false, true);
            // B is the outer upper primer of the first result and the inner one of the second.
            x.tuple(b, e, f, g);
            x.tuple(a, c, b, d);
            x.expert.markOligos();

            assertArrayEquals(new int[] {10, 40}, x.positions(true, false));
            assertArrayEquals(new int[] {700, 650}, x.positions(false, false));
            assertArrayEquals(new int[] {40, 70}, x.positions(true, true));  // the copy of B, then F
            assertArrayEquals(new int[] {620, 670}, x.positions(false, true));
            for (boolean upper : new boolean[] {true, false}) {
                for (boolean probes : new boolean[] {true, false}) {
                    assertArrayEquals(filled(2, 1), x.marks(upper, probes));
                }
            }
            int U = MarkingTestSupport.PRIMERS_U, L = MarkingTestSupport.PRIMERS_L;
            int PU = MarkingTestSupport.PROBES_U, PL = MarkingTestSupport.PROBES_L;
            assertArrayEquals(new int[] {
                1, U, 1, L, 1, PU, 1, PL, 0,
                1, U, 0, L, 0, PU, 0, PL, 1,  // the second result's inner upper primer is the copy
            }, MarkingTestSupport.setMembers(x.expert));
        }
    }

    @Test
    void retainBestResultsKeepsTheBestAndDropsResultsOfDeletedOligos() {
        try (Fixture x = new Fixture(Parameters.METHOD_COMPATIBLE_PAIRS, 2, null)) {
            int first = x.oligo(100, true, true);
            int best = x.oligo(200, true, true);
            int last = x.oligo(300, true, true);
            assertTrue(MarkingTestSupport.setScore(x.expert, first, 5.0f));
            assertTrue(MarkingTestSupport.setScore(x.expert, best, 9.0f));
            assertTrue(MarkingTestSupport.setScore(x.expert, last, 5.0f));
            assertTrue(MarkingTestSupport.appendSet(x.expert, false, first, -1, -1, -1, (short) 1));
            assertTrue(MarkingTestSupport.appendSet(x.expert, false, last, -1, -1, -1, (short) 2));
            x.expert.retainBestResults();
            assertArrayEquals(new int[] {100, 200}, x.positions(true, false));
            // The result of the deleted oligo is gone; so is the oligo for the test natives.
            assertArrayEquals(new int[] {0, MarkingTestSupport.PRIMERS_U, 0, -1, -1, -1, -1, -1, -1},
                              MarkingTestSupport.setMembers(x.expert));
            assertEquals(false, MarkingTestSupport.setScore(x.expert, last, 1.0f));
            x.expert.markOligos();
            assertArrayEquals(new int[] {1, 0}, x.marks(true, false));
        }
    }

    @Test
    void strandStatisticsHaveTheCallersLength() {
        try (Fixture x = new Fixture(Parameters.METHOD_TAQMAN)) {
            int n = Parameters.NUMBER_OF_SUBSEARCHES;
            int[] hits = new int[n];
            for (int i = 0; i < n; i++) {
                hits[i] = 10 + i;
            }
            MarkingTestSupport.setCounters(x.expert, true, 123, hits);
            MarkingTestSupport.setCounters(x.expert, false, 7, new int[] {1, 2});  // short
            x.expert.exportStatistics(true);
            assertEquals(123, x.doc.mCheckedUpperOligos);
            assertArrayEquals(hits, x.doc.mUpperAccepted);
            assertEquals(0, x.doc.mCheckedLowerOligos);
            assertNull(x.doc.mLowerAccepted);

            x.expert.exportStatistics(false);
            assertEquals(7, x.doc.mCheckedLowerOligos);
            int[] lower = new int[n];
            lower[0] = 1;
            lower[1] = 2;
            assertArrayEquals(lower, x.doc.mLowerAccepted);

            MarkingTestSupport.setCounters(x.expert, false, 0, null);
            x.expert.exportStatistics(false);
            assertArrayEquals(new int[n], x.doc.mLowerAccepted);
        }
    }

    @Test
    void fileStatisticsSummedOverBothStrands() {
        try (Fixture x = new Fixture(Parameters.METHOD_COMPATIBLE_PAIRS)) {
            MarkingTestSupport.setFileStatistics(x.expert, 0, true, new int[] {4, 1, 3, 1});
            MarkingTestSupport.setFileStatistics(x.expert, 0, false, new int[] {2, 0, 2, 0});
            MarkingTestSupport.setFileStatistics(x.expert, 1, false, new int[] {5, 5});
            x.doc.mConsProbesStat = new int[] {9};  // none in the engine: becomes null
            x.expert.exportStatistics();
            assertArrayEquals(new int[] {6, 1, 5, 1}, x.doc.mOtherFilesStat);
            assertArrayEquals(new int[] {5, 5}, x.doc.mConsPrimersStat);
            assertNull(x.doc.mConsProbesStat);
        }
    }

    @Test
    void setSearchStatistics() {
        try (Fixture x = new Fixture(Parameters.METHOD_TAQMAN)) {
            MarkingTestSupport.setSetCounters(x.expert, 42, new int[] {1, 2, 3, 4});
            x.expert.exportSetSearchStatistics();
            assertEquals(42, x.doc.mCheckedSets);
            assertArrayEquals(new int[] {1, 2, 3, 4}, x.doc.mSetStat);
            // No counters (a method that keeps none): zeros of the caller's length.
            MarkingTestSupport.setSetCounters(x.expert, 0, null);
            x.expert.exportSetSearchStatistics();
            assertEquals(0, x.doc.mCheckedSets);
            assertArrayEquals(new int[Parameters.NUMBER_OF_SET_TESTS], x.doc.mSetStat);
        }
    }

    @Test
    void coveredAndUncoveredRegions() {
        try (Fixture x = new Fixture(Parameters.METHOD_COMPATIBLE_PAIRS, 10, new int[] {0, 99})) {
            x.doc.mCoveredRegion = new int[] {5, 6};
            x.expert.exportRegions();  // nothing covered yet
            assertNull(x.doc.mCoveredRegion);
            assertArrayEquals(new int[] {0, 99}, x.doc.mUncoveredRegion);

            MarkingTestSupport.setCovered(x.expert, new int[] {0, 99});
            x.expert.exportRegions();
            assertArrayEquals(new int[] {0, 99}, x.doc.mCoveredRegion);
            assertNull(x.doc.mUncoveredRegion);

            MarkingTestSupport.setCovered(x.expert, new int[] {0, 49});
            x.expert.exportRegions();
            assertArrayEquals(new int[] {0, 49}, x.doc.mCoveredRegion);
            assertArrayEquals(new int[] {50, 99}, x.doc.mUncoveredRegion);

            MarkingTestSupport.setCovered(x.expert, new int[0]);
            x.expert.exportRegions();
            assertArrayEquals(new int[0], x.doc.mCoveredRegion);
            assertArrayEquals(new int[] {0, 99}, x.doc.mUncoveredRegion);
        }
    }

    /** Every native of the group on an expert, checking that the document is untouched. */
    static void callAll(SearchExpert expert, SequenceDocument doc) {
        expert.markOligos();
        expert.retainBestResults();
        expert.exportStatistics();
        expert.exportStatistics(true);
        expert.exportStatistics(false);
        expert.exportSetSearchStatistics();
        expert.exportRegions();
        if (doc != null) {
            assertEquals(-1, doc.mCheckedUpperOligos);
            assertEquals(-1, doc.mCheckedSets);
            assertNull(doc.mUpperAccepted);
            assertNull(doc.mSetStat);
            assertNull(doc.mUncoveredRegion);
        }
    }

    static SequenceDocument untouchedDocument() {
        SequenceDocument doc = new SequenceDocument("ACGTACGTAC".getBytes(StandardCharsets.US_ASCII), false);
        doc.mCheckedUpperOligos = -1;
        doc.mCheckedSets = -1;
        return doc;
    }

    @Test
    void withoutAnEngineOrADocumentNothingHappens() {
        callAll(new SearchExpert(), null);  // no SequenceData
        SequenceDocument doc = untouchedDocument();
        callAll(new SearchExpert(new SequenceData(doc)), doc);  // no peer

        SequenceData other = new SequenceData(doc);  // a peer of another kind
        other.createHFPSExpert();
        callAll(new SearchExpert(other), doc);
        other.destroyHFPSExpert();

        // An engine whose document has gone, or is of a class without the fields.
        for (Object document : new Object[] {null, new Object()}) {
            SequenceDocument own = untouchedDocument();
            SequenceData data = new SequenceData(own);
            data.createSearchExpert();
            data.mSequenceDoc = document;
            try {
                callAll(new SearchExpert(data), null);
            } finally {
                data.mSequenceDoc = own;  // destruction reads the document's template
                data.destroySearchExpert();
            }
        }
    }

    @Test
    void testNativesRejectRecordsThatDoNotExist() {
        try (Fixture x = new Fixture(Parameters.METHOD_TAQMAN)) {
            int u = x.oligo(100, true, true);
            assertEquals(false, MarkingTestSupport.appendSet(x.expert, true, u, 5, -1, -1, (short) 0));
            assertEquals(false, MarkingTestSupport.appendSet(x.expert, false, -7, u, -1, -1, (short) 0));
            assertNull(MarkingTestSupport.setMembers(x.expert));
            x.expert.markOligos();
            assertArrayEquals(new int[] {0}, x.marks(true, false));
        }
    }
}
