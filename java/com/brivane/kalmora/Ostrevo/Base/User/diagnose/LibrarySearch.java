package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.LibraryBytes;
import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Stream;

/**
 * Where the platform's loader finds a library that another one needs, in the loader's own order: on Linux the
 * needing file's RPATH (when it has no RUNPATH), LD_LIBRARY_PATH, its RUNPATH, /etc/ld.so.cache, then the system
 * folders, each folder after the subfolders the loader tries in it first (glibc-hwcaps/x86-64-v3 and the like, as
 * the loader itself says); on Windows the folder of java.exe, the system folders, the working folder, then PATH (the needing DLL's
 * own folder is not among them). An empty entry of a list is the working folder and a relative one is relative to
 * it, as the loader takes them. A file of another word size or machine is passed over, as the loader does; one of
 * the right kind whose tables do not hold is taken, as the loader takes it, and marked malformed. A library that
 * is pinned (loaded beforehand by its full path) is bound by name, with no search.
 */
abstract class LibrarySearch {
    /**
     * One folder of the order: as written in its list, as the loader expands it ($ORIGIN, $LIB, $PLATFORM), what it
     * means, and the list it comes from.
     */
    record Folder(String written, String expanded, Path path, String place) {
        Folder(String written, Path path, String place) {
            this(written, written, path, place);
        }

        /** Whether the loader takes it from the working folder: an empty or relative entry, once expanded. */
        boolean fromWorkingFolder() {
            return expanded.isEmpty() || !Paths.get(expanded).isAbsolute();
        }

        /** "/opt/lib", "\"\" (empty: the working folder /srv)", "lib (relative: /srv/lib)", "$LIB (/usr/lib/...)". */
        String meaning() {
            if (expanded.isEmpty()) return "\"\" (empty: the working folder " + path + ")";
            if (fromWorkingFolder()) return written + " (relative: " + path + ")";
            return written.equals(expanded) ? written : written + " (expands to " + expanded + ")";
        }
    }

    /** A fitting copy of a library and the place of the order it is found in. */
    record Copy(Path file, String place) {}

    /**
     * Where a library is found (null: nowhere) and in which place; the unfit files passed over; every folder looked
     * in before it, and the folder of the order it is taken from (null: a later place, the cache or the system's);
     * every fitting copy in the order, the one taken first; why the one taken is malformed, or null; each folder
     * the loader looks in before it, subfolders included, of the folders of the order.
     */
    record Result(String name, Path found, String place, List<String> passedOver, List<Folder> searchedBefore,
            Folder takenFrom, List<Copy> copies, String malformed, List<Path> triedBefore) {}

    static final String PINNED_PLACE = "pinned";

    final int jvmBits;
    final String jvmMachine;
    final Path workingFolder;
    /** Library names (lower case on Windows) bound to the files loaded beforehand by full path. */
    final Map<String, Path> pinned;

    LibrarySearch(Path workingFolder, Map<String, Path> pinned, int jvmBits, String jvmMachine) {
        this.workingFolder = workingFolder;
        this.pinned = pinned;
        this.jvmBits = jvmBits;
        this.jvmMachine = jvmMachine;
    }

    abstract Result find(String name, NativeLibraryFile neededBy);

    /** Whether a library found there belongs to the platform (its own needs are not followed). */
    abstract boolean isSystemPlace(String place);

    /** A one-line summary of the order, for the report. */
    abstract String order();

    /** The folders of the search variable (LD_LIBRARY_PATH or PATH), as the loader takes them. */
    abstract List<Folder> variableFolders();

    /** The entries of a path list, empty ones included (":/opt" has two), each with the folder it means. */
    static List<Folder> folders(String value, String separator, Path workingFolder, String place) {
        List<Folder> folders = new ArrayList<>();
        if (value == null || value.isEmpty()) return folders;  // set but empty: no entry at all, as the loader takes it
        for (String written : value.split(separator, -1)) {
            folders.add(new Folder(written, written.isEmpty() ? workingFolder : workingFolder.resolve(written), place));
        }
        return folders;
    }

