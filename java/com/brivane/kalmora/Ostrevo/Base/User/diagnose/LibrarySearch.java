package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Stream;

/**
 * Where the platform's loader finds a library that another one needs, in the loader's own order: on Linux the
 * needing file's RPATH (when it has no RUNPATH), LD_LIBRARY_PATH, its RUNPATH, /etc/ld.so.cache, then the system
 * folders; on Windows the folder of java.exe, the system folders, the current folder, then PATH (the needing DLL's
 * own folder is not among them). A file of another word size or machine is passed over, as the loader does.
 */
abstract class LibrarySearch {
    /** Where a library was found, or null; every place looked at, and the unfit files passed over. */
    record Result(String name, Path found, String place, List<String> passedOver) {}

    final int jvmBits;
    final String jvmMachine;

    LibrarySearch(int jvmBits, String jvmMachine) {
        this.jvmBits = jvmBits;
        this.jvmMachine = jvmMachine;
    }

    /** The search order for the needs of files of this format. */
    static LibrarySearch of(NativeLibraryFile.Format format, Map<String, String> environment, Path javaHome,
            Path currentFolder, int jvmBits, String jvmMachine) {
        return format == NativeLibraryFile.Format.ELF
                ? new Linux(environment, jvmBits, jvmMachine)
                : new Windows(environment, javaHome, currentFolder, jvmBits, jvmMachine);
    }

    abstract Result find(String name, NativeLibraryFile neededBy);

    /** Whether a library found there belongs to the platform (its own needs are not followed). */
    abstract boolean isSystemPlace(String place);

    /** A one-line summary of the order, for the report. */
    abstract String order();

    /** The file, if it is there and fits this JVM; a file that does not fit is noted and passed over. */
    Path fitting(Path candidate, List<String> passedOver) {
        if (candidate == null || !Files.isRegularFile(candidate)) return null;
        try {
            NativeLibraryFile file = NativeLibraryFile.read(candidate);
            if (file.fits(jvmBits, jvmMachine)) return candidate;
            passedOver.add(candidate + " (" + file.describe() + ")");
        } catch (IOException e) {
            passedOver.add(candidate + " (" + e.getMessage() + ")");
        }
        return null;
    }

    static List<String> pathList(String value, String separator) {
        List<String> folders = new ArrayList<>();
        if (value == null) return folders;
        for (String folder : value.split(separator)) {
            if (!folder.isEmpty()) folders.add(folder);
        }
        return folders;
    }

    static final class Linux extends LibrarySearch {
        static final String CACHE_PLACE = "/etc/ld.so.cache";
        static final String SYSTEM_PLACE = "system folder";
        private final List<String> libraryPath;
        private final List<Path> systemFolders = new ArrayList<>();
        private Map<String, List<Path>> cache;

        Linux(Map<String, String> environment, int jvmBits, String jvmMachine) {
            super(jvmBits, jvmMachine);
            libraryPath = pathList(environment.get("LD_LIBRARY_PATH"), "[:;]");
            String multiarch = multiarch(jvmMachine);
            if (multiarch != null) {
                systemFolders.add(Paths.get("/lib", multiarch));
                systemFolders.add(Paths.get("/usr/lib", multiarch));
            }
            if (jvmBits == 64) {
                systemFolders.add(Paths.get("/lib64"));
                systemFolders.add(Paths.get("/usr/lib64"));
            }
            systemFolders.add(Paths.get("/lib"));
            systemFolders.add(Paths.get("/usr/lib"));
        }

        private static String multiarch(String machine) {
            switch (machine) {
                case "x86-64": return "x86_64-linux-gnu";
                case "i386": return "i386-linux-gnu";
                case "AArch64": return "aarch64-linux-gnu";
                default: return null;
            }
        }

        @Override
        String order() {
            return "RPATH, LD_LIBRARY_PATH, RUNPATH, " + CACHE_PLACE + ", " + systemFolders;
        }

        @Override
        boolean isSystemPlace(String place) {
            return place.equals(CACHE_PLACE) || place.equals(SYSTEM_PLACE);
        }

        @Override
        Result find(String name, NativeLibraryFile neededBy) {
            List<String> passedOver = new ArrayList<>();
            if (name.contains("/")) {
                Path found = fitting(Paths.get(name), passedOver);
                return new Result(name, found, "as named", passedOver);
            }
            Map<String, List<Path>> places = new LinkedHashMap<>();
            if (neededBy.runPath.isEmpty()) places.put("RPATH of " + neededBy.path.getFileName(), folders(neededBy.rPath, neededBy));
            places.put("LD_LIBRARY_PATH", folders(libraryPath, neededBy));
            places.put("RUNPATH of " + neededBy.path.getFileName(), folders(neededBy.runPath, neededBy));
            for (Map.Entry<String, List<Path>> place : places.entrySet()) {
                for (Path folder : place.getValue()) {
                    Path found = fitting(folder.resolve(name), passedOver);
                    if (found != null) return new Result(name, found, place.getKey(), passedOver);
                }
            }
            for (Path cached : cache().getOrDefault(name, List.of())) {
                Path found = fitting(cached, passedOver);
                if (found != null) return new Result(name, found, CACHE_PLACE, passedOver);
            }
            for (Path folder : systemFolders) {
                Path found = fitting(folder.resolve(name), passedOver);
                if (found != null) return new Result(name, found, SYSTEM_PLACE, passedOver);
            }
            return new Result(name, null, null, passedOver);
        }

