package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * What a shared library's headers say about loading it: format, word size and machine, the libraries it needs, the
 * functions it takes from them and those it offers; and the version records it carries. Read from an ELF or PE file by {@link ElfReader} and
 * {@link PeReader}.
 */
public final class NativeLibraryFile {
    public enum Format { ELF, PE }

    /** Key of {@link #imports} for functions that no particular library is named for (unversioned ELF symbols). */
    public static final String ANY_LIBRARY = "";

    private static final long MAXIMUM_BYTES = 1L << 30;

    /**
     * A file whose first bytes say ELF or PE, of this word size and machine (null when not even that much is
     * readable), but whose tables do not hold: a loader that takes it may crash the process, so it is never loaded.
     */
    public static final class MalformedFile extends IOException {
        private static final long serialVersionUID = 1L;
        public final transient NativeLibraryFile identity;

        MalformedFile(String message, NativeLibraryFile identity) {
            super(message);
            this.identity = identity;
        }
    }

    public final Path path;
    public final Format format;
    public final int bits;
    public final String machine;
    /** Load-time needs: ELF DT_NEEDED, PE import directory. */
    public final List<String> needed = new ArrayList<>();
    /** ELF DT_SONAME: the name the loader binds a need to once the file is loaded; null if none. */
    public String soname;
    /** ELF search folders recorded in the file, as written ($ORIGIN unexpanded). */
    public final List<String> runPath = new ArrayList<>();
    public final List<String> rPath = new ArrayList<>();
    /** Functions taken from other libraries, by the library they are bound to. */
    public final Map<String, Set<String>> imports = new LinkedHashMap<>();
    /** Functions and data this library offers. */
    public final Set<String> exports = new LinkedHashSet<>();
    /** ELF symbol versions needed, by library (e.g. libc.so.6 -> GLIBC_2.34). */
    public final Map<String, Set<String>> versionsNeeded = new LinkedHashMap<>();
    /** ELF symbol versions this library defines. */
    public final Set<String> versionsDefined = new LinkedHashSet<>();
    /** ELF notes of the note sections, in file order (a description over 4096 bytes left out). */
    public final List<Note> notes = new ArrayList<>();
    /** PE: the product version of the version record (VS_FIXEDFILEINFO), "8.0.0.0"; null if none. */
    public String productVersion;

    /** One ELF note: its owner's name, its type within that owner's, and its description's bytes. */
    public record Note(String owner, long type, byte[] description) {}
    /**
     * Why glibc's loader refuses an ELF file of its own word size outright, failing the whole load rather than
     * passing it over (another byte order, an ELF version other than 1), as its open_verify does; null: it does not.
     */
    public String loaderRefusal;

    NativeLibraryFile(Path path, Format format, int bits, String machine) {
        this.path = path;
        this.format = format;
        this.bits = bits;
        this.machine = machine;
    }

    /**
     * Reads the headers of an ELF or PE file, mapped rather than copied so that a large file costs no heap. An
     * IOException says why it is neither; a {@link MalformedFile}, that it is one with tables that do not hold.
     */
    public static NativeLibraryFile read(Path path) throws IOException {
        if (!Files.exists(path)) throw new NoSuchFileException(path.toString(), null, "no such file");
        if (!Files.isRegularFile(path)) throw new IOException("not a regular file");
        try (FileChannel channel = FileChannel.open(path, StandardOpenOption.READ)) {
            long size = channel.size();
            if (size > MAXIMUM_BYTES) throw new IOException("over " + (MAXIMUM_BYTES >> 20) + " MiB");
            return read(path, channel.map(FileChannel.MapMode.READ_ONLY, 0, size));
        }
    }

    public static NativeLibraryFile read(Path path, ByteBuffer mapped) throws IOException {
        LibraryBytes bytes = new LibraryBytes(mapped);
        NativeLibraryFile identity = null;
        try {
            if (ElfReader.isElf(bytes)) {
                identity = ElfReader.identity(path, bytes);
                return ElfReader.read(identity, bytes);
            }
            if (PeReader.isPe(bytes)) {
                identity = PeReader.identity(path, bytes);
                return PeReader.read(identity, bytes);
            }
        } catch (RuntimeException e) {
            String kind = identity != null ? identity.describe() : ElfReader.isElf(bytes) ? "ELF" : "PE";
            String reason = e instanceof LibraryBytes.Malformed ? e.getMessage() : e.toString();
            throw new MalformedFile("malformed: a " + kind + " file whose headers do not hold (" + reason + ")",
                    identity);
        }
        throw new IOException("neither an ELF nor a PE file");
    }

    /** "ELF 64-bit x86-64". */
    public String describe() {
        return format + " " + bits + "-bit " + machine;
    }

    /** Whether a JVM of this word size and machine can load it. */
    public boolean fits(int jvmBits, String jvmMachine) {
        return bits == jvmBits && machine.equals(jvmMachine);
    }

    Set<String> importsFrom(String library) {
        return imports.computeIfAbsent(library, l -> new LinkedHashSet<>());
    }

    /** The machine name of the JVM's os.arch, in the names the readers use. */
    public static String machineOfArch(String osArch) {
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