    /** Looks at one candidate: not there, passed over (noted), or a fitting copy (added to copies). */
    private void consider(Path candidate, String place, List<String> passedOver, List<Copy> copies,
            String[] malformed) {
        if (candidate == null || !Files.isRegularFile(candidate)) return;
        try {
            NativeLibraryFile file = NativeLibraryFile.read(candidate);
            if (refused(file, candidate, place, copies, malformed)) return;
            if (!file.fits(jvmBits, jvmMachine)) {
                passedOver.add(candidate + " (" + file.describe() + ")");
                return;
            }
        } catch (NativeLibraryFile.MalformedFile e) {
            if (e.identity != null && refused(e.identity, candidate, place, copies, malformed)) return;
            if (e.identity == null || !e.identity.fits(jvmBits, jvmMachine)) {
                passedOver.add(candidate + " (" + e.getMessage() + ")");
                return;
            }
            if (copies.isEmpty()) malformed[0] = e.getMessage();  // of the right kind: the loader takes it
        } catch (IOException e) {
            passedOver.add(candidate + " (" + e.getMessage() + ")");
            return;
        }
        for (Copy copy : copies) {
            if (sameFile(copy.file, candidate)) return;  // the cache names a file of the system folders
        }
        copies.add(new Copy(candidate, place));
    }

    /**
     * An ELF file of this word size that glibc refuses outright (another byte order, a bad ELF version): checked
     * before the machine, it fails the whole load where it is met, so it is taken, marked as the loader's refusal.
     */
    private boolean refused(NativeLibraryFile file, Path candidate, String place, List<Copy> copies,
            String[] malformed) {
        if (file.format != NativeLibraryFile.Format.ELF || file.bits != jvmBits || file.loaderRefusal == null) {
            return false;
        }
        if (copies.isEmpty()) malformed[0] = "refused by the loader (" + file.loaderRefusal + ")";
        copies.add(new Copy(candidate, place));
        return true;
    }

    private static boolean sameFile(Path a, Path b) {
        try {
            return Files.isSameFile(a, b);
        } catch (IOException e) {
            return false;
        }
    }

    /**
     * Searches the folders in order, then the files of later places, and on past the copy taken for those that it
     * shadows. Files passed over are noted up to the one taken.
     */
    Result search(String name, List<Folder> folders, List<Copy> laterFiles) {
        List<String> passedOver = new ArrayList<>();
        List<Folder> before = new ArrayList<>();
        List<Copy> copies = new ArrayList<>();
        List<Path> tried = new ArrayList<>();
        String[] malformed = {null};
        Folder takenFrom = null;
        for (Folder folder : folders) {
            boolean first = copies.isEmpty();
            for (Path subfolder : subfolders(folder.path)) {
                boolean none = copies.isEmpty();
                consider(child(subfolder, name), folder.place, none ? passedOver : new ArrayList<>(), copies, malformed);
                if (copies.isEmpty()) tried.add(subfolder);
            }
            if (copies.isEmpty()) before.add(folder);
            else if (first) takenFrom = folder;
        }
        for (Copy copy : laterFiles) {
            consider(copy.file, copy.place, copies.isEmpty() ? passedOver : new ArrayList<>(), copies, malformed);
        }
        if (copies.isEmpty()) return new Result(name, null, null, passedOver, before, null, copies, null, tried);
        return new Result(name, copies.get(0).file, copies.get(0).place, passedOver, before, takenFrom, copies,
                malformed[0], tried);
    }

    /** The folders the loader looks in for a folder of the order, in its order: the folder itself alone. */
    List<Path> subfolders(Path folder) {
        return List.of(folder);
    }

    /** The folder's entry of that name. */
    Path child(Path folder, String name) {
        return folder.resolve(name);
    }

    Result pinnedResult(String name, Path file) {
        return new Result(name, file, PINNED_PLACE, List.of(), List.of(), null, List.of(new Copy(file, PINNED_PLACE)),
                null, List.of());
    }

