package com.brivane.kalmora.Ostrevo.Base.User.loading;

import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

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
    /** Larger than any library of the product. */
    private static final long MAXIMUM_LIBRARY = 256L << 20;
    private static final List<String> PRODUCT_LIBRARIES = List.of("kemloSess90x64", "kemloAcl90x64");

    /** The folder a load was started from; every later call must name the same one. */
    private static Path loadingFrom;
    /** The pinned files by name, once checked: what the mapped objects of those names must be. */
    private static Map<String, MappedLibraries.FileKey> pinned;

    private ProductLibraries() {}

    /**
     * Loads {@code kemloSess90x64} and {@code kemloAcl90x64} (their platform file names) from {@code productDir},
     * with every library of that folder they need, what a library needs before it. All are checked before any is
     * loaded: the folder must be absolute; each file a regular file of this JVM's format and architecture; on Linux
     * each file and every folder above it owned by root or this JVM's user and writable by neither group nor others,
     * no empty or relative entry in {@code LD_LIBRARY_PATH}, and no other object of the pinned files' names loaded.
     * The folder's links are resolved first, and the real paths are checked and loaded. Calling it again with the
     * same folder does nothing more once it succeeded, and completes the load after a failure; another folder is
     * refused once anything was loaded.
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
        Path folder = realFolder(productDir);
        if (loadingFrom != null && !loadingFrom.equals(folder)) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: the product's libraries are already loaded from "
                    + loadingFrom + ", not " + folder + ": one folder per JVM");
        }
        boolean windows = isWindows();
        if (!windows) {
            String problem = LibrarySearchPath.problem(System.getenv("LD_LIBRARY_PATH"));
            if (problem != null) throw new UnsatisfiedLinkError("pelnarZorvaAuth: " + problem);
        }
        Map<String, Path> closure = LibraryClosure.ofTheProduct(folder, windows);
        if (windows) {
            loadingFrom = folder;
            for (Path file : closure.values()) System.load(file.toString());
            return;
        }
        int user = FileOwnership.jvmUser();
        Map<String, MappedLibraries.FileKey> files = new LinkedHashMap<>();
        for (Map.Entry<String, Path> library : closure.entrySet()) {
            String problem = FileOwnership.problem(library.getValue(), user);
            if (problem != null) throw unfit(library.getValue(), problem);
            files.put(library.getKey(), key(library.getValue()));
        }
        if (loadingFrom == null) {
            Map<String, MappedLibraries.FileKey> beforeAnyLoad = new LinkedHashMap<>();
            beforeAnyLoad.put(System.mapLibraryName(BRIDGE), null);
            beforeAnyLoad.putAll(files);
            refuseOtherMappedObjects(beforeAnyLoad);
        }
        loadingFrom = folder;
        pinned = files;
        for (Path file : closure.values()) System.load(file.toString());
        refuseOtherMappedObjects(files);
    }

    /**
     * Loads the bridge as the system properties say: first the product's libraries when
     * {@value #PRODUCT_DIR_PROPERTY} is set, then the bridge from {@value #BRIDGE_DIR_PROPERTY} when set, else by
     * {@code System.loadLibrary}. Called by this module's {@code PelnarZorvaAuth} as it is initialised. A copy of
     * that class in another class loader calls {@link #load(Path)} and loads the bridge itself: the JVM binds a
     * library's native methods to the class loader of the class that loads it. Pinned, on Linux, what is mapped is
     * checked again once the bridge is loaded: one bridge, and the pinned files alone under their names.
     */
    public static void loadBridgeAsConfigured() {
        String productDir = System.getProperty(PRODUCT_DIR_PROPERTY);
        if (productDir != null) load(Paths.get(productDir));
        String bridgeDir = System.getProperty(BRIDGE_DIR_PROPERTY);
        Path bridge = null;
        if (bridgeDir == null) {
            System.loadLibrary(BRIDGE);
        } else {
            Path folder = Paths.get(bridgeDir);
            if (!folder.isAbsolute()) {
                throw new UnsatisfiedLinkError("pelnarZorvaAuth: the bridge folder " + bridgeDir
                        + " is relative (to the working folder): name it by its absolute path");
            }
            bridge = checked(folder.normalize().resolve(System.mapLibraryName(BRIDGE)));
            System.load(bridge.toString());
        }
        if (productDir != null && !isWindows()) refuseOtherMappedObjects(withTheBridge(bridge));
    }

    /** The pinned files and the bridge: the file loaded from its folder, else the one mapped under its name. */
    private static synchronized Map<String, MappedLibraries.FileKey> withTheBridge(Path bridge) {
        String name = System.mapLibraryName(BRIDGE);
        Map<String, MappedLibraries.FileKey> files = new LinkedHashMap<>(pinned);
        if (bridge != null) {
            files.put(name, key(bridge));
            return files;
        }
        for (MappedLibraries.Mapped object : mappedObjects()) {
            if (object.path().getFileName().toString().equals(name)) {
                files.put(name, new MappedLibraries.FileKey(object.path(), object.device(), object.inode()));
                return files;
            }
        }
        throw new UnsatisfiedLinkError("pelnarZorvaAuth: the bridge was loaded, but no " + name + " is mapped");
    }

    private static void refuseOtherMappedObjects(Map<String, MappedLibraries.FileKey> files) {
        String problem = MappedLibraries.problem(mappedObjects(), files);
        if (problem != null) throw new UnsatisfiedLinkError("pelnarZorvaAuth: " + problem);
    }

    private static List<MappedLibraries.Mapped> mappedObjects() {
        try {
            return MappedLibraries.read();
        } catch (IOException e) {
            throw new UnsatisfiedLinkError("pelnarZorvaAuth: what this process has loaded cannot be read from"
                    + " /proc/self/maps (" + e + "), so the pin cannot be checked");
        }
    }

    private static MappedLibraries.FileKey key(Path file) {
        try {
            return MappedLibraries.FileKey.of(file);
        } catch (IOException | UnsupportedOperationException e) {
            throw unfit(file, "cannot be identified (" + e + ")");
        }
    }

    /** The folder with its links resolved: {@code ..} after a link means what the system makes of it. */
    private static Path realFolder(Path folder) {
        try {
            Path real = folder.toRealPath();
            if (Files.isDirectory(real)) return real;
        } catch (IOException e) {
            // missing
        }
        throw new UnsatisfiedLinkError("pelnarZorvaAuth: the product folder " + folder + " is missing or not a folder");
    }

    private static boolean isWindows() {
        return System.getProperty("os.name").startsWith("Windows");
    }

    /** The bridge's file itself when it exists as a regular file of this JVM's format and architecture. */
    private static Path checked(Path file) {
        fitLibrary(file, isWindows());
        return file;
    }

    /**
     * The headers of a file that exists as a regular file of this JVM's format and architecture.
     *
     * @throws UnsatisfiedLinkError naming the file and why it is not one
     */
    static NativeLibraryFile fitLibrary(Path file, boolean windows) {
        if (!Files.exists(file, LinkOption.NOFOLLOW_LINKS)) throw unfit(file, "missing");
        if (!Files.isRegularFile(file)) throw unfit(file, "not a regular file");
        if (!Files.isReadable(file)) throw unfit(file, "not readable");
        NativeLibraryFile library;
        try {
            library = readHeaders(file);
        } catch (IOException e) {
            throw unreadable(file, e, windows);
        }
        String problem = problem(library, windows);
        if (problem != null) throw unfit(file, problem);
        return library;
    }

    /** The error for a file the readers cannot take: malformed, of neither format, or not readable. */
    static UnsatisfiedLinkError unreadable(Path file, IOException e, boolean windows) {
        if (e instanceof NativeLibraryFile.MalformedFile) return unfit(file, e.getMessage());
        if (e.getMessage().equals("neither an ELF nor a PE file") || e.getMessage().equals("not an ELF file")) {
            return unfit(file, "wrong format: not " + (windows ? "a PE" : "an ELF") + " file");
        }
        return unfit(file, "cannot be read: " + e.getMessage());
    }

    /** The file names of the product's two libraries on Windows or on Linux. */
    static List<String> fileNames(boolean windows) {
        List<String> names = new ArrayList<>();
        for (String library : PRODUCT_LIBRARIES) names.add(windows ? library + ".dll" : "lib" + library + ".so");
        return names;
    }

    /**
     * The file's headers, read into the heap rather than mapped: a mapping would stay in /proc/self/maps, where the
     * check of what is loaded looks.
     */
    static NativeLibraryFile readHeaders(Path file) throws IOException {
        if (Files.size(file) > MAXIMUM_LIBRARY) throw new IOException("over " + (MAXIMUM_LIBRARY >> 20) + " MiB");
        return NativeLibraryFile.read(file, ByteBuffer.wrap(Files.readAllBytes(file)));
    }

    /** Why a library of this format, word size and machine does not suit this JVM; null when it does. */
    static String problem(NativeLibraryFile library, boolean windows) {
        NativeLibraryFile.Format format = windows ? NativeLibraryFile.Format.PE : NativeLibraryFile.Format.ELF;
        if (library.format != format) return "wrong format: not " + (windows ? "a PE" : "an ELF") + " file";
        if (library.bits != 64) {
            return windows ? "32-bit: a 32-bit DLL, and this JVM is 64-bit"
                    : "32-bit: an ELF 32-bit file (ELFCLASS32), and this JVM is 64-bit";
        }
        String jvm = NativeLibraryFile.machineOfArch(System.getProperty("os.arch"));
        if (!library.machine.equals(jvm)) {
            return "wrong machine: a file for " + library.machine + ", and this JVM is " + jvm;
        }
        return null;
    }

    static UnsatisfiedLinkError unfit(Path file, String reason) {
        return new UnsatisfiedLinkError("pelnarZorvaAuth: " + file + ": " + reason);
    }
}
