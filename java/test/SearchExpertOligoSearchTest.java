import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicBoolean;
import org.junit.jupiter.api.Test;

/** The oligo search and single-oligo scoring through JNI, on the example plasmid. */
class SearchExpertOligoSearchTest {
    static final String PLASMID = readPlasmid();

    static String readPlasmid() {
        try {
            String dir = System.getenv("TAVREL_EXAMPLES");
            Path path = Paths.get(dir == null ? "examples" : dir, "NC_005816.fa");
            StringBuilder sb = new StringBuilder();
            for (String line : Files.readAllLines(path, StandardCharsets.US_ASCII)) {
                if (!line.startsWith(">")) {
                    sb.append(line.trim());
                }
            }
            return sb.toString();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** An engine over the first `length` letters of the plasmid, set up for `method`. */
    static final class Fixture implements AutoCloseable {
        final SequenceDocument doc;
        final SequenceData data;
        final SearchExpert expert;

        Fixture(int length, byte method) {
            doc = new SequenceDocument(PLASMID.substring(0, length).getBytes(StandardCharsets.US_ASCII), false);
            doc.mParameters.mSearchMethod = method;
            Parameters p = doc.mParameters;
            p.mSubsearches[Parameters.SRCH_TM_LIMITS] = true;
            p.mSubsearches[Parameters.SRCH_3_END_STABILITY] = true;
            p.mSubsearches[Parameters.SRCH_DUPLEX_FREE_OLIGOS] = true;
            p.mSubsearches[Parameters.SRCH_HAIRPIN_FREE_OLIGOS] = true;
            p.mSubsearches[Parameters.SRCH_MONO_DI_NUCLEOTIDE_REPEATS] = true;
            p.mSaltConc = Calculator.calculateSaltConc(50.0f, 1.5f);
            p.mLogSaltConc = Calculator.calculateLogSaltConc(p.mSaltConc);
            p.mLnConc = Calculator.calculateLnConc(250000.0f);
            doc.mInternalStability = stabilityGraph(doc.mSequence);
            data = new SequenceData(doc);
            data.createSearchExpert();
            expert = new SearchExpert(data);
        }

        void setUp() {
            expert.setup(true);
            expert.setAdjustableParams(true);
            expert.setAdjustableParams(false);
        }

        int[] list(boolean upper, boolean probes) {
            return SearchTestSupport.oligoList(expert, upper, probes);
        }

        @Override
        public void close() {
            data.destroySearchExpert();
        }
    }

    static GraphDescr stabilityGraph(byte[] sequence) {
        GraphDescr graph = new GraphDescr(5, new short[sequence.length]);
        SequenceDocument doc = new SequenceDocument(sequence, false);
        SequenceData data = new SequenceData(doc);
        data.createGraphDescrInitializer();
        GraphDescrInitializer.computeStabilityValues(graph, data, 25.0f);
        data.destroyGraphDescrInitializer();
        return graph;
    }

    static int count(int[] list) {
        return list == null ? 0 : list.length / 5;
    }

    @Test
    void everyMethodOnEachStrand() {
        byte[] methods = {
            Parameters.METHOD_COMPATIBLE_PAIRS, Parameters.METHOD_COMPATIBLE_WITH_FORWARD,
            Parameters.METHOD_COMPATIBLE_WITH_REVERSE, Parameters.METHOD_TAQMAN,
            Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_UPPER, Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_LOWER,
            Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS, Parameters.METHOD_BEACONS,
            Parameters.METHOD_NESTED_PRIMERS, Parameters.METHOD_SEQUENCING, Parameters.METHOD_HYBRIDIZATION,
            Parameters.METHOD_SIRNA,
        };
        for (byte method : methods) {
            try (Fixture x = new Fixture(1200, method)) {
                if (method == Parameters.METHOD_BEACONS) {
                    x.doc.mParameters.mConstrBeaconProbe = true;
                    x.doc.mParameters.m5BeaconProbe = "CGCGATC";
                    x.doc.mParameters.m3BeaconProbe = "GATCGCG";
                }
                x.setUp();
                for (boolean upper : new boolean[] {true, false}) {
                    boolean found = x.expert.searchForOligonucleotides(upper, null, null, null);
                    assertEquals(found, x.expert.success(upper), "method " + method);
                    boolean probeSide = method >= Parameters.METHOD_HYBRIDIZATION
                            || method == Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS;
                    int[] results = x.list(upper, probeSide);
                    assertNotNull(results, "method " + method);
                    if (method != Parameters.METHOD_BEACONS && method != Parameters.METHOD_SIRNA) {
                        assertTrue(count(results) > 0, "method " + method + " upper " + upper);
                    }
                    for (int i = 0; i < count(results); i++) {
                        int score = results[5 * i + 2];
                        assertTrue(score >= 0 && score <= 1000, "score " + score);
                        assertTrue(results[5 * i] >= 0 && results[5 * i] + results[5 * i + 1] <= 1200);
                    }
                    if (method == Parameters.METHOD_SEQUENCING || method == Parameters.METHOD_HYBRIDIZATION) {
                        for (int i = 1; i < count(results); i++) {
                            assertTrue(results[5 * i] > results[5 * (i - 1)], "one oligo per start");
                        }
                    }
                }
            }
        }
    }

    @Test
    void progressRunsFromZeroToAThousandInOrder() {
        try (Fixture x = new Fixture(2000, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.setUp();
            ProgressRecorder recorder = new ProgressRecorder();
            assertTrue(x.expert.searchForOligonucleotides(false, recorder, null, null));
            List<int[]> calls = recorder.calls;
            assertTrue(calls.size() > 10);
            assertEquals(0, calls.get(0)[1]);
            int previous = -1;
            for (int[] call : calls) {
                assertEquals(1, call[0], "stage code is the strand flag");
                assertTrue(call[1] >= previous, "progress never goes back");
                previous = call[1];
            }
            int[] last = calls.get(calls.size() - 1);
            assertEquals(1000, last[1]);
            assertEquals(count(x.list(false, false)), last[2]);
        }
    }

    @Test
    void selectModeOffReexaminesTheList() {
        try (Fixture x = new Fixture(1500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.setUp();
            x.expert.searchForOligonucleotides(true, null, null, null);
            int[] before = x.list(true, false);
            x.doc.mParameters.mSelectMode = false;
            ((StrandSearchParameters) x.doc.mUpperStrandSearchParamsRef).mTmRange = 1.0f;
            x.setUp();
            x.expert.searchForOligonucleotides(true, null, null, null);
            int[] after = x.list(true, false);
            List<Integer> expected = new ArrayList<>();
            for (int i = 0; i < count(before); i++) {
                int tm = before[5 * i + 3];
                if (tm >= 590 && tm <= 610) {
                    expected.add(before[5 * i]);
                }
            }
            assertEquals(expected.size(), count(after));
            for (int i = 0; i < count(after); i++) {
                assertEquals((int) expected.get(i), after[5 * i]);
            }
        }
    }

    @Test
    void backgroundModeKeepsTheResultLimit() {
        try (Fixture x = new Fixture(2000, Parameters.METHOD_HYBRIDIZATION)) {
            x.doc.mInBackground = true;
            x.doc.mParameters.mNumOfResultsPerFile = 10;
            x.doc.mParameters.mBatchOligoTm = 60.0f;
            x.setUp();
            assertTrue(x.expert.searchForOligonucleotides(true, null, null, null));
            assertEquals(10, count(x.list(true, true)));
        }
    }

    @Test
    void anInterruptFromAnotherThreadStopsTheSearch() throws Exception {
        try (Fixture x = new Fixture(6000, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.setUp();
            AtomicBoolean sent = new AtomicBoolean();
            List<int[]> after = new ArrayList<>();
            Object listener = new Object() {
                @SuppressWarnings("unused")
                public void updateProgress(int stage, int value, int extra) {
                    if (sent.get()) {
                        after.add(new int[] {stage, value, extra});
                    } else if (value > 100) {
                        Thread t = new Thread(() -> x.expert.interrupt(SequenceDocument.INTERRUPT_SEARCH));
                        t.start();
                        try {
                            t.join();
                        } catch (InterruptedException e) {
                            Thread.currentThread().interrupt();
                        }
                        sent.set(true);
                    }
                }
            };
            x.expert.searchForOligonucleotides(true, listener, null, null);
            assertTrue(sent.get());
            assertTrue(after.isEmpty(), "no report after the interrupt");
            // The list is as the scan left it: found so far, not put on the per-mille scale.
            int[] partial = x.list(true, false);
            assertTrue(count(partial) > 0);
            assertTrue(partial[5 * (count(partial) - 1)] < 5000);
            // Clean-up waits for the reset; then the strand is empty.
            x.expert.cleanup(true);
            assertEquals(count(partial), count(x.list(true, false)));
            x.expert.reset();
            x.expert.cleanup(true);
            assertNull(x.list(true, false));
        }
    }

    @Test
    void otherFileAndConsensusPassesThroughTheReader() {
        String site = PLASMID.substring(400, 1000);
        byte[][][] others = {
            {site.getBytes(StandardCharsets.US_ASCII)},
            {PLASMID.substring(5000, 6000).getBytes(StandardCharsets.US_ASCII)},
            {},
        };
        try (Fixture x = new Fixture(1200, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.doc.mParameters.mSubsearches[Parameters.SRCH_CONTINUE_IN_OTHER_FILES] = true;
            x.setUp();
            SetReader.BUFFER_SIZE = 256;
            SetReader reader = new SetReader(others, 30, 1);
            x.expert.searchForOligonucleotides(true, null, reader, null);
            Map<String, String> s = SearchTestSupport.state(x.expert);
            String[] stats = s.get("U.mOtherFileStats").split(" ");
            assertEquals(6, stats.length);
            int eliminatedByFirst = Integer.parseInt(stats[1]);
            assertTrue(eliminatedByFirst > 0, "oligos of 400..999 prime in the first file");
            int[] kept = x.list(true, false);
            // Entry 2f: oligos left after file f; the empty third file eliminates none.
            assertEquals(0, Integer.parseInt(stats[5]));
            assertEquals(count(kept), Integer.parseInt(stats[4]));
            assertEquals(Integer.parseInt(stats[2]), Integer.parseInt(stats[4]));
            for (int i = 0; i < count(kept); i++) {
                int pos = kept[5 * i];
                assertTrue(pos < 400 || pos + kept[5 * i + 1] > 1000, "eliminated oligo kept at " + pos);
            }
        } finally {
            SetReader.BUFFER_SIZE = 32768;
        }
        try (Fixture x = new Fixture(1200, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.doc.mParameters.mSubsearches[Parameters.SRCH_CONSENSUS_PRIMERS] = true;
            x.setUp();
            byte[][][] alignment = {
                {PLASMID.substring(0, 1200).getBytes(StandardCharsets.US_ASCII)},
                {PLASMID.substring(0, 700).getBytes(StandardCharsets.US_ASCII)},
            };
            SetReader reader = new SetReader(alignment, 30, 1);
            x.expert.searchForOligonucleotides(true, null, null, reader);
            Map<String, String> s = SearchTestSupport.state(x.expert);
            String[] stats = s.get("U.mConsensusPrimerStats").split(" ");
            assertEquals(4, stats.length);
            int[] kept = x.list(true, false);
            assertTrue(count(kept) > 0);
            // The second sequence covers only the first 700 letters: most primers beyond it go.
            assertTrue(Integer.parseInt(stats[3]) > 0);
            int beyond = 0;
            for (int i = 0; i < count(kept); i++) {
                if (kept[5 * i] > 720) {
                    beyond++;
                }
            }
            assertTrue(beyond < Integer.parseInt(stats[3]), "kept beyond the end: " + beyond);
            assertEquals(count(kept), Integer.parseInt(stats[2]));
        }
    }

    @Test
    void oligoScoresAndOligosOnRequest() {
        try (Fixture x = new Fixture(1500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            Parameters p = x.doc.mParameters;
            java.util.Arrays.fill(p.mSubsearches, false);
            p.mSubsearches[Parameters.SRCH_TM_LIMITS] = true;
            p.mMinOligoLength = 18;
            p.mMaxOligoLength = 24;
            byte[] oligo = PLASMID.substring(300, 321).getBytes(StandardCharsets.US_ASCII);
            // The first call sets the engine up for scoring with the document's target Tm. Aimed
            // at the oligo's own Tm (searched in tenths), the oligo of the middle length scores
            // 1000: only the Tm test is on and it costs nothing there.
            short best = 0;
            float bestTm = 0.0f;
            for (int tenths = 500; tenths <= 700; tenths++) {
                x.data.destroySearchExpert();
                x.data.createSearchExpert();
                x.doc.mThresholds.mMedium = tenths / 10.0f;
                short score = x.expert.getOligoScore(oligo, 300, true, true, null, null);
                if (score > best) {
                    best = score;
                    bestTm = tenths / 10.0f;
                }
            }
            assertEquals(1000, best);
            x.data.destroySearchExpert();
            x.data.createSearchExpert();
            x.doc.mThresholds.mMedium = bestTm;
            assertEquals(1000, x.expert.getOligoScore(oligo, 300, true, true, null, null));
            // The strand record chosen by the first call scores the other strand too: after
            // the lower record is given other lengths, a lower-strand call still scores as a
            // fresh engine whose first call is that lower-strand call.
            byte[] lower = new byte[oligo.length];
            for (int i = 0; i < oligo.length; i++) {
                lower[i] = (byte) "TGCA".charAt("ACGT".indexOf(oligo[oligo.length - 1 - i]));
            }
            x.data.destroySearchExpert();
            x.data.createSearchExpert();
            short freshLower = x.expert.getOligoScore(lower, 300, false, true, null, null);
            x.data.destroySearchExpert();
            x.data.createSearchExpert();
            assertEquals(1000, x.expert.getOligoScore(oligo, 300, true, true, null, null));
            StrandSearchParameters other = (StrandSearchParameters) x.doc.mLowerStrandSearchParamsRef;
            other.mMinOligoLength = 30;
            other.mMaxOligoLength = 40;
            x.expert.setAdjustableParams(false);
            assertEquals(freshLower, x.expert.getOligoScore(lower, 300, false, true, null, null));
            assertTrue(freshLower > 0);
            // A negative or zero raw score gives 0, never less.
            // (40 letters: the length term and the Tm term are both below zero, so nothing adds.)
            byte[] poor = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA".getBytes(StandardCharsets.US_ASCII);
            assertEquals(0, x.expert.getOligoScore(poor, 300, true, true, null, null));
            int index = x.expert.createOligo(41, 300, 21, true, true, false);
            assertEquals(0, index);
            assertEquals(-1, x.expert.createOligo(42, 1490, 21, true, true, false));
            assertEquals(1, count(x.list(true, false)));
        }
    }
}