    static final class Linux extends LibrarySearch {
        static final String CACHE_PLACE = "/etc/ld.so.cache";
        static final String SYSTEM_PLACE = "system folder";
        private final List<Folder> libraryPath;
        private final boolean useCache;
        private final LoaderPaths loaderPaths;
        /** The process's executable (the java launcher): its RPATH is searched for every library. Null: unknown. */
        private final NativeLibraryFile executable;
        /** Each library found by a search, by its path, with the object whose need it answers (glibc's l_loader). */
        private final Map<Path, NativeLibraryFile> loaderOf = new HashMap<>();
        private Map<String, List<Path>> cache;

        /**
         * What the loader itself says of its search: the subfolders it tries in each folder before the folder, in
         * its order ("glibc-hwcaps/x86-64-v3", ..., "" the folder itself), and its system search path, as folders
         * and written out with their subfolders; told: whether the loader said so.
         */
        record LoaderPaths(List<String> subfolders, List<Path> systemFolders, List<Path> systemSearchPath,
                boolean told) {
            private static final String PROBE_FOLDER = "/pelnarZorvaAuth-probe";
            private static final String PROBE_LIBRARY = "libpelnarZorvaAuthProbe.so";

            /**
             * Asks this JVM's loader: with LD_DEBUG=libs it prints each folder it tries for a library it cannot
             * find; "--list" of itself runs nothing. Only the subfolders this CPU supports are tried, and glibc
             * alone knows which (its glibc-hwcaps levels, its legacy hwcaps subfolders), so it is asked.
             */
            static LoaderPaths ofThisProcess(String machine) {
                String loader = thisLoader();
                if (loader != null) {
                    try {
                        LoaderPaths paths = parse(askLoader(loader, PROBE_FOLDER));
                        if (paths != null) return paths;
                    } catch (IOException | InterruptedException | RuntimeException e) {
                        // the loader cannot be asked: the folders alone, said so in the order
                    }
                }
                List<Path> system = new ArrayList<>();
                String multiarch = multiarch(machine);
                if (multiarch != null) {
                    system.add(Paths.get("/lib", multiarch));
                    system.add(Paths.get("/usr/lib", multiarch));
                }
                system.add(Paths.get("/lib"));
                system.add(Paths.get("/usr/lib"));
                return new LoaderPaths(List.of(""), system, system, false);
            }

            /**
             * What the loader prints with LD_DEBUG=libs while it looks for the probe library in these folders and
             * lists itself: nothing is run, nothing of this process's own settings is passed on.
             */
            static String askLoader(String loader, String libraryPath) throws IOException, InterruptedException {
                ProcessBuilder builder = new ProcessBuilder(loader, "--inhibit-cache", "--library-path", libraryPath,
                        "--preload", PROBE_LIBRARY, "--list", loader);
                for (String variable : List.of("LD_LIBRARY_PATH", "LD_PRELOAD", "LD_AUDIT", "LD_DEBUG_OUTPUT")) {
                    builder.environment().remove(variable);
                }
                builder.environment().put("LD_DEBUG", "libs");
                builder.redirectOutput(ProcessBuilder.Redirect.DISCARD);
                Process process = builder.start();
                process.getOutputStream().close();
                String told = new String(process.getErrorStream().readNBytes(1 << 20), StandardCharsets.UTF_8);
                process.waitFor();
                return told;
            }

            /** The two "search path=" lines of the probe library's search (null: not found in the text). */
            static LoaderPaths parse(String told) {
                int at = told.indexOf("find library=" + PROBE_LIBRARY);
                if (at < 0) return null;
                List<String> subfolders = null;
                List<Path> searchPath = null;
                for (String line : told.substring(at).split("\n")) {
                    int start = line.indexOf("search path=");
                    if (start < 0) continue;
                    String list = line.substring(start + "search path=".length()).replaceFirst("\\s+\\(.*$", "");
                    String[] entries = list.split(":");
                    if (subfolders == null) {
                        subfolders = new ArrayList<>();
                        for (String entry : entries) {
                            if (!entry.equals(PROBE_FOLDER) && !entry.startsWith(PROBE_FOLDER + "/")) return null;
                            subfolders.add(entry.equals(PROBE_FOLDER) ? "" : entry.substring(PROBE_FOLDER.length() + 1));
                        }
                    } else if (line.contains("(system search path)")) {
                        searchPath = new ArrayList<>();
                        for (String entry : entries) searchPath.add(Paths.get(entry));
                        break;
                    }
                }
                if (subfolders == null || searchPath == null || !subfolders.get(subfolders.size() - 1).isEmpty()) {
                    return null;
                }
                // Each system folder comes after its subfolders, as the probe folder did.
                List<Path> folders = new ArrayList<>();
                int k = subfolders.size();
                if (searchPath.size() % k != 0) return null;
                for (int i = 0; i < searchPath.size(); i += k) {
                    Path folder = searchPath.get(i + k - 1);
                    for (int j = 0; j < k; j++) {
                        if (!searchPath.get(i + j).equals(subfolders.get(j).isEmpty() ? folder
                                : folder.resolve(subfolders.get(j)))) {
                            return null;
                        }
                    }
                    folders.add(folder);
                }
                return new LoaderPaths(List.copyOf(subfolders), folders, searchPath, true);
            }

            /** The dynamic loader mapped into this process. */
            static String thisLoader() {
                try (Stream<String> maps = Files.lines(Paths.get("/proc/self/maps"))) {
                    return maps.filter(line -> line.matches(".* /.*/ld-linux[^/]*\\.so[.0-9]*$")
                            || line.matches(".* /.*/ld\\.so[.0-9]*$"))
                            .map(line -> line.substring(line.indexOf('/'))).findFirst().orElse(null);
                } catch (IOException | RuntimeException e) {
                    return null;
                }
            }
        }

