import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import org.junit.jupiter.api.Test;

/** The typical request of the application, through the pair search, for every method. */
class PairSearchTest {
    static final String PLASMID = SearchExpertOligoSearchTest.PLASMID;
    static final int KIND = 0, UPPER = 1, LOWER = 2, UPPER_PROBE = 3, LOWER_PROBE = 4, SCORE = 5, GC = 6;

    static SearchExpertOligoSearchTest.Fixture searched(int length, byte method) {
        SearchExpertOligoSearchTest.Fixture x = new SearchExpertOligoSearchTest.Fixture(length, method);
        // A narrow Tm band and lengths keep the lists, and so the pair search, small.
        for (Object o : new Object[] {x.doc.mUpperStrandSearchParamsRef, x.doc.mLowerStrandSearchParamsRef}) {
            StrandSearchParameters strand = (StrandSearchParameters) o;
            strand.mTmRange = 1.0f;
            strand.mMinOligoLength = 20;
            strand.mMaxOligoLength = 22;
        }
        if (method == Parameters.METHOD_BEACONS) {
            x.doc.mParameters.mConstrBeaconProbe = true;
            x.doc.mParameters.m5BeaconProbe = "CGCGATC";
            x.doc.mParameters.m3BeaconProbe = "GATCGCG";
        }
        return x;
    }

    static void oligoSearch(SearchExpertOligoSearchTest.Fixture x) {
        x.setUp();
        x.expert.setMplxParams();
        x.expert.searchForOligonucleotides(true, null, null, null);
        x.expert.searchForOligonucleotides(false, null, null, null);
    }

    static int count(int[] sets) {
        return sets == null ? 0 : sets.length / 8;
    }

    static SavedOligo saved(int start, int length, boolean upper) {
        String site = PLASMID.substring(start, start + length);
        if (!upper) {
            StringBuilder sb = new StringBuilder();
            for (int i = site.length() - 1; i >= 0; --i) {
                sb.append("TGCA".charAt("ACGT".indexOf(site.charAt(i))));
            }
            site = sb.toString();
        }
        return new SavedOligo(site.getBytes(StandardCharsets.US_ASCII), start, (short) 900);
    }

