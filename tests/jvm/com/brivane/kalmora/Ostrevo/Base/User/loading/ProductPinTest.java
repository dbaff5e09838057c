package com.brivane.kalmora.Ostrevo.Base.User.loading;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The product's libraries pinned to a folder, each case in a JVM of its own (so that the bridge class is
 * initialised afresh), as an attacker would set up an operator's machine: the working folder first on
 * {@code LD_LIBRARY_PATH}, and there a planted {@code libkemloSess90x64.so} whose constructor writes a marker. The
 * pinned folder holds copies of the stand-ins, apart from the folder the variable names, so the mapped files show
 * which copy loaded; what the two libraries need of their folder (the stand-ins' script library) is pinned too.
 */
class ProductPinTest {
    private static final Path BRIDGE_JAR = property("pelnar.bridgeJar");
    private static final Path TESTS_JAR = property("pelnar.pinTestsJar");
    private static final Path BRIDGE_DIR = property("pelnar.bridgeDir");
    private static final Path STAND_IN_DIR = property("pelnar.standInDir");
    private static final Path PLANTED = property("pelnar.plantedLibrary");
    private static final Path SESSION_NEEDING_ACL = property("pelnar.sessionNeedingAcl");
    private static final Path DEMO_LIBRARY_DIR = property("pelnar.demoLibraryDir");
    private static final String LOGIN = "login:product=" + property("pelnar.demoFile");
    private static final String SESSION = "libkemloSess90x64.so";
    private static final String ACL = "libkemloAcl90x64.so";
    private static final String SCRIPT = "libkemloStandInScript.so";
    private static final String[] STAND_INS = {SESSION, ACL, SCRIPT};
    private static final String REFUSED = "login: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: ";
    private static final String LOGGED_IN = "init: 0\nlogin: 0\n";

    @TempDir
    Path directory;
    private Path work;
    private Path product;
    private Path marker;
    /** The loader's search path of the run: by default the working folder first, by its absolute path. */
    private String loaderPath;

    private static Path property(String name) {
        return Paths.get(System.getProperty(name, "/" + name + "-not-set"));
    }

    @BeforeEach
    void plantAndCopyTheProduct() throws IOException {
        work = Files.createDirectories(directory.resolve("work"));
        Files.copy(PLANTED, work.resolve(SESSION));
        product = copyOfTheProduct(directory.resolve("product"));
        marker = directory.resolve("planted-library-ran");
        loaderPath = work + ":" + STAND_IN_DIR;
    }

    private static Path copyOfTheProduct(Path folder) throws IOException {
        return copyOfTheProduct(STAND_IN_DIR, folder);
    }

    /**
     * The libraries of a folder copied, as an installer leaves them whatever the umask: the folder and the files
     * writable by their owner alone, which the pin requires.
     */
    private static Path copyOfTheProduct(Path from, Path folder) throws IOException {
        Files.createDirectories(folder);
        Files.setPosixFilePermissions(folder, PosixFilePermissions.fromString("rwxr-xr-x"));
        for (String name : STAND_INS) {
            Path file = Files.copy(from.resolve(name), folder.resolve(name), StandardCopyOption.REPLACE_EXISTING);
            Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rwxr-xr-x"));
        }
        return folder;
    }

    private record Run(String out, String err) {
        void has(String text) {
            assertTrue(out.contains(text), "no \"" + text + "\" in:\n" + out + err);
        }

        /** The product's two libraries as mapped at the end, as the "maps" step listed them. */
        List<String> mapped() {
            return out.lines().filter(line -> line.startsWith("mapped: ")).map(line -> line.substring(8))
                    .filter(path -> path.endsWith("/" + SESSION) || path.endsWith("/" + ACL)).sorted().toList();
        }
    }

    /** The steps in a fresh JVM under -Xcheck:jni, in the working folder, with the bridge on java.library.path. */
    private Run run(List<String> properties, String... steps) throws Exception {
        return run(BRIDGE_DIR, properties, steps);
    }

    private Run run(Path libraryPath, List<String> properties, String... steps) throws Exception {
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED"));
        if (Runtime.version().feature() >= 24) command.add("--illegal-native-access=deny");
        command.add("-Djava.library.path=" + libraryPath);
        command.addAll(properties);
        command.addAll(List.of("-cp", BRIDGE_JAR + ":" + TESTS_JAR, PinSteps.class.getName()));
        command.addAll(List.of(steps));
        ProcessBuilder builder = new ProcessBuilder(command).directory(work.toFile());
        builder.environment().put("LD_LIBRARY_PATH", loaderPath);
        builder.environment().put("PELNAR_PLANT_MARKER", marker.toString());
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        String out = read(process.getInputStream());
        assertEquals(0, process.waitFor(), out + err.get());
        Run run = new Run(out, err.get());
        assertFalse(run.err.contains("WARNING"), run.err);  // neither JNI nor native-access warnings
        return run;
    }

    private static String read(InputStream stream) {
        try {
            return new String(stream.readAllBytes(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private static String productProperty(Object folder) {
        return "-D" + ProductLibraries.PRODUCT_DIR_PROPERTY + "=" + folder;
    }

    private void plantNeverRan() {
        assertFalse(Files.exists(marker), "the planted library ran");
    }

    private List<String> theProductsFiles() {
        return List.of(product.resolve(ACL).toString(), product.resolve(SESSION).toString());
    }

    @ParameterizedTest(name = "LD_LIBRARY_PATH={0}")
    @ValueSource(strings = {":<stand-ins>", "<work>:<stand-ins>"})
    void unpinnedThePlantedLibraryLoadsAndGetsTheLogin(String path) throws Exception {
        loaderPath = path.replace("<work>", work.toString()).replace("<stand-ins>", STAND_IN_DIR.toString());
        Run run = run(List.of(), LOGIN, "maps");
        assertTrue(Files.exists(marker), "the planted library did not run: the fixture shows nothing\n" + run.out);
        run.has("init: 77\n");  // the planted library's answer: the password would have gone to it
        assertTrue(run.mapped().contains(work.resolve(SESSION).toString()), run.out);
    }

    @ParameterizedTest(name = "pinned by {0}")
    @CsvSource({"the property, true", "the call, false"})
    void pinnedThePlantedLibraryNeverLoads(String how, boolean byProperty) throws Exception {
        Run run = byProperty ? run(List.of(productProperty(product)), LOGIN, "maps")
                : run(List.of(), "load:" + product, LOGIN, "maps");
        run.has(LOGGED_IN);
        plantNeverRan();
        assertEquals(theProductsFiles(), run.mapped());
    }

    /** The folder's one bad file, and the reason its error gives; the folder by the property, then by the call. */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', textBlock = """
        ACL library missing              | missing
        ACL library a folder             | not a regular file
        ACL library 32-bit               | 32-bit: an ELF 32-bit file (ELFCLASS32), and this JVM is 64-bit
        ACL library for another machine  | wrong machine: a file for AArch64, and this JVM is x86-64
        ACL library a text file          | wrong format: not an ELF file
        ACL library of another soname    | wrong soname: libkemloStandInScript.so, so a need for \
        libkemloAcl90x64.so would not bind to it
        ACL library with e_phnum 0xffff  | malformed: a ELF 64-bit x86-64 file whose headers do not hold \
        (e_phnum 0xffff, which the loader does not handle)
        """)
    void unfitFolderIsRefusedNamingTheFileAndNothingLoads(String layout, String reason) throws Exception {
        Path acl = product.resolve(ACL);
        Files.delete(acl);
        switch (layout) {
            case "ACL library missing" -> { }
            case "ACL library a folder" -> Files.createDirectory(acl);
            case "ACL library 32-bit" -> Files.write(acl, elfHeader(1, 3));
            case "ACL library for another machine" -> Files.write(acl, elfHeader(2, 183));
            case "ACL library a text file" -> Files.writeString(acl, "INPUT(libkemloAcl90x64.so.9)\n");
            case "ACL library of another soname" -> Files.copy(STAND_IN_DIR.resolve("libkemloStandInScript.so"), acl);
            case "ACL library with e_phnum 0xffff" -> Files.write(acl, elfHeader(2, 62, 0xffff));
            default -> throw new IllegalArgumentException(layout);
        }
        String error = "java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: " + acl + ": " + reason + "\n";
        Run byProperty = run(List.of(productProperty(product)), LOGIN, "maps");
        byProperty.has("login: " + error);
        Run byCall = run(List.of(), "load:" + product, "maps");
        byCall.has("load: " + error);
        plantNeverRan();
        assertEquals(List.of(), byProperty.mapped());  // the good session library was not loaded either
        assertEquals(List.of(), byCall.mapped());
    }

    /** The header of an ELF shared object of this class (1: 32-bit, 2: 64-bit) and machine, and nothing more. */
    private static byte[] elfHeader(int elfClass, int machine) {
        return elfHeader(elfClass, machine, 0);
    }

    /** The same, 64-bit, with this many program headers of that size (e_phentsize = e_phnum) at offset 64. */
    private static byte[] elfHeader(int elfClass, int machine, int programHeaders) {
        ByteBuffer header = ByteBuffer.allocate(elfClass == 1 ? 52 : 64).order(ByteOrder.LITTLE_ENDIAN);
        header.put(new byte[] {0x7f, 'E', 'L', 'F', (byte) elfClass, 1, 1});
        header.putShort(16, (short) 3).putShort(18, (short) machine).putInt(20, 1);
        if (programHeaders != 0) {
            header.putLong(32, 64).putShort(54, (short) programHeaders).putShort(56, (short) programHeaders);
        }
        return header.array();
    }

    @Test
    void relativeFolderIsRefusedEvenWhereItWouldResolve() throws Exception {
        copyOfTheProduct(work.resolve("product"));
        Run run = run(List.of(productProperty("product")), LOGIN, "maps");
        run.has("login: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: the product folder product is relative"
                + " (to the working folder): name it by its absolute path\n");
        plantNeverRan();
        assertEquals(List.of(), run.mapped());
    }

    @Test
    void secondCallAfterTheFolderIsFixedLoads() throws Exception {
        Files.delete(product.resolve(ACL));
        Run run = run(List.of(), "load:" + product, "copy:" + STAND_IN_DIR.resolve(ACL) + "=" + product.resolve(ACL),
                "load:" + product, LOGIN, "maps");
        run.has("load: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: " + product.resolve(ACL) + ": missing\n"
                + "load: done\n" + LOGGED_IN);
        plantNeverRan();
        assertEquals(theProductsFiles(), run.mapped());
    }

    @Test
    void anotherFolderAfterALoadIsRefused() throws Exception {
        Path other = copyOfTheProduct(directory.resolve("other"));
        Run run = run(List.of(), "load:" + product, "load:" + other, LOGIN, "maps");
        run.has("load: done\nload: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: the product's libraries are already"
                + " loaded from " + product + ", not " + other + ": one folder per JVM\n" + LOGGED_IN);
        assertEquals(theProductsFiles(), run.mapped());
    }

    /** A JDK that does not search the bridge's folder (java.library.path elsewhere) loads it from the property. */
    @Test
    void bridgeFolderByProperty() throws Exception {
        Path empty = Files.createDirectories(directory.resolve("empty"));
        String bridgeDir = "-D" + ProductLibraries.BRIDGE_DIR_PROPERTY + "=";
        Run withoutIt = run(empty, List.of(productProperty(product)), LOGIN);
        withoutIt.has("login: java.lang.UnsatisfiedLinkError: no pelnarZorvaAuth in java.library.path: " + empty + "\n");
        Run pinned = run(empty, List.of(productProperty(product), bridgeDir + BRIDGE_DIR), LOGIN, "maps");
        pinned.has(LOGGED_IN);
        assertEquals(theProductsFiles(), pinned.mapped());
        Run wrongFolder = run(BRIDGE_DIR, List.of(productProperty(product), bridgeDir + empty), LOGIN);
        wrongFolder.has("login: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: " + empty.resolve("libpelnarZorvaAuth.so")
                + ": missing\n");
        Run relative = run(BRIDGE_DIR, List.of(productProperty(product), bridgeDir + "lib"), LOGIN);
        relative.has("login: java.lang.UnsatisfiedLinkError: pelnarZorvaAuth: the bridge folder lib is relative");
        plantNeverRan();
    }

    /**
     * The attacks on a pinned folder, one a row: each ends in a login through the pinned files alone, with no
     * marker of a plant, or in a refusal that names the cause (the plant may have run where other code loaded it
     * before the pin, but the bridge never runs with it). {@code <dir>}, {@code <work>}, {@code <product>} in the
     * outcome stand for the test's folders; the plant's name is {@code <work>/libkemloSess90x64.so} unless the
     * row plants another.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', textBlock = """
        session library needs the ACL library, ACL plant first on the path | logs in
        session library needs the ACL library, LD_LIBRARY_PATH=":/x" | LD_LIBRARY_PATH=":/x" has an empty entry, \
        which the loader searches as the working folder: remove it (and any leading, trailing or doubled ':')
        relative LD_LIBRARY_PATH entry | LD_LIBRARY_PATH="lib:/x" has the relative entry lib, which the loader \
        searches from the working folder: name the folder by its absolute path, or remove it
        demo's front libraries, script library plant first on the path | logs in
        a copy loaded by other code first | <work>/libkemloSess90x64.so is loaded as libkemloSess90x64.so, and the \
        pinned file is <product>/libkemloSess90x64.so: a need for libkemloSess90x64.so binds to the first loaded
        a copy under another file name loaded first | <work>/libinnocent.so is loaded as libkemloSess90x64.so, and \
        the pinned file is <product>/libkemloSess90x64.so
        a copy loaded first and deleted | <work>/libinnocent.so (deleted) is loaded as libkemloSess90x64.so, and \
        the pinned file is <product>/libkemloSess90x64.so
        System.loadLibrary of the bridge before the pin | is loaded as libpelnarZorvaAuth.so before the product's \
        libraries were pinned, so what it needs was searched for: pin before anything loads the bridge
        a second class loader loads the bridge first | <dir>/other-bridge/libpelnarZorvaAuth.so is loaded as \
        libpelnarZorvaAuth.so before the product's libraries were pinned
        pinned folder a link into a folder of uid 65534 | <dir>/others/libkemloStandInScript.so: the folder \
        <dir>/others above it is owned by uid 65534, not by root or this JVM's user
        pinned file owned by uid 65534 | <product>/libkemloAcl90x64.so: owned by uid 65534, not by root or this \
        JVM's user
        group-writable parent folder | <product>/libkemloStandInScript.so: the folder <dir> above it is writable \
        by its group (mode 770), who can replace the product's libraries: chmod go-w <dir>
        '..' after a link in the folder's path | logs in
        """)
    void attackOnThePinEndsInALoginThroughThePinnedFilesOrARefusal(String attack, String outcome) throws Exception {
        Path pinned = product;
        List<String> steps = new ArrayList<>();
        List<String> expectedMapped = theProductsFiles();
        switch (attack) {
            case "session library needs the ACL library, ACL plant first on the path" -> {
                Files.copy(SESSION_NEEDING_ACL, product.resolve(SESSION), StandardCopyOption.REPLACE_EXISTING);
                Files.copy(PLANTED, work.resolve(ACL));
            }
            case "session library needs the ACL library, LD_LIBRARY_PATH=\":/x\"" -> {
                Files.copy(SESSION_NEEDING_ACL, product.resolve(SESSION), StandardCopyOption.REPLACE_EXISTING);
                Files.copy(PLANTED, work.resolve(ACL));
                loaderPath = ":/x";
            }
            case "relative LD_LIBRARY_PATH entry" -> loaderPath = "lib:/x";
            case "demo's front libraries, script library plant first on the path" -> {
                copyOfTheProduct(DEMO_LIBRARY_DIR, product);
                Files.copy(PLANTED, work.resolve(SCRIPT));
            }
            case "a copy loaded by other code first" -> steps.add("systemLoad:" + work.resolve(SESSION));
            case "a copy under another file name loaded first" -> {
                Files.copy(PLANTED, work.resolve("libinnocent.so"));
                steps.add("systemLoad:" + work.resolve("libinnocent.so"));
            }
            case "a copy loaded first and deleted" -> {
                // Its soname read through /proc/self/map_files, which needs root.
                assumeTrue(isRoot(), "reading a deleted mapped file needs root");
                Files.copy(PLANTED, work.resolve("libinnocent.so"));
                steps.addAll(List.of("systemLoad:" + work.resolve("libinnocent.so"), "delete:" + work.resolve("libinnocent.so")));
            }
            case "System.loadLibrary of the bridge before the pin" -> steps.add("loadLibrary:pelnarZorvaAuth");
            case "a second class loader loads the bridge first" -> {
                Path otherBridge = Files.createDirectories(directory.resolve("other-bridge"));
                Files.copy(BRIDGE_DIR.resolve("libpelnarZorvaAuth.so"), otherBridge.resolve("libpelnarZorvaAuth.so"));
                steps.add("otherLoader:" + otherBridge.resolve("libpelnarZorvaAuth.so"));
            }
            case "pinned folder a link into a folder of uid 65534" -> {
                assumeTrue(isRoot(), "making a folder of uid 65534 needs root");
                Path others = copyOfTheProduct(directory.resolve("others"));
                Files.setAttribute(others, "unix:uid", 65534);
                pinned = Files.createSymbolicLink(directory.resolve("link"), others);
            }
            case "pinned file owned by uid 65534" -> {
                assumeTrue(isRoot(), "giving a file to uid 65534 needs root");
                Files.setAttribute(product.resolve(ACL), "unix:uid", 65534);
            }
            case "group-writable parent folder" ->
                Files.setPosixFilePermissions(directory, PosixFilePermissions.fromString("rwxrwx---"));
            case "'..' after a link in the folder's path" -> {
                // <dir>/link/../product is <dir>/real/product to the system, <dir>/product when read as text:
                // there the plant is, and the pin must load the folder it checked, the system's.
                Path real = copyOfTheProduct(directory.resolve("real/product"));
                Files.createDirectories(directory.resolve("real/deep"));
                Files.createSymbolicLink(directory.resolve("link"), directory.resolve("real/deep"));
                Files.copy(PLANTED, product.resolve(SESSION), StandardCopyOption.REPLACE_EXISTING);
                pinned = directory.resolve("link/../product");
                expectedMapped = List.of(real.resolve(ACL).toString(), real.resolve(SESSION).toString());
            }
            default -> throw new IllegalArgumentException(attack);
        }
        steps.addAll(List.of(LOGIN, "maps"));
        Run run = run(List.of(productProperty(pinned)), steps.toArray(String[]::new));
        if (outcome.equals("logs in")) {
            run.has(LOGGED_IN);
            plantNeverRan();
            assertEquals(expectedMapped, run.mapped());
            return;
        }
        String refusal = outcome.replace("<dir>", directory.toString()).replace("<work>", work.toString())
                .replace("<product>", product.toString());
        run.has(REFUSED);
        run.has(refusal);
        assertFalse(run.out.contains("init: "), "the bridge ran:\n" + run.out);
    }

    private static boolean isRoot() throws IOException {
        return (Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid") == 0;
    }
}
