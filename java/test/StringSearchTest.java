import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.nio.charset.StandardCharsets;
import java.util.List;
import org.junit.jupiter.api.Test;

class StringSearchTest {
    static SequenceDocument search(String sequence, String pattern, int mismatches, boolean degenerate,
                                   boolean sameStrand, boolean rna) {
        SequenceDocument doc = new SequenceDocument(sequence.getBytes(StandardCharsets.US_ASCII), rna);
        new SequenceData(doc).searchForString(pattern.getBytes(StandardCharsets.US_ASCII), mismatches,
                                              degenerate, sameStrand);
        return doc;
    }

    static List<Integer> hits(String sequence, String pattern, int mismatches, boolean degenerate,
                              boolean sameStrand) {
        CompactVector v = search(sequence, pattern, mismatches, degenerate, sameStrand, false).mStringSearchResults;
        return v == null ? List.of() : v.setCalls;
    }

    @Test
    void hitsComeBackAsACompactVector() {
        CompactVector v = search("ACGTACG", "ACG", 0, false, true, false).mStringSearchResults;
        assertEquals(7, v.size);
        assertEquals(2, v.count);
        assertEquals(List.of(0, 4), v.setCalls);
        assertEquals(List.of(0, 2, 4), hits("ACGTACG", "ACG+GTA", 0, false, true));
        assertEquals(List.of(0, 1, 2), hits("ACGTA", "NNN", 0, true, true));
        assertEquals(List.of(1), hits("ACGTACG", "ACG", 0, false, false));
        assertEquals(List.of(0, 1, 2, 3, 4), hits("ACGTA", "G", 1, false, true));
        assertEquals(List.of(1, 2), hits("ACGTACG", "ACG+GTAC", 0, false, false));  // CGT and GTAC
    }

    @Test
    void noHitStoresNull() {
        SequenceDocument doc = search("ACGTACG", "ACG", 0, false, true, false);
        SequenceData data = new SequenceData(doc);
        data.searchForString("ACGTACGTT".getBytes(StandardCharsets.US_ASCII), 0, false, true);
        assertNull(doc.mStringSearchResults);  // the earlier result is replaced
        data.searchForString(null, 0, false, true);
        assertNull(doc.mStringSearchResults);
    }

    @Test
    void rnaFlagTurnsTheOtherStrandPattern() {
        SequenceDocument doc = search("GUUAAC", "AAC", 0, false, false, true);
        assertEquals(List.of(0), doc.mStringSearchResults.setCalls);
    }
}
