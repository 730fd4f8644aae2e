import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/**
 * The template's secondary structure through JNI: palindromes, loop stems, the template loop
 * scan and its export and import, each analysis stopped only by its own interrupt bit, and
 * hostile documents and records.
 */
class TemplateStructureTest {
    static final float SALT = 204.9f;  // 50 mM Na+ and 1.5 mM Mg2+ as monovalent equivalent
    static final String ONE_HAIRPIN = "A".repeat(20) + "GGGGGGAAAACCCCCC" + "A".repeat(20);

    final List<SequenceData> peers = new ArrayList<>();
    final int savedMin3 = Parameters.MIN3;

    @AfterEach
    void tearDown() {
        for (SequenceData d : peers) d.destroySearchExpert();
        Parameters.MIN3 = savedMin3;
    }

    /** An engine over the letters, with the conditions of the template analyses. */
    final class Fixture {
        final StructureDocument doc;
        final SequenceData data;
        final SearchExpert expert;

        Fixture(String letters) {
            doc = new StructureDocument(letters.getBytes(StandardCharsets.US_ASCII), false);
            doc.mParameters.mSaltConc = SALT;
            doc.mParameters.mDegrC = 37.0f;
            data = new SequenceData(doc);
            data.createSearchExpert();
            peers.add(data);
            expert = new SearchExpert(data);
        }

        /** {scan start, scan end, count, capacity, template length, window, marked records}. */
        int[] state() {
            return TemplateTestSupport.templateState(expert);
        }
    }

    static List<Integer> range(int from, int to) {
        List<Integer> v = new ArrayList<>();
        for (int i = from; i <= to; i++) v.add(i);
        return v;
    }

    static List<Integer> concat(List<Integer> a, List<Integer> b) {
        List<Integer> v = new ArrayList<>(a);
        v.addAll(b);
        return v;
    }

    static CompactVector sentinel() {
        return new CompactVector(-1, -1);
    }

    @Test
    void palindromesFollowMin3() {
        String t = "AAAAAAGAATTCGGGGGGAAAAGATCGGGGCGGATCCGAAAA";
        Fixture x = new Fixture(t);
        Parameters.MIN3 = 6;
        x.expert.searchForPalindromes();
        CompactVector v = x.doc.mPalindromes;
        assertNotNull(v);
        assertEquals(t.length(), v.size);
        // GAATTC (six letters) and the eight letters of CGGATCCG; GATC is too short.
        List<Integer> expected = concat(range(6, 11), range(30, 37));
        assertEquals(expected.size(), v.count);
        assertEquals(expected, v.setCalls);
        int[] state = x.state();
        assertEquals(0, state[0]);
        assertEquals(t.length() - 1, state[1]);

        Parameters.MIN3 = 5;  // the arm falls to 2: GATC is marked too
        x.expert.searchForPalindromes();
        assertEquals(concat(concat(range(6, 11), range(22, 25)), range(30, 37)), x.doc.mPalindromes.setCalls);

        Fixture none = new Fixture("ACACACACACACACAC");
        none.doc.mPalindromes = sentinel();
        none.expert.searchForPalindromes();
        assertNull(none.doc.mPalindromes);
    }

    @Test
    void loopStemsMarkBothArms() {
        Fixture x = new Fixture(ONE_HAIRPIN);
        x.doc.mParameters.mOligoLength = 20;
        x.doc.mParameters.mLoopLim = -1.0f;
        x.expert.searchForHairpinLoopStems();
        List<Integer> arms = concat(range(20, 25), range(30, 35));
        assertNotNull(x.doc.mHairpinStems);
        assertEquals(ONE_HAIRPIN.length(), x.doc.mHairpinStems.size);
        assertEquals(arms, x.doc.mHairpinStems.setCalls);
        int[] state = x.state();
        assertEquals(0, state[0]);
        assertEquals(ONE_HAIRPIN.length(), state[1]);

        // A window longer than the template is lowered to it: one window, the whole template.
        x.doc.mParameters.mOligoLength = 10000;
        x.expert.searchForHairpinLoopStems();
        assertEquals(arms, x.doc.mHairpinStems.setCalls);

        for (int window : new int[] {0, -20, Integer.MIN_VALUE}) {
            x.doc.mParameters.mOligoLength = window;
            x.doc.mHairpinStems = sentinel();
            x.expert.searchForHairpinLoopStems();
            assertNull(x.doc.mHairpinStems, "window " + window);
        }
        x.doc.mParameters.mOligoLength = 20;
        x.doc.mParameters.mLoopLim = -100.0f;  // nothing that stable
        x.doc.mHairpinStems = sentinel();
        x.expert.searchForHairpinLoopStems();
        assertNull(x.doc.mHairpinStems);
    }