    @Test
    void primerPairsWithProgressOnStageTwo() {
        try (SearchExpertOligoSearchTest.Fixture x = searched(3000, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            oligoSearch(x);
            ProgressRecorder recorder = new ProgressRecorder();
            assertTrue(x.expert.searchForPairs(recorder));
            int[] sets = SearchTestSupport.resultSets(x.expert);
            assertTrue(count(sets) > 0);
            assertTrue(count(sets) <= x.doc.mParameters.mMaxPair);
            for (int i = 0; i < count(sets); i++) {
                assertEquals(0, sets[8 * i + KIND]);
                int u = sets[8 * i + UPPER];
                int l = sets[8 * i + LOWER];
                assertTrue(l > u, "lower after upper");
                assertTrue(sets[8 * i + SCORE] > 0);
                int gc = sets[8 * i + GC];
                assertTrue(gc > 0 && gc < 1000, "GC x 10 " + gc);
            }
            assertFalse(recorder.calls.isEmpty());
            for (int[] call : recorder.calls) {
                assertEquals(2, call[0]);
            }
            x.expert.cleanup();
            assertEquals(0, count(SearchTestSupport.resultSets(x.expert)));
        }
    }

    @Test
    void everyMethodFindsItsCombinations() {
        byte[] methods = {
            Parameters.METHOD_NESTED_PRIMERS, Parameters.METHOD_TAQMAN, Parameters.METHOD_BEACONS,
            Parameters.METHOD_COMPATIBLE_WITH_FORWARD, Parameters.METHOD_COMPATIBLE_WITH_REVERSE,
            Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_UPPER, Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_LOWER,
            Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS,
        };
        for (byte method : methods) {
            try (SearchExpertOligoSearchTest.Fixture x = searched(method == Parameters.METHOD_NESTED_PRIMERS ? 900 : 1300, method)) {
                x.doc.mForwardPrimer = saved(1000, 20, true);
                x.doc.mReversePrimer = saved(1180, 20, false);
                x.doc.mUpperOligo = saved(1080, 24, true);
                x.doc.mLowerOligo = saved(1080, 24, false);
                if (method == Parameters.METHOD_NESTED_PRIMERS) {
                    x.doc.mRanges.mMaxProdLen = 400;
                }
                oligoSearch(x);
                ProgressRecorder recorder = new ProgressRecorder();
                boolean found = x.expert.searchForPairs(recorder);
                int[] sets = SearchTestSupport.resultSets(x.expert);
                assertNotNull(sets, "method " + method);
                assertEquals(found, count(sets) > 0, "method " + method);
                if (method != Parameters.METHOD_BEACONS
                        && method != Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS) {
                    assertTrue(found, "method " + method);
                }
                for (int i = 0; i < count(sets); i++) {
                    int k = 8 * i;
                    switch (method) {
                        case Parameters.METHOD_NESTED_PRIMERS:
                            assertTrue(sets[k + UPPER] < sets[k + UPPER_PROBE]);
                            assertTrue(sets[k + LOWER_PROBE] < sets[k + LOWER]);
                            break;
                        case Parameters.METHOD_COMPATIBLE_WITH_FORWARD:
                            assertEquals(-1, sets[k + UPPER]);
                            assertTrue(sets[k + LOWER] > 1000);
                            break;
                        case Parameters.METHOD_COMPATIBLE_WITH_REVERSE:
                            assertEquals(-1, sets[k + LOWER]);
                            assertTrue(sets[k + UPPER] < 1180);
                            break;
                        case Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_UPPER:
                        case Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_LOWER:
                            assertTrue(sets[k + UPPER] + 18 <= 1080 && sets[k + LOWER] > 1080 + 24);
                            break;
                        case Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS:
                            int probe = Math.max(sets[k + UPPER_PROBE], sets[k + LOWER_PROBE]);
                            assertTrue(probe >= 1020 && probe < 1180, "probe at " + probe);
                            break;
                        default:
                            int p = Math.max(sets[k + UPPER_PROBE], sets[k + LOWER_PROBE]);
                            assertTrue(p > sets[k + UPPER] && p < sets[k + LOWER], "probe between primers");
                            break;
                    }
                }
                int[] last = recorder.calls.isEmpty() ? null : recorder.calls.get(recorder.calls.size() - 1);
                if (method == Parameters.METHOD_TAQMAN || method == Parameters.METHOD_BEACONS
                        || method == Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_UPPER
                        || method == Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_LOWER
                        || method == Parameters.METHOD_TAQMAN_COMPATIBLE_WITH_SELECTED_PRIMERS) {
                    assertNotNull(last, "final progress call, method " + method);
                    assertEquals(1000, last[1]);
                    assertEquals(count(sets), last[2]);
                }
            }
        }
    }

    @Test
    void coverModeAlternatesUntilTheRegionIsCovered() {
        for (boolean overlapping : new boolean[] {true, false}) {
            try (SearchExpertOligoSearchTest.Fixture x = searched(2500, Parameters.METHOD_COMPATIBLE_PAIRS)) {
                x.doc.mParameters.mCover = true;
                x.doc.mParameters.mOverlappingProducts = overlapping;
                x.doc.mParameters.mGap = 60;
                x.doc.mParameters.mMaxPair = 200;
                x.doc.mRanges.mUseSelReg = true;
                x.doc.mSelectedRegion = new int[] {800, 1600};
                x.setUp();
                x.expert.setMplxParams();
                boolean covered = false;
                for (int round = 0; round < 8 && !covered; round++) {
                    x.expert.searchForOligonucleotides(true, null, null, null);
                    x.expert.searchForOligonucleotides(false, null, null, null);
                    covered = x.expert.searchForPairs(null);
                }
                // Gap cover closes the region; overlapping cover answers true only once the
                // products cover it exactly, which the oligos at hand may never allow.
                if (!overlapping) {
                    assertTrue(covered);
                }
                assertTrue(count(SearchTestSupport.resultSets(x.expert)) > 1, "overlapping " + overlapping);
            }
        }
    }

    @Test
    void anInterruptFromAnotherThreadStopsThePairSearch() {
        try (SearchExpertOligoSearchTest.Fixture x = searched(6000, Parameters.METHOD_COMPATIBLE_PAIRS)) {
            x.doc.mRanges.mMaxProdLen = 2000;
            oligoSearch(x);
            AtomicBoolean sent = new AtomicBoolean();
            List<int[]> after = new ArrayList<>();
            Object listener = new Object() {
                @SuppressWarnings("unused")
                public void updateProgress(int stage, int value, int extra) {
                    if (sent.get()) {
                        after.add(new int[] {stage, value, extra});
                        return;
                    }
                    Thread t = new Thread(() -> x.expert.interrupt(SequenceDocument.INTERRUPT_SEARCH));
                    t.start();
                    try {
                        t.join();
                    } catch (InterruptedException e) {
                        Thread.currentThread().interrupt();
                    }
                    sent.set(true);
                }
            };
            x.expert.searchForPairs(listener);
            assertTrue(sent.get());
            assertTrue(after.isEmpty());
            x.expert.reset();
        }
    }
}
