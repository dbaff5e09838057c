package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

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

    /** Diagnose in a fresh JVM, with this java.library.path, LD_LIBRARY_PATH (null: none) and environment. */
    private static Run diagnose(List<String> jvmOptions, String libraryPath, String loaderPath, Map<String, String> environment,
            String... arguments) throws Exception {
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni"));
        command.addAll(jvmOptions);
        command.add("-Djava.library.path=" + libraryPath);
        command.addAll(List.of("--module-path", BRIDGE_JAR.toString(), "--module", MODULE + "/" + Diagnose.class.getName()));
        command.addAll(List.of(arguments));
        ProcessBuilder builder = new ProcessBuilder(command);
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
        run.exits(0);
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
        run.has("No problems found.");
    }

    /** The C library's own word on its version ("glibc 2.36"); its newest symbol version carries that number. */
    private static String runningGlibc() throws Exception {
        Process getconf = new ProcessBuilder("getconf", "GNU_LIBC_VERSION").start();
        String version = read(getconf.getInputStream()).trim();
        assertEquals(0, getconf.waitFor());
        return version.replaceFirst("^glibc ", "").replace(".", "\\.");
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
        run.exits(foundThroughRunPath ? 0 : 1);
    }

    @Test
    void clientLibraryLackingAFunction() throws Exception {
        Run run = diagnose(BRIDGE_DIR.toString(), INCOMPLETE_ACL_DIR + ":" + STAND_IN_DIR);
        run.exits(1);
        run.has("  libkemloAcl90x64.so: " + INCOMPLETE_ACL_DIR.resolve("libkemloAcl90x64.so") + " (LD_LIBRARY_PATH)\n");
        run.has("lacking what libpelnarZorvaAuth.so takes from the libraries it needs: kemloAclFree\n");
        run.has("undefined symbol: kemloAclFree");
        run.has("  - no library that libpelnarZorvaAuth.so needs defines kemloAclFree. Fix: a library found is not the"
                + " product's client library of the version this bridge is built for");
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
        run.exits(0);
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
        run.exits(1);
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
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                "-Djava.library.path=" + BRIDGE_DIR, "--module-path", BRIDGE_JAR.toString(), "--module",
                MODULE + "/" + Diagnose.class.getName()));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().put("LD_LIBRARY_PATH", STAND_IN_DIR.toString());
        Process process = builder.start();
        String output = read(process.getInputStream());
        Run warned = new Run(process.waitFor(), output, "");
        warned.exits(0);
        warned.has("Native access:     not enabled (" + ENABLED + ")\n");
        warned.has("WARNING: A restricted method in java.lang.System has been called\n");
        warned.has("  - native access is not enabled: JDK " + Runtime.version().feature());

        command.add(1, "--illegal-native-access=deny");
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
}
