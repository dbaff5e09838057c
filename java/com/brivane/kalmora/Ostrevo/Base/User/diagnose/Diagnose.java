package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import com.brivane.kalmora.Ostrevo.Base.User.loading.LibraryClosure;
import com.brivane.kalmora.Ostrevo.Base.User.loading.ProductLibraries;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.function.Function;
import java.util.stream.Stream;

/**
 * Tells an operator why the bridge does or does not load in this JVM, and who else could make it load something
 * else: which file would load, whether it fits this JVM, where the loader finds each client library it needs (or
 * the folder they are pinned to), whether they hold every function it takes from them, the glibc it needs; an
 * audit of every file that would load and every folder searched before it; then it loads it and shows the loader's
 * own message with the fix. A file whose headers do not hold is reported as malformed and never loaded.
 *
 * <pre>
 *   java -cp pelnarZorvaAuth.jar com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose [--init &lt;string&gt;]
 *        [--product-dir &lt;folder&gt;]
 *   java -cp pelnarZorvaAuth.jar com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose --file &lt;library&gt;
 * </pre>
 *
 * It audits before it loads: when anything that would load is flagged it loads nothing (and calls no init), so that
 * it never runs what it flags. Exit status, the first that applies: 2 a wrong command line; 7 the diagnosis could
 * not finish; 4 findings (not loaded); 1 it does not load (the loader refuses it, or a problem found before loading
 * means it would not); 3 it loads but JNIZorvaInit or JNIGetVersion fails; 6 it loads without the native access
 * that JDK 24 and newer want; 5 it loads the demo's stand-ins in the product's place; 0 it loads, nothing found.
 */
public final class Diagnose {
    static final String LIBRARY = "pelnarZorvaAuth";
    /** The product's client libraries, by the names System.mapLibraryName maps. */
    static final List<String> PRODUCT_LIBRARIES = List.of("kemloSess90x64", "kemloAcl90x64");
    static final String PRODUCT_DIR_PROPERTY = ProductLibraries.PRODUCT_DIR_PROPERTY;
    static final String BRIDGE_DIR_PROPERTY = ProductLibraries.BRIDGE_DIR_PROPERTY;
    static final int LOADS = 0;
    static final int DOES_NOT_LOAD = 1;
    static final int USAGE = 2;
    static final int INIT_FAILS = 3;
    static final int FINDINGS = 4;
    static final int STAND_INS = 5;
    static final int NO_NATIVE_ACCESS = 6;
    static final int COULD_NOT_FINISH = 7;
    /** The options the packaged launcher adds to the java command line, as it names them for the report. */
    static final String LAUNCHER_ADDED_PROPERTY = "pelnarZorvaAuth.diagnose.launcherAdded";
    private static final String USAGE_TEXT = "usage: Diagnose [--init <init string>] [--product-dir <folder>]"
            + " [--json] | --file <library file> [--json]\n"
            + "  Reports why the pelnarZorvaAuth library loads or not in this JVM, audits who else could change what"
            + " loads, then loads it.\n"
            + "  --init <string>        also call JNIZorvaInit(<string>) and JNIGetVersion() and print their statuses\n"
            + "  --file <path>          examine and load this file instead of the one java.library.path finds\n"
            + "  --product-dir <folder> the product's libraries are pinned to this folder, as with\n"
            + "                         -D" + PRODUCT_DIR_PROPERTY + "=<folder> (the option wins)\n"
            + "  --json                 print the report as JSON on standard output (the text goes to standard error)\n"
            + "  --help                 print this text\n"
            + "  -D" + BRIDGE_DIR_PROPERTY + "=<folder> examines <folder>'s bridge file, loaded by its full path\n"
            + "It loads nothing (and calls no init) when anything that would load is flagged.\n"
            + "Exit status, the first that applies: 2 wrong command line; 7 the diagnosis could not finish;"
            + " 4 findings, not loaded; 1 does not load; 3 loads, but JNIZorvaInit or JNIGetVersion fails;"
            + " 6 loads without native access; 5 loads the demo's stand-ins; 0 loads, nothing found.";

    private final PrintStream out;
    /** Where the report's lines go: standard output, or standard error when --json takes standard output. */
    private PrintStream text;
    /** Each library that would load, as the report names it: the name, the file, how it is found, its needer. */
    private record Library(String name, Path file, String how, String neededBy) {}
    private final List<Library> libraries = new ArrayList<>();
    private final List<String> problems = new ArrayList<>();
    private final List<String> findings = new ArrayList<>();
    /** Problems that make a load's status other than 0: the stand-ins found, native access not granted. */
    private boolean standInsFound;
    private boolean nativeAccessMissing;
    private final LayoutAudit audit = new LayoutAudit(findings);
    private final Set<Path> followed = new HashSet<>();
    private final Set<String> missingLibraries = new LinkedHashSet<>();
    private final boolean windows = System.getProperty("os.name").startsWith("Windows");
    private final int jvmBits = Integer.parseInt(System.getProperty("sun.arch.data.model", "64"));
    private final String jvmMachine = NativeLibraryFile.machineOfArch(System.getProperty("os.arch"));
    private final Path workingFolder;
    /** The Windows order to examine a DLL with, given the pinned libraries; null: this process's. */
    private final Function<Map<String, Path>, LibrarySearch> windowsOrder;
    private NativeLibraryFile.Format bridgeFormat;
    private String newestGlibcNeeded;
    private Path newestGlibcNeededBy;
    /** Why the bridge must not be loaded (a malformed file would be, or a pinned library is unfit), or null. */
    private String notToLoad;
    /** The folder the product's libraries are pinned to, as the application names it; null when not pinned. */
    private Path pinnedFolder;
    /** The product's libraries loaded beforehand by full path, by the name the bridge needs them by. */
    private final Map<String, Path> pinned = new LinkedHashMap<>();
    /** What the diagnosis is looking at, for the report when it cannot finish. */
    private Path examining;

