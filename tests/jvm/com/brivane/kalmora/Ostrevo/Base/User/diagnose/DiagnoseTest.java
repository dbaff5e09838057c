package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.brivane.kalmora.Ostrevo.Base.User.diagnose.application.ApplicationLoad;
import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The operator's diagnosis, run as an operator runs it: in a JVM of its own, on the module path with the module's
 * native access, against the built bridge and stand-ins, with parts of the tree taken away or replaced.
 */
class DiagnoseTest {
    private static final String MODULE = "com.brivane.kalmora.pelnarzorvaauth";
    private static final Path BRIDGE_JAR = property("pelnar.bridgeJar");
    private static final Path BRIDGE_DIR = property("pelnar.bridgeDir");
    private static final Path STAND_IN_DIR = property("pelnar.standInDir");
    private static final Path INCOMPLETE_ACL_DIR = property("pelnar.incompleteAclDir");
    private static final Path DEMO_FILE = property("pelnar.demoFile");
    private static final Path TESTS_JAR = property("pelnar.diagnoseTestsJar");
    private static final Path PLANTED_LIBRARY = property("pelnar.plantedLibrary");
    /** The stand-in session library that needs the ACL library (RUNPATH $ORIGIN). */
    private static final Path SESSION_NEEDING_ACL = property("pelnar.sessionNeedingAcl");
    /** The stand-in session library with an RPATH chain: its chain/ folder beside it holds what it and its need need. */
    private static final Path SESSION_WITH_RPATH_CHAIN = property("pelnar.sessionWithRpathChain");
    private static final String ENABLED = "--enable-native-access=" + MODULE;
    private static final String[] STAND_INS = {"libkemloSess90x64.so", "libkemloAcl90x64.so", "libkemloStandInScript.so"};

    @TempDir
    Path directory;

    private static Path property(String name) {
        return Paths.get(System.getProperty(name, "/" + name + "-not-set"));
    }

    private record Run(int exitCode, String out, String err) {
        void has(String text) {
            assertTrue(out.contains(text), "no \"" + text + "\" in:\n" + out + err);
        }

        void exits(int expected) {
            assertEquals(expected, exitCode, out + err);
        }
    }

    /**
     * The dynamic loader of this JVM: the children start java through it with --inhibit-cache, so that what this
     * host's /etc/ld.so.cache holds (the product's own libraries, say) plays no part; the diagnosis sees that and
     * leaves the cache out of the order too.
     */
    private static final String LOADER = loader();

    private static String loader() {
        try (java.util.stream.Stream<String> maps = Files.lines(Paths.get("/proc/self/maps"))) {
            return maps.filter(line -> line.matches(".* /.*/ld-linux[^/]*\\.so[.0-9]*$"))
                    .map(line -> line.substring(line.indexOf('/'))).findFirst().orElse(null);
        } catch (IOException e) {
            return null;
        }
    }

    /** What the loader says of its search in --help: the lines of the section that starts with this heading. */
    private static List<String> loaderHelp(String heading) {
        List<String> lines = new ArrayList<>();
        if (LOADER == null) return lines;
        try {
            Process process = new ProcessBuilder(LOADER, "--help").redirectErrorStream(true).start();
            String help = read(process.getInputStream());
            process.waitFor();
            int at = help.indexOf("\n" + heading + "\n");
            if (at < 0) return lines;
            for (String line : help.substring(at + heading.length() + 2).split("\n")) {
                if (!line.startsWith("  ")) break;
                lines.add(line.trim());
            }
        } catch (IOException | InterruptedException e) {
            throw new IllegalStateException(e);
        }
        return lines;
    }

    /** The lowest glibc-hwcaps level this CPU supports, as the loader says (null: none). */
    private static final String HWCAPS_LEVEL = loaderHelp("Subdirectories of glibc-hwcaps directories, in priority order:")
            .stream().filter(line -> line.endsWith("(supported, searched)")).map(line -> line.split(" ")[0])
            .reduce((first, second) -> second).orElse(null);

    /** This JDK's java, started through the loader told to ignore its cache. */
    private static List<String> java() {
        List<String> command = new ArrayList<>();
        if (LOADER != null) command.addAll(List.of(LOADER, "--inhibit-cache"));
        command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        return command;
    }

    /** Diagnose in a fresh JVM, with this java.library.path, LD_LIBRARY_PATH (null: none) and environment. */
    private static Run diagnose(List<String> jvmOptions, String libraryPath, String loaderPath, Map<String, String> environment,
            String... arguments) throws Exception {
        return diagnose(jvmOptions, libraryPath, loaderPath, environment, null, arguments);
    }

    /** The same in this working folder (null: the test's). */
    private static Run diagnose(List<String> jvmOptions, String libraryPath, String loaderPath, Map<String, String> environment,
            Path workingFolder, String... arguments) throws Exception {
        return diagnose(null, jvmOptions, libraryPath, loaderPath, environment, workingFolder, arguments);
    }

    /** The same with this java (null: this JDK's), started through the loader as java() starts it. */
    private static Run diagnose(String java, List<String> jvmOptions, String libraryPath, String loaderPath,
            Map<String, String> environment, Path workingFolder, String... arguments) throws Exception {
        List<String> command = java == null ? java() : new ArrayList<>(List.of(LOADER, "--inhibit-cache", java));
        command.add("-Xcheck:jni");
        command.addAll(jvmOptions);
        command.add("-Djava.library.path=" + libraryPath);
        command.addAll(List.of("--module-path", BRIDGE_JAR.toString(), "--module", MODULE + "/" + Diagnose.class.getName()));
        command.addAll(List.of(arguments));
        ProcessBuilder builder = new ProcessBuilder(command);
        if (workingFolder != null) builder.directory(workingFolder.toFile());
        builder.environment().remove("LD_LIBRARY_PATH");
        if (loaderPath != null) builder.environment().put("LD_LIBRARY_PATH", loaderPath);
        builder.environment().putAll(environment);
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        String out = read(process.getInputStream());
        int exitCode = process.waitFor();
        Run run = new Run(exitCode, out, err.get());
        assertFalse(run.err.contains("WARNING"), run.err);  // neither JNI nor native-access warnings
        return run;
    }

    private static Run diagnose(String libraryPath, String loaderPath, String... arguments) throws Exception {
        return diagnose(List.of(ENABLED), libraryPath, loaderPath, Map.of(), arguments);
    }

