package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.stream.Stream;

/**
 * Tells an operator why the bridge does or does not load in this JVM: which file java.library.path finds, whether
 * it fits this JVM, where the loader finds each client library it needs, whether they hold every function it
 * takes from them, the glibc it needs; then loads it and shows the loader's own message with the fix.
 *
 * <pre>
 *   java -cp pelnarZorvaAuth.jar com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose [--init &lt;string&gt;]
 *   java -cp pelnarZorvaAuth.jar com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose --file &lt;library&gt;
 * </pre>
 *
 * Exit status: 0 when the library loads (and, with --init, JNIZorvaInit returns 0), 1 when it does not load, 2 for
 * a wrong command line, 3 when it loads but JNIZorvaInit or JNIGetVersion fails.
 */
public final class Diagnose {
    static final String LIBRARY = "pelnarZorvaAuth";
    static final int LOADS = 0;
    static final int DOES_NOT_LOAD = 1;
    static final int USAGE = 2;
    static final int INIT_FAILS = 3;
    private static final String USAGE_TEXT = "usage: Diagnose [--init <init string>] | --file <library file>\n"
            + "  Reports why the pelnarZorvaAuth library loads or not in this JVM, then loads it.\n"
            + "  --init <string>  also call JNIZorvaInit(<string>) and JNIGetVersion() and print their statuses\n"
            + "  --file <path>    examine and load this file instead of the one java.library.path finds";

    private final PrintStream out;
    private final List<String> problems = new ArrayList<>();
    private final Set<Path> followed = new HashSet<>();
    private final Set<String> missingLibraries = new LinkedHashSet<>();
    private final boolean windows = System.getProperty("os.name").startsWith("Windows");
    private final int jvmBits = Integer.parseInt(System.getProperty("sun.arch.data.model", "64"));
    private final String jvmMachine = NativeLibraryFile.machineOfArch(System.getProperty("os.arch"));
    private NativeLibraryFile.Format bridgeFormat;
    private String newestGlibcNeeded;
    private Path newestGlibcNeededBy;

    private Diagnose(PrintStream out) {
        this.out = out;
    }

    public static void main(String[] args) {
        System.exit(new Diagnose(System.out).run(args));
    }

    private int run(String[] args) {
        String init = null;
        Path file = null;
        for (int i = 0; i < args.length; i++) {
            if ((args[i].equals("--init") || args[i].equals("--file")) && i + 1 < args.length) {
                if (args[i].equals("--init")) init = args[++i];
                else file = Paths.get(args[++i]);
            } else if (args[i].equals("--help") || args[i].equals("-h")) {
                out.println(USAGE_TEXT);
                return LOADS;
            } else {
                boolean takesValue = args[i].equals("--init") || args[i].equals("--file");
                System.err.println("Diagnose: " + (takesValue ? "a value is missing after " : "unknown argument ")
                        + args[i]);
                System.err.println(USAGE_TEXT);
                return USAGE;
            }
        }
        if (init != null && file != null) {
            System.err.println("Diagnose: --init calls the library that java.library.path finds; leave out --file");
            return USAGE;
        }

        describeJvm();
        Path bridge = file != null ? file.toAbsolutePath() : findOnLibraryPath();
        if (bridge != null) examine(bridge);
        boolean loaded = load(file != null ? bridge : null);
        int status = loaded ? LOADS : DOES_NOT_LOAD;
        if (loaded && init != null) status = callInit(init);
        out.println();
        if (problems.isEmpty()) {
            out.println(loaded ? "No problems found." : "No problem found before loading: see the loader's message.");
        } else {
            out.println("Problems found:");
            for (String problem : problems) out.println("  - " + problem);
        }
        return status;
    }

