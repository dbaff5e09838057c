package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * What a shared library's headers say about loading it: format, word size and machine, the libraries it needs, the
 * functions it takes from them and those it offers. Read from an ELF or PE file by {@link ElfReader} and
 * {@link PeReader}.
 */
final class NativeLibraryFile {
    enum Format { ELF, PE }

    /** Key of {@link #imports} for functions that no particular library is named for (unversioned ELF symbols). */
    static final String ANY_LIBRARY = "";

    private static final long MAXIMUM_BYTES = 512L << 20;

    final Path path;
    final Format format;
    final int bits;
    final String machine;
    /** Load-time needs: ELF DT_NEEDED, PE import directory. */
    final List<String> needed = new ArrayList<>();
    /** ELF search folders recorded in the file, as written ($ORIGIN unexpanded). */
    final List<String> runPath = new ArrayList<>();
    final List<String> rPath = new ArrayList<>();
    /** Functions taken from other libraries, by the library they are bound to. */
    final Map<String, Set<String>> imports = new LinkedHashMap<>();
    /** Functions and data this library offers. */
    final Set<String> exports = new LinkedHashSet<>();
    /** ELF symbol versions needed, by library (e.g. libc.so.6 -> GLIBC_2.34). */
    final Map<String, Set<String>> versionsNeeded = new LinkedHashMap<>();
    /** ELF symbol versions this library defines. */
    final Set<String> versionsDefined = new LinkedHashSet<>();

    NativeLibraryFile(Path path, Format format, int bits, String machine) {
        this.path = path;
        this.format = format;
        this.bits = bits;
        this.machine = machine;
    }

    /** Reads the headers of an ELF or PE file; an IOException says why it is neither, or is cut short. */
    static NativeLibraryFile read(Path path) throws IOException {
        if (Files.size(path) > MAXIMUM_BYTES) throw new IOException("over " + (MAXIMUM_BYTES >> 20) + " MiB");
        ByteBuffer bytes = ByteBuffer.wrap(Files.readAllBytes(path));
        try {
            if (ElfReader.isElf(bytes)) return ElfReader.read(path, bytes);
            if (PeReader.isPe(bytes)) return PeReader.read(path, bytes);
        } catch (RuntimeException e) {
            throw new IOException("a " + (ElfReader.isElf(bytes) ? "ELF" : "PE") + " file with malformed headers ("
                    + e + ")", e);
        }
        throw new IOException("neither an ELF nor a PE file");
    }

    /** "ELF 64-bit x86-64". */
    String describe() {
        return format + " " + bits + "-bit " + machine;
    }

    /** Whether a JVM of this word size and machine can load it. */
    boolean fits(int jvmBits, String jvmMachine) {
        return bits == jvmBits && machine.equals(jvmMachine);
    }

    Set<String> importsFrom(String library) {
        return imports.computeIfAbsent(library, l -> new LinkedHashSet<>());
    }

    /** The NUL-terminated text that starts at this offset. */
    static String text(ByteBuffer bytes, int start, Charset charset) {
        int end = start;
        while (bytes.get(end) != 0) end++;
        byte[] text = new byte[end - start];
        bytes.get(start, text);
        return new String(text, charset);
    }

    /** The machine name of the JVM's os.arch, in the names the readers use. */
    static String machineOfArch(String osArch) {
        switch (osArch) {
            case "amd64":
            case "x86_64":
                return "x86-64";
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
                return "i386";
            case "aarch64":
                return "AArch64";
            case "arm":
                return "ARM";
            default:
                return osArch;
        }
    }
}
