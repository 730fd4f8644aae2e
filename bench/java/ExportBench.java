import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;

/**
 * Time per object of the list exports (exportOligoList, exportPairList) next to the cost of
 * a bare JNI NewObject of the same class, measured in the same run.
 *
 * <p>Oligos: 10,000 upper-strand sequencing primers of 20 letters set with setOligoList on
 * the example plasmid, exported to "mUpperOligos". Pairs: 100 upper and 100 lower primers
 * made on request and all 10,000 of their combinations, exported to "mPairs". Each figure is
 * the median of the timed rounds after warm-up rounds.
 */
public final class ExportBench {
    static final int N = 10000;
    static final int WARMUP = 5;
    static final int ROUNDS = 21;

    interface Job {
        void run();
    }

    static double medianNanosPerObject(Job job, int objects) {
        for (int i = 0; i < WARMUP; i++) {
            job.run();
        }
        double[] t = new double[ROUNDS];
        for (int i = 0; i < ROUNDS; i++) {
            long start = System.nanoTime();
            job.run();
            t[i] = (System.nanoTime() - start) / (double) objects;
        }
        Arrays.sort(t);
        return t[ROUNDS / 2];
    }

    static String plasmid(String examples) throws Exception {
        StringBuilder sb = new StringBuilder();
        for (String line : Files.readAllLines(Paths.get(examples, "NC_005816.fa"), StandardCharsets.US_ASCII)) {
            if (!line.startsWith(">")) {
                sb.append(line.trim());
            }
        }
        return sb.toString();
    }

    static ExportDocument document(String letters, byte method) {
        ExportDocument doc = new ExportDocument(letters.getBytes(StandardCharsets.US_ASCII), false);
        Parameters p = doc.mParameters;
        p.mSearchMethod = method;
        p.mSaltConc = Calculator.calculateSaltConc(50.0f, 1.5f);
        p.mLogSaltConc = Calculator.calculateLogSaltConc(p.mSaltConc);
        p.mLnConc = Calculator.calculateLnConc(250000.0f);
        return doc;
    }

    static void report(String what, double export, double bare) {
        System.out.printf("%-8s export %8.1f ns/object   bare NewObject %6.1f ns/object   ratio %5.2f%n",
                what, export, bare, export / bare);
    }

    public static void main(String[] args) throws Exception {
        String letters = plasmid(args.length > 0 ? args[0] : "examples");

        ExportDocument doc = document(letters, Parameters.METHOD_SEQUENCING);
        SequenceData data = new SequenceData(doc);
        data.createSearchExpert();
        SearchExpert expert = new SearchExpert(data);
        expert.setup(false);
        Object[] oligos = new Object[N];
        for (int i = 0; i < N; i++) {
            oligos[i] = new Oligo((byte) 0, i % (letters.length() - 20), (byte) 20, (short) 0, (short) 0,
                    (short) 0, (short) 0, 1);
        }
        expert.setOligoList(oligos, true);
        double oligoExport = medianNanosPerObject(() -> expert.exportOligoList(true), N);
        if (doc.mUpperOligos.length != N) {
            throw new IllegalStateException("exported " + doc.mUpperOligos.length);
        }
        double oligoBare = medianNanosPerObject(() -> ExportTestSupport.bareOligos(N), N);
        data.destroySearchExpert();

        ExportDocument pairDoc = document(letters, Parameters.METHOD_COMPATIBLE_PAIRS);
        SequenceData pairData = new SequenceData(pairDoc);
        pairData.createSearchExpert();
        SearchExpert pairs = new SearchExpert(pairData);
        pairs.initDBImport();
        int[] uppers = new int[100];
        int[] lowers = new int[100];
        for (int i = 0; i < 100; i++) {
            uppers[i] = pairs.createOligo(i, 10 + 20 * i, 20, true, true, false);
            lowers[i] = pairs.createOligo(1000 + i, 4000 + 20 * i, 20, false, true, false);
        }
        for (int u : uppers) {
            for (int l : lowers) {
                pairs.createAssociation(u, l, -1, -1);
            }
        }
        pairs.finalizeDBImport(null, null, null);
        double pairExport = medianNanosPerObject(pairs::exportPairList, N);
        if (pairDoc.mPairs.length != N) {
            throw new IllegalStateException("exported " + pairDoc.mPairs.length + " pairs");
        }
        double pairBare = medianNanosPerObject(() -> ExportTestSupport.barePairs(N), N);
        pairData.destroySearchExpert();

        report("oligos", oligoExport, oligoBare);
        report("pairs", pairExport, pairBare);
    }
}
