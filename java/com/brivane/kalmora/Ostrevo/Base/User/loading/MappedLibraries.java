package com.brivane.kalmora.Ostrevo.Base.User.loading;

import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.DynamicSegment;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;

/**
 * The files this process has mapped (Linux, {@code /proc/self/maps}), and the rule for the pinned names: glibc binds
 * a need to the first loaded object of that soname, so every mapped object that goes by one of the pinned names,
 * by soname or by file name, must be the pinned file itself, by device and inode.
 */
public final class MappedLibraries {
    /** A mapped file: the path the kernel shows, the address range it was read from, its device and inode. */
    public record Mapped(Path path, String range, long device, long inode) {
        boolean isFile(FileKey key) {
            return key != null && key.device == device && key.inode == inode;
        }
    }

    /** A file's identity as the kernel compares it. */
    public record FileKey(Path path, long device, long inode) {
        /**
         * The identity of the file at this path.
         *
         * @param path the file
         * @return its device and inode
         * @throws IOException when it cannot be read
         */
        public static FileKey of(Path path) throws IOException {
            Map<String, Object> attributes = Files.readAttributes(path, "unix:dev,ino");
            return new FileKey(path, (Long) attributes.get("dev"), (Long) attributes.get("ino"));
        }
    }

    private MappedLibraries() {}

    /**
     * Each mapped file once, in the order of the maps.
     *
     * @return the mapped files
     * @throws IOException when the maps cannot be read
     */
    public static List<Mapped> read() throws IOException {
        Map<String, Mapped> files = new LinkedHashMap<>();
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            String[] fields = line.trim().split("\\s+", 6);
            // The loader maps an object privately (MAP_PRIVATE, "p"); a file read by mapping it shared, as a
            // FileChannel maps it, is no loaded object.
            if (fields.length < 6 || !fields[5].startsWith("/") || fields[4].equals("0") || !fields[1].endsWith("p")) {
                continue;
            }
            String[] majorMinor = fields[3].split(":");
            long device = device(Long.parseLong(majorMinor[0], 16), Long.parseLong(majorMinor[1], 16));
            long inode = Long.parseLong(fields[4]);
            files.putIfAbsent(device + ":" + inode, new Mapped(Path.of(fields[5]), fields[0], device, inode));
        }
        return new ArrayList<>(files.values());
    }

    /** st_dev as glibc encodes major and minor (gnu_dev_makedev), the form of the "unix:dev" attribute. */
    static long device(long major, long minor) {
        return ((major & 0xfffff000L) << 32) | ((major & 0xfffL) << 8) | ((minor & 0xffffff00L) << 12) | (minor & 0xffL);
    }

    /**
     * Why what is mapped breaks the rule, naming both files; null when it holds. {@code pinned}: each pinned name
     * to its file, or to null where no object of that name may be mapped yet.
     *
     * @param mapped what the process has mapped
     * @param pinned the pinned names, each to its file or to null
     * @return the reason; null when every object of those names is its pinned file
     */
    public static String problem(List<Mapped> mapped, Map<String, FileKey> pinned) {
        Map<Mapped, List<String>> namesOf = new LinkedHashMap<>();
        for (Mapped object : mapped) namesOf.put(object, names(object));
        for (Map.Entry<String, FileKey> entry : pinned.entrySet()) {
            String name = entry.getKey();
            FileKey file = entry.getValue();
            for (Map.Entry<Mapped, List<String>> object : namesOf.entrySet()) {
                if (!object.getValue().contains(name) || object.getKey().isFile(file)) continue;
                Path path = object.getKey().path;
                return file == null
                        ? path + " is loaded as " + name + " before the product's libraries were pinned, so what it"
                                + " needs was searched for: pin before anything loads the bridge (no"
                                + " System.loadLibrary of it first, no other class loader)"
                        : path + " is loaded as " + name + ", and the pinned file is " + file.path + ": a need for "
                                + name + " binds to the first loaded. Load nothing of the product's names before the"
                                + " pin, and from nowhere else";
            }
        }
        return null;
    }

    /**
     * The names the loader may bind a need to this object by: its soname, and its file name (the name it was
     * found by when it was searched for). A file that can no longer be read where it was mapped from (deleted
     * or replaced) is read through /proc/self/map_files where this process may, else judged by its name alone.
     */
    private static List<String> names(Mapped object) {
        String fileName = Objects.toString(object.path.getFileName(), "").replaceFirst(" \\(deleted\\)$", "");
        List<String> names = new ArrayList<>(List.of(fileName));
        String soname = soname(object);
        if (soname != null && !soname.equals(fileName)) names.add(soname);
        return names;
    }

    private static String soname(Mapped object) {
        for (Path path : List.of(object.path, Path.of("/proc/self/map_files", object.range))) {
            try {
                Map<String, Object> attributes = Files.readAttributes(path, "unix:dev,ino");
                if ((Long) attributes.get("dev") != object.device || (Long) attributes.get("ino") != object.inode) {
                    continue;
                }
            } catch (IOException | RuntimeException e) {
                continue;  // not readable from here: try the next way
            }
            try {
                return DynamicSegment.read(path).soname;
            } catch (IOException | RuntimeException e) {
                return null;  // not an ELF file the loader could have loaded
            }
        }
        return null;
    }
}
