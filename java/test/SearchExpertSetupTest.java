import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.util.Map;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** The search engine's life cycle and parameter reading, driven through JNI. */
class SearchExpertSetupTest {
    static final String TEMPLATE = randomLetters(400, 11);

    static String randomLetters(int n, long seed) {
        Random rng = new Random(seed);
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < n; ++i) {
            sb.append("ACGT".charAt(rng.nextInt(4)));
        }
        return sb.toString();
    }

    /** A document, its SequenceData with a live engine, and the Java SearchExpert. */
    static final class Fixture implements AutoCloseable {
        final SequenceDocument doc;
        final SequenceData data;
        final SearchExpert expert;

        Fixture(String letters, boolean rna) {
            doc = new SequenceDocument(letters.getBytes(StandardCharsets.US_ASCII), rna);
            data = new SequenceData(doc);
            data.createSearchExpert();
            expert = new SearchExpert(data);
        }

        Fixture() {
            this(TEMPLATE, false);
        }

        Parameters p() {
            return doc.mParameters;
        }

        Map<String, String> state() {
            return SearchTestSupport.state(expert);
        }

        @Override
        public void close() {
            data.destroySearchExpert();
        }
    }

    static float f(Map<String, String> state, String name) {
        String v = state.get(name);
        if (v == null) {
            throw new AssertionError("no member " + name);
        }
        return Float.parseFloat(v);
    }

    static int i(Map<String, String> state, String name) {
        String v = state.get(name);
        if (v == null) {
            throw new AssertionError("no member " + name);
        }
        return Integer.parseInt(v);
    }

    static boolean isThreshold(String name) {
        return name.startsWith("mOK_") || name.startsWith("mScore_") || name.startsWith("mMaxPenalty_")
                || name.startsWith("mPenalty_");
    }

    /** Gives every threshold, weight, cap and penalty field of Parameters its own value. */
    static void setDistinctThresholds(Parameters p) throws IllegalAccessException {
        int k = 1;
        for (Field field : Parameters.class.getDeclaredFields()) {
            if (Modifier.isStatic(field.getModifiers()) || !isThreshold(field.getName())) {
                continue;
            }
            Class<?> t = field.getType();
            if (t == float.class) {
                field.setFloat(p, 0.25f * k + 0.5f);
            } else if (t == int.class) {
                field.setInt(p, 1000 + k);
            } else if (t == short.class) {
                field.setShort(p, (short) (2000 + k));
            }
            k++;
        }
    }

    @Test
    void fullSetupReadsEveryThresholdIntoItsMember() throws Exception {
        for (boolean nested : new boolean[] {false, true}) {
            try (Fixture x = new Fixture()) {
                setDistinctThresholds(x.p());
                x.p().mSearchMethod = nested ? Parameters.METHOD_NESTED_PRIMERS : Parameters.METHOD_TAQMAN;
                assertFalse(x.expert.setup(true));
                Map<String, String> s = x.state();
                int checked = 0;
                for (Field field : Parameters.class.getDeclaredFields()) {
                    String name = field.getName();
                    if (Modifier.isStatic(field.getModifiers()) || !isThreshold(name) || name.endsWith("Gap")) {
                        continue;
                    }
                    if (field.getType() == float.class) {
                        assertEquals(field.getFloat(x.p()), f(s, name), name);
                    } else {
                        assertEquals(((Number) field.get(x.p())).intValue(), i(s, name), name);
                    }
                    checked++;
                }
                assertTrue(checked > 80, "thresholds checked: " + checked);
                // The three gap members come from the nested fields only for nested primers.
                Parameters p = x.p();
                assertEquals(nested ? p.mOK_PrimersGap : p.mOK_PrimerProbeGap, i(s, "mOK_PrimersGap"));
                assertEquals(nested ? p.mMaxPenalty_PrimersGap : p.mMaxPenalty_PrimerProbeGap,
                        i(s, "mMaxPenalty_PrimersGap"));
                assertEquals(nested ? p.mPenalty_PrimersGap : p.mPenalty_PrimerProbeGap,
                        f(s, "mPenalty_PrimersGap"));
                assertEquals(nested ? "Q" : "T", s.get("mOligoType"));
                assertEquals(p.mSearchMethod, i(s, "mSearchMethod"));
            }
        }
    }

    @Test
    void fullSetupReadsDocumentRangesConditionsAndSwitches() {
        try (Fixture x = new Fixture()) {
            SequenceDocument d = x.doc;
            Parameters p = x.p();
            d.mSeqStartPos = 1001;
            d.mGCContent = 47.5f;
            d.mRanges.mStartU = 10;
            d.mRanges.mEndU = 200;
            d.mRanges.mStartL = 30;
            d.mRanges.mEndL = 390;
            d.mRanges.mMinProdLen = 120;
            d.mRanges.mMaxProdLen = 250;
            d.mThresholds.mMedium = 61.5f;
            p.mDegrC = 36.0f;
            p.mSaltConc = 204.5f;
            p.mLogSaltConc = -107.25f;
            p.mLnConc = -302.5f;
            p.mMaxPair = 33;
            p.mMaxDegeneracy = 64;
            p.mTemplateWindowSize = 150;
            p.mGap = 44;
            p.mSelectMode = false;
            p.mWithinRange = true;
            p.mNoMultProducts = true;
            p.mOverlappingProducts = true;
            p.mSubsearches[Parameters.SRCH_TM_LIMITS] = true;
            p.mSubsearches[Parameters.SRCH_GC_CLAMP] = true;
            d.mInternalStability = new GraphDescr(5, new short[] {80, 90, 100});
            d.mDegenerate = true;
            assertTrue(x.expert.setup(true));
            assertEquals(1, d.mDegenerateCalls);
            assertEquals(1, d.mThresholds.mMediumCalls);
            Map<String, String> s = x.state();
            assertEquals(1001, i(s, "mSeqStartPos"));
            assertEquals(47.5f, f(s, "mGCContent"));
            assertEquals(10, i(s, "mStartU"));
            assertEquals(200, i(s, "mRangeEndU"));
            assertEquals(30, i(s, "mRangeStartL"));
            assertEquals(390, i(s, "mEndL"));
            assertEquals(120, i(s, "mMinProdLen"));
            assertEquals(250, i(s, "mMaxProdLen"));
            assertEquals(61.5f, f(s, "mTargetTm"));
            assertEquals(36.0f, f(s, "mDegrC"));
            assertEquals(204.5f, f(s, "mSaltConc"));
            assertEquals(-107.25f, f(s, "mLogSaltConc"));
            assertEquals(-302.5f, f(s, "mLnConc"));
            assertEquals(33, i(s, "mMaxPair"));
            assertEquals(64, i(s, "mMaxDegeneracy"));
            assertEquals(150, i(s, "mTemplateWindowSize"));
            assertEquals(44, i(s, "mGap"));
            assertEquals("false", s.get("mSelectMode"));
            assertEquals("true", s.get("mWithinRange"));
            assertEquals("true", s.get("mNoMultProducts"));
            assertEquals("true", s.get("mOverlappingProducts"));
            assertEquals("80 90 100", s.get("mInternalStability"));
            assertEquals("true", s.get("mDegenerate"));
            // Sub-search switches keep the caller's indices; the counters are as long.
            String[] on = s.get("mSubsearches").split(" ");
            assertEquals(Parameters.NUMBER_OF_SUBSEARCHES, on.length);
            assertEquals("1", on[Parameters.SRCH_TM_LIMITS]);
            assertEquals("1", on[Parameters.SRCH_GC_CLAMP]);
            assertEquals("0", on[Parameters.SRCH_AMBIGUOUS_BASES]);
            assertEquals(Parameters.NUMBER_OF_SUBSEARCHES, s.get("U.mSubsearchHits").split(" ").length);
            assertEquals(Parameters.NUMBER_OF_SET_TESTS, s.get("mSetTestCounts").split(" ").length);
            // Length 50 + Tm 200 + GC clamp 50 of the stand-in's weights.
            assertEquals(p.mScore_OligoLength + p.mScore_OligoTm + p.mScore_GCClamp, f(s, "maxAttainableScore"));
        }
    }

    @Test
    void strandAndMultiplexParameters() {
        try (Fixture x = new Fixture()) {
            x.doc.mThresholds.mMedium = 62.0f;
            StrandSearchParameters lower = (StrandSearchParameters) x.doc.mLowerStrandSearchParamsRef;
            lower.mMinOligoLength = 19;
            lower.mMaxOligoLength = 23;
            lower.mTmRange = 2.5f;
            lower.m3Stability = -8.0f;
            lower.m3StabilityRange = 1.5f;
            lower.mFrqThreshold = 17;
            MplxParameters mplx = (MplxParameters) x.doc.mMplxParamsRef;
            mplx.mPrimerProbeDiff = 7.5f;
            mplx.mMaxProdLen = 777;
            x.expert.setup(true);
            x.expert.setAdjustableParams(false);
            x.expert.setMplxParams();
            Map<String, String> s = x.state();
            assertEquals(19, i(s, "L.mMinOligoLength"));
            assertEquals(23, i(s, "L.mMaxOligoLength"));
            assertEquals(59.5f, f(s, "L.mTmMin"));
            assertEquals(64.5f, f(s, "L.mTmMax"));
            assertEquals(-6.5f, f(s, "L.m3StabilityMax"));
            assertEquals(-9.5f, f(s, "L.m3StabilityMin"));
            assertEquals(17, i(s, "L.mFrqThreshold"));
            assertEquals(0, i(s, "U.mMinOligoLength"));  // upper strand not set
            assertEquals(7.5f, f(s, "mplx.mPrimerProbeDiff"));
            assertEquals(777, i(s, "mMaxProdLen"));
        }
    }

    @Test
    void selectedRegionFromTheStrandWindows() {
        int[][][] cases = {
            {{10, 50, 40, 90}, {10, 90}},
            {{10, 50, 51, 90}, {10, 50, 51, 90}},
            {{60, 90, 10, 50}, {10, 50, 60, 90}},
        };
        for (int[][] c : cases) {
            try (Fixture x = new Fixture()) {
                x.doc.mRanges.mStartU = c[0][0];
                x.doc.mRanges.mEndU = c[0][1];
                x.doc.mRanges.mStartL = c[0][2];
                x.doc.mRanges.mEndL = c[0][3];
                x.p().mCover = true;
                assertNull(x.expert.getSelectedRegion());
                assertEquals(0, x.expert.getSelectedRegionSize());
                x.expert.setup(true);
                assertArrayEquals(c[1], x.expert.getSelectedRegion());
            }
        }
        try (Fixture x = new Fixture()) {
            x.doc.mRanges.mUseSelReg = true;
            x.doc.mSelectedRegion = new int[] {5, 9, 20, 20};
            x.expert.setup(true);
            assertArrayEquals(new int[] {5, 9, 20, 20}, x.expert.getSelectedRegion());
            assertEquals(6, x.expert.getSelectedRegionSize());
            assertTrue(SearchTestSupport.isInSearchRegion(x.expert, 5, 5, true));
            assertFalse(SearchTestSupport.isInSearchRegion(x.expert, 5, 6, true));
            // A null region later leaves the stored one; setSearchRegion limits the starts.
            x.doc.mSelectedRegion = null;
            x.expert.setup(true);
            assertEquals(6, x.expert.getSelectedRegionSize());
            x.expert.setSearchRegion(new int[] {6, 6});
            assertFalse(SearchTestSupport.isInSearchRegion(x.expert, 5, 2, true));
            assertTrue(SearchTestSupport.isInSearchRegion(x.expert, 6, 2, false));
            // setSearchRanges moves the window but not the range.
            x.expert.setSearchRanges(true, 100, 120);
            Map<String, String> s = x.state();
            assertEquals(100, i(s, "mStartU"));
            assertEquals(120, i(s, "mEndU"));
            assertEquals(0, i(s, "mRangeStartU"));
        }
    }

    @Test
    void derivedSwitches() {
        try (Fixture x = new Fixture()) {
            Parameters p = x.p();
            p.mPenalize = true;
            p.mPenalizeTm = true;
            p.mNoOverlappingOligos = true;
            p.mAllowOnlyOne = true;
            p.mTemplateWindowSize = 5000;
            p.mInverse = true;
            p.mSearchMethod = Parameters.METHOD_COMPATIBLE_WITH_REVERSE;
            x.expert.setup(true);
            Map<String, String> s = x.state();
            assertEquals("true", s.get("mPenalizeTm"));
            assertEquals("false", s.get("mPenalize"));
            assertEquals("false", s.get("mAllowOnlyOne"));
            assertEquals(TEMPLATE.length(), i(s, "mTemplateWindowSize"));
            assertEquals("true", s.get("mInverse"));
            p.mPenalize = false;
            p.mCover = true;
            x.expert.setup(true);
            s = x.state();
            assertEquals("false", s.get("mPenalizeTm"));
            assertEquals("false", s.get("mInverse"));  // cover mode
            p.mCover = false;
            p.mSearchMethod = Parameters.METHOD_SEQUENCING;
            p.mSpreadSequencingPrimers = true;
            x.expert.setup(true);
            s = x.state();
            assertEquals("false", s.get("mInverse"));
            assertEquals("true", s.get("mSpread"));
            assertEquals("P", s.get("mOligoType"));
            assertEquals("", s.get("mSetTestCounts"));  // sequencing keeps no set-test counters
            x.expert.setConstructorType('Q');
            assertEquals("Q", x.state().get("mOligoType"));
        }
    }

    @Test
    void backgroundModeTakesTheBatchValues() {
        try (Fixture x = new Fixture()) {
            x.doc.mInBackground = true;
            x.doc.mThresholds = null;  // not read in background
            x.p().mNumOfResultsPerFile = 12;
            x.p().mMaxPair = 99;
            x.p().mBatchOligoTm = 57.25f;
            x.expert.setup(true);
            Map<String, String> s = x.state();
            assertEquals(12, i(s, "mMaxPair"));
            assertEquals(57.25f, f(s, "mTargetTm"));
        }
    }

    @Test
    void constraintsFalsePrimingFindersAndFrequencies() {
        try (Fixture x = new Fixture(TEMPLATE, true)) {
            Parameters p = x.p();
            p.mConstrUpperOligo = true;
            p.m5UpperOligo = "GCT";
            p.m3UpperOligo = "";
            p.mConstrLowerOligo = false;
            p.m5LowerOligo = "AAA";  // not read: its switch is off
            p.mConstrBeaconProbe = true;
            p.m5BeaconProbe = "CGCTTG";
            p.m3BeaconProbe = null;
            p.mSubsearches[Parameters.SRCH_FALSE_PRIMING_OLIGOS] = true;
            p.mSubsearches[Parameters.SRCH_FREQUENT_OLIGOS] = true;
            p.mWithinRange = true;
            x.doc.mRanges.mStartU = 100;
            x.doc.mRanges.mEndU = 5000;  // beyond the template: the finder keeps the rest
            x.doc.mRanges.mStartL = 0;
            x.doc.mRanges.mEndL = 99;
            p.mSearchLower = false;
            x.expert.setup(true);
            Map<String, String> s = x.state();
            assertEquals("GCU", s.get("m5UpperOligo"));
            assertEquals("", s.get("m3UpperOligo"));
            assertEquals("", s.get("m5LowerOligo"));
            assertEquals("CGCUUG", s.get("m5BeaconProbe"));
            assertEquals("true", s.get("U.mFalsePriming"));
            assertEquals(300, i(s, "U.mFalsePriming.templateLength"));
            assertEquals("true", s.get("U.mFalsePriming.pe"));
            assertEquals("false", s.get("L.mFalsePriming"));  // lower strand not searched
            // No frequency graph: the frequent-oligo test is switched off for this search.
            assertEquals("0", s.get("mSubsearches").split(" ")[Parameters.SRCH_FREQUENT_OLIGOS]);

            // siRNA: the strand object's texts replace the upper-oligo ends, unconverted.
            p.mSearchMethod = Parameters.METHOD_SIRNA;
            p.mConstrSiRNAProbe = true;
            StrandSearchParameters upper = (StrandSearchParameters) x.doc.mUpperStrandSearchParamsRef;
            upper.m5SiRNAProbe = "AAT";
            upper.m3SiRNAProbe = "TT";
            x.expert.setup(false);
            x.expert.setAdjustableParams(true);
            s = x.state();
            assertEquals("AAT", s.get("m5UpperOligo"));
            assertEquals("TT", s.get("m3UpperOligo"));
        }
    }

    @Test
    void partialSetupReadsTheFrequencyTable() {
        try (Fixture x = new Fixture()) {
            x.p().mSubsearches[Parameters.SRCH_FREQUENT_OLIGOS] = true;
            x.p().mFrqTable = new FrqTable(3, new short[] {4, 5, 6});
            x.doc.mFrequencies = new GraphDescr(7, new short[] {1, 2});
            x.expert.setup(false);
            Map<String, String> s = x.state();
            assertEquals("4 5 6", s.get("mFrqTable"));
            assertEquals(3, i(s, "mFrequencyOligoLength"));
            assertEquals("", s.get("mFrequencies"));
            x.expert.setup(true);  // a full setup of a PCR search reads the graph instead
            s = x.state();
            assertEquals("1 2", s.get("mFrequencies"));
            assertEquals(7, i(s, "mFrequencyOligoLength"));
        }
    }

    @Test
    void interruptAndResetFromAnotherThread() throws Exception {
        try (Fixture x = new Fixture()) {
            x.expert.setup(true);
            Thread other = new Thread(() -> {
                x.expert.interrupt(SequenceDocument.INTERRUPT_SEARCH);
                x.expert.interrupt(SequenceDocument.INTERRUPT_EXPORT);
            });
            other.start();
            other.join();
            int both = SequenceDocument.INTERRUPT_SEARCH | SequenceDocument.INTERRUPT_EXPORT;
            assertEquals(both, i(x.state(), "mInterruptMask"));
            x.expert.cleanup(true);  // kept while interrupted
            x.expert.cleanup();
            x.expert.reset(SequenceDocument.INTERRUPT_SEARCH);
            assertEquals(SequenceDocument.INTERRUPT_EXPORT, i(x.state(), "mInterruptMask"));
            Thread resetter = new Thread(() -> x.expert.reset());
            resetter.start();
            resetter.join();
            assertEquals(0, i(x.state(), "mInterruptMask"));
            assertFalse(x.expert.success(true));
            assertFalse(x.expert.success(false));
        }
    }

    @Test
    void hostileValuesAreMadeSafe() {
        try (Fixture x = new Fixture()) {
            x.doc.mRanges.mUseSelReg = true;
            x.doc.mSelectedRegion = new int[] {50, 40, 60, 80, 7};  // reversed interval, odd count
            x.p().mSubsearches = new boolean[3];                     // shorter than the count
            x.p().mSubsearches[2] = true;
            StrandSearchParameters upper = (StrandSearchParameters) x.doc.mUpperStrandSearchParamsRef;
            upper.mMinOligoLength = -5;
            upper.mMaxOligoLength = 1000;
            x.expert.setup(true);
            x.expert.setAdjustableParams(true);
            assertArrayEquals(new int[] {60, 80}, x.expert.getSelectedRegion());
            assertEquals(21, x.expert.getSelectedRegionSize());
            Map<String, String> s = x.state();
            assertEquals(1, i(s, "U.mMinOligoLength"));
            assertEquals(255, i(s, "U.mMaxOligoLength"));
            assertEquals(Parameters.NUMBER_OF_SUBSEARCHES, s.get("U.mSubsearchHits").split(" ").length);
            x.expert.setSearchRegion(new int[] {1, 2, 3});
            assertEquals("1 2", x.state().get("U.mSearchRegion"));
            x.expert.setSearchRegion(null);
            assertEquals("", x.state().get("U.mSearchRegion"));
        }
        // No template at all.
        try (Fixture x = new Fixture("", false)) {
            x.doc.mSequence = null;
            x.p().mSubsearches[Parameters.SRCH_FALSE_PRIMING_OLIGOS] = true;
            x.expert.setup(true);
            assertEquals(0, i(x.state(), "mSequenceLength"));
        }
    }

    @Test
    void bestPrimingSiteUsesTheEnginesFinder() {
        String oligo = TEMPLATE.substring(200, 222);
        byte[] letters = oligo.getBytes(StandardCharsets.US_ASCII);
        try (Fixture x = new Fixture()) {
            // No setup: the engine makes a finder over the whole template.
            HFPSResult site = x.expert.bestPrimingSite(letters, true);
            SequenceData other = new SequenceData(x.doc);
            other.createHFPSExpert();
            HFPSExpert finder = new HFPSExpert(other);
            HFPSResult expected = finder.bestPrimingSite(letters, true);
            other.destroyHFPSExpert();
            assertTrue(site != null && expected != null);
            assertEquals(expected.mScore, site.mScore);
            assertEquals(expected.mFirstPos, site.mFirstPos);
            assertEquals(expected.mSecondPos, site.mSecondPos);
            assertArrayEquals(expected.mOligo, site.mOligo);
            assertArrayEquals(expected.mTarget, site.mTarget);
            assertEquals(200, site.mFirstPos);
            // Searched as given with '+': the oligo itself does not prime there.
            HFPSResult plus = x.expert.bestPrimingSite(letters, false);
            assertTrue(plus == null || plus.mScore < site.mScore);
            assertNull(x.expert.bestPrimingSite(null, true));
            // With a homology-only finder from setup the query still scores priming.
            x.p().mSubsearches[Parameters.SRCH_HOMOLOGOUS_PROBES] = true;
            x.p().mSearchMethod = Parameters.METHOD_HYBRIDIZATION;
            x.expert.setup(true);
            assertEquals("false", x.state().get("U.mFalsePriming.pe"));
            HFPSResult again = x.expert.bestPrimingSite(letters, true);
            assertTrue(again != null);
            assertEquals(site.mScore, again.mScore);
        }
    }

    @Test
    void destroyTwiceAndNativesWithoutAnEngine() {
        Fixture x = new Fixture();
        x.data.destroySearchExpert();
        assertEquals(0, x.data.mPeer);
        x.data.destroySearchExpert();
        assertFalse(x.expert.setup(true));
        assertNull(x.expert.getSelectedRegion());
        assertEquals(0, x.expert.getSelectedRegionSize());
        x.expert.interrupt(1);
        x.expert.cleanup();
        assertNull(SearchTestSupport.engineState(x.expert));
        // A peer of another kind in mPeer is neither used nor freed as an engine.
        x.data.createPECalculator();
        assertFalse(x.expert.setup(true));
        x.expert.setSearchRanges(true, 1, 2);
        x.data.destroySearchExpert();
        assertNotEquals(0, x.data.mPeer);
        x.data.destroyPECalculator();
        assertEquals(0, x.data.mPeer);
    }
}
