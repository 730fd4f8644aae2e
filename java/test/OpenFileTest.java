import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * OpenFile.open starts the desktop's opener with the path as its one argument, through no
 * shell. A child JVM runs the native with a PATH whose first entry holds a stub xdg-open
 * that records its arguments, so no real opener runs.
 */
class OpenFileTest {
    @TempDir
    Path work;

    @Test
    void pathReachesTheOpenerAsOneArgumentThroughNoShell() throws Exception {
        Path bin = Files.createDirectory(work.resolve("bin"));
        Path calls = Files.createDirectory(work.resolve("calls"));
        Path stub = bin.resolve("xdg-open");
        // One file per call holding the arguments, each ended by NUL; written whole, then
        // renamed, so the probe never sees half a record.
        Files.writeString(stub, "#!/bin/sh\n"
            + "out=\"$TAVREL_STUB_CALLS/call.$$\"\n"
            + "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        Files.setPosixFilePermissions(stub, PosixFilePermissions.fromString("rwxr-xr-x"));

        Path home = Files.createDirectory(work.resolve("cwd"));
        List<String> paths = List.of(
            "/tmp/a folder/with spaces/report 1.pdf",
            "/tmp/x; touch pwned1 && echo $(touch pwned2) `touch pwned3` | cat > pwned4 & 'q' \"d\" \\ * ?.txt",
            "/tmp/new\nline\ttab.txt",
            "/tmp/caf\u00e9 \u65e5\u672c \ud83d\ude00.seq",
            "-rf relative.txt",
            "http://example.org/x",
            "");
        List<String> expected = List.of(
            "/tmp/a folder/with spaces/report 1.pdf",
            "/tmp/x; touch pwned1 && echo $(touch pwned2) `touch pwned3` | cat > pwned4 & 'q' \"d\" \\ * ?.txt",
            "/tmp/new\nline\ttab.txt",
            "/tmp/caf\u00e9 \u65e5\u672c \ud83d\ude00.seq",
            "./-rf relative.txt",
            "./http://example.org/x");
        Path list = work.resolve("paths");
        Files.write(list, String.join("\u0000", paths).getBytes(StandardCharsets.UTF_8));

        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        String classes = Path.of(OpenFileProbe.class.getProtectionDomain().getCodeSource().getLocation().toURI())
            .toString();
        ProcessBuilder pb = new ProcessBuilder(java, "-ea", "-Xcheck:jni",
            "-Djava.library.path=" + System.getProperty("java.library.path"), "-cp", classes, "OpenFileProbe",
            list.toString(), Integer.toString(expected.size()), calls.toString());
        pb.directory(home.toFile());
        pb.environment().put("PATH", bin + ":/usr/bin:/bin");
        pb.environment().put("TAVREL_STUB_CALLS", calls.toString());
        pb.redirectErrorStream(true);
        Process probe = pb.start();
        String output = new String(probe.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(probe.waitFor(60, TimeUnit.SECONDS));
        assertEquals(0, probe.exitValue(), "probe output: " + output);
        assertFalse(output.contains("WARNING") || output.contains("FATAL"), output);

        List<String> seen = new ArrayList<>();
        try (var files = Files.list(calls)) {
            for (Path call : (Iterable<Path>) files::iterator) {
                String recorded = new String(Files.readAllBytes(call), StandardCharsets.UTF_8);
                assertTrue(recorded.endsWith("\u0000"), recorded);
                String[] arguments = recorded.substring(0, recorded.length() - 1).split("\u0000", -1);
                assertEquals(1, arguments.length, recorded);
                seen.add(arguments[0]);
            }
        }
        List<String> want = new ArrayList<>(expected);
        Collections.sort(want);
        Collections.sort(seen);
        assertEquals(want, seen);
        // No shell ran the metacharacters.
        try (var files = Files.list(home)) {
            assertEquals(0, files.count());
        }
    }
}
