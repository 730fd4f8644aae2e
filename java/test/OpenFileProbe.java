import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.stream.Collectors;

/**
 * Child program of OpenFileTest, run in its own JVM (with -Xcheck:jni) whose PATH finds a
 * stub xdg-open. Reads the paths to open (UTF-8, separated by NUL) from args[0], opens
 * each, waits until the stub has recorded args[1] calls in the directory args[2], then
 * waits until no child process is left (none left as a zombie). Exit status: 0 good, 3 a
 * zombie remains, 4 the stub was not called, 5 open did not return 0, 6 a child still runs.
 */
public final class OpenFileProbe {
    private OpenFileProbe() {}

    static List<ProcessHandle> zombies() {
        return ProcessHandle.current().children().filter(p -> {
            try {
                String stat = Files.readString(Paths.get("/proc/" + p.pid() + "/stat"));
                return stat.substring(stat.lastIndexOf(')') + 2).startsWith("Z");
            } catch (IOException e) {
                return false;  // gone
            }
        }).collect(Collectors.toList());
    }

    public static void main(String[] args) throws Exception {
        String all = new String(Files.readAllBytes(Paths.get(args[0])), StandardCharsets.UTF_8);
        int expected = Integer.parseInt(args[1]);
        Path calls = Paths.get(args[2]);
        for (String path : all.split("\u0000", -1)) {
            if (OpenFile.open(path) != 0) {
                System.exit(5);
            }
        }
        if (OpenFile.open(null) != 0) {
            System.exit(5);
        }
        long deadline = System.nanoTime() + 20_000_000_000L;
        while (true) {
            long done;
            try (var files = Files.list(calls)) {
                done = files.filter(f -> f.getFileName().toString().startsWith("call.")).count();
            }
            if (done >= expected) {
                break;
            }
            if (System.nanoTime() > deadline) {
                System.exit(4);
            }
            Thread.sleep(20);
        }
        // An opener may still be finishing after it wrote its record; wait until every
        // child is gone. One that is never reaped stays a zombie and the wait runs out.
        while (ProcessHandle.current().children().count() > 0) {
            if (System.nanoTime() > deadline) {
                System.exit(zombies().isEmpty() ? 6 : 3);
            }
            Thread.sleep(20);
        }
        System.exit(0);
    }
}