    private static String read(InputStream stream) {
        try {
            return new String(stream.readAllBytes(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private Path standInsWithout(String left) throws IOException {
        Path folder = Files.createDirectories(directory.resolve("without-" + left));
        for (String name : STAND_INS) {
            if (!name.equals(left)) Files.copy(STAND_IN_DIR.resolve(name), folder.resolve(name));
        }
        return folder;
    }

    @Test
    void goodTreeLoadsAndInitialises() throws Exception {
        List<String> options = new ArrayList<>(List.of(ENABLED));
        if (Runtime.version().feature() >= 24) options.add("--illegal-native-access=deny");  // the one flag suffices
        Run run = diagnose(options, BRIDGE_DIR.toString(), STAND_IN_DIR.toString(), Map.of(),
                "--init", "product=" + DEMO_FILE);
        run.exits(Diagnose.STAND_INS);  // the stand-ins in the product's place: never 0
        run.has("Would load:        " + BRIDGE_DIR.resolve("libpelnarZorvaAuth.so"));
        run.has("Format:            ELF 64-bit x86-64\n");
        run.has("\nLD_LIBRARY_PATH:   " + STAND_IN_DIR + "\n");
        for (String name : new String[] {"libkemloSess90x64.so", "libkemloAcl90x64.so"}) {
            run.has("\n  " + name + ": " + STAND_IN_DIR.resolve(name) + " (LD_LIBRARY_PATH)\n");
        }
        run.has("    libkemloStandInScript.so: " + STAND_IN_DIR.resolve("libkemloStandInScript.so") + " (LD_LIBRARY_PATH)\n");
        run.has("  libc.so.6: ");
        assertTrue(run.out.matches("(?s).*\nglibc: +needs GLIBC_2\\.[0-9.]+ \\(lib[A-Za-z0-9]+\\.so\\), this system's glibc"
                + " defines up to GLIBC_" + runningGlibc() + "\n.*"), run.out);
        run.has("Loaded:            yes\n");
        run.has("JNIZorvaInit:      status 0\n");
        run.has("JNIGetVersion:     status 0, server version 900\n");
        for (String name : new String[] {"libkemloSess90x64.so", "libkemloAcl90x64.so"}) {
            run.has("\n  - " + name + " at " + STAND_IN_DIR.resolve(name) + " is the demo's stand-in, not the product");
        }
        assertFalse(run.out.contains("Findings"), run.out);
    }

    /** The C library's own word on its version ("glibc 2.36"); its newest symbol version carries that number. */
    private static String runningGlibc() throws Exception {
        Process getconf = new ProcessBuilder("getconf", "GNU_LIBC_VERSION").start();
        String version = read(getconf.getInputStream()).trim();
        assertEquals(0, getconf.waitFor());
        return version.replaceFirst("^glibc ", "").replace(".", "\\.");
    }

    /**
     * The JSON report, read by python3's json as a pipeline would: the status it holds is the exit status, each
     * library has its file and how it is found, each finding its what, where and fix; a name holding U+202E is
     * escaped. An empty LD_LIBRARY_PATH entry makes a finding, so nothing is loaded.
     */
    @Test
    void jsonReportHoldsTheLibrariesTheFindingsAndTheStatus() throws Exception {
        Path work = Files.createDirectories(directory.resolve("work"));
        Path named = Files.createDirectories(directory.resolve("right\u202eleft"));
        for (String name : STAND_INS) Files.copy(STAND_IN_DIR.resolve(name), named.resolve(name));
        Run run = diagnose(List.of(ENABLED), BRIDGE_DIR.toString(), named + ":", Map.of(), work, "--json");
        run.exits(Diagnose.FINDINGS);
        assertFalse(run.out.contains("\u202e"), run.out);
        String check = String.join("\n",
                "import json, sys",
                "report = json.load(sys.stdin)",
                "assert set(report) == {'status', 'meaning', 'loaded', 'libraries', 'findings', 'problems'}, report",
                "assert report['status'] == int(sys.argv[1]) and report['loaded'] is False, report",
                "assert isinstance(report['meaning'], str)",
                "files = {l['name']: l for l in report['libraries']}",
                "assert set(files['libkemloSess90x64.so']) == {'name', 'file', 'foundBy', 'neededBy'}",
                "assert files['libkemloSess90x64.so']['file'] == sys.argv[2] + '/libkemloSess90x64.so', files",
                "assert files['libkemloSess90x64.so']['foundBy'] == 'LD_LIBRARY_PATH', files",
                "assert files['libkemloSess90x64.so']['neededBy'] == 'libpelnarZorvaAuth.so', files",
                "assert files['libpelnarZorvaAuth.so']['neededBy'] is None, files",
                "assert report['findings'], report",
                "for item in report['findings'] + report['problems']:",
                "    assert set(item) == {'what', 'where', 'fix'} and isinstance(item['what'], str), item",
                "    assert item['fix'] is None or isinstance(item['fix'], str), item",
                "assert any(f['where'] == sys.argv[3] and 'empty' in f['what'] for f in report['findings']), report");
        Process python = new ProcessBuilder("python3", "-c", check, String.valueOf(Diagnose.FINDINGS), named.toString(),
                work.toString()).redirectErrorStream(true).start();
        python.getOutputStream().write(run.out.getBytes(StandardCharsets.UTF_8));
        python.getOutputStream().close();
        String told = read(python.getInputStream());
        assertEquals(0, python.waitFor(), told + "\n" + run.out);
    }

    @Test
    void glibcNewerThanTheSystemsIsNamed() throws Exception {
        Path library = directory.resolve("libtooNew.so");
        Files.write(library, TestImages.elf64NeedingGlibc("GLIBC_9.99"));
        Run run = diagnose(List.of(ENABLED), BRIDGE_DIR.toString(), null, Map.of(), "--file", library.toString());
        run.exits(1);
        run.has("Format:            ELF 64-bit x86-64\n");
        String running = runningGlibc().replace("\\.", ".");
        run.has("\nglibc:             needs GLIBC_9.99 (libtooNew.so), this system's glibc defines up to GLIBC_" + running + "\n");
        run.has("  - libtooNew.so needs GLIBC_9.99, this system's glibc has up to GLIBC_" + running
                + ". Fix: use a build made for this glibc or older\n");
    }

    @Test
    void glibcVersionsCompareNumberByNumber() {
        String[][] ordered = {{"GLIBC_2.2.5", "GLIBC_2.14"}, {"GLIBC_2.4", "GLIBC_2.32"}, {"GLIBC_2.34", "GLIBC_2.34.1"},
                {"GLIBC_2.9", "GLIBC_3.0"}};
        for (String[] pair : ordered) {
            assertTrue(Diagnose.compareGlibc(pair[0], pair[1]) < 0, pair[0] + " < " + pair[1]);
            assertTrue(Diagnose.compareGlibc(pair[1], pair[0]) > 0, pair[1] + " > " + pair[0]);
        }
        assertEquals(0, Diagnose.compareGlibc("GLIBC_2.36", "GLIBC_2.36"));
    }

    private static final String VERSION = System.getProperty("pelnar.version", "pelnar.version-not-set");

    /** The built bridge with another release's version in its note: each digit of the version one up. */
    private Path bridgeOfAnotherRelease() throws IOException {
        byte[] bytes = Files.readAllBytes(BRIDGE_DIR.resolve("libpelnarZorvaAuth.so"));
        byte[] note = ("pelnarZorvaAuth\0" + VERSION + "\0").getBytes(StandardCharsets.US_ASCII);
        int at = indexOf(bytes, note);
        assertTrue(at >= 0 && indexOf(java.util.Arrays.copyOfRange(bytes, at + 1, bytes.length), note) < 0,
                "one version note in the bridge");
        for (int i = at + 16; i < at + note.length - 1; i++) {
            if (Character.isDigit(bytes[i])) bytes[i] = (byte) ('0' + (bytes[i] - '0' + 1) % 10);
        }
        Path other = Files.createDirectories(directory.resolve("other")).resolve("libpelnarZorvaAuth.so");
        Files.write(other, bytes);
        return other;
    }

    private static int indexOf(byte[] bytes, byte[] part) {
        outer:
        for (int i = 0; i + part.length <= bytes.length; i++) {
            for (int j = 0; j < part.length; j++) {
                if (bytes[i + j] != part[j]) continue outer;
            }
            return i;
        }
        return -1;
    }

    @Test
    void versionsOfTheJarAndOfTheBridgeThatWouldLoad() throws Exception {
        Run run = diagnose(BRIDGE_DIR.toString(), STAND_IN_DIR.toString());
        run.has("\nJar version:       " + VERSION + "\n");
        run.has("\nFormat:            ELF 64-bit x86-64\nBridge version:    " + VERSION + "\n");
        assertFalse(run.out.contains("different releases"), run.out);
    }

    /** A bridge of another release, or of none recorded, under this jar: a problem, with the fix. */
    @Test
    void bridgeOfAnotherReleaseIsAProblem() throws Exception {
        Path other = bridgeOfAnotherRelease();
        String otherVersion = BridgeVersion.of(NativeLibraryFile.read(other));
        assertFalse(VERSION.equals(otherVersion), otherVersion);
        Run run = diagnose(BRIDGE_DIR.toString(), STAND_IN_DIR.toString(), "--file", other.toString());
        run.has("\nBridge version:    " + otherVersion + "\n");
        run.has("\n  - " + other + " is version " + otherVersion + ", this jar is " + VERSION
                + ": a jar and a bridge of different releases. Fix: install the bridge and the jar of one release"
                + " together\n");

        Path unversioned = directory.resolve("libunversioned.so");
        Files.write(unversioned, TestImages.elf64NeedingGlibc("GLIBC_2.2.5"));
        run = diagnose(BRIDGE_DIR.toString(), null, "--file", unversioned.toString());
        run.has("\nBridge version:    unknown (no version record)\n");
        run.has("\n  - " + unversioned + " is of no recorded version, this jar is " + VERSION + ": a jar and a bridge");
    }

    /** Number by number, missing numbers as 0: the DLL's record says 8.0.0.0 for the release 8.0.0. */
    @Test
    void versionsCompareNumberByNumber() throws Exception {
        NativeLibraryFile file = NativeLibraryFile.read(BRIDGE_DIR.resolve("libpelnarZorvaAuth.so"));
        String[][] same = {{"8.0.0", "8.0.0"}, {"8.0.0", "8.0.0.0"}, {"10.2.0", "10.2.0.0"}};
        for (String[] pair : same) assertEquals(null, BridgeVersion.mismatch(pair[0], pair[1], file), pair[1]);
        String[][] different = {{"8.0.0", "8.0.1.0"}, {"8.0.0", null}, {"8.0.0", "8.0.0-x"},
                {"8.0.10", "8.0.1"}};
        for (String[] pair : different) {
            assertTrue(BridgeVersion.mismatch(pair[0], pair[1], file) != null, pair[0] + " / " + pair[1]);
        }
        assertEquals(null, BridgeVersion.mismatch(null, "8.0.0", file), "no jar version: nothing to compare");
    }

    /**
     * A product file the demo product refuses: the documented status, exit status 3, and the stand-in's one line on
     * standard error with the path, the line and what is wrong.
     */
    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "            | 11 | : cannot be opened: No such file or directory",
        "kemlo-demo-product 1\\nserver-version 9x\\n | 12 | : line 2: server-version needs a 32-bit integer",
        "kemlo-demo-product 1\\nserver-version 9\\n  | 12 | : no token-lifetime entry"})
    void productFileProblemIsNamedOnStandardError(String text, int status, String problem) throws Exception {
        Path file = directory.resolve("product.txt");
        if (text != null) Files.writeString(file, text.replace("\\n", "\n"));
        Run run = diagnose(BRIDGE_DIR.toString(), STAND_IN_DIR.toString(), "--init", "product=" + file);
        run.exits(3);
        run.has("Loaded:            yes\n");
        run.has("JNIZorvaInit:      status " + status + "\n");
        run.has("JNIGetVersion:     status 10\n");
        run.has("\n  - the library loads, but JNIZorvaInit returns " + status + ". Fix: ");
        assertFalse(run.out.contains("No problems found"), run.out);
        assertTrue(("\n" + run.err).contains("\nkemloDemoProduct: " + file + problem + "\n"), run.err);
    }

    @Test
    void bridgeNotOnThePath() throws Exception {
        Run run = diagnose(directory.toString(), STAND_IN_DIR.toString());
        run.exits(1);
        run.has("Would load:        nothing: no libpelnarZorvaAuth.so in any folder of java.library.path\n");
        run.has("Loaded:            no, the loader says: no pelnarZorvaAuth in java.library.path: " + directory + "\n");
        run.has("Fix:               put the folder that holds libpelnarZorvaAuth.so on -Djava.library.path\n");
    }

    @ParameterizedTest
    @ValueSource(strings = {"libkemloSess90x64.so", "libkemloAcl90x64.so"})
    void clientLibraryMissing(String missing) throws Exception {
        Run run = diagnose(BRIDGE_DIR.toString(), standInsWithout(missing).toString());
        run.exits(1);
        run.has(missing + ": MISSING, needed by ");
        run.has(": " + missing + ": cannot open shared object file");
        run.has("Fix:               put the folder that holds " + missing + " on LD_LIBRARY_PATH");
        run.has("  - " + missing + " (needed by ");
    }

    /** Whether the stand-ins' own need is found depends on their RUNPATH; the report must agree with the loader. */
    @Test
    void needOfAClientLibraryAsTheLoaderSeesIt() throws Exception {
        Run run = diagnose(BRIDGE_DIR.toString(), standInsWithout("libkemloStandInScript.so").toString());
        boolean foundThroughRunPath = run.out.contains("    libkemloStandInScript.so: "
                + STAND_IN_DIR.resolve("libkemloStandInScript.so") + " (RUNPATH of libkemloSess90x64.so)\n");
        boolean missing = run.out.contains("    libkemloStandInScript.so: MISSING, needed by libkemloSess90x64.so\n");
        assertTrue(foundThroughRunPath != missing, run.out);
        run.exits(foundThroughRunPath ? Diagnose.STAND_INS : Diagnose.DOES_NOT_LOAD);
    }

    @Test
    void clientLibraryLackingAFunction() throws Exception {
        Path folder = standInsWithout("libkemloAcl90x64.so");  // one copy of each: no finding, so it is loaded
        Files.copy(INCOMPLETE_ACL_DIR.resolve("libkemloAcl90x64.so"), folder.resolve("libkemloAcl90x64.so"));
        Run run = diagnose(BRIDGE_DIR.toString(), folder.toString());
        run.exits(1);
        run.has("  libkemloAcl90x64.so: " + folder.resolve("libkemloAcl90x64.so") + " (LD_LIBRARY_PATH)\n");
        run.has("lacking what libpelnarZorvaAuth.so takes from the libraries it needs: kemloAclFree\n");
        run.has("undefined symbol: kemloAclFree");
        run.has("  - no library that libpelnarZorvaAuth.so needs defines kemloAclFree: none of libkemloSess90x64.so ("
                + folder.resolve("libkemloSess90x64.so") + "), libkemloAcl90x64.so ("
                + folder.resolve("libkemloAcl90x64.so") + "), libc.so.6 (");
        run.has("; by its name kemloAclFree belongs to libkemloAcl90x64.so (" + folder.resolve("libkemloAcl90x64.so")
                + "). Fix: a library found is not the product's client library of the version this bridge is built for");
        run.has("Fix:               a client library found lacks a function the bridge needs");
    }

    @Test
    void thirtyTwoBitBridgeIsNamedAsSuch() throws Exception {
        Files.write(directory.resolve("libpelnarZorvaAuth.so"), TestImages.elf32Header());
        Run run = diagnose(directory.toString(), STAND_IN_DIR.toString());
        run.exits(1);
        run.has("Format:            ELF 32-bit i386 -- wrong architecture for this 64-bit x86-64 JVM\n");
        run.has("  - " + directory.resolve("libpelnarZorvaAuth.so") + " is ELF 32-bit i386, this JVM is 64-bit x86-64."
                + " Fix: install the 64-bit x86-64 build of pelnarZorvaAuth\n");
        run.has("wrong ELF class: ELFCLASS32");
        run.has("Fix:               install the 64-bit x86-64 build\n");
    }

    @Test
    void thirtyTwoBitClientLibraryIsPassedOverAsTheLoaderDoes() throws Exception {
        Files.write(directory.resolve("libkemloAcl90x64.so"), TestImages.elf32Header());
        Run run = diagnose(BRIDGE_DIR.toString(), directory + ":" + STAND_IN_DIR);
        run.exits(Diagnose.STAND_INS);
        run.has("  libkemloAcl90x64.so: passed over " + directory.resolve("libkemloAcl90x64.so") + " (ELF 32-bit i386)\n");
        run.has("  libkemloAcl90x64.so: " + STAND_IN_DIR.resolve("libkemloAcl90x64.so") + " (LD_LIBRARY_PATH)\n");
    }

    @Test
    void windowsDllFindsImportsInTheWindowsOrder() throws Exception {
        Path bin = Files.createDirectories(directory.resolve("program"));
        Path path = Files.createDirectories(directory.resolve("onPath"));
        Path system32 = Files.createDirectories(directory.resolve("windows/System32"));
        Path bridge = bin.resolve("pelnarZorvaAuth.dll");
        Files.write(bridge, new TestImages.Pe(TestImages.X86_64)
                .imports("kemloSess90x64.dll", "kemloSessInit", "kemloSessLogin")
                .imports("kemloAcl90x64.dll", "kemloAclInit")
                .imports("KERNEL32.dll", "GetLastError").bytes());
        // Names match without regard to case; the session DLL lacks one function.
        Files.write(path.resolve("KEMLOSESS90X64.DLL"), new TestImages.Pe(TestImages.X86_64).exports("kemloSessInit").bytes());
        Files.write(system32.resolve("kernel32.dll"), new TestImages.Pe(TestImages.X86_64).exports("GetLastError").bytes());
        // Beside the bridge, where Windows does not look for its imports.
        Files.write(bin.resolve("kemloAcl90x64.dll"), new TestImages.Pe(TestImages.X86_64).exports("kemloAclInit").bytes());
        Map<String, String> environment = new HashMap<>();
        environment.put("PATH", path.toString());
        environment.put("SystemRoot", directory.resolve("windows").toString());

        Run run = diagnose(List.of(ENABLED), BRIDGE_DIR.toString(), null, environment, "--file", bridge.toString());
        run.exits(Diagnose.FINDINGS);  // Windows searches the working folder before PATH
        run.has("Format:            PE 64-bit x86-64\n");
        run.has("\nPATH:              " + path + "\n");
        run.has("  kemloSess90x64.dll: " + path.resolve("KEMLOSESS90X64.DLL") + " (PATH)\n");
        run.has("    lacking what pelnarZorvaAuth.dll takes from kemloSess90x64.dll: kemloSessLogin\n");
        run.has("  kemloAcl90x64.dll: MISSING, needed by pelnarZorvaAuth.dll\n");
        run.has("  - kemloAcl90x64.dll (needed by pelnarZorvaAuth.dll) is not found. Fix: put the folder that holds it on"
                + " PATH (the folder of pelnarZorvaAuth.dll is not searched)\n");
        run.has("  KERNEL32.dll: " + system32.resolve("kernel32.dll") + " (system folder)\n");
    }

    @Test
    void thirtyTwoBitDllIsNamedAsSuch() throws Exception {
        Path bridge = directory.resolve("pelnarZorvaAuth.dll");
        Files.write(bridge, new TestImages.Pe(TestImages.I386).imports("kemloAcl90x64.dll", "kemloAclInit").bytes());
        Run run = diagnose(List.of(ENABLED), BRIDGE_DIR.toString(), null, Map.of(), "--file", bridge.toString());
        run.exits(1);
        run.has("Format:            PE 32-bit i386 -- wrong architecture for this 64-bit x86-64 JVM\n");
    }

    @Test
    void peReaderReadsWhatTheLoaderReads() throws Exception {
        for (int machine : new int[] {TestImages.X86_64, TestImages.I386}) {
            Path file = directory.resolve("image" + machine + ".dll");
            Files.write(file, new TestImages.Pe(machine).imports("a.dll", "one", "two").imports("b.dll", "three")
                    .exports("four", "five").bytes());
            NativeLibraryFile read = NativeLibraryFile.read(file);
            assertEquals(machine == TestImages.I386 ? "PE 32-bit i386" : "PE 64-bit x86-64", read.describe());
            assertEquals(List.of("a.dll", "b.dll"), read.needed);
            assertEquals(List.of("one", "two"), List.copyOf(read.imports.get("a.dll")));
            assertEquals(List.of("three"), List.copyOf(read.imports.get("b.dll")));
            assertEquals(List.of("four", "five"), List.copyOf(read.exports));
        }
    }

    @Test
    void withoutNativeAccessNewerJdksWarnAndDenyModeRefuses() throws Exception {
        assumeTrue(Runtime.version().feature() >= 24, "JDK 24 and newer restrict JNI");
        List<String> command = java();
        int options = command.size();
        command.addAll(List.of("-Djava.library.path=" + BRIDGE_DIR, "--module-path", BRIDGE_JAR.toString(), "--module",
                MODULE + "/" + Diagnose.class.getName()));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().put("LD_LIBRARY_PATH", STAND_IN_DIR.toString());
        Process process = builder.start();
        String output = read(process.getInputStream());
        Run warned = new Run(process.waitFor(), output, "");
        warned.exits(Diagnose.NO_NATIVE_ACCESS);
        warned.has("Native access:     not enabled (" + ENABLED + ")\n");
        warned.has("WARNING: A restricted method in java.lang.System has been called\n");
        warned.has("  - native access is not enabled: JDK " + Runtime.version().feature());

        command.add(options, "--illegal-native-access=deny");
        process = builder.command(command).start();
        output = read(process.getInputStream());
        Run denied = new Run(process.waitFor(), output, "");
        denied.exits(1);
        denied.has("Loaded:            no, the JVM says: java.lang.IllegalCallerException: Illegal native access from module "
                + MODULE);
        denied.has("Fix:               add " + ENABLED + " to the java command line\n");
    }

    @ParameterizedTest
    @ValueSource(strings = {"--frobnicate", "--init", "stray"})
    void wrongCommandLineIsRefused(String argument) throws Exception {
        Run run = diagnose(BRIDGE_DIR.toString(), STAND_IN_DIR.toString(), argument);
        run.exits(2);
        assertTrue(run.err.contains("usage: Diagnose"), run.err);
        assertTrue(run.err.contains(argument), run.err);
    }

    /** A crafted file's case: what it is, the file(s) it plants, how the diagnosis is run, what it must say. */
    private record Crafted(String what, CraftedSetup setup, int exit, String line) {
        @Override
        public String toString() {
            return what;
        }
    }

    /** Plants the crafted file(s) in the folder, returning the diagnosis' java.library.path, LD_LIBRARY_PATH, arguments. */
    private interface CraftedSetup {
        String[] plant(Path folder) throws Exception;
    }

    private static byte[] withoutNuls(byte[] head, int size) {
        byte[] file = new byte[size];
        java.util.Arrays.fill(file, (byte) 'A');
        System.arraycopy(head, 0, file, 0, head.length);
        return file;
    }

    static List<Crafted> craftedFiles() {
        byte[] arm = new byte[24];
        System.arraycopy(new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1}, 0, arm, 0, 7);
        arm[16] = 3;   // a shared object
        arm[18] = 40;  // for ARM: the loader skips it
        arm[20] = 1;   // version 1
        String longName = "x".repeat(1 << 20);
        return List.of(
            new Crafted("a 2 MB file for another machine without NULs, under a client library's name", folder -> {
                Files.write(folder.resolve("libkemloAcl90x64.so"), withoutNuls(arm, 2 << 20));
                return new String[] {BRIDGE_DIR.toString(), folder + ":" + STAND_IN_DIR};
            }, Diagnose.STAND_INS, "  libkemloAcl90x64.so: passed over {}/libkemloAcl90x64.so (malformed: a ELF 64-bit ARM file whose"
                    + " headers do not hold ("),
            new Crafted("65,536 needed entries pointing at one 1 MB string", folder -> {
                TestImages.Elf elf = new TestImages.Elf();
                int strings = elf.section(3, TestImages.Elf.strings(longName), 0, 0);
                long[] dynamic = new long[2 * 65536];
                for (int i = 0; i < 65536; i++) {
                    dynamic[2 * i] = 1;
                    dynamic[2 * i + 1] = 1;
                }
                elf.section(6, TestImages.Elf.dynamic(dynamic), strings, 16);
                Files.write(folder.resolve("libneedy.so"), elf.bytes());
                return new String[] {BRIDGE_DIR.toString(), null, "--file", folder.resolve("libneedy.so").toString()};
            }, 1, "Format:            cannot be read: malformed: a ELF 64-bit x86-64 file whose headers do not hold (a name"
                    + " at offset 65 longer than 4096 bytes)"),
            new Crafted("a PE import table listing one function 100,000 times", folder -> {
                Files.write(folder.resolve("imports.dll"), TestImages.peImportingOneFunction(100_000));
                return new String[] {BRIDGE_DIR.toString(), null, "--file", folder.resolve("imports.dll").toString()};
            }, 1, "Format:            cannot be read: malformed: a PE 64-bit x86-64 file whose headers do not hold (65537"
                    + " functions imported from a.dll (at most 65536))"),
            new Crafted("a symbol table of 100,000 symbols naming 4,000-byte names", folder -> {
                TestImages.Elf elf = new TestImages.Elf();
                int strings = elf.section(3, TestImages.Elf.strings("s".repeat(4000)), 0, 0);
                java.nio.ByteBuffer symbols = java.nio.ByteBuffer.allocate(24 * 100_000).order(java.nio.ByteOrder.LITTLE_ENDIAN);
                for (int i = 1; i < 100_000; i++) {
                    symbols.putInt(24 * i, 1 + i % 16).put(24 * i + 4, (byte) 0x12).putShort(24 * i + 6, (short) 1);
                }
                elf.section(11, symbols.array(), strings, 24);
                Files.write(folder.resolve("libsymbols.so"), elf.bytes());
                return new String[] {BRIDGE_DIR.toString(), null, "--file", folder.resolve("libsymbols.so").toString()};
            }, 1, "whose headers do not hold (names over 16 MiB in all)"),
            new Crafted("a copy of the bridge with e_phnum 0xffff", folder -> {
                byte[] bridge = Files.readAllBytes(BRIDGE_DIR.resolve("libpelnarZorvaAuth.so"));
                bridge[0x38] = (byte) 0xff;
                bridge[0x39] = (byte) 0xff;
                Files.write(folder.resolve("libpelnarZorvaAuth.so"), bridge);
                return new String[] {folder.toString(), STAND_IN_DIR.toString()};
            }, 1, "Format:            cannot be read: malformed: a ELF 64-bit x86-64 file whose headers do not hold"
                    + " (e_phnum 0xffff, which the loader does not handle)\n"),
            new Crafted("a client library whose e_version is 2, before the product's", folder -> {
                byte[] acl = Files.readAllBytes(STAND_IN_DIR.resolve("libkemloAcl90x64.so"));
                acl[20] = 2;  // glibc's open_verify: "ELF file version does not match current one", fatal
                Files.write(folder.resolve("libkemloAcl90x64.so"), acl);
                for (String name : List.of("libkemloSess90x64.so", "libkemloStandInScript.so")) {
                    Files.copy(STAND_IN_DIR.resolve(name), folder.resolve(name));
                }
                return new String[] {BRIDGE_DIR.toString(), folder.toString()};
            }, 1, "  libkemloAcl90x64.so: {}/libkemloAcl90x64.so (LD_LIBRARY_PATH)\n    refused by the loader (ELF file"
                    + " version does not match current one) -- not loaded\n"),
            new Crafted("a needed name holding ESC[2K and a carriage return", folder -> {
                Files.write(folder.resolve("libescape.so"), TestImages.elf64Needing("lib\u001b[2K\rgone.so"));
                return new String[] {BRIDGE_DIR.toString(), null, "--file", folder.resolve("libescape.so").toString()};
            }, 1, "  lib\\x1b[2K\\x0dgone.so: MISSING, needed by libescape.so\n"),
            new Crafted("a missing needed library named by its full path", folder -> {
                Files.write(folder.resolve("libbypath.so"), TestImages.elf64Needing(folder + "/gone/libgone.so"));
                return new String[] {BRIDGE_DIR.toString(), null, "--file", folder.resolve("libbypath.so").toString()};
            }, 1, "  {}/gone/libgone.so: MISSING, needed by libbypath.so (named by its path: no such file {}/gone/libgone.so)"));
    }

    /**
     * A crafted file, planted where the diagnosis reads it, in a small heap: a clear line and the documented exit
     * status, no control character on the terminal, and a malformed file never loaded (the JVM would crash).
     */
    @ParameterizedTest
    @MethodSource("craftedFiles")
    @org.junit.jupiter.api.Timeout(120)  // catches a hang; each case takes a second or two
    void craftedFileIsReportedQuickly(Crafted crafted) throws Exception {
        String[] setup = crafted.setup.plant(directory);
        List<String> arguments = java.util.Arrays.asList(setup).subList(2, setup.length);
        Run run = diagnose(List.of(ENABLED, "-Xmx64m"), setup[0], setup[1], Map.of(), arguments.toArray(new String[0]));
        run.exits(crafted.exit);
        run.has(crafted.line.replace("{}", directory.toString()));
        assertFalse(run.out.matches("(?s).*[\\x00-\\x09\\x0b-\\x1f\\x7f].*"), "a control character in:\n" + run.out);
        assertFalse(run.out.contains("could not finish"), run.out);
        if (crafted.exit == 1 && run.out.contains("malformed")) run.has("Loaded:            no, not loaded: ");
    }

    /** A deployment as the loader meets it: folders, LD_LIBRARY_PATH, the working folder, maybe a pinned folder. */
    private record Layout(String what, LayoutSetup setup, int exit, String... lines) {
        @Override
        public String toString() {
            return what;
        }
    }

    /**
     * The layout's folders, made under root: the product's (a copy of the stand-ins), the working folder; whether a
     * plant that writes the marker was planted (its marker must never appear in the diagnosis' run).
     */
    private record Folders(Path root, Path product, Path work, boolean[] planted) {
        Path folder(String name) throws IOException {
            Path folder = Files.createDirectories(root.resolve(name));
            Files.setPosixFilePermissions(folder, java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
            return folder;
        }

        /** A stand-in client library copied into the folder, as a planted or shadowing copy. */
        Path plant(Path folder, String name) throws IOException {
            Path file = Files.copy(STAND_IN_DIR.resolve(name), folder.resolve(name));
            Files.setPosixFilePermissions(file, java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
            return file;
        }

        /** A library copied from that folder into this one. */
        Path plant(Path from, Path folder, String name) throws IOException {
            Path file = Files.copy(from.resolve(name), folder.resolve(name));
            Files.setPosixFilePermissions(file, java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
            return file;
        }

        /** The planted session library (its load writes the marker) under that name in the folder. */
        Path plantMarked(Path folder, String name) throws IOException {
            planted[0] = true;
            Path file = Files.copy(PLANTED_LIBRARY, folder.resolve(name));
            Files.setPosixFilePermissions(file, java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
            return file;
        }

        /**
         * A JDK of this layout's own, {root}/jdk: a copy of java in bin, links to everything else of this JDK (its
         * lib a folder of links), so that the launcher's RPATH ($ORIGIN:$ORIGIN/../lib) means folders of the layout.
         * Returns the option that runs it.
         */
        String jdk() throws IOException {
            Path home = Paths.get(System.getProperty("java.home")).toRealPath();
            Path jdk = folder("jdk");
            try (java.util.stream.Stream<Path> entries = Files.list(home)) {
                for (Path entry : entries.toList()) {
                    String name = entry.getFileName().toString();
                    if (!name.equals("bin") && !name.equals("lib")) Files.createSymbolicLink(jdk.resolve(name), entry);
                }
            }
            try (java.util.stream.Stream<Path> entries = Files.list(home.resolve("lib"))) {
                Path lib = folder("jdk/lib");
                for (Path entry : entries.toList()) Files.createSymbolicLink(lib.resolve(entry.getFileName()), entry);
            }
            Files.copy(home.resolve("bin/java"), folder("jdk/bin").resolve("java"),
                    java.nio.file.StandardCopyOption.COPY_ATTRIBUTES);
            return "java=" + jdk.resolve("bin/java");
        }
    }

    /** Sets the layout up; returns LD_LIBRARY_PATH, then JVM options ("java=<path>": run that java). */
    private interface LayoutSetup {
        List<String> make(Folders folders) throws Exception;
    }

    static List<Layout> layouts() {
        String sess = "libkemloSess90x64.so";
        String acl = "libkemloAcl90x64.so";
        return List.of(
            new Layout("an empty LD_LIBRARY_PATH entry, a library planted in the working folder", f -> {
                f.plantMarked(f.work, sess);
                return List.of(":" + f.product);
            }, 4, "\n  entry \"\" (empty: the working folder {work})\n",
                "\n  " + sess + ": {work}/" + sess + " (LD_LIBRARY_PATH)\n",
                "\n  - " + sess + " is taken from the LD_LIBRARY_PATH entry \"\" (empty: the working folder {work}): whatever"
                        + " the working folder holds loads as the product's " + sess + ". Fix: remove the empty entry",
                "\n  - LD_LIBRARY_PATH entry \"\" (empty: the working folder {work}) is searched for " + acl
                        + " before {product}/" + acl + ": a " + acl + " planted in the working folder loads instead"),
            new Layout("a relative LD_LIBRARY_PATH entry", f -> {
                f.plantMarked(f.folder("work/lib"), acl);
                return List.of("lib:" + f.product);
            }, 4, "\n  entry lib (relative: {work}/lib)\n", "\n  " + acl + ": {work}/lib/" + acl + " (LD_LIBRARY_PATH)\n",
                "\n  - " + acl + " is taken from the LD_LIBRARY_PATH entry lib (relative: {work}/lib): whatever the working"
                        + " folder holds loads as the product's " + acl + ". Fix: name the folder by its absolute path"),
            new Layout("a world-writable folder before the product's", f -> {
                Path open = f.folder("open");
                Files.setPosixFilePermissions(open, java.nio.file.attribute.PosixFilePermissions.fromString("rwxrwxrwx"));
                return List.of(open + ":" + f.product);
            }, 4, "\n  " + sess + ": {product}/" + sess + " (LD_LIBRARY_PATH)\n",
                "\n  - searched folder {root}/open (for " + sess + ", before the copy that loads) is writable by everyone"
                        + " (mode 0777): a library planted there loads instead. Fix: chown root {root}/open and chmod go-w"),
            new Layout("a product library shadowed by a second copy", f -> {
                f.plantMarked(f.folder("first"), acl);
                return List.of(f.root.resolve("first") + ":" + f.product);
            }, 4, "\n  " + acl + ": {root}/first/" + acl + " (LD_LIBRARY_PATH)\n    shadows {product}/" + acl
                        + " (LD_LIBRARY_PATH)\n",
                "\n  - " + acl + " is found in 2 places: {root}/first/" + acl + " (LD_LIBRARY_PATH) loads, before {product}/"
                        + acl + " (LD_LIBRARY_PATH)."),
            new Layout("a product library others can write", f -> {
                Files.setPosixFilePermissions(f.product.resolve(acl),
                        java.nio.file.attribute.PosixFilePermissions.fromString("rwxrwxrw-"));
                return List.of(f.product.toString());
            }, 4, "\n  - " + acl + " {product}/" + acl + " is writable by everyone (mode 0776): they can replace what loads."),
            new Layout("a product library owned by another user", f -> {
                Files.setAttribute(f.product.resolve(sess), "unix:uid", 65534);
                return List.of(f.product.toString());
            }, 4, "\n  - " + sess + " {product}/" + sess + " is owned by uid 65534, not root"),
            new Layout("pinned, with a copy planted in the working folder", f -> {
                f.plantMarked(f.work, sess);
                return List.of(f.product.toString(), "-Dpelnar" + "ZorvaAuth.productDir=" + f.product);
            }, Diagnose.STAND_INS, "\nProduct libraries: pinned to {product} (" + Diagnose.PRODUCT_DIR_PROPERTY + ")",
                "\n  " + sess + ": {product}/" + sess + " (pinned)\n", "\nLoading:           System.load(\"{product}/" + sess
                        + "\") (pinned)\n"),
            // The pin loads the ACL library by path first, so the session library's need of it is met, not searched.
            // (With an empty entry instead, the class refuses to load at all.)
            new Layout("the pinned session library needing the ACL library, a plant first on the path", f -> {
                Files.copy(SESSION_NEEDING_ACL, f.product.resolve(sess), java.nio.file.StandardCopyOption.REPLACE_EXISTING);
                f.plantMarked(f.work, acl);
                return List.of(f.work + ":/x", "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.product);
            }, Diagnose.FINDINGS, "\n  " + acl + ": {product}/" + acl + " (pinned)\n",
                "\n    " + acl + ": {product}/" + acl + " (pinned)\n",
                "\n  - LD_LIBRARY_PATH entry {work} is searched for every library this JVM and the product load",
                ". Fix: take the working folder out in LD_LIBRARY_PATH, or pin"),
            new Layout("the session library needing the ACL library, a plant in the working folder", f -> {
                Files.copy(SESSION_NEEDING_ACL, f.product.resolve(sess), java.nio.file.StandardCopyOption.REPLACE_EXISTING);
                f.plantMarked(f.work, acl);
                return List.of(":" + f.product);
            }, Diagnose.FINDINGS, "\n  " + acl + ": {work}/" + acl + " (LD_LIBRARY_PATH)\n",
                "\nLoaded:            no, not loaded: what would load is flagged"),
            // The end of the chain is found through the RPATH of the library that needed the middle one.
            new Layout("a need found through its needer's RPATH", f -> {
                Files.copy(SESSION_WITH_RPATH_CHAIN, f.product.resolve(sess), java.nio.file.StandardCopyOption.REPLACE_EXISTING);
                Path chain = f.folder("product/chain");
                for (String name : CHAIN) f.plant(SESSION_WITH_RPATH_CHAIN.resolveSibling("chain"), chain, name);
                return List.of(f.product.toString());
            }, Diagnose.STAND_INS, " librpathChainMiddle.so: {product}/chain/librpathChainMiddle.so (RPATH of " + sess + ")\n",
                " librpathChainEnd.so: {product}/chain/librpathChainEnd.so (RPATH of " + sess + ")\n"),
            new Layout("a pinned folder that lacks a library", f -> {
                Files.delete(f.product.resolve(acl));
                return List.of(f.product.toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.product);
            }, 1, "\n  " + acl + ": {product}/" + acl + " -- is not there\n",
                "\n  - the pinned {product}/" + acl + " is not there. Nothing is loaded in its place."),
            // The class refuses a relative folder (the working folder would choose), so nothing loads.
            new Layout("a pinned folder named relative to the working folder", f -> {
                return List.of(f.product.toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=../product");
            }, 1, "\n  - " + Diagnose.PRODUCT_DIR_PROPERTY + "=../product is relative ({work}/../product): the class"
                        + " refuses it"),
            new Layout("a bridge folder named relative to the working folder", f -> {
                return List.of(f.product.toString(), "-D" + Diagnose.BRIDGE_DIR_PROPERTY + "="
                        + f.work.relativize(BRIDGE_DIR.toRealPath()));
            }, 1, "\n  - " + Diagnose.BRIDGE_DIR_PROPERTY + "=", " is relative: the class refuses it"),
            new Layout("a pinned folder holding a 32-bit library", f -> {
                Files.write(f.product.resolve(acl), TestImages.elf32Header());
                return List.of(f.product.toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.product);
            }, 1, "\n  " + acl + ": {product}/" + acl + " -- is ELF 32-bit i386, this JVM is 64-bit x86-64\n"),
            new Layout("a product library in a glibc-hwcaps subfolder of the product's folder", f -> {
                assumeTrue(HWCAPS_LEVEL != null, "the loader searches no glibc-hwcaps subfolder on this CPU");
                f.plantMarked(f.folder("product/glibc-hwcaps/" + HWCAPS_LEVEL), acl);
                return List.of(f.product.toString());
            }, 4, "\n  " + acl + ": {product}/glibc-hwcaps/" + HWCAPS_LEVEL + "/" + acl + " (LD_LIBRARY_PATH)\n    shadows"
                        + " {product}/" + acl + " (LD_LIBRARY_PATH)\n",
                "\n  - " + acl + " is found in 2 places: {product}/glibc-hwcaps/" + HWCAPS_LEVEL + "/" + acl),
            new Layout("the demo's stand-ins in the product's place", f -> List.of(f.product.toString()),
                Diagnose.STAND_INS, "\n  " + sess + ": {product}/" + sess + " (LD_LIBRARY_PATH)\n",
                " is the demo's stand-in, not the product"),
            new Layout("a clean layout", f -> {
                Path product = f.folder("clean");
                for (String name : List.of(sess, acl)) Files.copy(PLANTED_LIBRARY, product.resolve(name));
                return List.of(product.toString());
            }, Diagnose.LOADS, "\n  " + sess + ": {root}/clean/" + sess + " (LD_LIBRARY_PATH)\n", "\nNo problems found.\n"),
            new Layout("an empty entry after the product's, nothing planted yet", f -> List.of(f.product + ":"),
                Diagnose.FINDINGS, "\n  - LD_LIBRARY_PATH entry \"\" (empty: the working folder {work}) is searched for"
                        + " every library this JVM and the product load (libc.so.6, the C++ runtime",
                "\nLoaded:            no, not loaded: what would load is flagged"),
            new Layout("a world-writable entry after the product's, nothing planted yet", f -> {
                Path open = f.folder("open");
                Files.setPosixFilePermissions(open, java.nio.file.attribute.PosixFilePermissions.fromString("rwxrwxrwx"));
                return List.of(f.product + ":" + open);
            }, Diagnose.FINDINGS, "\n  - searched folder {root}/open (searched for every library) is writable by"
                    + " everyone (mode 0777)"),
            new Layout("a JDK folder owned by another user, a plant in its lib", f -> {
                String java = f.jdk();
                f.plantMarked(f.root.resolve("jdk/lib"), sess);
                Files.setAttribute(f.root.resolve("jdk/lib"), "unix:uid", 65534);
                return List.of(f.product.toString(), java);
            }, Diagnose.FINDINGS, "\n  " + sess + ": {root}/jdk/bin/../lib/" + sess + " (RPATH of java)\n",
                "\n  - searched folder {root}/jdk/lib (for " + acl + ", before the copy that loads) is owned by uid 65534,"
                        + " not root"),
            new Layout("an $ORIGIN entry", f -> {
                String java = f.jdk();
                return List.of("$ORIGIN/../../product", java);
            }, Diagnose.STAND_INS, "\n  " + sess + ": {root}/jdk/bin/../../product/" + sess + " (LD_LIBRARY_PATH)\n"),
            new Layout("a $PLATFORM entry", f -> {
                Path platform = f.folder("platform/" + PLATFORM);
                for (String name : STAND_INS) f.plant(platform, name);
                return List.of(f.root.resolve("platform") + "/$PLATFORM");
            }, Diagnose.STAND_INS, "\n  " + acl + ": {root}/platform/" + PLATFORM + "/" + acl + " (LD_LIBRARY_PATH)\n"),
            // The pin resolves the links first: link/../product is elsewhere/product, not {root}/product.
            new Layout("a pinned folder named with .. after a link", f -> {
                Path target = f.folder("elsewhere/deep");
                for (String name : STAND_INS) f.plant(f.folder("elsewhere/product"), name);
                Files.createSymbolicLink(f.root.resolve("link"), target);
                return List.of(f.product.toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.root + "/link/../product");
            }, Diagnose.STAND_INS, "\n  " + sess + ": {root}/elsewhere/product/" + sess + "\n"),
            new Layout("a plant of the product's own dependency", f -> {
                f.plant(f.folder("deps"), "libkemloStandInScript.so");
                return List.of(f.root.resolve("deps") + ":" + f.product);
            }, Diagnose.STAND_INS, "\n    libkemloStandInScript.so: {root}/deps/libkemloStandInScript.so (LD_LIBRARY_PATH)\n"),
            new Layout("a plant of the product's own dependency, pinned", f -> {
                f.plant(f.folder("deps"), "libkemloStandInScript.so");
                return List.of(f.root.resolve("deps").toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.product);
            }, Diagnose.STAND_INS, "\n  libkemloStandInScript.so: {product}/libkemloStandInScript.so (needed by the"
                    + " product's libraries, loaded with them)\n",
                "\n    libkemloStandInScript.so: {product}/libkemloStandInScript.so (pinned)\n"),
            new Layout("a pinned library without section headers", f -> {
                Path file = f.product.resolve(acl);
                byte[] image = Files.readAllBytes(file);
                java.util.Arrays.fill(image, 0x28, 0x30, (byte) 0);  // e_shoff: the loader reads the program headers
                java.util.Arrays.fill(image, 0x3a, 0x40, (byte) 0);  // e_shentsize, e_shnum, e_shstrndx
                Files.write(file, image);
                return List.of(f.product.toString(), "-D" + Diagnose.PRODUCT_DIR_PROPERTY + "=" + f.product);
            }, Diagnose.STAND_INS, "\n  " + acl + ": {product}/" + acl + "\n",
                "\n  " + acl + ": {product}/" + acl + " (pinned)\n"),
            new Layout("a name holding U+202E", f -> {
                Path named = f.folder("right\u202eleft");
                for (String name : STAND_INS) f.plant(named, name);
                return List.of(named.toString());
            }, Diagnose.STAND_INS, "\n  " + sess + ": {root}/right\\u202eleft/" + sess + " (LD_LIBRARY_PATH)\n"));
    }

    /** The libraries of the RPATH chain fixture, the middle one first. */
    private static final List<String> CHAIN = List.of("librpathChainMiddle.so", "librpathChainEnd.so");

    /** What $PLATFORM means to this loader on this machine (AT_PLATFORM: x86_64 on x86-64). */
    private static final String PLATFORM = System.getProperty("os.arch").equals("amd64") ? "x86_64"
            : System.getProperty("os.arch");

    /**
     * The diagnosis against the loader itself: in each layout it names the file the loader loads for each product
     * library and their own need (the LD_DEBUG=libs "calling init" lines of the application, loading the bridge as
     * it does in the same environment and working folder), and raises the findings with the documented exit status.
     * It audits first and loads last: with a finding it loads nothing, and no plant of any layout ever runs in it.
     * Files the tests make are root's when they run as root; as another user every one of them would be a finding,
     * so the audit cases need root.
     */
    @ParameterizedTest
    @MethodSource("layouts")
    void diagnosisNamesWhatTheLoaderLoadsAndAuditsIt(Layout layout) throws Exception {
        assumeTrue((Integer) Files.getAttribute(directory, "unix:uid") == 0,
                "the audit trusts root alone: run as root to make a layout with no finding in it");
        Path root = directory.toRealPath();
        Folders folders = new Folders(root, null, null, new boolean[1]);
        folders = new Folders(root, folders.folder("product"), folders.folder("work"), folders.planted);
        for (String name : STAND_INS) folders.plant(folders.product, name);
        List<String> made = layout.setup.make(folders);
        List<String> options = new ArrayList<>(List.of(ENABLED));
        String javaPath = null;
        for (String option : made.subList(1, made.size())) {
            if (option.startsWith("java=")) javaPath = option.substring("java=".length());
            else options.add(option);
        }
        Path marker = root.resolve("plant-ran");
        Map<String, String> environment = folders.planted[0]
                ? Map.of("LD_DEBUG", "libs", "PELNAR_PLANT_MARKER", marker.toString()) : Map.of("LD_DEBUG", "libs");
        Run run = diagnose(javaPath, options, BRIDGE_DIR.toString(), made.get(0), environment, folders.work);
        for (String line : layout.lines) {
            run.has(line.replace("{work}", folders.work.toString()).replace("{product}", folders.product.toString())
                    .replace("{root}", root.toString()));
        }
        run.exits(layout.exit);
        assertEquals(layout.exit == Diagnose.FINDINGS, run.out.contains("\nFindings"), run.out);
        assertFalse(Files.exists(marker), "the diagnosis ran the plant:\n" + run.out + run.err);
        if (layout.exit == Diagnose.FINDINGS || layout.exit == Diagnose.DOES_NOT_LOAD) {
            assertFalse(run.err.matches("(?s).*calling init: [^\n]*/libkemlo[^\n]*.*"), "loaded though flagged:\n" + run.err);
        }
        assumeTrue(folders.planted[0] || layout.exit != Diagnose.FINDINGS || !made.get(0).contains(":"),
                "nothing planted: what the application loads is what the other rows hold");

        Run application = application(javaPath, options, BRIDGE_DIR.toString(), made.get(0), folders.work);
        List<String> libraries = new ArrayList<>(List.of(STAND_INS));
        libraries.addAll(CHAIN);
        for (String name : libraries) {
            java.util.regex.Matcher named = java.util.regex.Pattern.compile("\n +" + name + ": (/[^ \n]*)").matcher(run.out);
            java.util.regex.Matcher loaded = java.util.regex.Pattern.compile("calling init: ((?:[^\n]*/)?" + name + ")\n")
                    .matcher(application.err);
            boolean shown = named.find();
            boolean ran = loaded.find();
            boolean clientLibrary = name.equals("libkemloSess90x64.so") || name.equals("libkemloAcl90x64.so");
            if (!shown && !ran && !clientLibrary) continue;  // a product that needs none of these
            if (layout.exit == Diagnose.DOES_NOT_LOAD) {
                assertFalse(ran, "the application loaded it though the diagnosis says it does not:\n"
                        + application.err);
                continue;
            }
            assertTrue(shown && ran, name + ":\n" + run.out + application.out + application.err);
            Path loadedFile = folders.work.resolve(loaded.group(1));
            assertEquals(Paths.get(named.group(1).replace("\\u202e", "\u202e")).toRealPath(), loadedFile.toRealPath(),
                    run.out);
            assertFalse(loaded.find(), "loaded twice:\n" + application.err);
        }
    }

    /** The application's load of the bridge in a JVM of its own, as the layout runs it, LD_DEBUG=libs. */
    private static Run application(String java, List<String> jvmOptions, String libraryPath, String loaderPath,
            Path workingFolder) throws Exception {
        List<String> command = java == null ? java() : new ArrayList<>(List.of(LOADER, "--inhibit-cache", java));
        command.addAll(jvmOptions);
        command.add("-Djava.library.path=" + libraryPath);
        command.addAll(List.of("--module-path", BRIDGE_JAR.toString(), "--add-modules", MODULE, "-cp",
                TESTS_JAR.toString(), ApplicationLoad.class.getName()));
        ProcessBuilder builder = new ProcessBuilder(command).directory(workingFolder.toFile());
        builder.environment().remove("LD_LIBRARY_PATH");
        if (loaderPath != null) builder.environment().put("LD_LIBRARY_PATH", loaderPath);
        builder.environment().put("LD_DEBUG", "libs");
        builder.environment().remove("PELNAR_PLANT_MARKER");
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        String out = read(process.getInputStream());
        return new Run(process.waitFor(), out, err.get());
    }

    /**
     * The order shown is the loader's own: its system search path and, in each folder before it, the glibc-hwcaps
     * levels it searches on this CPU, as its --help lists them.
     */
    @Test
    void searchOrderIsTheLoadersOwn() throws Exception {
        assumeTrue(LOADER != null, "no dynamic loader found in this JVM's maps");
        List<String> system = loaderHelp("Shared library search path:").stream()
                .filter(line -> line.endsWith("(system search path)")).map(line -> line.split(" ")[0]).toList();
        List<String> levels = loaderHelp("Subdirectories of glibc-hwcaps directories, in priority order:").stream()
                .filter(line -> line.endsWith("(supported, searched)"))
                .map(line -> "glibc-hwcaps/" + line.split(" ")[0]).toList();
        assertFalse(system.isEmpty(), "the loader's --help lists no system search path");
        Run run = diagnose(BRIDGE_DIR.toString(), STAND_IN_DIR.toString());
        run.has("\nSearch order:      RPATH (the needing file's, up the chain, then the executable's), LD_LIBRARY_PATH,"
                + " RUNPATH, (cache ignored), [" + String.join(", ", system) + "]"
                + (levels.isEmpty() ? "" : "; in each folder first " + String.join(", ", levels)));
    }

    /**
     * The Windows order with explicit folders: the folder of java.exe, the system folders, the working folder, then
     * PATH's entries, an empty one being the working folder and a relative one relative to it. A DLL planted in
     * the working folder wins over PATH's, and the copy it shadows is named.
     */
    @Test
    void windowsOrderPutsTheWorkingFolderBeforePath() throws Exception {
        Path javaBin = Files.createDirectories(directory.resolve("jdk/bin"));
        Path system32 = Files.createDirectories(directory.resolve("windows/System32"));
        Path work = Files.createDirectories(directory.resolve("work"));
        Path product = Files.createDirectories(directory.resolve("product"));
        Path relative = Files.createDirectories(work.resolve("rel"));
        byte[] dll = new TestImages.Pe(TestImages.X86_64).exports("kemloSessInit").bytes();
        Files.write(product.resolve("kemloSess90x64.dll"), dll);
        Files.write(relative.resolve("kemloAcl90x64.dll"), dll);
        LibrarySearch.Windows search = new LibrarySearch.Windows(javaBin, List.of(system32), work,
                ";rel;" + product, Map.of(), 64, "x86-64");
        assertEquals(List.of("\"\" (empty: the working folder " + work + ")", "rel (relative: " + relative + ")",
                product.toString()), search.variableFolders().stream().map(LibrarySearch.Folder::meaning).toList());

        LibrarySearch.Result fromPath = search.find("kemloSess90x64.dll", null);
        assertEquals(product.resolve("kemloSess90x64.dll"), fromPath.found());
        assertEquals(List.of(javaBin, system32, work, work, relative),
                fromPath.searchedBefore().stream().map(LibrarySearch.Folder::path).toList());
        assertEquals(relative.resolve("kemloAcl90x64.dll"), search.find("kemloAcl90x64.dll", null).found());

        Files.write(work.resolve("KEMLOSESS90X64.DLL"), dll);
        LibrarySearch.Windows again = new LibrarySearch.Windows(javaBin, List.of(system32), work, product.toString(),
                Map.of(), 64, "x86-64");
        LibrarySearch.Result planted = again.find("kemloSess90x64.dll", null);
        assertEquals(work.resolve("KEMLOSESS90X64.DLL"), planted.found());
        assertEquals("working folder", planted.place());
        assertEquals(product.resolve("kemloSess90x64.dll"), planted.copies().get(1).file());
    }
}
