import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import org.junit.jupiter.api.Test;

/**
 * Every native the application binds (tests/jni_exports.txt) is exported by the library, and
 * the stand-in classes declare exactly those natives with the argument types the names carry.
 */
class JniExportsTest {
    /** The list beside the other test inputs: the examples' sibling directory "tests". */
    static List<String> listedExports() throws IOException {
        String examples = System.getenv("TAVREL_EXAMPLES");
        Path dir = examples == null ? Paths.get("tests") : Paths.get(examples).resolveSibling("tests");
        List<String> names = new ArrayList<>();
        for (String line : Files.readAllLines(dir.resolve("jni_exports.txt"), StandardCharsets.US_ASCII)) {
            String name = line.trim();
            if (!name.isEmpty() && !name.startsWith("#")) {
                names.add(name);
            }
        }
        return names;
    }

    static String className(String export) {
        String rest = export.substring("Java_".length());
        return rest.substring(0, rest.indexOf('_'));
    }

    /** JNI's escaping of a name or a descriptor inside an exported function's name. */
    static String mangle(String s) {
        StringBuilder sb = new StringBuilder();
        for (char c : s.toCharArray()) {
            switch (c) {
                case '_': sb.append("_1"); break;
                case ';': sb.append("_2"); break;
                case '[': sb.append("_3"); break;
                case '/': sb.append('_'); break;
                default:
                    if (c < 128 && Character.isLetterOrDigit(c)) {
                        sb.append(c);
                    } else {
                        sb.append(String.format("_0%04x", (int) c));
                    }
            }
        }
        return sb.toString();
    }

    static String descriptor(Class<?> type) {
        if (type.isArray()) {
            return "[" + descriptor(type.getComponentType());
        }
        if (type == boolean.class) return "Z";
        if (type == byte.class) return "B";
        if (type == char.class) return "C";
        if (type == short.class) return "S";
        if (type == int.class) return "I";
        if (type == long.class) return "J";
        if (type == float.class) return "F";
        if (type == double.class) return "D";
        return "L" + type.getName().replace('.', '/') + ";";
    }

    /** The names the JVM looks up for a class's natives: the long form for overloaded ones. */
    static Set<String> declaredExports(Class<?> cls) {
        Map<String, List<Method>> byName = new TreeMap<>();
        for (Method m : cls.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers())) {
                byName.computeIfAbsent(m.getName(), k -> new ArrayList<>()).add(m);
            }
        }
        Set<String> names = new TreeSet<>();
        for (Map.Entry<String, List<Method>> e : byName.entrySet()) {
            for (Method m : e.getValue()) {
                String name = "Java_" + mangle(cls.getName()) + "_" + mangle(m.getName());
                if (e.getValue().size() > 1) {
                    StringBuilder args = new StringBuilder();
                    for (Class<?> p : m.getParameterTypes()) {
                        args.append(descriptor(p));
                    }
                    name += "__" + mangle(args.toString());
                }
                names.add(name);
            }
        }
        return names;
    }

    static Set<String> libraryExports() throws IOException, InterruptedException {
        String file = System.mapLibraryName("TavrelLibrary64");
        for (String dir : System.getProperty("java.library.path").split(File.pathSeparator)) {
            File lib = new File(dir, file);
            if (!lib.isFile()) {
                continue;
            }
            Process nm = new ProcessBuilder("nm", "-D", "--defined-only", lib.getPath()).redirectErrorStream(true).start();
            Set<String> names = new TreeSet<>();
            try (BufferedReader in = new BufferedReader(new InputStreamReader(nm.getInputStream(), StandardCharsets.US_ASCII))) {
                for (String line; (line = in.readLine()) != null; ) {
                    String[] fields = line.trim().split("\\s+");
                    names.add(fields[fields.length - 1]);
                }
            }
            assertEquals(0, nm.waitFor(), "nm -D " + lib);
            return names;
        }
        throw new IOException(file + " is not on java.library.path");
    }

    @Test
    void listIsWellFormed() throws IOException {
        List<String> listed = listedExports();
        assertEquals(listed.size(), new TreeSet<>(listed).size(), "a name is listed twice");
        for (String name : listed) {
            assertTrue(name.matches("Java_[A-Za-z]+_[A-Za-z0-9]+(__[A-Za-z0-9_]*)?"), name);
        }
    }

    @Test
    void standInsDeclareExactlyTheListedNatives() throws Exception {
        Map<String, Set<String>> listed = new TreeMap<>();
        for (String name : listedExports()) {
            listed.computeIfAbsent(className(name), k -> new TreeSet<>()).add(name);
        }
        List<String> problems = new ArrayList<>();
        for (Map.Entry<String, Set<String>> e : listed.entrySet()) {
            Set<String> declared = declaredExports(Class.forName(e.getKey()));
            for (String name : e.getValue()) {
                if (!declared.contains(name)) {
                    problems.add("not declared by the stand-in (or not with these arguments): " + name);
                }
            }
            for (String name : declared) {
                if (!e.getValue().contains(name)) {
                    problems.add("declared but not in the list: " + name);
                }
            }
        }
        assertTrue(problems.isEmpty(), String.join("\n", problems));
    }

    @Test
    void libraryExportsEveryListedNative() throws Exception {
        Set<String> exported = libraryExports();
        List<String> missing = new ArrayList<>();
        for (String name : listedExports()) {
            if (!exported.contains(name)) {
                missing.add(name);
            }
        }
        assertTrue(missing.isEmpty(), "the library does not export " + missing.size() + " natives:\n"
                + String.join("\n", missing));
    }
}