    static Hairpin find(Hairpin[] loops, int pos, int cpos, int len) {
        for (Hairpin h : loops) {
            if (h.pos == pos && h.cpos == cpos && h.len == len) return h;
        }
        return null;
    }

    @Test
    void templateLoopsAreKeptMarkedAndExported() {
        String t = "A".repeat(100) + "GGGGGGAAAACCCCCC" + "A".repeat(100);
        Fixture x = new Fixture(t);
        x.doc.mParameters.mTemplateWindowSize = 40;
        x.expert.searchForHairpinLoopsInTemplate();

        int[] state = x.state();
        assertEquals(0, state[0]);
        assertEquals(t.length(), state[1]);
        assertTrue(state[2] > 0);
        assertEquals(1000, state[3]);
        assertEquals(40, state[5]);

        Hairpin[] loops = x.doc.mLoops;
        assertNotNull(loops);
        assertEquals(state[2], loops.length);
        Hairpin full = find(loops, 100, 115, 6);
        assertNotNull(full);
        assertTrue(full.dG < -4.0f && full.Tm > 37.0f);
        for (Hairpin h : loops) {
            assertNull(h.positions);
            assertTrue(h.dG < x.doc.mParameters.mOK_TemplateLoopDG + 2.0f);
        }
        CompactVector marked = x.doc.mTemplateLoops;
        assertNotNull(marked);
        assertEquals(t.length(), marked.size);
        assertTrue(marked.setCalls.containsAll(concat(range(100, 105), range(110, 115))));
        for (int i : marked.setCalls) assertTrue(i >= 100 && i <= 115 && (i < 106 || i > 109), "bit " + i);

        // A second scan finds the same loops: nothing is added twice.
        x.expert.findHairpinLoopsInTemplate();
        assertEquals(state[2], x.state()[2]);
    }

    @Test
    void findFillsTheEngineOnlyAndExportShowsIt() {
        Fixture x = new Fixture("AAAGGGGGGAAAACCCCCCAAA");
        x.doc.mParameters.mTemplateWindowSize = 500;  // lowered to the template
        CompactVector marks = sentinel();
        Hairpin[] loops = new Hairpin[0];
        x.doc.mTemplateLoops = marks;
        x.doc.mLoops = loops;
        x.expert.findHairpinLoopsInTemplate();
        assertSame(marks, x.doc.mTemplateLoops);
        assertSame(loops, x.doc.mLoops);
        int[] state = x.state();
        assertTrue(state[2] > 0);
        assertEquals(22, state[5]);

        x.expert.exportTemplateLoops();
        assertEquals(state[2], x.doc.mLoops.length);
        assertNotNull(find(x.doc.mLoops, 3, 18, 6));

        Fixture empty = new Fixture("AAAAAAAAAAAAAAAAAAAA");
        empty.doc.mLoops = loops;
        empty.expert.exportTemplateLoops();
        assertNull(empty.doc.mLoops);
    }

    @Test
    void importExportRoundTrip() {
        Fixture x = new Fixture("A".repeat(30));
        Hairpin[] given = {
            new Hairpin(3, 20, (short) 4, (short) 4, -6.5f, 61.25f, null),
            new Hairpin(3, 20, (short) 4, (short) 4, -2.0f, 40.0f, new short[] {3, 6}),  // a duplicate stays
            new Hairpin(-5, 3, (short) 10, (short) 9, -9.0f, 70.0f, null),              // outside the template
            new Hairpin(Integer.MAX_VALUE - 2, Integer.MAX_VALUE, Short.MAX_VALUE, (short) -1, -9.0f, 0f, null),
            new Hairpin(25, 40, (short) 10, (short) 10, -9.0f, Float.NaN, null),
            new Hairpin(12, 10, (short) -3, (short) 2, -9.0f, 1f, null),
        };
        x.doc.mLoops = given;
        x.expert.importTemplateLoops();
        int[] state = x.state();
        assertEquals(given.length, state[2]);
        assertEquals(given.length, state[3]);
        assertEquals(0, state[6]);

        x.doc.mLoops = null;
        x.expert.exportTemplateLoops();
        Hairpin[] back = x.doc.mLoops;
        assertNotNull(back);
        assertEquals(given.length, back.length);
        for (int i = 0; i < given.length; i++) {
            assertEquals(given[i].pos, back[i].pos, "record " + i);
            assertEquals(given[i].cpos, back[i].cpos);
            assertEquals(given[i].len, back[i].len);
            assertEquals(given[i].bp, back[i].bp);
            assertEquals(Float.floatToRawIntBits(given[i].dG), Float.floatToRawIntBits(back[i].dG));
            assertEquals(Float.floatToRawIntBits(given[i].Tm), Float.floatToRawIntBits(back[i].Tm));
            assertNull(back[i].positions);
        }

        // The scan keeps the imported records and marks only the template's letters of them.
        x.expert.searchForHairpinLoopsInTemplate();
        assertEquals(given.length, x.state()[2]);
        // Record 0: 3..6 and 17..20; record 2 from the start: 0..4; record 4 up to the end: 25..29.
        assertEquals(concat(concat(range(0, 6), range(17, 20)), range(25, 29)), x.doc.mTemplateLoops.setCalls);
        assertEquals(given.length, x.doc.mLoops.length);
    }