    private void describeJvm() {
        out.println("pelnarZorvaAuth diagnosis");
        out.println("System:            " + System.getProperty("os.name") + " " + System.getProperty("os.version")
                + ", " + System.getProperty("os.arch"));
        out.println("JVM:               " + System.getProperty("java.vm.name") + " "
                + System.getProperty("java.runtime.version") + ", " + jvmBits + "-bit " + jvmMachine + ", "
                + System.getProperty("java.home"));
        Module module = Diagnose.class.getModule();
        String flag = "--enable-native-access=" + (module.isNamed() ? module.getName() : "ALL-UNNAMED");
        out.println("Module:            " + (module.isNamed() ? module.getName() : "none (on the class path)"));
        Boolean nativeAccess = nativeAccessEnabled(module);
        if (nativeAccess != null) {
            out.println("Native access:     " + (nativeAccess ? "enabled" : "not enabled") + " (" + flag + ")");
            if (!nativeAccess && Runtime.version().feature() >= 24) {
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

    /** The file System.loadLibrary takes: the first of the JDK's own folders, then java.library.path. */
    private Path findOnLibraryPath() {
        String name = System.mapLibraryName(LIBRARY);
        String libraryPath = System.getProperty("java.library.path", "");
        out.println("java.library.path: " + libraryPath);
        out.println("Library file name: " + name);
        List<String> folders = new ArrayList<>(LibrarySearch.pathList(System.getProperty("sun.boot.library.path"),
                File.pathSeparator));
        folders.addAll(LibrarySearch.pathList(libraryPath, File.pathSeparator));
        for (String folder : folders) {
            Path candidate = Paths.get(folder, name);
            if (Files.isRegularFile(candidate)) {
                out.println("Would load:        " + candidate.toAbsolutePath());
                return candidate.toAbsolutePath();
            }
        }
        out.println("Would load:        nothing: no " + name + " in any folder of java.library.path");
        problems.add("no " + name + " in java.library.path. Fix: give the folder that holds it, as in -Djava.library.path="
                + (windows ? "\"C:\\Program Files\\pelnarZorvaAuth\"" : "/usr/lib/x86_64-linux-gnu/jni"));
        return null;
    }

    private void examine(Path bridge) {
        NativeLibraryFile file;
        try {
            file = NativeLibraryFile.read(bridge);
        } catch (IOException e) {
            out.println("Format:            cannot be read: " + e.getMessage());
            problems.add(bridge + " is not a library this JVM can load: " + e.getMessage()
                    + ". Fix: install the " + jvmBits + "-bit " + jvmMachine + " build of pelnarZorvaAuth");
            return;
        }
        bridgeFormat = file.format;
        out.println("Format:            " + file.describe() + (file.fits(jvmBits, jvmMachine) ? ""
                : " -- wrong architecture for this " + jvmBits + "-bit " + jvmMachine + " JVM"));
        if (!file.fits(jvmBits, jvmMachine)) {
            problems.add(bridge + " is " + file.describe() + ", this JVM is " + jvmBits + "-bit " + jvmMachine
                    + ". Fix: install the " + jvmBits + "-bit " + jvmMachine + " build of pelnarZorvaAuth");
            return;
        }
        LibrarySearch search = LibrarySearch.of(file.format, System.getenv(),
                Paths.get(System.getProperty("java.home")), Paths.get(System.getProperty("user.dir")), jvmBits,
                jvmMachine);
        String variable = file.format == NativeLibraryFile.Format.ELF ? "LD_LIBRARY_PATH" : "PATH";
        String value = System.getenv(variable);
        out.println(String.format("%-19s", variable + ":") + (value == null ? "(not set)" : value));
        out.println("Search order:      " + search.order());
        out.println("Needs:");
        followed.add(bridge);
        needs(file, search, "  ");
        if (file.format == NativeLibraryFile.Format.ELF) compareGlibc();
    }

    /** Each library the file needs, where it is found, whether it holds what the file takes from it. */
    private void needs(NativeLibraryFile file, LibrarySearch search, String indent) {
        if (file.needed.isEmpty()) out.println(indent + "(nothing)");
        Set<String> offered = new HashSet<>();
        boolean allFound = true;
        noteGlibc(file);
        for (String name : file.needed) {
            LibrarySearch.Result result = search.find(name, file);
            for (String passed : result.passedOver()) out.println(indent + name + ": passed over " + passed);
            if (result.found() == null && result.place() != null) {
                out.println(indent + name + ": " + result.place());
                continue;
            }
            if (result.found() == null) {
                allFound = false;
                out.println(indent + name + ": MISSING, needed by " + file.path.getFileName());
                missingLibraries.add(name);
                problems.add(name + " (needed by " + file.path.getFileName() + ") is not found. Fix: "
                        + (windows || file.format == NativeLibraryFile.Format.PE
                                ? "put the folder that holds it on PATH (the folder of " + file.path.getFileName()
                                        + " is not searched)"
                                : "put the folder that holds it on LD_LIBRARY_PATH, or list it in a file in"
                                        + " /etc/ld.so.conf.d/ and run ldconfig"));
                continue;
            }
            out.println(indent + name + ": " + result.found() + " (" + result.place() + ")");
            NativeLibraryFile library;
            try {
                library = NativeLibraryFile.read(result.found());
            } catch (IOException e) {
                out.println(indent + "  cannot be read: " + e.getMessage());
                continue;
            }
            offered.addAll(library.exports);
            lacking(file, name, file.imports.getOrDefault(name, Set.of()), library.exports, indent);
            if (!search.isSystemPlace(result.place()) && followed.add(realPath(result.found()))) {
                needs(library, search, indent + "  ");
            }
        }
        Set<String> unbound = file.imports.getOrDefault(NativeLibraryFile.ANY_LIBRARY, Set.of());
        if (allFound) lacking(file, null, unbound, offered, indent);
    }

    private static Path realPath(Path path) {
        try {
            return path.toRealPath();
        } catch (IOException e) {
            return path.toAbsolutePath();
        }
    }

    /** The functions taken from a library (null: from any it needs) that it does not offer. */
    private void lacking(NativeLibraryFile file, String from, Set<String> taken, Set<String> offered, String indent) {
        List<String> lacking = new ArrayList<>();
        for (String function : taken) {
            if (!offered.contains(function)) lacking.add(function);
        }
        if (lacking.isEmpty()) return;
        out.println(indent + "  lacking what " + file.path.getFileName() + " takes from "
                + (from == null ? "the libraries it needs" : from) + ": " + String.join(", ", lacking));
        String functions = String.join(", ", lacking);
        problems.add((from == null ? "no library that " + file.path.getFileName() + " needs defines " + functions
                        : from + " lacks " + functions + " (needed by " + file.path.getFileName() + ")")
                + ". Fix: a library found is not the product's client library of the version this bridge is built"
                + " for: put the right one first in the search order above");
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
        out.println("glibc:             needs " + newestGlibcNeeded + " (" + newestGlibcNeededBy.getFileName()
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
        out.println();
        out.println(file == null ? "Loading:           System.loadLibrary(\"" + LIBRARY + "\")"
                : "Loading:           System.load(\"" + file + "\")");
        NativeLibraryFile.Format platformFormat = windows ? NativeLibraryFile.Format.PE : NativeLibraryFile.Format.ELF;
        if (bridgeFormat != null && bridgeFormat != platformFormat) {
            out.println("Loaded:            no: a " + bridgeFormat + " file does not load on " + System.getProperty("os.name"));
            return false;
        }
        try {
            if (file == null) System.loadLibrary(LIBRARY);
            else System.load(file.toString());
            out.println("Loaded:            yes");
            return true;
        } catch (UnsatisfiedLinkError e) {
            out.println("Loaded:            no, the loader says: " + e.getMessage());
            out.println("Fix:               " + fixFor(e.getMessage()));
        } catch (RuntimeException e) {  // IllegalCallerException under --illegal-native-access=deny
            out.println("Loaded:            no, the JVM says: " + e);
            Module module = Diagnose.class.getModule();
            out.println("Fix:               add --enable-native-access="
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
        out.println("JNIZorvaInit:      status " + initStatus);
        int versionStatus = auth.JNIGetVersion();
        out.println("JNIGetVersion:     status " + versionStatus
                + (versionStatus == 0 ? ", server version " + auth.getVersion() : ""));
        return initStatus == 0 && versionStatus == 0 ? LOADS : INIT_FAILS;
    }
}
