import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

class RestrictionTest {
    static byte[] bytes(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static RestrEnzDatabase database(String... sites) {
        Object[] list = new Object[sites.length];
        for (int i = 0; i < sites.length; i++) {
            list[i] = new RestrEnzyme("E" + i, sites[i]);
        }
        return new RestrEnzDatabase(list);
    }

    static RestrSitesSearchExpert searcher(String sequence, RestrEnzDatabase db) {
        SequenceDocument doc = new SequenceDocument(bytes(sequence), false);
        doc.mRestrEnzDatabase = db;
        if (db.mEnd == 0) {
            db.mEnd = sequence.length() - 1;
        }
        RestrSitesSearchExpert expert = new RestrSitesSearchExpert(doc);
        expert.create();
        assertNotEquals(0L, expert.mPeer);
        return expert;
    }

    static void assertStored(RestrEnzDatabase db, int index, int enzyme, int... positions) {
        assertEquals(enzyme, (int) (Integer) db.stored.get(index)[0]);
        assertArrayEquals(positions, (int[]) db.stored.get(index)[1]);
    }

    @Test
    void sitesOfSeveralEnzymesWithProgress() {
        //                         0         1         2
        //                         0123456789012345678901234
        RestrEnzDatabase db = database("G^AATTC", "gaattc", null, "GGTCTC", "AAAAAAAA");
        db.mEnzList[2] = new RestrEnzyme("no site", null);
        RestrSitesSearchExpert expert = searcher("TTGAATTCAGGTCTCAAGAGACCTT", db);
        RestrictionProgressListener listener = new RestrictionProgressListener();
        expert.search(listener);
        assertEquals(2, db.stored.size());
        assertStored(db, 0, 0, 2);
        assertStored(db, 1, 3, 9, 17);  // forward, and GAGACC on the other strand
        assertEquals(5, listener.calls.size());
        int[][] expected = {{20, 1, 0}, {40, 1, 0}, {60, 1, 0}, {80, 3, 0}, {100, 3, 0}};
        for (int i = 0; i < expected.length; i++) {
            assertArrayEquals(expected[i], listener.calls.get(i));
        }
        expert.destroy();
        assertEquals(0L, expert.mPeer);
        expert.destroy();  // a second destroy finds no peer
    }

    @Test
    void circularAndRegionSearches() {
        RestrEnzDatabase db = database("GAATTC");
        db.mLinear = false;
        RestrSitesSearchExpert expert = searcher("ATTCGGGGGA", db);
        expert.search(new RestrictionProgressListener());
        assertEquals(1, db.stored.size());
        assertStored(db, 0, 0, 8);
        expert.destroy();

        db = database("GAATTC");
        RestrSitesSearchExpert linear = searcher("ATTCGGGGGA", db);
        linear.search(new RestrictionProgressListener());
        assertTrue(db.stored.isEmpty());
        linear.destroy();

        db = database("GAATTC");
        db.mEntireSequence = false;
        db.mStart = 1;
        db.mEnd = 19;
        RestrSitesSearchExpert region = searcher("GAATTCAGAATTCAAGAATTCA", db);
        region.search(new RestrictionProgressListener());
        assertStored(db, 0, 0, 6);
        region.destroy();
    }

    @Test
    void limitStopsTheSearchAndTheNextOneResumes() {
        RestrEnzDatabase db = database("GAATTC", "GGATCC", "AAGCTT");
        db.mLimit = true;
        db.mMaxSites = 5;
        RestrSitesSearchExpert expert = searcher("GAATTCGGATCCGAATTCGGATCCGAATTCAAGCTTAAGCTT", db);
        RestrictionProgressListener first = new RestrictionProgressListener();
        expert.search(first);
        assertEquals(1, db.stored.size());
        assertStored(db, 0, 0, 0, 12, 24);
        assertArrayEquals(new int[] {67, 5, 1}, first.calls.get(first.calls.size() - 1));
        RestrictionProgressListener second = new RestrictionProgressListener();
        expert.search(second);
        assertEquals(3, db.stored.size());
        assertStored(db, 1, 1, 6, 18);
        assertStored(db, 2, 2, 30, 36);
        assertArrayEquals(new int[] {100, 7, 0}, second.calls.get(second.calls.size() - 1));
        expert.destroy();
    }

    /** A long search: 2,000,000 random letters and 3,000 enzymes of 6 letters. */
    static RestrSitesSearchExpert longSearch(RestrEnzDatabase[] out) {
        Random random = new Random(11);
        StringBuilder seq = new StringBuilder();
        for (int i = 0; i < 2_000_000; i++) {
            seq.append("ACGT".charAt(random.nextInt(4)));
        }
        String[] sites = new String[3000];
        for (int i = 0; i < sites.length; i++) {
            StringBuilder s = new StringBuilder();
            for (int l = 0; l < 6; l++) {
                s.append("ACGT".charAt(random.nextInt(4)));
            }
            sites[i] = s.toString();
        }
        out[0] = database(sites);
        return searcher(seq.toString(), out[0]);
    }

    /** Records the calls and, at the chosen call, waits until another thread interrupted. */
    static final class InterruptingListener extends RestrictionProgressListener {
        final List<String> events = new ArrayList<>();
        final CountDownLatch reached = new CountDownLatch(1);
        final CountDownLatch interrupted = new CountDownLatch(1);
        final int stopAtProgress;

        InterruptingListener(int stopAtProgress) {
            this.stopAtProgress = stopAtProgress;
        }

        void pause() {
            reached.countDown();
            try {
                assertTrue(interrupted.await(30, TimeUnit.SECONDS));
            } catch (InterruptedException e) {
                throw new AssertionError(e);
            }
        }

        @Override
        public void updateProgress(int percent, int totalSites, boolean limitReached) {
            super.updateProgress(percent, totalSites, limitReached);
            events.add("progress");
            if (calls.size() == stopAtProgress) {
                pause();
            }
        }
    }

    static Thread interrupter(RestrSitesSearchExpert expert, InterruptingListener listener) {
        Thread t = new Thread(() -> {
            try {
                listener.reached.await();
            } catch (InterruptedException e) {
                return;
            }
            expert.interrupt();
            listener.interrupted.countDown();
        });
        t.start();
        return t;
    }

    @Test
    void interruptFromAnotherThreadDuringProgressEndsTheSearch() throws Exception {
        RestrEnzDatabase[] db = new RestrEnzDatabase[1];
        RestrSitesSearchExpert expert = longSearch(db);
        InterruptingListener listener = new InterruptingListener(3);
        Thread other = interrupter(expert, listener);
        expert.search(listener);
        other.join();
        // Nothing after the interrupt: three enzymes done, nothing stored for later ones.
        assertEquals(3, listener.calls.size());
        for (Object[] s : db[0].stored) {
            assertTrue((Integer) s[0] < 3);
        }
        // The flag stays set: a later search does nothing.
        expert.search(listener);
        assertEquals(3, listener.calls.size());
        expert.destroy();
    }

    @Test
    void interruptDuringStoreResultsSkipsThatEnzymesProgress() throws Exception {
        RestrEnzDatabase[] db = new RestrEnzDatabase[1];
        RestrSitesSearchExpert expert = longSearch(db);
        InterruptingListener listener = new InterruptingListener(-1);
        RestrEnzDatabase base = db[0];
        // The database pauses in its third storeResults until the interrupt was sent.
        RestrEnzDatabase pausing = new RestrEnzDatabase(base.mEnzList) {
            @Override
            public void storeResults(int enzymeIndex, int[] positions) {
                super.storeResults(enzymeIndex, positions);
                listener.events.add("store " + enzymeIndex);
                if (stored.size() == 3) {
                    listener.pause();
                }
            }
        };
        pausing.mEnd = base.mEnd;
        ((SequenceDocument) expert.mSequenceDoc).mRestrEnzDatabase = pausing;
        Thread other = interrupter(expert, listener);
        expert.search(listener);
        other.join();
        assertEquals(3, pausing.stored.size());
        assertEquals("store 2", listener.events.get(listener.events.size() - 1));
        assertEquals(2, listener.calls.size());
        expert.destroy();
    }

    @Test
    void interruptWhileRunningStopsEarly() throws Exception {
        RestrEnzDatabase[] db = new RestrEnzDatabase[1];
        RestrSitesSearchExpert expert = longSearch(db);
        RestrictionProgressListener listener = new RestrictionProgressListener() {
            @Override
            public void updateProgress(int percent, int totalSites, boolean limitReached) {
                super.updateProgress(percent, totalSites, limitReached);
                if (calls.size() == 1) {
                    Thread t = new Thread(expert::interrupt);
                    t.start();
                }
            }
        };
        long t0 = System.nanoTime();
        expert.search(listener);
        long elapsedMs = (System.nanoTime() - t0) / 1_000_000;
        assertTrue(listener.calls.size() < 3000, "calls: " + listener.calls.size());
        assertTrue(elapsedMs < 20_000);
        expert.destroy();
    }

    @Test
    void listenerExceptionEndsTheSearchAndReachesTheCaller() {
        RestrEnzDatabase db = database("GAATTC", "GGATCC");
        RestrSitesSearchExpert expert = searcher("GAATTCGGATCC", db);
        RestrictionProgressListener throwing = new RestrictionProgressListener() {
            @Override
            public void updateProgress(int percent, int totalSites, boolean limitReached) {
                super.updateProgress(percent, totalSites, limitReached);
                throw new IllegalStateException("stop");
            }
        };
        IllegalStateException e = org.junit.jupiter.api.Assertions.assertThrows(
            IllegalStateException.class, () -> expert.search(throwing));
        assertEquals("stop", e.getMessage());
        assertEquals(1, throwing.calls.size());
        assertEquals(1, db.stored.size());
        expert.destroy();
    }

    // ---- protein-coding frames ----

    static RestrEnzProtDatabase proteinDatabase() {
        Object[] patterns = new Object[237];
        for (int i = 0; i < patterns.length; i++) {
            patterns[i] = bytes("#");
        }
        return new RestrEnzProtDatabase(patterns);
    }

    static RestrSitesInProtSearchExpert proteinSearcher(String protein, RestrEnzProtDatabase db) {
        SequenceDocument doc = new SequenceDocument(bytes("ACGT"), false);
        doc.mRestrEnzProtDatabase = db;
        RestrSitesInProtSearchExpert expert = new RestrSitesInProtSearchExpert(doc);
        expert.create(bytes(protein));
        assertNotEquals(0L, expert.mPeer);
        return expert;
    }

    @Test
    void proteinPatternsThatAreNotByteArraysMatchNothing() {
        RestrEnzProtDatabase db = proteinDatabase();
        db.mEnzList[0] = null;          // enzyme 0: no usable patterns
        db.mEnzList[1] = "GS";
        db.mEnzList[2] = null;
        db.mEnzList[3] = bytes("GS");   // enzyme 1: a real frame 0 pattern
        db.mEnzList[4] = bytes("WW");
        db.mEnzList[5] = bytes("WW");
        RestrSitesInProtSearchExpert expert = proteinSearcher("MGSKLLLLLLLL", db);
        expert.search(new RestrictionProgressListener());
        assertEquals(1, db.stored.size());
        assertEquals(1, (int) (Integer) db.stored.get(0)[0]);
        assertArrayEquals(new int[] {3}, (int[]) db.stored.get(0)[1]);
        expert.destroy();
    }

    @Test
    void proteinFramePatterns() {
        RestrEnzProtDatabase db = proteinDatabase();
        db.mEnzList[0] = bytes("GS");
        db.mEnzList[1] = bytes("WW");
        db.mEnzList[2] = bytes("WW");
        db.mEnzList[12] = bytes("s");  // enzyme 4: G, R or a stop
        RestrSitesInProtSearchExpert expert = proteinSearcher("MGSKLL-LLLLL", db);
        RestrictionProgressListener listener = new RestrictionProgressListener();
        expert.search(listener);
        assertEquals(2, db.stored.size());
        assertEquals(0, (int) (Integer) db.stored.get(0)[0]);
        assertArrayEquals(new int[] {3}, (int[]) db.stored.get(0)[1]);
        assertEquals(4, (int) (Integer) db.stored.get(1)[0]);
        assertArrayEquals(new int[] {3, 18}, (int[]) db.stored.get(1)[1]);
        assertEquals(79, listener.calls.size());
        assertArrayEquals(new int[] {1, 1, 0}, listener.calls.get(0));
        assertArrayEquals(new int[] {100, 3, 0}, listener.calls.get(78));
        expert.destroy();
        assertEquals(0L, expert.mPeer);
        expert.destroy();
    }

    @Test
    void proteinKindMaskAndLimit() {
        RestrEnzProtDatabase db = proteinDatabase();
        db.mBlunt = db.mOverhang3 = db.mOverhang5 = db.mOdd = false;
        db.mEnzList[0] = bytes("K");
        RestrSitesInProtSearchExpert none = proteinSearcher("KKKKKK", db);
        RestrictionProgressListener quiet = new RestrictionProgressListener();
        none.search(quiet);
        assertTrue(quiet.calls.isEmpty());
        assertTrue(db.stored.isEmpty());
        none.destroy();

        db = proteinDatabase();
        db.mEnzList[0] = bytes("K");   // enzyme 0: 2 sites
        db.mEnzList[6] = bytes("K");   // enzyme 2: brings the total to 4
        db.mLimit = true;
        db.mMaxSites = 3;
        RestrSitesInProtSearchExpert expert = proteinSearcher("KAKLAAAAAA", db);
        RestrictionProgressListener first = new RestrictionProgressListener();
        expert.search(first);
        assertEquals(1, db.stored.size());
        assertArrayEquals(new int[] {4, 3, 1}, first.calls.get(first.calls.size() - 1));
        expert.search(new RestrictionProgressListener());
        assertEquals(2, db.stored.size());
        assertEquals(2, (int) (Integer) db.stored.get(1)[0]);
        expert.destroy();
    }
}
