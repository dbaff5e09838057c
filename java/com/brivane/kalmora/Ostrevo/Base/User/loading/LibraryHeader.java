package com.brivane.kalmora.Ostrevo.Base.User.loading;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * Reads just enough of a library file to tell whether this JVM can load it: an ELF 64-bit x86-64 shared object
 * whose soname is its file name (the name the bridge asks for), or a PE32+ AMD64 DLL. Nothing is loaded.
 */
final class LibraryHeader {
    private static final int EM_X86_64 = 62;
    private static final int IMAGE_FILE_MACHINE_AMD64 = 0x8664;
    private static final int IMAGE_FILE_MACHINE_I386 = 0x14c;
    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_STRTAB = 5;
    private static final long DT_SONAME = 14;

    private LibraryHeader() {}

    /**
     * Why the file does not suit this JVM, or null when it does. With {@code bound} its ELF soname must be its file
     * name: the loader binds a need for that name to an object already loaded only by its soname.
     */
    static String problem(Path file, boolean windows, boolean bound) throws IOException {
        try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ)) {
            if (windows) return peProblem(channel);
            return elfProblem(channel, bound ? file.getFileName().toString() : null);
        }
    }

    private static String elfProblem(FileChannel file, String expectedSoname) throws IOException {
        ByteBuffer header = read(file, 0, 64);
        if (header.limit() < 16 || header.getInt(0) != 0x464c457f) return "wrong format: not an ELF file";
        if (header.get(4) == 1) return "32-bit: an ELF 32-bit file (ELFCLASS32), and this JVM is 64-bit";
        if (header.limit() < 64 || header.get(4) != 2 || header.get(5) != 1) {
            return "wrong format: not a little-endian ELF 64-bit file";
        }
        int machine = Short.toUnsignedInt(header.getShort(18));
        if (machine != EM_X86_64) return "wrong machine: ELF machine " + machine + ", not x86-64 (62)";
        if (header.getShort(16) != 3) return "wrong format: not a shared library (ELF type " + header.getShort(16) + ")";
        if (expectedSoname == null) return null;
        String soname = soname(file, header);
        if (!expectedSoname.equals(soname)) {
            return "wrong soname: " + (soname == null ? "it has none" : soname)
                    + ", so the bridge's need for " + expectedSoname + " would not bind to it";
        }
        return null;
    }

    /** DT_SONAME from the dynamic segment, its string table found through the load segments; null if none. */
    private static String soname(FileChannel file, ByteBuffer header) throws IOException {
        long programHeaders = header.getLong(32);
        int entrySize = Short.toUnsignedInt(header.getShort(54));
        int count = Short.toUnsignedInt(header.getShort(56));
        if (entrySize < 56 || count == 0) return null;
        ByteBuffer table = read(file, programHeaders, entrySize * count);
        if (table.limit() < entrySize * count) return null;
        long dynamicOffset = -1;
        long dynamicSize = 0;
        for (int i = 0; i < count; i++) {
            int at = i * entrySize;
            if (table.getInt(at) == PT_DYNAMIC) {
                dynamicOffset = table.getLong(at + 8);
                dynamicSize = table.getLong(at + 32);
            }
        }
        if (dynamicOffset < 0 || dynamicSize <= 0 || dynamicSize > 1 << 20) return null;
        ByteBuffer dynamic = read(file, dynamicOffset, (int) dynamicSize);
        long stringTable = -1;
        long sonameAt = -1;
        for (int at = 0; at + 16 <= dynamic.limit() && dynamic.getLong(at) != 0; at += 16) {
            if (dynamic.getLong(at) == DT_STRTAB) stringTable = dynamic.getLong(at + 8);
            if (dynamic.getLong(at) == DT_SONAME) sonameAt = dynamic.getLong(at + 8);
        }
        if (stringTable < 0 || sonameAt < 0) return null;
        for (int i = 0; i < count; i++) {
            int at = i * entrySize;
            long address = table.getLong(at + 16);
            if (table.getInt(at) == PT_LOAD && stringTable >= address && stringTable < address + table.getLong(at + 32)) {
                return string(file, stringTable - address + table.getLong(at + 8) + sonameAt);
            }
        }
        return null;
    }

    private static String peProblem(FileChannel file) throws IOException {
        ByteBuffer dos = read(file, 0, 64);
        if (dos.limit() < 64 || dos.getShort(0) != 0x5a4d) return "wrong format: not a PE file (no MZ header)";
        long peAt = Integer.toUnsignedLong(dos.getInt(0x3c));
        ByteBuffer pe = read(file, peAt, 26);
        if (pe.limit() < 26 || pe.getInt(0) != 0x00004550) return "wrong format: not a PE file (no PE signature)";
        int machine = Short.toUnsignedInt(pe.getShort(4));
        if (machine == IMAGE_FILE_MACHINE_I386) return "32-bit: an i386 DLL, and this JVM is 64-bit";
        if (machine != IMAGE_FILE_MACHINE_AMD64) {
            return "wrong machine: a DLL for machine 0x" + Integer.toHexString(machine) + ", not AMD64 (0x8664)";
        }
        if (pe.getShort(24) != 0x20b) return "wrong format: not a PE32+ file";
        return null;
    }

    private static ByteBuffer read(FileChannel file, long offset, int length) throws IOException {
        ByteBuffer buffer = ByteBuffer.allocate(length).order(ByteOrder.LITTLE_ENDIAN);
        while (buffer.hasRemaining() && file.read(buffer, offset + buffer.position()) > 0) {
            // until full or at the end of the file
        }
        return buffer.flip();
    }

    private static String string(FileChannel file, long offset) throws IOException {
        ByteBuffer bytes = read(file, offset, 256);
        int end = 0;
        while (end < bytes.limit() && bytes.get(end) != 0) end++;
        return new String(bytes.array(), 0, end, StandardCharsets.UTF_8);
    }
}