    @Test
    void importOfNothingLeavesAnEmptyListWithRoom() {
        Fixture x = new Fixture(ONE_HAIRPIN);
        x.doc.mParameters.mTemplateWindowSize = 30;
        for (Hairpin[] nothing : new Hairpin[][] {null, new Hairpin[0], new Hairpin[3]}) {
            x.expert.findHairpinLoopsInTemplate();
            assertTrue(x.state()[2] > 0);
            x.doc.mLoops = nothing;
            x.expert.importTemplateLoops();
            assertEquals(0, x.state()[2]);
            assertEquals(1000, x.state()[3]);
            x.expert.exportTemplateLoops();
            assertNull(x.doc.mLoops);
        }
        // Null elements carry no hairpin; the others are taken in order.
        x.doc.mLoops = new Hairpin[] {null, new Hairpin(1, 9, (short) 2, (short) 2, -5f, 50f, null), null};
        x.expert.importTemplateLoops();
        assertEquals(1, x.state()[2]);
        x.expert.exportTemplateLoops();
        assertEquals(9, x.doc.mLoops[0].cpos);
    }

    @Test
    void eachAnalysisStopsOnlyForItsOwnBit() {
        String t = ONE_HAIRPIN + "GAATTC" + "A".repeat(10);
        int all = SequenceDocument.INTERRUPT_SEARCH | SequenceDocument.INTERRUPT_EXPORT
                | SequenceDocument.INTERRUPT_INIT_TEMPLATE_LOOPS | SequenceDocument.INTERRUPT_INIT_LOOP_STEMS
                | SequenceDocument.INTERRUPT_INIT_PALINDROMES | 0x1f;
        Fixture x = new Fixture(t);
        x.doc.mParameters.mOligoLength = 20;
        x.doc.mParameters.mLoopLim = -1.0f;
        x.doc.mParameters.mTemplateWindowSize = 40;

        int own = SequenceDocument.INTERRUPT_INIT_PALINDROMES;
        x.expert.interrupt(all & ~own);
        x.expert.searchForPalindromes();
        assertNotNull(x.doc.mPalindromes);
        x.expert.interrupt(own);
        x.expert.searchForPalindromes();
        assertNull(x.doc.mPalindromes);

        x.expert.reset();
        own = SequenceDocument.INTERRUPT_INIT_LOOP_STEMS;
        x.expert.interrupt(all & ~own);
        x.expert.searchForHairpinLoopStems();
        assertNotNull(x.doc.mHairpinStems);
        x.expert.interrupt(own);
        x.expert.searchForHairpinLoopStems();
        assertNull(x.doc.mHairpinStems);

        x.expert.reset();
        own = SequenceDocument.INTERRUPT_INIT_TEMPLATE_LOOPS;
        x.expert.interrupt(own);
        x.doc.mLoops = new Hairpin[0];
        x.expert.searchForHairpinLoopsInTemplate();
        assertNull(x.doc.mTemplateLoops);
        assertNull(x.doc.mLoops);
        assertEquals(0, x.state()[2]);
        x.expert.reset(own);
        x.expert.interrupt(all & ~own);
        x.expert.searchForHairpinLoopsInTemplate();
        assertNotNull(x.doc.mTemplateLoops);
        assertNotNull(x.doc.mLoops);
        x.expert.interrupt(own);  // the export too answers with null while the bit is set
        x.expert.exportTemplateLoops();
        assertNull(x.doc.mLoops);
        x.expert.reset();
    }

