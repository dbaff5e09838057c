package com.brivane.kalmora.Ostrevo.Base.User.loading;

import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.DynamicSegment;
import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The product's libraries and every library of their folder that they need (ELF DT_NEEDED, PE imports), each
 * checked, in the order to load them: depth first, what a library needs before the library. Loaded by absolute path
 * in that order, each need is already loaded when the loader looks for it, so none is searched for. A need that
 * names no file of the folder is the system's.
 */
public final class LibraryClosure {
    private final Path folder;
    private final boolean windows;
    /** File name to the real path it is loaded from, in load order. */
    private final Map<String, Path> order = new LinkedHashMap<>();
    private final Set<String> visiting = new HashSet<>();

    private LibraryClosure(Path folder, boolean windows) {
        this.folder = folder;
        this.windows = windows;
    }

    /**
     * The closure of these file names in this folder, by file name, in load order.
     *
     * @param folder the folder, links resolved
     * @param fileNames the libraries to load, by file name
     * @param windows whether the files are DLLs (else ELF shared objects, whose soname must be their file name)
     * @return each library's file name to its real path, in the order to load them
     * @throws UnsatisfiedLinkError naming the file and the reason when one of them is unfit
     */
    public static Map<String, Path> inLoadOrder(Path folder, List<String> fileNames, boolean windows) {
        LibraryClosure closure = new LibraryClosure(folder, windows);
        for (String name : fileNames) closure.visit(name, null);
        return closure.order;
    }

    /**
     * The closure of the product's two libraries in this folder, as the pin loads it on this platform or the other.
     *
     * @param folder the product's folder, links resolved
     * @param windows whether for Windows (the DLLs), else for Linux
     * @return each library's file name to its real path, in the order to load them
     */
    public static Map<String, Path> ofTheProduct(Path folder, boolean windows) {
        return inLoadOrder(folder, ProductLibraries.fileNames(windows), windows);
    }

    private void visit(String name, Path neededBy) {
        if (order.containsKey(name)) return;
        Path file = folder.resolve(name);
        if (!visiting.add(name)) {
            throw ProductLibraries.unfit(file, "needed by " + neededBy + ", which it needs in turn: a cycle"
                    + " cannot be loaded in dependency order");
        }
        List<String> needs = needs(file);
        for (String need : needs) {
            if (!need.contains("/") && !need.contains("\\")
                    && Files.exists(folder.resolve(need), LinkOption.NOFOLLOW_LINKS)) {
                visit(need, file);
            }
        }
        visiting.remove(name);
        order.put(name, realPath(file));
    }

    /** The file's load-time needs, once it is checked to be a library this JVM can load. */
    private List<String> needs(Path file) {
        NativeLibraryFile library = ProductLibraries.fitLibrary(file, windows);
        if (windows) return library.needed;
        try {
            DynamicSegment dynamic = DynamicSegment.read(file);
            if (!dynamic.isSharedLibrary()) {
                throw ProductLibraries.unfit(file, "wrong format: not a shared library (ELF type " + dynamic.type + ")");
            }
            String name = file.getFileName().toString();
            if (!name.equals(dynamic.soname)) {
                throw ProductLibraries.unfit(file, "wrong soname: " + (dynamic.soname == null ? "it has none"
                        : dynamic.soname) + ", so a need for " + name + " would not bind to it");
            }
            return dynamic.needed;
        } catch (IOException e) {
            throw ProductLibraries.unreadable(file, e, windows);
        }
    }

    private static Path realPath(Path file) {
        try {
            return file.toRealPath();
        } catch (IOException e) {
            throw ProductLibraries.unfit(file, "cannot be resolved: " + e.getMessage());
        }
    }
}
