import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.Test;

/** Oligo lists and results to and from the document through JNI, as the application uses them. */
class SearchExpertExportTest {
    static final String PLASMID = SearchExpertOligoSearchTest.PLASMID;

    /** An engine over the first `length` letters of the plasmid with a document that takes the exports. */
    static final class Fixture implements AutoCloseable {
        final ExportDocument doc;
        final SequenceData data;
        final SearchExpert expert;

        Fixture(int length, byte method) {
            doc = new ExportDocument(PLASMID.substring(0, length).getBytes(StandardCharsets.US_ASCII), false);
            Parameters p = doc.mParameters;
            p.mSearchMethod = method;
            p.mSubsearches[Parameters.SRCH_TM_LIMITS] = true;
            p.mSubsearches[Parameters.SRCH_3_END_STABILITY] = true;
            p.mSubsearches[Parameters.SRCH_DUPLEX_FREE_OLIGOS] = true;
            p.mSubsearches[Parameters.SRCH_HAIRPIN_FREE_OLIGOS] = true;
            p.mSubsearches[Parameters.SRCH_MONO_DI_NUCLEOTIDE_REPEATS] = true;
            p.mSaltConc = Calculator.calculateSaltConc(50.0f, 1.5f);
            p.mLogSaltConc = Calculator.calculateLogSaltConc(p.mSaltConc);
            p.mLnConc = Calculator.calculateLnConc(250000.0f);
            // A narrow Tm band and lengths keep the lists, and so the pair search, small.
            for (Object o : new Object[] {doc.mUpperStrandSearchParamsRef, doc.mLowerStrandSearchParamsRef}) {
                StrandSearchParameters strand = (StrandSearchParameters) o;
                strand.mTmRange = 1.0f;
                strand.mMinOligoLength = 20;
                strand.mMaxOligoLength = 22;
            }
            doc.mInternalStability = SearchExpertOligoSearchTest.stabilityGraph(doc.mSequence);
            data = new SequenceData(doc);
            data.createSearchExpert();
            expert = new SearchExpert(data);
        }

        void setUp() {
            expert.setup(true);
            expert.setAdjustableParams(true);
            expert.setAdjustableParams(false);
            expert.setMplxParams();
        }

        void search() {
            setUp();
            expert.searchForOligonucleotides(true, null, null, null);
            expert.searchForOligonucleotides(false, null, null, null);
        }

        int[] list(boolean upper, boolean probes) {
            return SearchTestSupport.oligoList(expert, upper, probes);
        }

        @Override
        public void close() {
            data.destroySearchExpert();
        }
    }

    static Oligo oligo(int pos, int len) {
        return new Oligo((byte) 0, pos, (byte) len, (short) 0, (short) 0, (short) 0, (short) 0, 1);
    }

    static int count(int[] list) {
        return list == null ? 0 : list.length / 5;
    }

    /** The exported array holds the engine's list in order, with the list's own values. */
    static void assertSameList(int[] list, Oligo[] exported, String what) {
        if (count(list) == 0) {
            assertNull(exported, what);
            return;
        }
        assertNotNull(exported, what);
        assertEquals(count(list), exported.length, what);
        for (int i = 0; i < exported.length; i++) {
            Oligo o = exported[i];
            assertEquals(list[5 * i], o.pos, what + " position " + i);
            assertEquals(list[5 * i + 1], o.len & 0xff, what + " length " + i);
            assertEquals(list[5 * i + 2], o.score, what + " score " + i);
            assertEquals(list[5 * i + 3], o.tm, what + " Tm " + i);
            assertTrue(o.degeneracy >= 1 && o.internalStability >= 0, what);
        }
    }

    /** The object is an element of the array (the same object) and sits at this position. */
    static void assertMember(Oligo[] array, int pos, Oligo o) {
        assertNotNull(o);
        assertEquals(pos, o.pos);
        boolean found = false;
        for (Oligo a : array) {
            found |= a == o;
        }
        assertTrue(found, "the document's own object");
    }

