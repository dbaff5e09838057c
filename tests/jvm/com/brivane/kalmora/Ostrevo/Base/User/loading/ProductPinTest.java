package com.brivane.kalmora.Ostrevo.Base.User.loading;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The product's libraries pinned to a folder, each case in a JVM of its own (so that the bridge class is
 * initialised afresh), as an operator's machine may be: {@code LD_LIBRARY_PATH=":<product folder>"}, whose empty
 * entry makes the loader search the working folder first, and there a planted {@code libkemloSess90x64.so} whose
 * constructor writes a marker. The pinned folder holds copies of the stand-ins, apart from the folder the
 * variable names, so the mapped files show which copy loaded. (What the two libraries need themselves, here the
 * stand-ins' script library, the loader still searches for: LD_LIBRARY_PATH comes before their RUNPATH.)
 */
class ProductPinTest {
    private static final Path BRIDGE_JAR = property("pelnar.bridgeJar");
    private static final Path TESTS_JAR = property("pelnar.pinTestsJar");
    private static final Path BRIDGE_DIR = property("pelnar.bridgeDir");
    private static final Path STAND_IN_DIR = property("pelnar.standInDir");
    private static final Path PLANTED = property("pelnar.plantedLibrary");
    private static final String LOGIN = "login:product=" + property("pelnar.demoFile");
    private static final String SESSION = "libkemloSess90x64.so";
    private static final String ACL = "libkemloAcl90x64.so";
    private static final String[] STAND_INS = {SESSION, ACL, "libkemloStandInScript.so"};
    private static final String LOGGED_IN = "init: 0\nlogin: 0\n";

    @TempDir
    Path directory;
    private Path work;
    private Path product;
    private Path marker;

    private static Path property(String name) {
        return Paths.get(System.getProperty(name, "/" + name + "-not-set"));
    }

    @BeforeEach
    void plantAndCopyTheProduct() throws IOException {
        work = Files.createDirectories(directory.resolve("work"));
        Files.copy(PLANTED, work.resolve(SESSION));
        product = copyOfTheProduct(directory.resolve("product"));
        marker = directory.resolve("planted-library-ran");
    }

    private static Path copyOfTheProduct(Path folder) throws IOException {
        Files.createDirectories(folder);
        for (String name : STAND_INS) Files.copy(STAND_IN_DIR.resolve(name), folder.resolve(name));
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
        builder.environment().put("LD_LIBRARY_PATH", ":" + STAND_IN_DIR);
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

    @Test
    void unpinnedThePlantedLibraryLoadsAndGetsTheLogin() throws Exception {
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
        ACL library for another machine  | wrong machine: ELF machine 183, not x86-64 (62)
        ACL library a text file          | wrong format: not an ELF file
        ACL library of another soname    | wrong soname: libkemloStandInScript.so, so the bridge's need for \
        libkemloAcl90x64.so would not bind to it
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
        ByteBuffer header = ByteBuffer.allocate(elfClass == 1 ? 52 : 64).order(ByteOrder.LITTLE_ENDIAN);
        header.put(new byte[] {0x7f, 'E', 'L', 'F', (byte) elfClass, 1, 1});
        header.putShort(16, (short) 3).putShort(18, (short) machine).putInt(20, 1);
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
}