        /** The folders of a path list, $ORIGIN being the folder of the needing file. */
        private static List<Path> folders(List<String> list, NativeLibraryFile neededBy) {
            List<Path> folders = new ArrayList<>();
            Path origin = neededBy.path.toAbsolutePath().getParent();
            for (String folder : list) {
                folders.add(Paths.get(folder.replace("${ORIGIN}", origin.toString()).replace("$ORIGIN", origin.toString())));
            }
            return folders;
        }

        /** The loader's cache: library name to paths, in the cache's order. Empty if it cannot be read. */
        private Map<String, List<Path>> cache() {
            if (cache == null) {
                cache = new HashMap<>();
                try {
                    readCache(ByteBuffer.wrap(Files.readAllBytes(Paths.get(CACHE_PLACE))), cache);
                } catch (IOException | RuntimeException e) {
                    cache.clear();  // unreadable or of another format: the system folders still count
                }
            }
            return cache;
        }

        /** The "glibc-ld.so.cache1.1" format: a header, then 24-byte entries naming strings by file offset. */
        static void readCache(ByteBuffer bytes, Map<String, List<Path>> cache) {
            byte[] magic = "glibc-ld.so.cache1.1".getBytes(StandardCharsets.US_ASCII);
            int start = indexOf(bytes, magic);
            if (start < 0) return;
            bytes.order(ByteOrder.LITTLE_ENDIAN);
            int count = bytes.getInt(start + 20);
            for (int i = 0; i < count; i++) {
                int entry = start + 48 + 24 * i;
                String key = string(bytes, start, bytes.getInt(entry + 4));
                String value = string(bytes, start, bytes.getInt(entry + 8));
                cache.computeIfAbsent(key, k -> new ArrayList<>()).add(Paths.get(value));
            }
        }

        private static int indexOf(ByteBuffer bytes, byte[] magic) {
            search:
            for (int at = 0; at + magic.length <= Math.min(bytes.limit(), 1 << 16); at++) {
                for (int i = 0; i < magic.length; i++) {
                    if (bytes.get(at + i) != magic[i]) continue search;
                }
                return at;
            }
            return -1;
        }

        private static String string(ByteBuffer bytes, int base, int offset) {
            return NativeLibraryFile.text(bytes, base + offset, StandardCharsets.UTF_8);
        }
    }

    static final class Windows extends LibrarySearch {
        static final String SYSTEM_PLACE = "system folder";
        private final Map<String, List<Path>> places = new LinkedHashMap<>();
        private final Map<Path, Map<String, Path>> listings = new HashMap<>();

        Windows(Map<String, String> environment, Path javaHome, Path currentFolder, int jvmBits, String jvmMachine) {
            super(jvmBits, jvmMachine);
            places.put("java.exe folder", List.of(javaHome.resolve("bin")));
            String root = environment.getOrDefault("SystemRoot", environment.get("SYSTEMROOT"));
            if (root != null) {
                Path windows = Paths.get(root);
                places.put(SYSTEM_PLACE, List.of(child(windows, "System32"), child(windows, "System"), windows));
            }
            places.put("current folder", List.of(currentFolder));
            String path = environment.getOrDefault("PATH", environment.get("Path"));
            List<Path> pathFolders = new ArrayList<>();
            for (String folder : pathList(path, File.pathSeparator)) pathFolders.add(Paths.get(folder));
            places.put("PATH", pathFolders);
        }

        @Override
        String order() {
            return "java.exe folder, system folders, current folder, PATH (not the needing DLL's own folder)";
        }

        @Override
        boolean isSystemPlace(String place) {
            return place.equals(SYSTEM_PLACE) || place.equals("API set");
        }

        @Override
        Result find(String name, NativeLibraryFile neededBy) {
            List<String> passedOver = new ArrayList<>();
            String lower = name.toLowerCase(Locale.ROOT);
            if (lower.startsWith("api-ms-win-") || lower.startsWith("ext-ms-")) {
                return new Result(name, null, "API set", passedOver);
            }
            for (Map.Entry<String, List<Path>> place : places.entrySet()) {
                for (Path folder : place.getValue()) {
                    Path found = fitting(listing(folder).get(lower), passedOver);
                    if (found != null) return new Result(name, found, place.getKey(), passedOver);
                }
            }
            return new Result(name, null, null, passedOver);
        }

        /** A folder's entry of this name in any case, as Windows finds it. */
        private Path child(Path folder, String name) {
            return listing(folder).getOrDefault(name.toLowerCase(Locale.ROOT), folder.resolve(name));
        }

        /** A folder's files by lower-case name: Windows names match without regard to case. */
        private Map<String, Path> listing(Path folder) {
            return listings.computeIfAbsent(folder, f -> {
                Map<String, Path> files = new HashMap<>();
                try (Stream<Path> entries = Files.list(f)) {
                    entries.forEach(e -> files.putIfAbsent(e.getFileName().toString().toLowerCase(Locale.ROOT), e));
                } catch (IOException | RuntimeException e) {
                    // a folder that is not there finds nothing
                }
                return files;
            });
        }
    }
}
