import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;

/**
 * One "mPeer" field may hold peers of several kinds. A native called on a peer of another
 * kind must leave it alone and give its neutral result; the peer keeps working and its own
 * destroy still frees it.
 */
class PeerKindTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static final String TEMPLATE;
    static {
        Random rng = new Random(5);
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < 600; ++i) {
            sb.append("ACGT".charAt(rng.nextInt(4)));
        }
        TEMPLATE = sb.toString();
    }
    static final byte[] STRETCH = b(TEMPLATE.substring(300, 322));

    /** The ways to give a SequenceData a peer, and the destroy that belongs to each. */
    enum Kind {
        HFPS(SequenceData::createHFPSExpert, SequenceData::destroyHFPSExpert),
        HFPS_FROM_ARRAY(d -> d.createHFPSExpert(b(TEMPLATE), false), SequenceData::destroyHFPSExpert),
        PE(SequenceData::createPECalculator, SequenceData::destroyPECalculator),
        GRAPH(SequenceData::createGraphDescrInitializer, SequenceData::destroyGraphDescrInitializer);

        final Consumer<SequenceData> create;
        final Consumer<SequenceData> destroy;

        Kind(Consumer<SequenceData> create, Consumer<SequenceData> destroy) {
            this.create = create;
            this.destroy = destroy;
        }

        boolean finder() {
            return this == HFPS || this == HFPS_FROM_ARRAY;
        }

        /** Whether the two are peers of the same native class. */
        boolean sameClassAs(Kind other) {
            return this == other || (finder() && other.finder());
        }

        SequenceData open() {
            SequenceData data = new SequenceData(new SequenceDocument(b(TEMPLATE), false));
            create.accept(data);
            assertNotEquals(0L, data.mPeer);
            return data;
        }
    }

    /** One kind for each destroy native of SequenceData. */
    static final List<Kind> DESTROYS = List.of(Kind.HFPS, Kind.PE, Kind.GRAPH);

    // ---- what each family of natives gives on a SequenceData ----

    static String finderResults(SequenceData data) {
        HFPSExpert finder = new HFPSExpert(data);
        StringBuilder sb = new StringBuilder();
        for (HFPSResult[] sites : new HFPSResult[][] {
                 finder.findFPS(STRETCH, 22, false), finder.homology(STRETCH, 22, false),
                 {finder.bestPrimingSite(STRETCH, true), finder.bestHomology(STRETCH, true)}}) {
            if (sites == null) {
                sb.append("null;");
                continue;
            }
            for (HFPSResult r : sites) {
                sb.append(r == null ? "null"
                                    : r.mScore + "@" + r.mFirstPos + "-" + r.mSecondPos + " "
                                          + new String(r.mTarget, StandardCharsets.US_ASCII))
                    .append(',');
            }
            sb.append(';');
        }
        sb.append(finder.bestPrimingSiteScore(STRETCH, true)).append(';');
        sb.append(finder.bestHomologyScore(STRETCH, true));
        return sb.toString();
    }

    static final String FINDER_NEUTRAL = "null;null;null,null,;-1;0";

    static String calculatorResults(SequenceData data) {
        PECalculator pe = new PECalculator(data);
        byte[] letters = b(TEMPLATE);
        return pe.computePerfectPE(letters, 100, 20) + ";" + pe.computeActualPE(letters, letters, 100, 101, 20);
    }

    static final String CALCULATOR_NEUTRAL = "0;0";

    /** Every curve of a 6-letter window into a descriptor whose fields start at sentinels. */
    static String graphResults(SequenceData data) {
        StringBuilder sb = new StringBuilder();
        List<Consumer<GraphDescr>> curves = List.of(
            g -> GraphDescrInitializer.computeStabilityValues(g, data, 37f),
            g -> GraphDescrInitializer.computeDG(g, data, 37f, true),
            g -> GraphDescrInitializer.computeTM(g, data, -18f, -5f, false),
            g -> GraphDescrInitializer.computeGC(g, data),
            g -> GraphDescrInitializer.computeDegeneracy(g, data),
            g -> GraphDescrInitializer.computeFrequencies(g, data, new short[1 << 12]));
        for (Consumer<GraphDescr> curve : curves) {
            short[] values = new short[TEMPLATE.length() - 5];
            Arrays.fill(values, (short) 7);
            GraphDescr g = new GraphDescr(6, values);
            g.mMinValue = g.mMaxValue = g.mAverage = 42f;
            curve.accept(g);
            sb.append(Arrays.hashCode(g.mValues)).append(' ')
                .append(g.mMinValue).append(' ').append(g.mMaxValue).append(' ').append(g.mAverage).append(';');
        }
        return sb.toString();
    }

    static final String GRAPH_NEUTRAL;
    static {
        short[] untouched = new short[TEMPLATE.length() - 5];
        Arrays.fill(untouched, (short) 7);
        GRAPH_NEUTRAL = (Arrays.hashCode(untouched) + " 42.0 42.0 42.0;").repeat(6);
    }

    /** The results of the natives that belong to the kind, from a fresh, untouched peer. */
    static String ownResults(Kind kind, SequenceData data) {
        switch (kind) {
            case PE:
                return calculatorResults(data);
            case GRAPH:
                return graphResults(data);
            default:
                return finderResults(data);
        }
    }

    static String referenceResults(Kind kind) {
        SequenceData data = kind.open();
        String results = ownResults(kind, data);
        kind.destroy.accept(data);
        return results;
    }

    /** Every native family that does not own the kind gives its neutral results. */
    static void assertForeignNativesNeutral(Kind kind, SequenceData data) {
        final long address = data.mPeer;
        if (!kind.finder()) {
            assertEquals(FINDER_NEUTRAL, finderResults(data), kind.name());
        }
        if (kind != Kind.PE) {
            assertEquals(CALCULATOR_NEUTRAL, calculatorResults(data), kind.name());
        }
        if (kind != Kind.GRAPH) {
            assertEquals(GRAPH_NEUTRAL, graphResults(data), kind.name());
        }
        assertEquals(address, data.mPeer);
    }

    @Test
    void referenceResultsAreNotNeutral() {
        // Otherwise the comparisons below could not tell a working peer from an ignored one.
        assertNotEquals(FINDER_NEUTRAL, referenceResults(Kind.HFPS));
        assertTrue(referenceResults(Kind.HFPS).contains("100@300-321 "), referenceResults(Kind.HFPS));
        assertTrue(referenceResults(Kind.HFPS_FROM_ARRAY).contains("100@300-321 "));
        assertNotEquals(CALCULATOR_NEUTRAL, referenceResults(Kind.PE));
        assertNotEquals(GRAPH_NEUTRAL, referenceResults(Kind.GRAPH));
    }

    @Test
    void nativesOfOneKindIgnorePeersOfEveryOtherKind() {
        for (Kind kind : Kind.values()) {
            SequenceData data = kind.open();
            assertForeignNativesNeutral(kind, data);
            // Twice: a foreign call must not have changed the peer in a way a second one sees.
            assertForeignNativesNeutral(kind, data);
            assertEquals(referenceResults(kind), ownResults(kind, data), kind.name());
            kind.destroy.accept(data);
            assertEquals(0L, data.mPeer);
            // Without a peer every family is neutral, the own one included.
            assertEquals(FINDER_NEUTRAL, finderResults(data));
            assertEquals(CALCULATOR_NEUTRAL, calculatorResults(data));
            assertEquals(GRAPH_NEUTRAL, graphResults(data));
        }
    }

    @Test
    void destroyOfAnotherKindLeavesFieldAndPeerAlone() {
        for (Kind kind : Kind.values()) {
            SequenceData data = kind.open();
            final long address = data.mPeer;
            for (Kind other : DESTROYS) {
                if (kind.sameClassAs(other)) {
                    continue;
                }
                other.destroy.accept(data);
                assertEquals(address, data.mPeer, kind.name() + " by " + other.name());
            }
            assertEquals(referenceResults(kind), ownResults(kind, data), kind.name());
            kind.destroy.accept(data);
            assertEquals(0L, data.mPeer);
            for (Kind other : DESTROYS) {
                other.destroy.accept(data);  // nothing left: every destroy returns at once
                assertEquals(0L, data.mPeer);
            }
        }
    }

    // ---- the restriction searchers' own "mPeer" ----

    static RestrSitesSearchExpert siteSearcher(RestrEnzDatabase db) {
        SequenceDocument doc = new SequenceDocument(b("TTGAATTCAGGTCTCAAGAGACCTT"), false);
        doc.mRestrEnzDatabase = db;
        db.mEnd = doc.mSequence.length - 1;
        RestrSitesSearchExpert expert = new RestrSitesSearchExpert(doc);
        expert.create();
        assertNotEquals(0L, expert.mPeer);
        return expert;
    }

    static RestrSitesInProtSearchExpert proteinSearcher(RestrEnzProtDatabase db) {
        SequenceDocument doc = new SequenceDocument(b("ACGT"), false);
        doc.mRestrEnzProtDatabase = db;
        RestrSitesInProtSearchExpert expert = new RestrSitesInProtSearchExpert(doc);
        expert.create(b("MGSKLLLLLLLL"));
        assertNotEquals(0L, expert.mPeer);
        return expert;
    }

    static RestrEnzDatabase siteDatabase() {
        return new RestrEnzDatabase(new Object[] {new RestrEnzyme("E", "GAATTC")});
    }

    static RestrEnzProtDatabase proteinDatabase() {
        Object[] patterns = new Object[6];
        Arrays.fill(patterns, b("#"));
        patterns[0] = b("GS");
        return new RestrEnzProtDatabase(patterns);
    }

    /** A site search of this searcher with its own database: (stored, progress calls). */
    static int[] siteSearch(RestrSitesSearchExpert expert) {
        RestrEnzDatabase db = siteDatabase();
        db.mEnd = ((SequenceDocument) expert.mSequenceDoc).mSequence.length - 1;
        ((SequenceDocument) expert.mSequenceDoc).mRestrEnzDatabase = db;
        RestrictionProgressListener listener = new RestrictionProgressListener();
        expert.search(listener);
        return new int[] {db.stored.size(), listener.calls.size()};
    }

    static int[] proteinSearch(RestrSitesInProtSearchExpert expert) {
        RestrEnzProtDatabase db = proteinDatabase();
        ((SequenceDocument) expert.mSequenceDoc).mRestrEnzProtDatabase = db;
        RestrictionProgressListener listener = new RestrictionProgressListener();
        expert.search(listener);
        return new int[] {db.stored.size(), listener.calls.size()};
    }

    @Test
    void restrictionSearchersIgnorePeersOfOtherKinds() {
        RestrSitesSearchExpert sites = siteSearcher(siteDatabase());
        RestrSitesInProtSearchExpert protein = proteinSearcher(proteinDatabase());
        final long sitesPeer = sites.mPeer;
        final long proteinPeer = protein.mPeer;
        final int[] sitesFound = siteSearch(sites);
        final int[] proteinFound = proteinSearch(protein);
        assertArrayEquals(new int[] {1, 1}, sitesFound);
        assertTrue(proteinFound[0] == 1 && proteinFound[1] > 0, Arrays.toString(proteinFound));

        SequenceData finder = Kind.HFPS.open();
        SequenceData graph = Kind.GRAPH.open();
        final String finderReference = referenceResults(Kind.HFPS);
        final String graphReference = referenceResults(Kind.GRAPH);

        // Each searcher handed the address of every other kind of peer: search, interrupt and
        // destroy do nothing, and "mPeer" stays as it was.
        for (long foreign : new long[] {proteinPeer, finder.mPeer, graph.mPeer}) {
            sites.mPeer = foreign;
            assertArrayEquals(new int[] {0, 0}, siteSearch(sites));
            sites.interrupt();
            sites.destroy();
            assertEquals(foreign, sites.mPeer);
        }
        for (long foreign : new long[] {sitesPeer, finder.mPeer, graph.mPeer}) {
            protein.mPeer = foreign;
            assertArrayEquals(new int[] {0, 0}, proteinSearch(protein));
            protein.interrupt();
            protein.destroy();
            assertEquals(foreign, protein.mPeer);
        }

        // A SequenceData handed a searcher's address: no native of it touches the searcher.
        for (long foreign : new long[] {sitesPeer, proteinPeer}) {
            SequenceData data = new SequenceData(new SequenceDocument(b(TEMPLATE), false));
            data.mPeer = foreign;
            assertEquals(FINDER_NEUTRAL, finderResults(data));
            assertEquals(CALCULATOR_NEUTRAL, calculatorResults(data));
            assertEquals(GRAPH_NEUTRAL, graphResults(data));
            for (Kind other : DESTROYS) {
                other.destroy.accept(data);
                assertEquals(foreign, data.mPeer);
            }
        }

        // Every peer still works (no interrupt reached a searcher) and is freed by its own destroy.
        sites.mPeer = sitesPeer;
        protein.mPeer = proteinPeer;
        assertArrayEquals(sitesFound, siteSearch(sites));
        assertArrayEquals(proteinFound, proteinSearch(protein));
        assertEquals(finderReference, finderResults(finder));
        assertEquals(graphReference, graphResults(graph));
        sites.destroy();
        protein.destroy();
        finder.destroyHFPSExpert();
        graph.destroyGraphDescrInitializer();
        assertEquals(0L, sites.mPeer);
        assertEquals(0L, protein.mPeer);
        assertEquals(0L, finder.mPeer);
        assertEquals(0L, graph.mPeer);
    }
}