    @Test
    void aSecondThreadStopsALongTemplateScan() throws InterruptedException {
        Random random = new Random(11);
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < 400000; i++) sb.append("ACGT".charAt(random.nextInt(4)));
        Fixture x = new Fixture(sb.toString());
        x.doc.mLoops = new Hairpin[0];
        x.doc.mTemplateLoops = sentinel();
        Thread stopper = new Thread(() -> {
            try {
                Thread.sleep(300);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            x.expert.interrupt(SequenceDocument.INTERRUPT_INIT_TEMPLATE_LOOPS);
        });
        long started = System.nanoTime();
        stopper.start();
        x.expert.searchForHairpinLoopsInTemplate();
        long tookMs = (System.nanoTime() - started) / 1_000_000;
        stopper.join();
        assertTrue(tookMs < 5000, "took " + tookMs + " ms");
        assertNull(x.doc.mTemplateLoops);
        assertNull(x.doc.mLoops);
        assertTrue(x.state()[2] > 0);  // what was found before the interruption stays
        x.expert.reset();
    }

    @Test
    void hostileCallersGetNeutralResults() {
        // No engine: nothing happens.
        StructureDocument doc = new StructureDocument("GAATTCGAATTC".getBytes(StandardCharsets.US_ASCII), false);
        SequenceData data = new SequenceData(doc);
        SearchExpert noEngine = new SearchExpert(data);
        CompactVector marks = sentinel();
        doc.mPalindromes = marks;
        noEngine.searchForPalindromes();
        noEngine.searchForHairpinLoopStems();
        noEngine.searchForHairpinLoopsInTemplate();
        noEngine.findHairpinLoopsInTemplate();
        noEngine.exportTemplateLoops();
        noEngine.importTemplateLoops();
        assertSame(marks, doc.mPalindromes);
        SearchExpert detached = new SearchExpert();
        detached.searchForPalindromes();
        detached.importTemplateLoops();

        // A document without the result fields, one without parameters, one whose sequence went away.
        SequenceDocument plain = new SequenceDocument(ONE_HAIRPIN.getBytes(StandardCharsets.US_ASCII), false);
        plain.mParameters.mSaltConc = SALT;
        SequenceData plainData = new SequenceData(plain);
        plainData.createSearchExpert();
        peers.add(plainData);
        SearchExpert p = new SearchExpert(plainData);
        p.searchForPalindromes();
        p.searchForHairpinLoopStems();
        p.searchForHairpinLoopsInTemplate();
        p.exportTemplateLoops();
        p.importTemplateLoops();

        Fixture noParameters = new Fixture(ONE_HAIRPIN);
        noParameters.doc.mParameters = null;
        noParameters.expert.searchForPalindromes();
        noParameters.expert.searchForHairpinLoopStems();
        noParameters.expert.searchForHairpinLoopsInTemplate();
        assertNull(noParameters.doc.mHairpinStems);
        assertNull(noParameters.doc.mTemplateLoops);

        Fixture shrunk = new Fixture(ONE_HAIRPIN);
        byte[] pinned = shrunk.doc.mSequence;
        shrunk.doc.mSequence = null;
        shrunk.doc.mParameters.mTemplateWindowSize = 30;
        shrunk.expert.searchForHairpinLoopsInTemplate();
        shrunk.expert.searchForPalindromes();
        assertNull(shrunk.doc.mTemplateLoops);
        assertNull(shrunk.doc.mPalindromes);
        // The engine keeps its own template.
        assertArrayEquals(new int[] {0, -1, 0, 0, ONE_HAIRPIN.length(), 0, 0}, shrunk.state());
        shrunk.doc.mSequence = "GAATTC".getBytes(StandardCharsets.US_ASCII);  // another length
        shrunk.expert.searchForPalindromes();
        assertNull(shrunk.doc.mPalindromes);
        shrunk.doc.mSequence = pinned;  // the array the engine releases
        shrunk.expert.searchForPalindromes();
        assertNull(shrunk.doc.mPalindromes);  // ONE_HAIRPIN has none

        // Windows larger than the template or negative.
        Fixture windows = new Fixture(ONE_HAIRPIN);
        for (int w : new int[] {-1, 0, 5, Integer.MIN_VALUE}) {
            windows.doc.mParameters.mTemplateWindowSize = w;
            windows.doc.mTemplateLoops = sentinel();
            windows.expert.searchForHairpinLoopsInTemplate();
            assertNull(windows.doc.mTemplateLoops, "window " + w);
            assertNull(windows.doc.mLoops);
        }
        windows.doc.mParameters.mTemplateWindowSize = Integer.MAX_VALUE;
        windows.expert.searchForHairpinLoopsInTemplate();
        assertNotNull(windows.doc.mTemplateLoops);
        assertEquals(ONE_HAIRPIN.length(), windows.state()[5]);
    }
}
