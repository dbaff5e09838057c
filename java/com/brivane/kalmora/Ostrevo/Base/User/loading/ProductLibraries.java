package com.brivane.kalmora.Ostrevo.Base.User.loading;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Loads the authentication product's two client libraries from one folder by absolute path, so that the bridge's
 * imports bind to those files (on Linux by soname, on Windows by module name) and the loader never searches for
 * them: not in the working folder, not on {@code PATH} or {@code LD_LIBRARY_PATH}.
 *
 * <p>Applications that use this module's {@code PelnarZorvaAuth} name the folder with the system property
 * {@value #PRODUCT_DIR_PROPERTY}. Applications that ship their own copy of that class call {@link #load(Path)} once
 * before the class is first used.
 */
public final class ProductLibraries {
    /** System property naming the folder of the product's two client libraries. */
    public static final String PRODUCT_DIR_PROPERTY = "pelnarZorvaAuth.productDir";
    /** System property naming the bridge's own folder, for JDKs that do not search where it is installed. */
    public static final String BRIDGE_DIR_PROPERTY = "pelnarZorvaAuth.bridgeDir";
    private static final String BRIDGE = "pelnarZorvaAuth";
    private static final List<String> PRODUCT_LIBRARIES = List.of("kemloSess90x64", "kemloAcl90x64");

    /** The folder a load was started from; every later call must name the same one. */
    private static Path loadingFrom;

    private ProductLibraries() {}

    /**
     * Loads {@code kemloSess90x64} and {@code kemloAcl90x64} (their platform file names) from {@code productDir}.
     * Both files are checked before either is loaded: the folder must be absolute and hold both as regular files of
     * this JVM's format and architecture. Calling it again with the same folder does nothing more once it succeeded,
     * and completes the load after a failure; another folder is refused once anything was loaded.
     *
     * @param productDir the absolute path of the folder that holds the product's two client libraries
     * @throws UnsatisfiedLinkError naming the file and the reason, when the folder is not fit; nothing is searched
     */
    public static synchronized void load(Path productDir) {
        if (productDir == null) throw new UnsatisfiedLinkError("pelnarZorvaAuth: no product folder given");
        if (!productDir.isAbsolute()) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: the product folder " + productDir
                    + " is relative (to the working folder): name it by its absolute path");
        }
        Path folder = productDir.normalize();
        if (loadingFrom != null && !loadingFrom.equals(folder)) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: the product's libraries are already loaded from "
                    + loadingFrom + ", not " + folder + ": one folder per JVM");
        }
        if (!Files.isDirectory(folder)) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: the product folder " + folder + " is missing or not a folder");
        }
        List<Path> files = new ArrayList<>();
        for (String library : PRODUCT_LIBRARIES) {
            files.add(checked(folder.resolve(System.mapLibraryName(library)), true));
        }
        loadingFrom = folder;
        for (Path file : files) System.load(file.toString());
    }

    /**
     * Loads the bridge as the system properties say: first the product's libraries when
     * {@value #PRODUCT_DIR_PROPERTY} is set, then the bridge from {@value #BRIDGE_DIR_PROPERTY} when set, else by
     * {@code System.loadLibrary}. Called by this module's {@code PelnarZorvaAuth} as it is initialised. A copy of
     * that class in another class loader calls {@link #load(Path)} and loads the bridge itself: the JVM binds a
     * library's native methods to the class loader of the class that loads it.
     */
    public static void loadBridgeAsConfigured() {
        String productDir = System.getProperty(PRODUCT_DIR_PROPERTY);
        if (productDir != null) load(Paths.get(productDir));
        String bridgeDir = System.getProperty(BRIDGE_DIR_PROPERTY);
        if (bridgeDir == null) {
            System.loadLibrary(BRIDGE);
            return;
        }
        Path folder = Paths.get(bridgeDir);
        if (!folder.isAbsolute()) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: the bridge folder " + bridgeDir
                    + " is relative (to the working folder): name it by its absolute path");
        }
        System.load(checked(folder.normalize().resolve(System.mapLibraryName(BRIDGE)), false).toString());
    }

    /**
     * The file itself when it exists as a regular file of this JVM's format and architecture; {@code bound}: the
     * bridge's imports are to bind to it by its name.
     */
    private static Path checked(Path file, boolean bound) {
        if (!Files.exists(file, LinkOption.NOFOLLOW_LINKS)) throw unfit(file, "missing");
        if (!Files.isRegularFile(file)) throw unfit(file, "not a regular file");
        if (!Files.isReadable(file)) throw unfit(file, "not readable");
        String problem;
        try {
            problem = LibraryHeader.problem(file, System.getProperty("os.name").startsWith("Windows"), bound);
        } catch (IOException e) {
            throw unfit(file, "cannot be read: " + e.getMessage());
        }
        String architecture = System.getProperty("os.arch");
        if (problem == null && !architecture.equals("amd64") && !architecture.equals("x86_64")) {
            problem = "wrong machine: an x86-64 file, and this JVM is " + architecture;
        }
        if (problem != null) throw unfit(file, problem);
        return file;
    }

    private static UnsatisfiedLinkError unfit(Path file, String reason) {
        return new UnsatisfiedLinkError("pelnarZorvaAuth: " + file + ": " + reason);
    }
}