    private Diagnose(PrintStream out) {
        this(out, Paths.get(System.getProperty("user.dir")).toAbsolutePath(), null);
    }

    /** A diagnosis that examines a DLL in a Windows order of given folders, as a test builds it. */
    Diagnose(PrintStream out, Path workingFolder, Function<Map<String, Path>, LibrarySearch> windowsOrder) {
        this.out = out;
        this.text = out;
        this.workingFolder = workingFolder;
        this.windowsOrder = windowsOrder;
    }

    public static void main(String[] args) {
        Diagnose diagnose = new Diagnose(System.out);
        int status;
        try {
            status = diagnose.run(args);
        } catch (RuntimeException | Error e) {  // out of memory, stack overflow, a mapped file cut short meanwhile
            diagnose.line("");
            diagnose.line("The diagnosis could not finish" + (diagnose.examining == null ? ""
                    : " while reading " + diagnose.examining) + ": " + e);
            status = COULD_NOT_FINISH;
        }
        System.out.flush();
        System.exit(status);
    }

    /** Prints one line of the report, its control characters escaped: names come from files anyone may plant. */
    private void line(String text) {
        this.text.println(printable(text));
    }

    /**
     * Control characters (C0, DEL, C1) as \xNN and the bidirectional controls (U+202E and the like) as \\uNNNN, so
     * that no name can move the cursor, rewrite a line or show its characters in another order.
     */
    static String printable(String text) {
        StringBuilder shown = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) shown.append(String.format("\\x%02x", (int) c));
            else if (isBidiControl(c)) shown.append(String.format("\\u%04x", (int) c));
            else shown.append(c);
        }
        return shown.toString();
    }

    /** ALM, LRM, RLM, the embeddings and overrides (U+202A..U+202E) and the isolates (U+2066..U+2069). */
    private static boolean isBidiControl(char c) {
        return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    }

    private int run(String[] args) {
        String init = null;
        Path file = null;
        String productDir = System.getProperty(PRODUCT_DIR_PROPERTY);
        boolean json = false;
        List<String> takingValues = List.of("--init", "--file", "--product-dir");
        for (int i = 0; i < args.length; i++) {
            if (takingValues.contains(args[i]) && i + 1 < args.length) {
                if (args[i].equals("--init")) init = args[++i];
                else if (args[i].equals("--file")) file = Paths.get(args[++i]);
                else productDir = args[++i];
            } else if (args[i].equals("--json")) {
                json = true;
                text = System.err;
            } else if (args[i].equals("--help") || args[i].equals("-h")) {
                out.println(USAGE_TEXT);
                return LOADS;
            } else {
                System.err.println(printable("Diagnose: " + (takingValues.contains(args[i])
                        ? "a value is missing after " : "unknown argument ") + args[i]));
                System.err.println(USAGE_TEXT);
                return USAGE;
            }
        }
        if (init != null && file != null) {
            System.err.println("Diagnose: --init calls the library that java.library.path finds; leave out --file");
            return USAGE;
        }
        int status = diagnose(init, file, productDir);
        if (json) out.println(JsonReport.of(status, statusMeaning(status), loaded, libraries.stream()
                .map(l -> new JsonReport.Library(l.name, l.file == null ? null : l.file.toString(), l.how, l.neededBy))
                .toList(), findings, problems));
        return status;
    }

    /** What each exit status means, as --help, the manual page and the README say. */
    static String statusMeaning(int status) {
        switch (status) {
            case LOADS: return "loads, nothing found";
            case DOES_NOT_LOAD: return "does not load";
            case USAGE: return "wrong command line";
            case INIT_FAILS: return "loads, but JNIZorvaInit or JNIGetVersion fails";
            case FINDINGS: return "findings, not loaded";
            case STAND_INS: return "loads the demo's stand-ins";
            case NO_NATIVE_ACCESS: return "loads without native access";
            default: return "the diagnosis could not finish";
        }
    }

    private boolean loaded;

    private int diagnose(String init, Path file, String productDir) {

        describeJvm();
        Path bridge = file != null ? workingFolder.resolve(file) : findBridge();
        if (file != null) libraries.add(new Library(bridge.getFileName().toString(), bridge, "--file", null));
        boolean byPath = file != null || System.getProperty(BRIDGE_DIR_PROPERTY) != null;
        describePin(productDir);
        if (bridge != null) examine(bridge);
        line("");
        if (!findings.isEmpty()) {
            // Audit first, load last: what would load is flagged, so nothing is loaded and nothing is run.
            line("Loaded:            no, not loaded: what would load is flagged (the findings below); the diagnosis"
                    + " loads nothing it flags" + (init != null ? " and calls no init" : ""));
            return conclude(false, FINDINGS);
        }
        loaded = load(byPath ? bridge : null);
        int status = loaded ? LOADS : DOES_NOT_LOAD;
        if (loaded && init != null) status = callInit(init);
        if (status == LOADS && nativeAccessMissing) status = NO_NATIVE_ACCESS;
        if (status == LOADS && standInsFound) status = STAND_INS;
        return conclude(loaded, status);
    }

    /**
     * The report of a DLL that a Windows process was seen to load (this JVM cannot): what the examination says of
     * it, unpinned, and the findings, with the status the diagnosis would exit with, had it loaded it there.
     */
    int examineLoadedElsewhere(Path dll) {
        describePin(null);
        examine(dll);
        return conclude(notToLoad == null, notToLoad == null ? LOADS : DOES_NOT_LOAD);
    }

    /** The findings and problems, and the exit status (findings make it 4 whatever else). */
    private int conclude(boolean loaded, int status) {
        if (!findings.isEmpty()) status = FINDINGS;
        line("");
        if (!findings.isEmpty()) {
            line("Findings (who else could choose what loads):");
            for (String finding : findings) line("  - " + finding);
        }
        if (problems.isEmpty()) {
            line(!loaded && findings.isEmpty() ? "No problem found before loading: see the loader's message."
                    : !loaded ? "No problems found besides the findings above."
                    : findings.isEmpty() ? "No problems found." : "No problems found besides the findings above.");
        } else {
            line("Problems found:");
            for (String problem : problems) line("  - " + problem);
        }
        return status;
    }

    private void describeJvm() {
        line("pelnarZorvaAuth diagnosis");
        line("System:            " + System.getProperty("os.name") + " " + System.getProperty("os.version")
                + ", " + System.getProperty("os.arch"));
        line("JVM:               " + System.getProperty("java.vm.name") + " "
                + System.getProperty("java.runtime.version") + ", " + jvmBits + "-bit " + jvmMachine + ", "
                + System.getProperty("java.home"));
        String added = System.getProperty(LAUNCHER_ADDED_PROPERTY);
        if (added != null) {
            line("Launcher added:    " + added + " (the launcher's own options, not the service's: a service whose"
                    + " command line lacks them finds and grants otherwise)");
        }
        Module module = Diagnose.class.getModule();
        String flag = "--enable-native-access=" + (module.isNamed() ? module.getName() : "ALL-UNNAMED");
        line("Module:            " + (module.isNamed() ? module.getName() : "none (on the class path)"));
        line("Jar version:       " + BridgeVersion.describe(BridgeVersion.ofJar()));
        Boolean nativeAccess = nativeAccessEnabled(module);
        if (nativeAccess != null) {
            line("Native access:     " + (nativeAccess ? "enabled" : "not enabled") + " (" + flag + ")");
            if (!nativeAccess && Runtime.version().feature() >= 24) {
                nativeAccessMissing = true;
                problems.add("native access is not enabled: JDK " + Runtime.version().feature()
                        + " warns \"A restricted method in java.lang.System has been called\" when the library loads,"
                        + " and refuses to load it under --illegal-native-access=deny. Fix: add " + flag
                        + " to the java command line");
            }
        }
    }

    /** JDK 22 and newer tell whether a module may call restricted methods; older ones have no such notion. */
    private static Boolean nativeAccessEnabled(Module module) {
        try {
            Method method = Module.class.getMethod("isNativeAccessEnabled");
            return (Boolean) method.invoke(module);
        } catch (ReflectiveOperationException e) {
            return null;
        }
    }

    /**
     * The file that loads: with pelnarZorvaAuth.bridgeDir, that folder's, by full path; else the one
     * System.loadLibrary takes, the first of the JDK's own folders, then java.library.path (an empty or relative
     * entry taken from the working folder, as the JDK takes it).
     */
    private Path findBridge() {
        String name = System.mapLibraryName(LIBRARY);
        String bridgeDir = System.getProperty(BRIDGE_DIR_PROPERTY);
        if (bridgeDir != null) {
            Path candidate = workingFolder.resolve(bridgeDir).resolve(name);
            line("Bridge folder:     " + bridgeDir + " (" + BRIDGE_DIR_PROPERTY + ")");
            line("Would load:        " + candidate);
            if (!Paths.get(bridgeDir).isAbsolute()) {
                problems.add(BRIDGE_DIR_PROPERTY + "=" + bridgeDir + " is relative: the class refuses it, since the"
                        + " working folder would choose the bridge. Fix: name its folder by its absolute path");
                notToLoad = "the bridge folder is relative";
            }
            audit.library(candidate, "the bridge");
            libraries.add(new Library(name, candidate, BRIDGE_DIR_PROPERTY, null));
            return candidate;
        }
        String libraryPath = System.getProperty("java.library.path", "");
        line("java.library.path: " + libraryPath);
        line("Library file name: " + name);
        List<LibrarySearch.Folder> folders = new ArrayList<>(LibrarySearch.folders(
                System.getProperty("sun.boot.library.path"), File.pathSeparator, workingFolder, "the JDK's folder"));
        folders.addAll(LibrarySearch.folders(libraryPath, File.pathSeparator, workingFolder, "java.library.path"));
        List<LibrarySearch.Folder> before = new ArrayList<>();
        for (LibrarySearch.Folder folder : folders) {
            Path candidate = folder.path().resolve(name);
            if (Files.isRegularFile(candidate)) {
                line("Would load:        " + candidate + (folder.fromWorkingFolder()
                        ? " (" + folder.place() + " entry " + folder.meaning() + ")" : ""));
                auditSearch(name, before, folder, candidate, "the bridge", List.of());
                audit.library(candidate, "the bridge");
                libraries.add(new Library(name, candidate, folder.place(), null));
                return candidate;
            }
            before.add(folder);
        }
        line("Would load:        nothing: no " + name + " in any folder of java.library.path");
        problems.add("no " + name + " in java.library.path. Fix: give the folder that holds it, as in -Djava.library.path="
                + (windows ? "\"C:\\Program Files\\pelnarZorvaAuth\"" : "/usr/lib/x86_64-linux-gnu/jni"));
        return null;
    }

    /**
     * The folders searched before the one a password-handling library (the bridge, a product library) is taken
     * from: none may let another plant a file, and none may be the working folder.
     */
    private void auditSearch(String name, List<LibrarySearch.Folder> before, LibrarySearch.Folder taken, Path found,
            String role, List<Path> triedSubfolders) {
        List<LibrarySearch.Folder> searched = new ArrayList<>(before);
        if (taken != null) searched.add(taken);
        for (LibrarySearch.Folder folder : searched) {
            boolean working = folder.fromWorkingFolder() || folder.path().normalize().equals(workingFolder.normalize());
            if (working && folder != taken) {
                findings.add(folder.place() + " entry " + folder.meaning() + " is searched for " + name
                        + " before " + (found == null ? "the rest of the order (which does not find it)" : found) + ": a " + name
                        + " planted in the working folder loads instead of " + role + ". Fix: " + workingFolderFix(folder));
            } else if (working) {
                findings.add(name + " is taken from the " + folder.place() + " entry " + folder.meaning()
                        + ": whatever the working folder holds loads as " + role + ". Fix: " + workingFolderFix(folder));
            }
            if (folder != taken) audit.searchedFolder(folder.path(), name);
        }
        // Then the subfolders tried before the copy that loads (glibc-hwcaps/...), the taken folder's too.
        for (Path subfolder : triedSubfolders) audit.searchedFolder(subfolder, name);
    }

    private String workingFolderFix(LibrarySearch.Folder folder) {
        String pin = " -D" + PRODUCT_DIR_PROPERTY + "=<the product's folder>";
        if (folder.place().equals("working folder")) {
            return "pin the product's libraries with" + pin + " (Windows searches the working folder before PATH)";
        }
        String entryFix;
        if (folder.written().isEmpty()) {
            entryFix = "remove the empty entry (an extra separator, as in ${" + folder.place()
                    + "}:/opt/product/lib with the variable unset)";
        } else if (folder.fromWorkingFolder()) {
            entryFix = "name the folder by its absolute path";
        } else {
            // Already absolute: it names the working folder itself, and no other spelling helps.
            entryFix = "take the working folder out";
        }
        return entryFix + " in " + folder.place() + ", or pin the product's libraries with" + pin;
    }

    /** Pinned: the product's libraries load from that folder by full path before the bridge, and bind its needs. */
    private void describePin(String productDir) {
        if (productDir == null) {
            line("Product libraries: not pinned: the loader's search below finds them (pin them with -D"
                    + PRODUCT_DIR_PROPERTY + "=<folder>)");
            return;
        }
        pinnedFolder = Paths.get(productDir);
        // As the pin takes it: an absolute folder with its links resolved (".." after a link is what the system
        // makes of it), a relative one refused.
        Path folder = pinnedFolder.isAbsolute() ? realPath(pinnedFolder) : workingFolder.resolve(productDir);
        line("Product libraries: pinned to " + productDir + " (" + PRODUCT_DIR_PROPERTY + "), loaded by full path"
                + " before the bridge, no search");
        if (!Paths.get(productDir).isAbsolute()) {
            problems.add(PRODUCT_DIR_PROPERTY + "=" + productDir + " is relative (" + folder + "): the class refuses"
                    + " it, since the working folder would choose the product's libraries. Fix: name the folder by"
                    + " its absolute path");
            notToLoad = "the pinned folder is relative";
        }
        for (String library : PRODUCT_LIBRARIES) {
            String name = System.mapLibraryName(library);
            Path file = folder.resolve(name);
            examining = file;
            String unfit = null;
            try {
                NativeLibraryFile read = NativeLibraryFile.read(file);
                if (read.loaderRefusal != null) {
                    unfit = "is refused by the loader: " + read.loaderRefusal;
                } else if (!read.fits(jvmBits, jvmMachine)) {
                    unfit = "is " + read.describe() + ", this JVM is " + jvmBits + "-bit " + jvmMachine;
                } else if (read.format == NativeLibraryFile.Format.ELF && !name.equals(read.soname)) {
                    unfit = "has " + (read.soname == null ? "no soname" : "the soname " + read.soname)
                            + ": the loader would not bind the bridge's need of " + name + " to it";
                }
            } catch (java.nio.file.NoSuchFileException e) {
                unfit = "is not there";
            } catch (IOException e) {
                unfit = "cannot be loaded: " + e.getMessage();
            }
            line("  " + name + ": " + file + (unfit == null ? "" : " -- " + unfit));
            if (unfit != null) {
                problems.add("the pinned " + file + " " + unfit + ". Nothing is loaded in its place. Fix: put the"
                        + " product's " + jvmBits + "-bit " + jvmMachine + " " + name + " in " + folder
                        + ", or pin the folder that holds it");
                notToLoad = "a pinned library is unfit (below)";
                continue;
            }
            pinned.put(windows ? name.toLowerCase(java.util.Locale.ROOT) : name, file);
            audit.library(file, name);
        }
        if (notToLoad == null) pinClosure(folder);
        examining = null;
    }

    /**
     * The libraries of the pinned folder that the product's libraries need, which the pin loads first by full path
     * (its own closure, in dependency order): they are pinned too, not searched. A folder the pin refuses is not
     * loaded.
     */
    private void pinClosure(Path folder) {
        try {
            for (Map.Entry<String, Path> library : LibraryClosure.ofTheProduct(folder, windows).entrySet()) {
                String name = windows ? library.getKey().toLowerCase(java.util.Locale.ROOT) : library.getKey();
                if (pinned.containsKey(name)) continue;
                line("  " + library.getKey() + ": " + library.getValue() + " (needed by the product's libraries,"
                        + " loaded with them)");
                pinned.put(name, library.getValue());
                audit.library(library.getValue(), library.getKey());
            }
        } catch (UnsatisfiedLinkError e) {
            problems.add("the pin refuses " + folder + ": " + e.getMessage() + ". Nothing is loaded in its place."
                    + " Fix: put the product's own libraries there");
            notToLoad = "the pin refuses the folder (below)";
        }
    }

    private void examine(Path bridge) {
        examining = bridge;
        NativeLibraryFile file;
        try {
            file = NativeLibraryFile.read(bridge);
        } catch (java.nio.file.NoSuchFileException e) {
            line("Format:            MISSING: no file " + bridge);
            problems.add(bridge + " is not there. Fix: name the file that holds the bridge");
            return;
        } catch (IOException e) {
            line("Format:            cannot be read: " + e.getMessage());
            problems.add(bridge + " is not a library this JVM can load: " + e.getMessage()
                    + ". Fix: install the " + jvmBits + "-bit " + jvmMachine + " build of pelnarZorvaAuth");
            if (e instanceof NativeLibraryFile.MalformedFile) notToLoad = bridge + " is malformed";
            return;
        }
        bridgeFormat = file.format;
        line("Format:            " + file.describe() + (file.fits(jvmBits, jvmMachine) ? ""
                : " -- wrong architecture for this " + jvmBits + "-bit " + jvmMachine + " JVM"));
        String bridgeVersion = BridgeVersion.of(file);
        line("Bridge version:    " + BridgeVersion.describe(bridgeVersion));
        String versionProblem = BridgeVersion.mismatch(BridgeVersion.ofJar(), bridgeVersion, file);
        if (versionProblem != null) problems.add(versionProblem);
        if (!file.fits(jvmBits, jvmMachine)) {
            problems.add(bridge + " is " + file.describe() + ", this JVM is " + jvmBits + "-bit " + jvmMachine
                    + ". Fix: install the " + jvmBits + "-bit " + jvmMachine + " build of pelnarZorvaAuth");
            return;
        }
        boolean useCache = !LibrarySearch.Linux.cacheInhibited();
        LibrarySearch search = file.format == NativeLibraryFile.Format.ELF
                ? new LibrarySearch.Linux(System.getenv(), workingFolder, useCache,
                        LibrarySearch.Linux.LoaderPaths.ofThisProcess(jvmMachine), thisExecutable(), pinned, jvmBits,
                        jvmMachine)
                : windowsOrder != null ? windowsOrder.apply(pinned)
                : LibrarySearch.Windows.of(System.getenv(), Paths.get(System.getProperty("java.home")), workingFolder,
                        pinned, jvmBits, jvmMachine);
        String variable = file.format == NativeLibraryFile.Format.ELF ? "LD_LIBRARY_PATH" : "PATH";
        String value = windowsOrder != null && file.format == NativeLibraryFile.Format.PE
                ? String.join(";", search.variableFolders().stream().map(LibrarySearch.Folder::written).toList())
                : System.getenv(variable);
        line(String.format("%-19s", variable + ":") + (value == null ? "(not set)" : value));
        for (LibrarySearch.Folder folder : search.variableFolders()) {
            if (folder.fromWorkingFolder()) line("  entry " + folder.meaning());
        }
        line("Search order:      " + search.order());
        if (search instanceof LibrarySearch.Linux linux && linux.executable() != null) {
            line("Executable:        " + linux.executable().path + (linux.executableRunPath().isEmpty() ? ""
                    : ", its RPATH " + String.join(":", linux.executable().rPath) + " searched first for every library"));
        }
        line("Needs:");
        followed.add(bridge);
        needs(file, search, "  ");
        if (file.format == NativeLibraryFile.Format.ELF) {
            compareGlibc();
            if (search instanceof LibrarySearch.Linux linux) auditLoaderSettings(linux);
        }
        examining = null;
    }

    /**
     * What the loader searches for every library this process loads, whatever needs it (libc.so.6, the C++ runtime,
     * the crypto library, the JDK's own late loads such as libz.so.1): the executable's RPATH and LD_LIBRARY_PATH,
     * each entry of the working folder or writable by others a finding; the folders of /etc/ld.so.conf that the
     * cache is made from; and what is loaded into every process before anything else (LD_PRELOAD, LD_AUDIT,
     * /etc/ld.so.preload), shown as findings: they are the operator's own, but they get what the bridge gets.
     */
    private void auditLoaderSettings(LibrarySearch.Linux search) {
        List<LibrarySearch.Folder> everywhere = new ArrayList<>(search.executableRunPath());
        everywhere.addAll(search.variableFolders());
        for (LibrarySearch.Folder folder : everywhere) {
            boolean working = folder.fromWorkingFolder() || folder.path().normalize().equals(workingFolder.normalize());
            String entry = folder.place() + " entry " + folder.meaning();
            boolean told = findings.stream().anyMatch(finding -> finding.contains(entry));
            if (working && !told) {
                findings.add(entry + " is searched for every library this JVM and the product load (libc.so.6, the"
                        + " C++ runtime, the crypto library, the JDK's own libz.so.1): a library planted in the"
                        + " working folder loads. Fix: " + workingFolderFix(folder));
            }
            audit.searchedForEveryLibrary(folder.path());
        }
        if (search.executable() != null) audit.library(search.executable().path, "the executable");
        for (String variable : List.of("LD_PRELOAD", "LD_AUDIT")) {
            String value = System.getenv(variable);
            if (value == null || value.isBlank()) continue;
            line(String.format("%-19s", variable + ":") + value);
            findings.add(variable + "=" + value + " loads " + (variable.equals("LD_AUDIT") ? "an auditing library"
                    : "its libraries") + " into this JVM before anything else: it gets whatever the bridge gets. Fix:"
                    + " unset " + variable + " in the service's environment, unless you put it there on purpose");
        }
        Path preload = Paths.get("/etc/ld.so.preload");
        try {
            if (Files.isRegularFile(preload)) {
                String listed = Files.readString(preload).trim();
                if (!listed.isEmpty()) {
                    line("/etc/ld.so.preload: " + listed.replaceAll("\\s+", " "));
                    findings.add(preload + " names " + listed.replaceAll("\\s+", " ") + ": loaded into every process"
                            + " before anything else, they get whatever the bridge gets. Fix: empty " + preload
                            + ", unless you put them there on purpose");
                }
            }
        } catch (IOException e) {
            findings.add(preload + " cannot be read (" + e.getMessage() + "): what it preloads is not known. Fix: make"
                    + " it readable, or remove it");
        }
        if (!LibrarySearch.Linux.cacheInhibited()) {
            for (Path folder : loaderConfigFolders(Paths.get("/etc/ld.so.conf"), new HashSet<>())) {
                audit.searchedForEveryLibrary(folder);
            }
        }
    }

    /** The folders /etc/ld.so.conf names, its include lines followed (globs, as ldconfig reads them). */
    private List<Path> loaderConfigFolders(Path config, Set<Path> read) {
        List<Path> folders = new ArrayList<>();
        if (!read.add(config.toAbsolutePath().normalize()) || read.size() > 256) return folders;
        audit.library(config, "the loader's configuration");
        List<String> lines;
        try {
            lines = Files.readAllLines(config);
        } catch (IOException e) {
            return folders;
        }
        for (String raw : lines) {
            String text = raw.replaceFirst("#.*$", "").trim();
            if (text.isEmpty()) continue;
            if (text.startsWith("include ") || text.startsWith("include\t")) {
                String pattern = text.substring("include".length()).trim();
                Path glob = config.getParent().resolve(pattern);
                Path parent = glob.getParent();
                java.nio.file.PathMatcher matcher = parent.getFileSystem().getPathMatcher("glob:" + glob);
                try (Stream<Path> entries = Files.list(parent)) {
                    for (Path entry : entries.filter(matcher::matches).sorted().toList()) {
                        folders.addAll(loaderConfigFolders(entry, read));
                    }
                } catch (IOException e) {
                    // nothing to include
                }
            } else if (text.startsWith("/")) {
                folders.add(Paths.get(text.split("[\\s=]", 2)[0]));
            }
        }
        return folders;
    }

    /**
     * The process's main program, whose RPATH the loader searches for every library: /proc/self/exe, or the
     * program an explicitly started loader (ld.so [options] program) runs.
     */
    private static NativeLibraryFile thisExecutable() {
        try {
            Path exe = Paths.get("/proc/self/exe").toRealPath();
            String name = exe.getFileName().toString();
            if (name.startsWith("ld-linux") || name.startsWith("ld.so")) {
                String[] arguments = new String(Files.readAllBytes(Paths.get("/proc/self/cmdline")),
                        java.nio.charset.StandardCharsets.UTF_8).split("\0");
                int i = 1;
                while (i < arguments.length && arguments[i].startsWith("--")) {
                    boolean valued = List.of("--library-path", "--inhibit-rpath", "--preload", "--audit", "--argv0")
                            .contains(arguments[i]);
                    i += valued ? 2 : 1;
                }
                if (i >= arguments.length) return null;
                exe = Paths.get(arguments[i]).toAbsolutePath();
            }
            return NativeLibraryFile.read(exe);
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /** Each library the file needs, where it is found, whether it holds what the file takes from it. */
    private void needs(NativeLibraryFile file, LibrarySearch search, String indent) {
        if (file.needed.isEmpty()) line(indent + "(nothing)");
        Set<String> offered = new HashSet<>();
        List<String> foundNeeds = new ArrayList<>();
        boolean allFound = true;
        noteGlibc(file);
        for (String name : file.needed) {
            LibrarySearch.Result result = search.find(name, file);
            boolean product = isProductLibrary(name);
            for (String passed : result.passedOver()) line(indent + name + ": passed over " + passed);
            if (product || result.found() != null) auditResult(result, product);
            if (result.found() == null && result.place() != null) {
                line(indent + name + ": " + result.place());
                continue;
            }
            if (result.found() == null) {
                allFound = false;
                boolean byPath = name.contains("/");
                line(indent + name + ": MISSING, needed by " + file.path.getFileName()
                        + (byPath ? " (named by its path: no such file " + workingFolder.resolve(name) + ")" : ""));
                missingLibraries.add(name);
                problems.add(name + " (needed by " + file.path.getFileName() + ") is not found. Fix: "
                        + (byPath ? "the file names it by its path: install it there, or a build that names it by"
                                        + " its soname"
                                : windows || file.format == NativeLibraryFile.Format.PE
                                ? "put the folder that holds it on PATH (the folder of " + file.path.getFileName()
                                        + " is not searched)"
                                : "put the folder that holds it on LD_LIBRARY_PATH, or list it in a file in"
                                        + " /etc/ld.so.conf.d/ and run ldconfig"));
                continue;
            }
            line(indent + name + ": " + result.found() + " (" + result.place() + ")");
            libraries.add(new Library(name, result.found(), result.place(), file.path.getFileName().toString()));
            for (LibrarySearch.Copy copy : result.copies().subList(1, result.copies().size())) {
                line(indent + "  shadows " + copy.file() + " (" + copy.place() + ")");
            }
            foundNeeds.add(name + " (" + result.found() + ")");
            if (result.malformed() != null) {
                line(indent + "  " + result.malformed() + " -- not loaded");
                boolean refused = result.malformed().startsWith("refused by the loader");
                problems.add(result.found() + " (" + name + ", needed by " + file.path.getFileName() + ") is "
                        + result.malformed() + (refused ? ": the loader stops its search at it and the load fails"
                                : ". The loader would take it and may crash the JVM") + ": it is not loaded."
                        + " Fix: remove it, or put the right library first in the search order above");
                notToLoad = result.found() + " is malformed";
                continue;
            }
            NativeLibraryFile library;
            try {
                examining = result.found();
                library = NativeLibraryFile.read(result.found());
            } catch (IOException e) {
                line(indent + "  cannot be read: " + e.getMessage());
                continue;
            }
            if (product && isStandIn(library)) {
                standInsFound = true;
                problems.add(name + " at " + result.found() + " is the demo's stand-in, not the product: it answers"
                        + " from the demo product file. Fix: install the product's own " + name + " and take the"
                        + " stand-ins' folder out of the search");
            }
            offered.addAll(library.exports);
            lacking(file, name, file.imports.getOrDefault(name, Set.of()), library.exports, indent, List.of());
            if (search instanceof LibrarySearch.Linux linux && !LibrarySearch.PINNED_PLACE.equals(result.place())) {
                linux.loadedFor(library, file);
            }
            if (!search.isSystemPlace(result.place()) && followed.add(realPath(result.found()))) {
                needs(library, search, indent + "  ");
            }
        }
        Set<String> unbound = file.imports.getOrDefault(NativeLibraryFile.ANY_LIBRARY, Set.of());
        if (allFound) lacking(file, null, unbound, offered, indent, foundNeeds);
    }

    private static boolean isProductLibrary(String name) {
        for (String library : PRODUCT_LIBRARIES) {
            if (name.equalsIgnoreCase(System.mapLibraryName(library)) || name.equalsIgnoreCase("lib" + library + ".so")
                    || name.equalsIgnoreCase(library + ".dll")) {
                return true;
            }
        }
        return false;
    }

    /** The demo's stand-ins need the stand-in script library; the product's libraries do not. */
    private static boolean isStandIn(NativeLibraryFile library) {
        for (String need : library.needed) {
            if (need.toLowerCase(java.util.Locale.ROOT).contains("kemlostandinscript")) return true;
        }
        return false;
    }

    /** The audit of where a library is found: its file, what was searched before it, the copies it shadows. */
    private void auditResult(LibrarySearch.Result result, boolean product) {
        String name = result.name();
        if (result.found() != null) audit.library(result.found(), name);
        if (!product) return;
        auditSearch(name, result.searchedBefore(), result.takenFrom(), result.found(), "the product's " + name,
                result.triedBefore());
        if (result.copies().size() > 1) {
            List<String> others = new ArrayList<>();
            for (LibrarySearch.Copy copy : result.copies().subList(1, result.copies().size())) {
                others.add(copy.file() + " (" + copy.place() + ")");
            }
            findings.add(name + " is found in " + result.copies().size() + " places: " + result.found() + " ("
                    + result.place() + ") loads, before " + String.join(", ", others) + ". Fix: keep the product's"
                    + " one copy, or pin it with -D" + PRODUCT_DIR_PROPERTY + "=<its folder>");
        }
    }

    private static Path realPath(Path path) {
        try {
            return path.toRealPath();
        } catch (IOException e) {
            return path.toAbsolutePath();
        }
    }

    /**
     * The functions taken from a library (null: from any it needs, foundNeeds naming each with its file) that it
     * does not offer.
     */
    private void lacking(NativeLibraryFile file, String from, Set<String> taken, Set<String> offered, String indent,
            List<String> foundNeeds) {
        List<String> lacking = new ArrayList<>();
        for (String function : taken) {
            if (!offered.contains(function)) lacking.add(function);
        }
        if (lacking.isEmpty()) return;
        line(indent + "  lacking what " + file.path.getFileName() + " takes from "
                + (from == null ? "the libraries it needs" : from) + ": " + String.join(", ", lacking));
        String functions = String.join(", ", lacking);
        String where = from != null ? from + " lacks " + functions + " (needed by " + file.path.getFileName() + ")"
                : "no library that " + file.path.getFileName() + " needs defines " + functions + ": none of "
                        + String.join(", ", foundNeeds) + owner(lacking, foundNeeds);
        problems.add(where + ". Fix: a library found is not the product's client library of the version this bridge"
                + " is built for: put the right one first in the search order above");
    }

    /** "; by its name kemloAclFree is libkemloAcl90x64.so's (/opt/…)": the need whose name the functions share. */
    private static String owner(List<String> functions, List<String> foundNeeds) {
        for (String need : foundNeeds) {
            String stem = need.replaceFirst("^lib", "").replaceFirst("[^A-Za-z].*$", "");
            if (stem.length() < 3) continue;
            boolean all = true;
            for (String function : functions) all &= function.startsWith(stem);
            if (all) return "; by its name " + String.join(", ", functions) + " belongs to " + need;
        }
        return "";
    }

    private void noteGlibc(NativeLibraryFile file) {
        for (String version : file.versionsNeeded.getOrDefault("libc.so.6", Set.of())) {
            if (newestGlibcNeeded == null || compareGlibc(version, newestGlibcNeeded) > 0) {
                newestGlibcNeeded = version;
                newestGlibcNeededBy = file.path;
            }
        }
    }

    /** The newest glibc symbol version needed against the newest that the running glibc defines. */
    private void compareGlibc() {
        if (newestGlibcNeeded == null) return;
        String running = runningGlibc();
        line("glibc:             needs " + newestGlibcNeeded + " (" + newestGlibcNeededBy.getFileName()
                + "), this system's glibc defines up to " + (running == null ? "(unknown)" : running));
        if (running != null && compareGlibc(newestGlibcNeeded, running) > 0) {
            problems.add(newestGlibcNeededBy.getFileName() + " needs " + newestGlibcNeeded + ", this system's glibc"
                    + " has up to " + running + ". Fix: use a build made for this glibc or older");
        }
    }

    /** The libc mapped into this JVM, and its newest GLIBC_ version definition. */
    private static String runningGlibc() {
        try (Stream<String> maps = Files.lines(Paths.get("/proc/self/maps"))) {
            String libc = maps.map(line -> line.substring(line.indexOf('/') < 0 ? line.length() : line.indexOf('/')))
                    .filter(path -> path.endsWith("/libc.so.6") || path.matches(".*/libc-[0-9.]+\\.so"))
                    .findFirst().orElse(null);
            if (libc == null) return null;
            String newest = null;
            for (String version : NativeLibraryFile.read(Paths.get(libc)).versionsDefined) {
                if (version.startsWith("GLIBC_2") && (newest == null || compareGlibc(version, newest) > 0)) {
                    newest = version;
                }
            }
            return newest;
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /** GLIBC_2.34 against GLIBC_2.2.5, number by number. */
    static int compareGlibc(String first, String second) {
        String[] a = first.replaceFirst("^GLIBC_", "").split("\\.");
        String[] b = second.replaceFirst("^GLIBC_", "").split("\\.");
        for (int i = 0; i < Math.max(a.length, b.length); i++) {
            int x = i < a.length ? number(a[i]) : 0;
            int y = i < b.length ? number(b[i]) : 0;
            if (x != y) return Integer.compare(x, y);
        }
        return 0;
    }

    private static int number(String text) {
        try {
            return Integer.parseInt(text);
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    private boolean load(Path file) {
        if (pinnedFolder != null && notToLoad == null) {
            // As the application loads them: the same checks, then each by full path, never a search.
            for (Path library : pinned.values()) line("Loading:           System.load(\"" + library + "\") (pinned)");
            try {
                ProductLibraries.load(pinnedFolder);
            } catch (UnsatisfiedLinkError | RuntimeException e) {
                line("Loaded:            no, the pinned libraries do not load: " + e.getMessage());
                problems.add("the pinned libraries do not load: " + e.getMessage() + ". Nothing is loaded in their"
                        + " place. Fix: put the product's own libraries there");
                return false;
            }
        }
        if (notToLoad != null) {
            line("Loaded:            no, not loaded: " + notToLoad);
            return false;
        }
        line(file == null ? "Loading:           System.loadLibrary(\"" + LIBRARY + "\")"
                : "Loading:           System.load(\"" + file + "\")");
        NativeLibraryFile.Format platformFormat = windows ? NativeLibraryFile.Format.PE : NativeLibraryFile.Format.ELF;
        if (bridgeFormat != null && bridgeFormat != platformFormat) {
            line("Loaded:            no: a " + bridgeFormat + " file does not load on " + System.getProperty("os.name"));
            return false;
        }
        try {
            if (file == null) System.loadLibrary(LIBRARY);
            else System.load(file.toString());
            line("Loaded:            yes");
            return true;
        } catch (UnsatisfiedLinkError e) {
            line("Loaded:            no, the loader says: " + e.getMessage());
            line("Fix:               " + fixFor(e.getMessage()));
        } catch (RuntimeException e) {  // IllegalCallerException under --illegal-native-access=deny
            line("Loaded:            no, the JVM says: " + e);
            Module module = Diagnose.class.getModule();
            line("Fix:               add --enable-native-access="
                    + (module.isNamed() ? module.getName() : "ALL-UNNAMED") + " to the java command line");
        }
        return false;
    }

    private String fixFor(String message) {
        if (message.contains("java.library.path") || message.contains("Can't load library")) {
            return "put the folder that holds " + System.mapLibraryName(LIBRARY) + " on -Djava.library.path";
        }
        if (message.contains("wrong ELF class") || message.contains("Can't load AMD 64-bit")
                || message.contains("Can't load IA 32-bit") || message.contains("wrong architecture")) {
            return "install the " + jvmBits + "-bit " + jvmMachine + " build";
        }
        if (message.contains("invalid ELF header") || message.contains("not a valid Win32 application")) {
            return "this file is not a library for this system: install the " + System.getProperty("os.name")
                    + " " + jvmBits + "-bit " + jvmMachine + " build";
        }
        if (message.contains("cannot open shared object file") || message.contains("Can't find dependent libraries")) {
            String folder = missingLibraries.size() > 1 ? "the folders that hold " : "the folder that holds ";
            String missing = missingLibraries.isEmpty() ? "the library named" : String.join(", ", missingLibraries);
            return windows ? "put " + folder + missing + " on PATH"
                    : "put " + folder + missing + " on LD_LIBRARY_PATH, or list it in a file in"
                            + " /etc/ld.so.conf.d/ and run ldconfig";
        }
        if (message.contains("undefined symbol") || message.contains("procedure could not be found")) {
            return "a client library found lacks a function the bridge needs: it is not the product's library of"
                    + " the version this bridge is built for (see which file the search found above)";
        }
        return "see the problems listed below";
    }

    private int callInit(String init) {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        int initStatus = auth.JNIZorvaInit(init);
        line("JNIZorvaInit:      status " + initStatus);
        int versionStatus = auth.JNIGetVersion();
        line("JNIGetVersion:     status " + versionStatus
                + (versionStatus == 0 ? ", server version " + auth.getVersion() : ""));
        if (initStatus == 0 && versionStatus == 0) return LOADS;
        problems.add("the library loads, but " + (initStatus != 0 ? "JNIZorvaInit returns " + initStatus
                : "JNIGetVersion returns " + versionStatus) + ". Fix: see the product's message on standard error,"
                + " and give the init string the product expects");
        return INIT_FAILS;
    }
}
