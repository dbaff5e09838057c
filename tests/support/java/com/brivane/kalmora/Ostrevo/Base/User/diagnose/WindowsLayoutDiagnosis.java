package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * The diagnosis of a DLL as a Windows process loads it, run in this (Linux) JVM over a Windows layout's folders as
 * this JVM names them (a wine prefix's, say): the Windows order built from explicit folders, then what the
 * diagnosis prints of the DLL's needs and the findings, and its exit status had it loaded the DLL there. The test
 * that runs it holds the file it names against the module Windows bound. Not shipped: the shipped diagnosis
 * reports only what it loads itself.
 *
 * <pre>
 *   WindowsLayoutDiagnosis --java-exe-folder &lt;folder&gt; [--system-folder &lt;folder&gt;]... --working-folder &lt;folder&gt;
 *                          --path &lt;PATH, ';'-separated&gt; &lt;dll&gt;
 * </pre>
 */
final class WindowsLayoutDiagnosis {
    private WindowsLayoutDiagnosis() {}

    public static void main(String[] args) {
        Path javaExeFolder = null;
        List<Path> systemFolders = new ArrayList<>();
        Path workingFolder = null;
        String path = null;
        Path dll = null;
        for (int i = 0; i < args.length; i++) {
            boolean last = i + 1 == args.length;
            if (args[i].equals("--java-exe-folder") && !last) javaExeFolder = Paths.get(args[++i]);
            else if (args[i].equals("--system-folder") && !last) systemFolders.add(Paths.get(args[++i]));
            else if (args[i].equals("--working-folder") && !last) workingFolder = Paths.get(args[++i]);
            else if (args[i].equals("--path") && !last) path = args[++i];
            else if (!args[i].startsWith("--") && dll == null) dll = Paths.get(args[i]);
            else usage("unknown or incomplete argument " + args[i]);
        }
        if (javaExeFolder == null || workingFolder == null || path == null || dll == null) usage("an argument is missing");
        Path exe = javaExeFolder;
        Path work = workingFolder;
        String pathValue = path;
        Diagnose diagnose = new Diagnose(System.out, work, pinned -> new LibrarySearch.Windows(exe, systemFolders,
                work, pathValue, pinned, 64, "x86-64"));
        int status = diagnose.examineLoadedElsewhere(work.resolve(dll));
        System.out.flush();
        System.exit(status);
    }

    private static void usage(String why) {
        System.err.println("WindowsLayoutDiagnosis: " + why + "\nusage: WindowsLayoutDiagnosis --java-exe-folder <folder>"
                + " [--system-folder <folder>]... --working-folder <folder> --path <PATH> <dll>");
        System.exit(Diagnose.USAGE);
    }
}
