import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.nio.charset.StandardCharsets;
import java.util.Random;
import org.junit.jupiter.api.Test;

class HFPSExpertTest {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static String s(byte[] letters) {
        return new String(letters, StandardCharsets.US_ASCII);
    }

    static String randomLetters(int n, long seed) {
        Random rng = new Random(seed);
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < n; ++i) {
            sb.append("ACGT".charAt(rng.nextInt(4)));
        }
        return sb.toString();
    }

    static String reverseComplement(String letters) {
        StringBuilder sb = new StringBuilder();
        for (int i = letters.length() - 1; i >= 0; --i) {
            sb.append("TGCA".charAt("ACGT".indexOf(letters.charAt(i))));
        }
        return sb.toString();
    }

    static String complementLower(String letters) {
        StringBuilder sb = new StringBuilder();
        for (char c : letters.toCharArray()) {
            sb.append("tgca".charAt("ACGT".indexOf(c)));
        }
        return sb.toString();
    }

    static final String TEMPLATE = randomLetters(3000, 17);
    static final String STRETCH = TEMPLATE.substring(1200, 1222);

    static HFPSExpert open(String template) {
        SequenceData data = new SequenceData(new SequenceDocument(b(template), false));
        data.createHFPSExpert();
        assertNotEquals(0L, data.mPeer);
        return new HFPSExpert(data);
    }

    static short perfectPE(String oligo) {
        return new PECalculator(null).computePerfectPE(b(oligo), false);
    }

    @Test
    void findFPSAndHomologyOfAnOligoFromTheTemplate() {
        HFPSExpert finder = open(TEMPLATE);
        byte[] oligo = b(STRETCH + "xx");  // only the first 22 letters are searched
        HFPSResult[] sites = finder.findFPS(oligo, 22, false);
        assertNotNull(sites);
        HFPSResult best = sites[0];
        assertEquals(perfectPE(STRETCH), best.mScore);
        assertEquals(STRETCH, s(best.mOligo));
        assertEquals(complementLower(STRETCH), s(best.mTarget));
        assertEquals(1200, best.mFirstPos);
        assertEquals(1221, best.mSecondPos);

        sites = finder.homology(oligo, 22, false);
        assertNotNull(sites);
        assertEquals(100, sites[0].mScore);
        assertEquals(STRETCH.toLowerCase(), s(sites[0].mTarget));
        for (HFPSResult site : sites) {
            assertEquals(s(site.mOligo).length(), s(site.mTarget).length());
        }

        // Orientation '+': the letters are the reverse complement of a lower-strand primer.
        sites = finder.findFPS(oligo, 22, true);
        assertNotNull(sites);
        assertEquals(reverseComplement(STRETCH), s(sites[0].mOligo));
        assertEquals(1221, sites[0].mFirstPos);
        assertEquals(1200, sites[0].mSecondPos);

        assertNull(finder.findFPS(b("TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"), 4, false));  // shorter than a word
        assertNull(finder.findFPS(oligo, 40, false));  // beyond the array
        assertNull(finder.homology(null, 10, false));
        finder.mSeqData.destroyHFPSExpert();
        assertEquals(0L, finder.mSeqData.mPeer);
        finder.mSeqData.destroyHFPSExpert();
        assertEquals(0L, finder.mSeqData.mPeer);
    }

    @Test
    void bestSitesOfPrimersOnEitherStrand() {
        HFPSExpert finder = open(TEMPLATE);
        // An upper-strand primer (minus) is searched as given.
        HFPSResult upper = finder.bestPrimingSite(b(STRETCH), true);
        assertNotNull(upper);
        assertEquals(perfectPE(STRETCH), upper.mScore);
        assertEquals(1200, upper.mFirstPos);
        assertEquals(perfectPE(STRETCH), finder.bestPrimingSiteScore(b(STRETCH), true));

        // A lower-strand primer is reverse-complemented and searched with '+': the site shows
        // the primer 5' to 3' over the strand it anneals to, 3' to 5'.
        String primer = reverseComplement(STRETCH);
        HFPSResult lower = finder.bestPrimingSite(b(primer), false);
        assertNotNull(lower);
        assertEquals(primer, s(lower.mOligo));
        assertEquals(new StringBuilder(STRETCH).reverse().toString().toLowerCase(), s(lower.mTarget));
        assertEquals(perfectPE(primer), lower.mScore);
        assertEquals(1221, lower.mFirstPos);
        assertEquals(1200, lower.mSecondPos);

        HFPSResult homologous = finder.bestHomology(b(primer), false);
        assertNotNull(homologous);
        assertEquals(100, homologous.mScore);
        assertEquals(primer.toLowerCase(), s(homologous.mTarget));
        assertEquals(100, finder.bestHomologyScore(b(STRETCH), true));

        // No word hit at all: null, -1 and 0.
        byte[] absent = b("TTTTTTTTTTTTTTTTTTTT");
        HFPSExpert none = open("ACACACACACACACACACACACACACACAC");
        assertNull(none.bestPrimingSite(absent, true));
        assertEquals(-1, none.bestPrimingSiteScore(absent, true));
        assertNull(none.bestHomology(absent, true));
        assertEquals(0, none.bestHomologyScore(absent, true));
        assertEquals(-1, none.bestPrimingSiteScore(null, true));
        none.mSeqData.destroyHFPSExpert();
        finder.mSeqData.destroyHFPSExpert();
    }

    @Test
    void documentFinderCopiesTheSequenceAndTakesItsRnaFlag() {
        byte[] letters = b("UUUUUUUUUUAGGCCAGCAUUUUUUUUUU");
        SequenceDocument document = new SequenceDocument(letters, true);
        SequenceData data = new SequenceData(document);
        data.createHFPSExpert();
        java.util.Arrays.fill(letters, (byte) 'U');
        document.mSequence = b("UUUU");
        HFPSExpert finder = new HFPSExpert(data);
        // Found in the copy taken at creation; the RNA flag gives U, not T, under the A's.
        HFPSResult site = finder.bestPrimingSite(b("AGGCCAGCA"), true);
        assertNotNull(site);
        assertEquals("uccggucgu", s(site.mTarget));
        assertEquals(10, site.mFirstPos);
        assertEquals(18, site.mSecondPos);
        data.destroyHFPSExpert();
        assertEquals(0L, data.mPeer);
    }

    @Test
    void atMostFiveSitesComeBack() {
        String oligo = "GCAGGACCGAGCAACGCCAGAGCA";
        StringBuilder template = new StringBuilder();
        for (int i = 0; i < 10; ++i) {
            template.append("TTTTTTTTTTTTTTTTTTTT").append(oligo);
        }
        HFPSExpert finder = open(template.toString());
        HFPSResult[] sites = finder.homology(b(oligo), oligo.length(), false);
        assertNotNull(sites);
        assertEquals(5, sites.length);
        for (int i = 0; i < 5; ++i) {
            assertEquals(100, sites[i].mScore);
            assertEquals(20 + 44 * i, sites[i].mFirstPos);  // equal scores: by position
        }
        finder.mSeqData.destroyHFPSExpert();
    }

    @Test
    void finderOverAByteArrayUsesTwoLetterWords() {
        SequenceData data = new SequenceData(new SequenceDocument(b("ACGT"), false));
        byte[] template = b("UUUUGCAUUUU");
        data.createHFPSExpert(template, true);
        assertNotEquals(0L, data.mPeer);
        java.util.Arrays.fill(template, (byte) 'U');  // the finder searches its own copy
        HFPSExpert finder = new HFPSExpert(data);
        HFPSResult[] sites = finder.homology(b("GCA"), 3, false);
        assertNotNull(sites);
        assertEquals(100, sites[0].mScore);
        assertArrayEquals(b("gca"), sites[0].mTarget);
        assertEquals(4, sites[0].mFirstPos);
        assertEquals(6, sites[0].mSecondPos);
        data.destroyHFPSExpert();
        assertEquals(0L, data.mPeer);
    }
}