    @Test
    void theTypicalRequestForEveryKindOfResult() {
        // (Beacon triples use the same Triple path as TaqMan; the short template holds none.)
        byte[] methods = {Parameters.METHOD_COMPATIBLE_PAIRS, Parameters.METHOD_TAQMAN,
                          Parameters.METHOD_NESTED_PRIMERS};
        for (byte method : methods) {
            try (Fixture x = new Fixture(1000, method)) {
                x.search();
                assertTrue(x.expert.searchForPairs(null), "method " + method);
                x.expert.markOligos();
                x.expert.exportOligoList(true);
                x.expert.exportOligoList(false);
                // Only the oligos that results use are left, in the engine's order.
                for (boolean upper : new boolean[] {true, false}) {
                    for (boolean probes : new boolean[] {false, true}) {
                        int[] list = x.list(upper, probes);
                        for (int i = 0; i < count(list); i++) {
                            assertEquals(1, list[5 * i + 4], "use mark, method " + method);
                        }
                    }
                }
                assertSameList(x.list(true, false), x.doc.mUpperOligos, "upper primers " + method);
                assertSameList(x.list(false, false), x.doc.mLowerOligos, "lower primers " + method);
                assertSameList(x.list(true, true), x.doc.mUpperProbes, "upper probes " + method);
                assertSameList(x.list(false, true), x.doc.mLowerProbes, "lower probes " + method);

                x.expert.exportPairList();
                int[] sets = SearchTestSupport.resultSets(x.expert);
                Pair[] pairs = x.doc.mPairs;
                assertNotNull(pairs);
                assertEquals(sets.length / 8, pairs.length);
                for (int i = 0; i < pairs.length; i++) {
                    Pair p = pairs[i];
                    assertMember(x.doc.mUpperOligos, sets[8 * i + 1], p.upper);
                    assertMember(x.doc.mLowerOligos, sets[8 * i + 2], p.lower);
                    assertEquals(sets[8 * i + 5], p.score);
                    assertEquals(sets[8 * i + 6], p.gc);
                    assertEquals(p.lower.pos + (p.lower.len & 0xff) - p.upper.pos, p.productLength);
                    assertTrue(p.annealingTemp > 300 && p.annealingTemp < 750, "annealing " + p.annealingTemp);
                    if (method == Parameters.METHOD_COMPATIBLE_PAIRS) {
                        assertEquals(Pair.class, p.getClass());
                    } else if (method == Parameters.METHOD_NESTED_PRIMERS) {
                        // The inner primers come from the probe lists.
                        Quadruple q = (Quadruple) p;
                        assertMember(x.doc.mUpperProbes, sets[8 * i + 3], q.innerUpper);
                        assertMember(x.doc.mLowerProbes, sets[8 * i + 4], q.innerLower);
                        assertEquals(q.innerLower.pos + (q.innerLower.len & 0xff) - q.innerUpper.pos,
                                     q.innerProductLength);
                    } else {
                        Triple t = (Triple) p;
                        int probePos = t.probeUpper ? sets[8 * i + 3] : sets[8 * i + 4];
                        assertMember(t.probeUpper ? x.doc.mUpperProbes : x.doc.mLowerProbes, probePos, t.probe);
                    }
                }

                Oligo best = x.expert.exportBest(true);
                assertNotNull(best);
                for (Oligo o : x.doc.mUpperOligos) {
                    assertTrue(o.score <= best.score);
                }
                x.expert.exportStatistics(true);
                assertTrue(x.doc.mCheckedUpperOligos > 0);
                x.expert.exportSetSearchStatistics();
                assertTrue(x.doc.mCheckedSets > 0);
                x.expert.cleanup(true);
                x.expert.cleanup(false);
                x.expert.cleanup();
                x.expert.exportPairList();
                assertNull(x.doc.mPairs);
                assertNull(x.expert.exportBest(true));
            }
        }
    }