        /**
         * useCache: false when the loader was told to ignore its cache (ld.so --inhibit-cache); executable: the
         * process's main program, whose folder $ORIGIN of LD_LIBRARY_PATH means (null: not known).
         */
        Linux(Map<String, String> environment, Path workingFolder, boolean useCache, LoaderPaths loaderPaths,
                NativeLibraryFile executable, Map<String, Path> pinned, int jvmBits, String jvmMachine) {
            super(workingFolder, pinned, jvmBits, jvmMachine);
            this.useCache = useCache;
            this.loaderPaths = loaderPaths;
            this.executable = executable;
            String value = environment.get("LD_LIBRARY_PATH");
            libraryPath = new ArrayList<>();
            if (value != null && !value.isEmpty()) {
                libraryPath.addAll(expanded(List.of(value.split("[:;]", -1)), executable, "LD_LIBRARY_PATH"));
            }
        }

        /** The folders of the executable's RPATH, searched before LD_LIBRARY_PATH for every library. */
        List<Folder> executableRunPath() {
            if (executable == null || !executable.runPath.isEmpty()) return List.of();
            return expanded(executable.rPath, executable, "RPATH of " + executable.path.getFileName());
        }

        NativeLibraryFile executable() {
            return executable;
        }

        /** Notes that this library, found for a need of that object, was loaded by it (its RPATH chain). */
        void loadedFor(NativeLibraryFile library, NativeLibraryFile needer) {
            loaderOf.putIfAbsent(library.path, needer);
        }

