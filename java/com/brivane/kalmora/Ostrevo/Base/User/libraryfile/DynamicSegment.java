package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;

/**
 * What glibc's loader reads of an ELF file to bind it: its type, and the names in its dynamic segment (PT_DYNAMIC,
 * its string table found through the loaded segments). Not the section headers, which the loader never reads and
 * a file may lack or fake: a check of what the loader binds reads these.
 */
public final class DynamicSegment {
    private static final int ET_DYN = 3;
    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final int PN_XNUM = 0xffff;
    private static final long DT_NEEDED = 1;
    private static final long DT_STRTAB = 5;
    private static final long DT_STRSZ = 10;
    private static final long DT_SONAME = 14;
    private static final int MAXIMUM_DYNAMIC = 1 << 17;
    private static final int MAXIMUM_NEEDED = 1024;
    /** The largest part read: far above the string table of any real library. */
    private static final long MAXIMUM_REGION = LibraryBytes.MAXIMUM_NAME_BYTES;

    /** The ELF type: 3 (ET_DYN) for a shared library. */
    public final int type;
    /** DT_SONAME; null when there is none. */
    public final String soname;
    /** DT_NEEDED, in the file's order: the order the loader looks for them in. */
    public final List<String> needed;

    private DynamicSegment(int type, String soname, List<String> needed) {
        this.type = type;
        this.soname = soname;
        this.needed = needed;
    }

    public boolean isSharedLibrary() {
        return type == ET_DYN;
    }

    /**
     * Reads the file's dynamic segment, by bounded reads of its header, program headers, dynamic segment and string
     * table into the heap: nothing is mapped, so a check of what this process maps does not see its own reads.
     *
     * @param path the file
     * @return its type and names
     * @throws IOException when it is not an ELF file; a {@link NativeLibraryFile.MalformedFile} when its headers do
     *     not hold
     */
    public static DynamicSegment read(Path path) throws IOException {
        try (FileChannel channel = FileChannel.open(path, StandardOpenOption.READ)) {
            Regions file = new Regions(channel);
            LibraryBytes header = file.read("the ELF header", 0, 64);
            if (!ElfReader.isElf(header)) throw new IOException("not an ELF file");
            NativeLibraryFile identity = null;
            try {
                identity = ElfReader.identity(path, header);
                return read(file, header, identity.bits == 64);
            } catch (LibraryBytes.Malformed e) {
                throw new NativeLibraryFile.MalformedFile("malformed: an ELF file whose dynamic segment does not hold ("
                        + e.getMessage() + ")", identity);
            }
        }
    }

    /** Parts of a file read into the heap, each inside the file and of a bounded size. */
    private static final class Regions {
        private final FileChannel channel;
        private final long size;
        private ByteOrder order = ByteOrder.LITTLE_ENDIAN;

        Regions(FileChannel channel) throws IOException {
            this.channel = channel;
            this.size = channel.size();
        }

        /** [offset, offset + length) of the file; a header shorter than 64 bytes is read as far as the file goes. */
        LibraryBytes read(String what, long offset, long length) throws IOException {
            if (offset == 0 && length == 64) length = Math.min(length, size);
            if (offset < 0 || length < 0 || offset > size || length > size - offset) {
                throw new LibraryBytes.Malformed(what + " at offset " + offset + ", " + length
                        + " bytes, lies outside the " + size + "-byte file");
            }
            if (length > MAXIMUM_REGION) throw new LibraryBytes.Malformed(what + " of " + length + " bytes");
            ByteBuffer buffer = ByteBuffer.allocate((int) length);
            while (buffer.hasRemaining() && channel.read(buffer, offset + buffer.position()) > 0) {
                // until full: the file was checked to be long enough
            }
            if (buffer.hasRemaining()) throw new IOException("the file shrank while it was read");
            return new LibraryBytes(buffer.flip()).order(order);
        }
    }

    private record Segment(long address, long offset, long fileSize) {}

    private static DynamicSegment read(Regions file, LibraryBytes header, boolean is64) throws IOException {
        header.table("the ELF header", 0, is64 ? 64 : 52);
        ByteOrder order = header.u8(5) == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN;
        file.order = order;
        int type = header.u16(16);
        long tableOffset = is64 ? header.s64(0x20) : header.u32(0x1c);
        int entrySize = header.u16(is64 ? 0x36 : 0x2a);
        int count = header.u16(is64 ? 0x38 : 0x2c);
        if (count == PN_XNUM) throw new LibraryBytes.Malformed("e_phnum 0xffff, which the loader does not handle");
        if (count > 0 && entrySize != (is64 ? 56 : 32)) throw new LibraryBytes.Malformed("program header size " + entrySize);
        LibraryBytes table = file.read("the program header table", tableOffset, (long) count * entrySize);
        List<Segment> loaded = new ArrayList<>();
        Segment dynamic = null;
        for (int i = 0; i < count; i++) {
            long at = (long) i * entrySize;
            int kind = table.s32(at);
            Segment segment = is64 ? new Segment(table.s64(at + 16), table.s64(at + 8), table.s64(at + 32))
                    : new Segment(table.u32(at + 8), table.u32(at + 4), table.u32(at + 16));
            if (kind == PT_LOAD) loaded.add(segment);
            if (kind == PT_DYNAMIC) dynamic = segment;
        }
        if (dynamic == null) return new DynamicSegment(type, null, List.of());
        int dynamicEntry = is64 ? 16 : 8;
        LibraryBytes.count("dynamic entries", dynamic.fileSize / dynamicEntry, MAXIMUM_DYNAMIC);
        LibraryBytes entries = file.read("the dynamic segment", dynamic.offset, dynamic.fileSize);
        long stringTable = -1;
        long stringsSize = -1;
        long sonameAt = -1;
        List<Long> needed = new ArrayList<>();
        for (long at = 0; at + dynamicEntry <= dynamic.fileSize; at += dynamicEntry) {
            long tag = is64 ? entries.s64(at) : entries.s32(at);
            long value = is64 ? entries.s64(at + 8) : entries.u32(at + 4);
            if (tag == 0) break;
            if (tag == DT_NEEDED) needed.add(value);
            if (tag == DT_STRTAB) stringTable = value;
            if (tag == DT_STRSZ) stringsSize = value;
            if (tag == DT_SONAME) sonameAt = value;
        }
        LibraryBytes.count("needed libraries", needed.size(), MAXIMUM_NEEDED);
        if (needed.isEmpty() && sonameAt < 0) return new DynamicSegment(type, null, List.of());
        if (stringTable < 0 || stringsSize < 0) throw new LibraryBytes.Malformed("names without a string table");
        Segment strings = null;
        for (Segment segment : loaded) {
            if (stringTable >= segment.address && stringTable - segment.address < segment.fileSize) strings = segment;
        }
        if (strings == null) throw new LibraryBytes.Malformed("a string table outside the loaded segments");
        long start = strings.offset + (stringTable - strings.address);
        long length = Math.min(stringsSize, strings.fileSize - (stringTable - strings.address));
        LibraryBytes names = file.read("the dynamic string table", start, length);
        List<String> neededNames = new ArrayList<>();
        for (long offset : needed) neededNames.add(text(names, length, offset));
        String soname = sonameAt < 0 ? null : text(names, length, sonameAt);
        return new DynamicSegment(type, soname, List.copyOf(neededNames));
    }

    private static String text(LibraryBytes names, long length, long offset) {
        if (offset < 0 || offset >= length) {
            throw new LibraryBytes.Malformed("a name at " + offset + " outside the dynamic string table");
        }
        return names.text(offset, length);
    }
}