    @Test
    void importKeepsPositionThenLengthOrderAndNestedProbesJoinThePrimers() {
        try (Fixture x = new Fixture(1000, Parameters.METHOD_NESTED_PRIMERS)) {
            x.setUp();
            x.doc.mUpperOligos = new Oligo[] {oligo(30, 20), oligo(10, 22), oligo(10, 18)};
            x.doc.mUpperProbes = new Oligo[] {oligo(20, 20), oligo(5, 20)};
            x.expert.importOligoList(true);
            int[] list = x.list(true, false);
            int[][] expected = {{5, 20}, {10, 18}, {10, 22}, {20, 20}, {30, 20}};
            assertEquals(expected.length, count(list));
            for (int i = 0; i < expected.length; i++) {
                assertEquals(expected[i][0], list[5 * i]);
                assertEquals(expected[i][1], list[5 * i + 1]);
            }
            // A null array skips its pass: the lower lists are untouched.
            x.expert.importOligoList(false);
            assertNull(x.list(false, false));
        }
    }

    @Test
    void setListKeepsTheArrayOrderAndSkipsWhatIsNotAnOligoOfTheTemplate() {
        try (Fixture x = new Fixture(1000, Parameters.METHOD_HYBRIDIZATION)) {
            x.setUp();
            Object[] in = {
                oligo(300, 20), null, oligo(100, 20), "not an oligo", oligo(-5, 20), oligo(990, 20),
                oligo(100, 0), oligo(800, -1), oligo(200, 200),
            };
            x.expert.setOligoList(in, true);
            int[] list = x.list(true, true);  // hybridization: the probe list
            assertEquals(3, count(list));
            assertEquals(300, list[0]);
            assertEquals(100, list[5]);
            assertEquals(200, list[10]);
            assertEquals(200, list[11]);  // 200 letters, read from a negative byte
            x.expert.setOligoList(null, true);
            assertNull(x.list(true, true));
        }
    }

