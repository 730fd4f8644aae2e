import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The database import through JNI: oligos and combinations made on request, rescored and exported. */
class DatabaseImportTest {
    static final String PLASMID = SearchExpertOligoSearchTest.PLASMID;

    static SearchExpertExportTest.Fixture fixture(byte method) {
        return new SearchExpertExportTest.Fixture(1500, method);
    }

    /** Other files: two sequences made of pieces of the plasmid, so that some oligos prime in them. */
    static SetReader reader() {
        byte[] a = PLASMID.substring(100, 700).getBytes(StandardCharsets.US_ASCII);
        byte[] b = PLASMID.substring(2000, 2600).getBytes(StandardCharsets.US_ASCII);
        return new SetReader(new byte[][][] {{a}, {b}}, 40, 1);
    }

    static void assertScores(Oligo[] oligos) {
        assertNotNull(oligos);
        for (Oligo o : oligos) {
            assertTrue(o.score >= 0 && o.score <= 1000, "per mille " + o.score);
        }
    }

    @Test
    void pairsAreScoredAndExportedWithTheDocumentsObjects() {
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.expert.initDBImport();
            int u1 = x.expert.createOligo(11, 100, 20, true, true, false);
            int u2 = x.expert.createOligo(12, 300, 22, true, true, false);
            int l1 = x.expert.createOligo(13, 500, 20, false, true, false);
            assertEquals(-1, x.expert.createOligo(14, 1490, 20, false, true, false));
            x.expert.createAssociation(u1, l1, -1, -1);
            x.expert.createAssociation(u2, l1, -1, -1);
            x.expert.createAssociation(u1, 99, -1, -1);  // no such record: nothing made
            ProgressRecorder progress = new ProgressRecorder();
            x.expert.finalizeDBImport(progress, null, null);

            assertScores(x.doc.mUpperOligos);
            assertEquals(2, x.doc.mUpperOligos.length);
            assertEquals(1, x.doc.mLowerOligos.length);
            assertNull(x.doc.mUpperProbes);
            assertNull(x.doc.mLowerProbes);
            Pair[] pairs = x.doc.mPairs;
            assertEquals(2, pairs.length);
            assertSame(x.doc.mUpperOligos[0], pairs[0].upper);
            assertSame(x.doc.mUpperOligos[1], pairs[1].upper);
            assertSame(x.doc.mLowerOligos[0], pairs[0].lower);
            assertEquals(420, pairs[0].productLength);
            assertEquals(220, pairs[1].productLength);
            for (Pair p : pairs) {
                assertTrue(p.gc > 200 && p.gc < 800, "GC per mille " + p.gc);
                assertTrue(p.score >= 0 && p.score <= 1000);
            }
            // The four lists report 550 .. 700 in order (empty ones too), then the combinations.
            List<Integer> values = new ArrayList<>();
            for (int[] call : progress.calls) {
                assertEquals(0, call[0]);
                values.add(call[1]);
            }
            assertEquals(List.of(550, 600, 650, 700), values);
        }
    }

    @Test
    void triplesTakeTheUpperProbeAndQuadruplesNeedBothInnerPrimers() {
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_TAQMAN)) {
            x.expert.initDBImport();
            int u = x.expert.createOligo(1, 100, 20, true, true, false);
            int l = x.expert.createOligo(2, 400, 20, false, true, false);
            int up = x.expert.createOligo(3, 200, 24, true, false, false);
            int lp = x.expert.createOligo(4, 260, 24, false, false, false);
            x.expert.createAssociation(u, l, up, lp);
            x.expert.createAssociation(u, l, -1, lp);
            x.expert.finalizeDBImport(null, null, null);
            Pair[] results = x.doc.mPairs;
            assertEquals(2, results.length);
            Triple both = (Triple) results[0];
            assertTrue(both.probeUpper);
            assertSame(x.doc.mUpperProbes[0], both.probe);
            Triple lower = (Triple) results[1];
            assertTrue(!lower.probeUpper);
            assertSame(x.doc.mLowerProbes[0], lower.probe);
            assertEquals(both.gc, lower.gc);
        }
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_NESTED_PRIMERS)) {
            x.expert.initDBImport();
            int u = x.expert.createOligo(1, 100, 20, true, true, false);
            int l = x.expert.createOligo(2, 600, 20, false, true, false);
            int iu = x.expert.createOligo(3, 200, 20, true, false, false);
            int il = x.expert.createOligo(4, 450, 20, false, false, false);
            x.expert.createAssociation(u, l, iu, il);
            x.expert.createAssociation(u, l, iu, -1);
            x.expert.finalizeDBImport(null, null, null);
            Pair[] results = x.doc.mPairs;
            assertEquals(2, results.length);
            Quadruple full = (Quadruple) results[0];
            assertSame(x.doc.mUpperProbes[0], full.innerUpper);
            assertSame(x.doc.mLowerProbes[0], full.innerLower);
            assertEquals(520, full.productLength);
            assertEquals(270, full.innerProductLength);
            assertTrue(full.innerGC > 200 && full.innerGC < 800);
            assertTrue(full.innerAnnealingTemp > 300 && full.innerAnnealingTemp < 750);
            Quadruple half = (Quadruple) results[1];
            assertNull(half.innerLower);
            assertEquals(0, half.score);
            assertEquals(0, half.innerGC);
            assertEquals(0, half.innerProductLength);
            assertEquals(0, half.innerAnnealingTemp);
        }
    }

    @Test
    void otherFilesAndConsensusReadersRescoreTheLists() {
        int[] plain;
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.doc.mParameters.mSubsearches[Parameters.SRCH_CONTINUE_IN_OTHER_FILES] = true;
            x.expert.initDBImport();
            // 150 lies in the first other sequence: it primes there and loses its share.
            x.expert.createOligo(1, 150, 20, true, true, false);
            x.expert.createOligo(2, 1200, 20, true, true, false);
            ProgressRecorder progress = new ProgressRecorder();
            x.expert.finalizeDBImport(progress, reader(), null);
            assertScores(x.doc.mUpperOligos);
            plain = new int[] {x.doc.mUpperOligos[0].score, x.doc.mUpperOligos[1].score};
            assertTrue(progress.calls.size() >= 4);
        }
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.doc.mParameters.mSubsearches[Parameters.SRCH_CONSENSUS_PRIMERS] = true;
            x.expert.initDBImport();
            int u = x.expert.createOligo(1, 150, 20, true, true, false);
            int l = x.expert.createOligo(2, 600, 20, false, true, false);
            x.expert.createAssociation(u, l, -1, -1);
            x.expert.finalizeDBImport(null, null, reader());
            assertScores(x.doc.mUpperOligos);
            ConsensusOligo c = (ConsensusOligo) x.doc.mUpperOligos[0];
            assertNotNull(c.alignments);
            assertEquals(3, c.alignments.length);  // the oligo's own line and one per sequence
            assertSame(c, x.doc.mPairs[0].upper);
        }
        assertTrue(plain[0] >= 0 && plain[1] >= 0);
    }

    @Test
    void anInterruptFromAnotherThreadEndsTheImportAtTheNextList() {
        try (SearchExpertExportTest.Fixture x = fixture(Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.expert.initDBImport();
            int u = x.expert.createOligo(1, 100, 20, true, true, false);
            int l = x.expert.createOligo(2, 500, 20, false, true, false);
            x.expert.createAssociation(u, l, -1, -1);
            x.doc.mLowerOligos = new Oligo[0];
            x.doc.mPairs = new Pair[0];
            Object listener = new Object() {
                @SuppressWarnings("unused")
                public void updateProgress(int stage, int value, int extra) {
                    Thread t = new Thread(() -> x.expert.interrupt(SequenceDocument.INTERRUPT_SEARCH));
                    t.start();
                    try {
                        t.join();
                    } catch (InterruptedException e) {
                        Thread.currentThread().interrupt();
                    }
                }
            };
            x.expert.finalizeDBImport(listener, null, null);
            assertNotNull(x.doc.mUpperOligos);
            assertEquals(0, x.doc.mLowerOligos.length);  // not reached
            assertEquals(0, x.doc.mPairs.length);
            // While interrupted, finalize does nothing at all.
            x.doc.mUpperOligos = null;
            x.expert.finalizeDBImport(null, null, null);
            assertNull(x.doc.mUpperOligos);
            x.expert.reset();
        }
    }
}