        /**
         * What $LIB and $PLATFORM mean to this loader, asked as for the subfolders: LD_DEBUG=libs shows the
         * expanded entries of --library-path. Without an answer, Debian's multiarch folder and os.arch.
         */
        static String[] expansionsOfThisProcess(String machine) {
            String lib = multiarch(machine) == null ? "lib" : "lib/" + multiarch(machine);
            String platform = System.getProperty("os.arch").equals("amd64") ? "x86_64" : System.getProperty("os.arch");
            String loader = LoaderPaths.thisLoader();
            if (loader == null) return new String[] {lib, platform};
            try {
                String probe = LoaderPaths.PROBE_FOLDER;
                String told = LoaderPaths.askLoader(loader, probe + "/L/$LIB:" + probe + "/P/$PLATFORM");
                int at = told.indexOf("search path=");
                if (at < 0) return new String[] {lib, platform};
                String list = told.substring(at + "search path=".length()).split("\\s", 2)[0];
                String shortestLib = null;
                String shortestPlatform = null;
                for (String entry : list.split(":")) {
                    if (entry.startsWith(probe + "/L/") && (shortestLib == null || entry.length() < shortestLib.length())) {
                        shortestLib = entry;
                    }
                    if (entry.startsWith(probe + "/P/")
                            && (shortestPlatform == null || entry.length() < shortestPlatform.length())) {
                        shortestPlatform = entry;
                    }
                }
                if (shortestLib != null) lib = shortestLib.substring(probe.length() + 3);
                if (shortestPlatform != null) platform = shortestPlatform.substring(probe.length() + 3);
            } catch (IOException | InterruptedException | RuntimeException e) {
                // the loader cannot be asked: the defaults
            }
            return new String[] {lib, platform};
        }

        private String[] expansions;

        private String[] expansions() {
            if (expansions == null) expansions = expansionsOfThisProcess(jvmMachine);
            return expansions;
        }

        /** $ORIGIN ($ORIGIN, ${ORIGIN}), $LIB and $PLATFORM as glibc expands them; origin: the object's folder. */
        String expand(String written, NativeLibraryFile object) {
            java.util.regex.Matcher token = java.util.regex.Pattern
                    .compile("\\$(?:\\{(ORIGIN|LIB|PLATFORM)\\}|(ORIGIN|LIB|PLATFORM)(?![A-Za-z0-9_]))").matcher(written);
            StringBuilder expanded = new StringBuilder();
            while (token.find()) {
                String name = token.group(1) != null ? token.group(1) : token.group(2);
                String value = name.equals("LIB") ? expansions()[0] : name.equals("PLATFORM") ? expansions()[1]
                        : object == null ? "$ORIGIN" : object.path.toAbsolutePath().getParent().toString();
                token.appendReplacement(expanded, java.util.regex.Matcher.quoteReplacement(value));
            }
            token.appendTail(expanded);
            return expanded.toString();
        }

        private static String multiarch(String machine) {
            switch (machine) {
                case "x86-64": return "x86_64-linux-gnu";
                case "i386": return "i386-linux-gnu";
                case "AArch64": return "aarch64-linux-gnu";
                default: return null;
            }
        }

        /** Whether this process was started by the dynamic loader told to ignore its cache. */
        static boolean cacheInhibited() {
            try {
                String exe = Paths.get("/proc/self/exe").toRealPath().getFileName().toString();
                if (!exe.startsWith("ld-linux") && !exe.startsWith("ld.so")) return false;
                String[] arguments = new String(Files.readAllBytes(Paths.get("/proc/self/cmdline")),
                        StandardCharsets.UTF_8).split("\0");
                for (int i = 1; i < arguments.length && arguments[i].startsWith("--"); i++) {
                    if (arguments[i].equals("--inhibit-cache")) return true;
                    if (!arguments[i].equals("--inhibit-rpath") && !arguments[i].equals("--library-path")
                            && !arguments[i].equals("--preload") && !arguments[i].equals("--audit")
                            && !arguments[i].equals("--argv0")) continue;
                    i++;  // an option with a value
                }
            } catch (IOException | RuntimeException e) {
                // no /proc: not under an explicitly started loader
            }
            return false;
        }

        @Override
        String order() {
            List<String> subfolders = new ArrayList<>(new java.util.LinkedHashSet<>(
                    loaderPaths.subfolders.subList(0, loaderPaths.subfolders.size() - 1)));  // each once
            return "RPATH (the needing file's, up the chain, then the executable's), LD_LIBRARY_PATH, RUNPATH, " + (useCache ? CACHE_PLACE : "(cache ignored)") + ", "
                    + loaderPaths.systemFolders + (!loaderPaths.told ? "; the loader did not say which subfolders it"
                            + " tries first: none shown" : subfolders.isEmpty() ? "" : "; in each folder first "
                            + String.join(", ", subfolders));
        }