    @Test
    void exportsWithoutUsedOligosGiveNullAndTheBestPrefersThePrimer() {
        try (Fixture x = new Fixture(1000, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.setUp();
            x.expert.setOligoList(new Object[] {oligo(100, 20), oligo(200, 20)}, true);
            x.expert.markOligos();
            x.expert.exportOligoList(true);
            assertNull(x.doc.mUpperOligos);
            assertEquals(0, count(x.list(true, false)));
        }
        try (Fixture x = new Fixture(1000, Parameters.METHOD_TAQMAN)) {
            x.setUp();
            // Oligos made on request carry their scores; a probe as good as the best primer loses the tie.
            int a = x.expert.createOligo(1, 100, 20, true, true, false);
            int b = x.expert.createOligo(2, 400, 24, true, false, false);
            assertTrue(a >= 0 && b >= 0);
            int[] primers = x.list(true, false);
            int[] probes = x.list(true, true);
            Oligo best = x.expert.exportBest(true);
            assertNotNull(best);
            assertEquals(probes[2] > primers[2] ? 400 : 100, best.pos);
            assertEquals(0, best.beacon);
        }
    }

    @Test
    void siRNAExportsTheAntisenseStrandsAsLowerProbes() {
        try (Fixture x = new Fixture(1000, Parameters.METHOD_SIRNA)) {
            x.setUp();
            x.expert.setOligoList(new Object[] {oligo(100, 21), oligo(400, 21)}, true);
            x.expert.exportOligoList(true);
            assertNull(x.doc.mUpperOligos);
            Oligo[] sense = x.doc.mUpperProbes;
            Oligo[] antisense = x.doc.mLowerProbes;
            assertEquals(2, sense.length);
            assertEquals(2, antisense.length);
            for (int i = 0; i < 2; i++) {
                assertEquals(sense[i].pos, antisense[i].pos);
                assertEquals(21, antisense[i].len);
                assertEquals(0, antisense[i].beacon);
                assertEquals(sense[i].internalStability, antisense[i].internalStability);
                assertTrue(antisense[i].tm > 400 && antisense[i].tm < 800, "Tm x 10 " + antisense[i].tm);
            }
        }
    }

    @Test
    void partnerResultsExportANullSavedSide() {
        try (Fixture x = new Fixture(1300, Parameters.METHOD_COMPATIBLE_WITH_FORWARD)) {
            x.doc.mForwardPrimer = PairSearchTest.saved(1000, 20, true);
            x.search();
            assertTrue(x.expert.searchForPairs(null));
            x.expert.markOligos();
            x.expert.exportOligoList(true);
            x.expert.exportOligoList(false);
            x.expert.exportPairList();
            assertTrue(x.doc.mPairs.length > 0);
            for (Pair p : x.doc.mPairs) {
                assertNull(p.upper);
                assertNotNull(p.lower);
                assertEquals(p.lower.pos + (p.lower.len & 0xff) - 1000, p.productLength);
                assertTrue(p.annealingTemp > 300 && p.annealingTemp < 750);
            }
        }
    }

    @Test
    void resultsWhoseOligosWereCleanedUpAreSkipped() {
        try (Fixture x = new Fixture(1300, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.search();
            assertTrue(x.expert.searchForPairs(null));
            x.expert.markOligos();
            x.expert.exportOligoList(true);
            x.expert.exportOligoList(false);
            x.expert.cleanup(true);  // the results still name the deleted upper primers
            x.expert.exportPairList();
            assertNotNull(x.doc.mPairs);
            assertEquals(0, x.doc.mPairs.length);
            x.expert.exportOligoList(true);
            assertNull(x.doc.mUpperOligos);
        }
    }

    @Test
    void anExportInterruptedFromAnotherThreadLeavesNull() throws Exception {
        try (Fixture x = new Fixture(3000, Parameters.METHOD_SEQUENCING)) {
            x.setUp();
            Object[] many = new Object[200000];
            for (int i = 0; i < many.length; i++) {
                many[i] = oligo(i % 2900, 20);
            }
            x.expert.setOligoList(many, true);
            // Interrupted before it starts: nothing is built.
            x.expert.interrupt(SequenceDocument.INTERRUPT_EXPORT);
            x.expert.exportOligoList(true);
            assertNull(x.doc.mUpperOligos);
            x.expert.reset(SequenceDocument.INTERRUPT_EXPORT);

            boolean stopped = false;
            for (int attempt = 0; attempt < 5 && !stopped; attempt++) {
                x.doc.mUpperOligos = new Oligo[0];
                CountDownLatch started = new CountDownLatch(1);
                Thread interrupter = new Thread(() -> {
                    try {
                        started.await();
                        Thread.sleep(5);
                    } catch (InterruptedException e) {
                        Thread.currentThread().interrupt();
                    }
                    x.expert.interrupt(SequenceDocument.INTERRUPT_EXPORT);
                });
                interrupter.start();
                started.countDown();
                x.expert.exportOligoList(true);
                interrupter.join();
                stopped = x.doc.mUpperOligos == null;
                x.expert.reset(SequenceDocument.INTERRUPT_EXPORT);
            }
            assertTrue(stopped, "the export saw the interrupt");
            x.expert.exportOligoList(true);
            assertEquals(many.length, x.doc.mUpperOligos.length);
        }
    }

    @Test
    void noEngineOrDocumentIsLeftAlone() {
        SearchExpert detached = new SearchExpert(null);
        detached.setOligoList(new Object[] {oligo(1, 20)}, true);
        detached.importOligoList(true);
        detached.exportOligoList(true);
        detached.exportPairList();
        assertNull(detached.exportBest(true));
        detached.initDBImport();
        detached.finalizeDBImport(null, null, null);
        assertEquals(-1, detached.createOligo(1, 10, 20, true, true, false));
    }
}