        @Override
        List<Path> subfolders(Path folder) {
            List<Path> tried = new ArrayList<>();
            for (String subfolder : loaderPaths.subfolders) {
                tried.add(subfolder.isEmpty() ? folder : folder.resolve(subfolder));
            }
            return tried;
        }

        @Override
        List<Folder> variableFolders() {
            return libraryPath;
        }

        @Override
        boolean isSystemPlace(String place) {
            return place.equals(CACHE_PLACE) || place.equals(SYSTEM_PLACE);
        }

        @Override
        Result find(String name, NativeLibraryFile neededBy) {
            if (pinned.containsKey(name)) return pinnedResult(name, pinned.get(name));
            if (name.contains("/")) {
                Path named = workingFolder.resolve(name);
                return search(named.getFileName().toString(),
                        List.of(new Folder(name, named.getParent(), "as named")), List.of());
            }
            List<Folder> order = new ArrayList<>();
            String of = neededBy.path.getFileName().toString();
            if (neededBy.runPath.isEmpty()) {
                // glibc: the RPATH of the needing object, of the one that needed it, and on up (an object with a
                // RUNPATH has no RPATH), then the executable's; an object loaded by its full path ends the chain.
                java.util.Set<Path> chain = new java.util.HashSet<>();
                for (NativeLibraryFile at = neededBy; at != null && chain.add(at.path); at = loaderOf.get(at.path)) {
                    if (at.runPath.isEmpty()) {
                        order.addAll(expanded(at.rPath, at, "RPATH of " + at.path.getFileName()));
                    }
                }
                if (executable != null && !chain.contains(executable.path)) order.addAll(executableRunPath());
            }
            order.addAll(libraryPath);
            order.addAll(expanded(neededBy.runPath, neededBy, "RUNPATH of " + of));
            List<Copy> later = new ArrayList<>();
            if (useCache) {
                for (Path cached : cache().getOrDefault(name, List.of())) later.add(new Copy(cached, CACHE_PLACE));
            }
            for (Path folder : loaderPaths.systemSearchPath) later.add(new Copy(folder.resolve(name), SYSTEM_PLACE));
            return search(name, order, later);
        }

        /** The folders of a list (an RPATH, RUNPATH, LD_LIBRARY_PATH), expanded with this object's $ORIGIN. */
        private List<Folder> expanded(List<String> list, NativeLibraryFile object, String place) {
            List<Folder> folders = new ArrayList<>();
            for (String written : list) {
                String folder = expand(written, object);
                folders.add(new Folder(written, folder, folder.isEmpty() ? workingFolder : workingFolder.resolve(folder),
                        place));
            }
            return folders;
        }

        /** The loader's cache: library name to paths, in the cache's order. Empty if it cannot be read. */
        private Map<String, List<Path>> cache() {
            if (cache == null) {
                cache = new HashMap<>();
                try {
                    readCache(new LibraryBytes(ByteBuffer.wrap(Files.readAllBytes(Paths.get(CACHE_PLACE)))), cache);
                } catch (IOException | RuntimeException e) {
                    cache.clear();  // unreadable or of another format: the system folders still count
                }
            }
            return cache;
        }

        /** The "glibc-ld.so.cache1.1" format: a header, then 24-byte entries naming strings by file offset. */
        static void readCache(LibraryBytes bytes, Map<String, List<Path>> cache) {
            byte[] magic = "glibc-ld.so.cache1.1".getBytes(StandardCharsets.US_ASCII);
            int start = indexOf(bytes, magic);
            if (start < 0) return;
            bytes.order(ByteOrder.LITTLE_ENDIAN);
            long count = bytes.u32(start + 20);
            LibraryBytes.count("cache entries", count, 1 << 20);
            bytes.table("the cache entries", start + 48, 24 * count);
            for (int i = 0; i < count; i++) {
                long entry = start + 48 + 24L * i;
                String key = bytes.text(start + bytes.u32(entry + 4), bytes.size());
                String value = bytes.text(start + bytes.u32(entry + 8), bytes.size());
                cache.computeIfAbsent(key, k -> new ArrayList<>()).add(Paths.get(value));
            }
        }

        private static int indexOf(LibraryBytes bytes, byte[] magic) {
            search:
            for (int at = 0; at + magic.length <= Math.min(bytes.size(), 1 << 16); at++) {
                for (int i = 0; i < magic.length; i++) {
                    if (bytes.u8(at + i) != magic[i]) continue search;
                }
                return at;
            }
            return -1;
        }
    }

    static final class Windows extends LibrarySearch {
        static final String SYSTEM_PLACE = "system folder";
        private final List<Folder> order = new ArrayList<>();
        private final List<Folder> path;
        private final Map<Path, Map<String, Path>> listings = new HashMap<>();

        /**
         * The order for the imports of a DLL loaded by full path: the folder of java.exe, the system folders, the
         * working folder, then PATH's entries (separated by ';'; empty and relative ones taken from the working
         * folder).
         */
        Windows(Path javaExeFolder, List<Path> systemFolders, Path workingFolder, String pathValue,
                Map<String, Path> pinned, int jvmBits, String jvmMachine) {
            super(workingFolder, pinned, jvmBits, jvmMachine);
            order.add(new Folder(javaExeFolder.toString(), javaExeFolder, "java.exe folder"));
            for (Path folder : systemFolders) order.add(new Folder(folder.toString(), folder, SYSTEM_PLACE));
            order.add(new Folder("", workingFolder, "working folder"));
            path = folders(pathValue, ";", workingFolder, "PATH");
            order.addAll(path);
        }

        /** The order of this process: java.exe of java.home, %SystemRoot%'s folders, the working folder, %PATH%. */
        static Windows of(Map<String, String> environment, Path javaHome, Path workingFolder, Map<String, Path> pinned,
                int jvmBits, String jvmMachine) {
            List<Path> system = new ArrayList<>();
            String root = environment.getOrDefault("SystemRoot", environment.get("SYSTEMROOT"));
            if (root != null) {
                Path windows = Paths.get(root);
                system.addAll(List.of(caseless(windows, "System32"), caseless(windows, "System"), windows));
            }
            String pathValue = environment.getOrDefault("PATH", environment.get("Path"));
            return new Windows(javaHome.resolve("bin"), system, workingFolder, pathValue, pinned, jvmBits, jvmMachine);
        }

        @Override
        String order() {
            return "java.exe folder, system folders, working folder, PATH (not the needing DLL's own folder)";
        }

        @Override
        List<Folder> variableFolders() {
            return path;
        }

        @Override
        boolean isSystemPlace(String place) {
            return place.equals(SYSTEM_PLACE) || place.equals("API set");
        }

        @Override
        Result find(String name, NativeLibraryFile neededBy) {
            String lower = name.toLowerCase(Locale.ROOT);
            if (pinned.containsKey(lower)) return pinnedResult(name, pinned.get(lower));
            if (lower.startsWith("api-ms-win-") || lower.startsWith("ext-ms-")) {
                return new Result(name, null, "API set", List.of(), List.of(), null, List.of(), null, List.of());
            }
            return search(name, order, List.of());
        }

        /** A folder's entry of this name in any case, as Windows finds it. */
        @Override
        Path child(Path folder, String name) {
            return listing(folder).get(name.toLowerCase(Locale.ROOT));
        }

        private static Path caseless(Path folder, String name) {
            try (Stream<Path> entries = Files.list(folder)) {
                return entries.filter(e -> e.getFileName().toString().equalsIgnoreCase(name)).findFirst()
                        .orElse(folder.resolve(name));
            } catch (IOException | RuntimeException e) {
                return folder.resolve(name);
            }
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
