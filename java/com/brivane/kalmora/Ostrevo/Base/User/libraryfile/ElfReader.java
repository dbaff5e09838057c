package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;

import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;

/**
 * Reads the dynamic section, symbols, symbol versions and notes of an ELF file, 32- or 64-bit, either byte order. The
 * program and section header tables, and every section read, must lie inside the file: glibc's loader maps what
 * the program headers say without asking, and crashes the process on a file where they do not hold.
 */
final class ElfReader {
    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_HASH = 4;
    private static final long DT_STRTAB = 5;
    private static final long DT_SYMTAB = 6;
    private static final long DT_STRSZ = 10;
    private static final long DT_SYMENT = 11;
    private static final long DT_GNU_HASH = 0x6ffffef5L;
    private static final long DT_VERSYM = 0x6ffffff0L;
    private static final long DT_VERDEF = 0x6ffffffcL;
    private static final long DT_VERNEED = 0x6ffffffeL;
    private static final int PN_XNUM = 0xffff;
    private static final int SHT_NOBITS = 8;
    private static final int SHT_NOTE = 7;
    private static final int SHT_DYNAMIC = 6;
    private static final int SHT_DYNSYM = 11;
    private static final int SHT_GNU_VERDEF = 0x6ffffffd;
    private static final int SHT_GNU_VERNEED = 0x6ffffffe;
    private static final int SHT_GNU_VERSYM = 0x6fffffff;
    private static final long DT_NEEDED = 1;
    private static final long DT_SONAME = 14;
    private static final long DT_RPATH = 15;
    private static final long DT_RUNPATH = 29;
    private static final int STB_GLOBAL = 1;
    private static final int STB_WEAK = 2;
    private static final int VER_FLG_BASE = 1;
    /** Caps far above any real library's: sections, dynamic entries, needed libraries, versions, symbols. */
    private static final int MAXIMUM_SECTIONS = 1 << 16;
    private static final int MAXIMUM_DYNAMIC = 1 << 17;
    private static final int MAXIMUM_NEEDED = 1024;
    private static final int MAXIMUM_VERSIONS = 1 << 14;
    private static final int MAXIMUM_SYMBOLS = 1 << 21;
    private static final int MAXIMUM_NOTES = 1024;

    private ElfReader() {}

    static boolean isElf(LibraryBytes bytes) {
        return bytes.size() >= 4 && bytes.u8(0) == 0x7f && bytes.u8(1) == 'E' && bytes.u8(2) == 'L'
                && bytes.u8(3) == 'F';
    }

    private record Section(int type, long offset, long size, int link, long entrySize, long alignment) {
        long end() {
            return offset + size;
        }
    }

    /** Format, word size and machine: the first 20 bytes, which the loader checks before anything else. */
    static NativeLibraryFile identity(Path path, LibraryBytes bytes) {
        bytes.table("the ELF identification", 0, 20);
        int elfClass = bytes.u8(4);
        if (elfClass != 1 && elfClass != 2) throw new LibraryBytes.Malformed("ELF class " + elfClass);
        int data = bytes.u8(5);
        if (data != 1 && data != 2) throw new LibraryBytes.Malformed("ELF byte order " + data);
        bytes.order(data == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN);
        NativeLibraryFile file = new NativeLibraryFile(path, NativeLibraryFile.Format.ELF, elfClass == 2 ? 64 : 32,
                machineName(bytes.u16(18)));
        file.loaderRefusal = loaderRefusal(bytes, data);
        return file;
    }

    /** glibc's checks after the class and before the machine, in its order, each fatal to the load; null: none. */
    private static String loaderRefusal(LibraryBytes bytes, int data) {
        boolean hostBigEndian = ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN;
        if ((data == 2) != hostBigEndian) {
            return "ELF file data encoding not " + (hostBigEndian ? "big-endian" : "little-endian");
        }
        if (bytes.u8(6) != 1) return "ELF file version ident does not match current one";
        if (bytes.u32(20) != 1) return "ELF file version does not match current one";
        return null;
    }

    static NativeLibraryFile read(NativeLibraryFile file, LibraryBytes bytes) {
        boolean is64 = file.bits == 64;
        bytes.table("the ELF header", 0, is64 ? 64 : 52);
        checkProgramHeaders(bytes, is64);
        new ElfReader.Sections(bytes, is64).readInto(file);
        return file;
    }

    /** The program header table, and each loaded segment's bytes, inside the file: what the loader maps. */
    private static void checkProgramHeaders(LibraryBytes bytes, boolean is64) {
        long tableOffset = is64 ? bytes.s64(0x20) : bytes.u32(0x1c);
        int entrySize = bytes.u16(is64 ? 0x36 : 0x2a);
        int count = bytes.u16(is64 ? 0x38 : 0x2c);
        if (count == 0) return;
        if (count == PN_XNUM) throw new LibraryBytes.Malformed("e_phnum 0xffff, which the loader does not handle");
        if (entrySize != (is64 ? 56 : 32)) throw new LibraryBytes.Malformed("program header size " + entrySize);
        bytes.table("the program header table", tableOffset, (long) count * entrySize);
        for (int i = 0; i < count; i++) {
            long at = tableOffset + (long) i * entrySize;
            if (bytes.s32(at) != PT_LOAD) continue;
            long offset = is64 ? bytes.s64(at + 8) : bytes.u32(at + 4);
            long fileSize = is64 ? bytes.s64(at + 32) : bytes.u32(at + 16);
            bytes.table("loaded segment " + i, offset, fileSize);
        }
    }

    private static String machineName(int machine) {
        switch (machine) {
            case 3: return "i386";
            case 40: return "ARM";
            case 62: return "x86-64";
            case 183: return "AArch64";
            default: return "machine " + machine;
        }
    }

    private static final class Sections {
        private final LibraryBytes bytes;
        private final boolean is64;
        private final List<Section> sections = new ArrayList<>();

        Sections(LibraryBytes bytes, boolean is64) {
            this.bytes = bytes;
            this.is64 = is64;
            long tableOffset = is64 ? bytes.s64(0x28) : bytes.u32(0x20);
            int entrySize = bytes.u16(is64 ? 0x3a : 0x2e);
            long count = bytes.u16(is64 ? 0x3c : 0x30);
            if (tableOffset == 0 || (count == 0 && entrySize == 0)) {
                fromDynamicSegment();  // no section headers: the loader reads the dynamic segment, and so do we
                return;
            }
            if (entrySize != (is64 ? 64 : 40)) throw new LibraryBytes.Malformed("section header size " + entrySize);
            bytes.table("the section header table", tableOffset, entrySize);
            if (count == 0) count = is64 ? bytes.s64(tableOffset + 32) : bytes.u32(tableOffset + 20);  // over 0xff00
            LibraryBytes.count("sections", count, MAXIMUM_SECTIONS);
            bytes.table("the section header table", tableOffset, count * entrySize);
            for (int i = 0; i < count; i++) {
                long at = tableOffset + (long) i * entrySize;
                sections.add(is64
                        ? new Section(bytes.s32(at + 4), bytes.s64(at + 24), bytes.s64(at + 32),
                                bytes.s32(at + 40), bytes.s64(at + 56), bytes.s64(at + 48))
                        : new Section(bytes.s32(at + 4), bytes.u32(at + 16), bytes.u32(at + 20),
                                bytes.s32(at + 24), bytes.u32(at + 36), bytes.u32(at + 32)));
            }
        }

        /**
         * Sections made from what the dynamic segment names (PT_DYNAMIC, its addresses mapped to file offsets by the
         * PT_LOAD segments), in the roles the section headers give them: strings, dynamic, symbols, versions.
         */
        private void fromDynamicSegment() {
            long tableOffset = is64 ? bytes.s64(0x20) : bytes.u32(0x1c);
            int entrySize = bytes.u16(is64 ? 0x36 : 0x2a);
            int count = bytes.u16(is64 ? 0x38 : 0x2c);
            List<long[]> loads = new ArrayList<>();  // vaddr, offset, file size
            long dynamicOffset = -1;
            long dynamicSize = 0;
            for (int i = 0; i < count; i++) {
                long at = tableOffset + (long) i * entrySize;
                int type = bytes.s32(at);
                long offset = is64 ? bytes.s64(at + 8) : bytes.u32(at + 4);
                long vaddr = is64 ? bytes.s64(at + 16) : bytes.u32(at + 8);
                long fileSize = is64 ? bytes.s64(at + 32) : bytes.u32(at + 16);
                if (type == PT_LOAD) loads.add(new long[] {vaddr, offset, fileSize});
                if (type == PT_DYNAMIC) {
                    dynamicOffset = offset;
                    dynamicSize = fileSize;
                }
            }
            if (dynamicOffset < 0) return;
            int dynamicEntry = is64 ? 16 : 8;
            bytes.table("the dynamic segment", dynamicOffset, dynamicSize);
            LibraryBytes.count("dynamic entries", dynamicSize / dynamicEntry, MAXIMUM_DYNAMIC);
            Map<Long, Long> tags = new HashMap<>();
            for (long at = dynamicOffset; at + dynamicEntry <= dynamicOffset + dynamicSize; at += dynamicEntry) {
                long tag = is64 ? bytes.s64(at) : bytes.s32(at);
                if (tag == 0) break;
                tags.putIfAbsent(tag, is64 ? bytes.s64(at + 8) : bytes.u32(at + 4));
            }
            sections.add(new Section(0, 0, 0, 0, 0, 0));
            if (!tags.containsKey(DT_STRTAB)) return;
            long strings = fileOffset(loads, tags.get(DT_STRTAB));
            sections.add(new Section(3, strings, tags.getOrDefault(DT_STRSZ, 0L), 0, 0, 0));
            sections.add(new Section(SHT_DYNAMIC, dynamicOffset, dynamicSize, 1, dynamicEntry, 0));
            if (tags.containsKey(DT_SYMTAB)) {
                long symbolSize = tags.getOrDefault(DT_SYMENT, is64 ? 24L : 16L);
                long symbols = symbolCount(loads, tags);
                sections.add(new Section(SHT_DYNSYM, fileOffset(loads, tags.get(DT_SYMTAB)), symbols * symbolSize, 1,
                        symbolSize, 0));
                if (tags.containsKey(DT_VERSYM)) {
                    sections.add(new Section(SHT_GNU_VERSYM, fileOffset(loads, tags.get(DT_VERSYM)), 2 * symbols, 3, 2, 0));
                }
            }
            for (long[] version : new long[][] {{DT_VERNEED, SHT_GNU_VERNEED}, {DT_VERDEF, SHT_GNU_VERDEF}}) {
                if (!tags.containsKey(version[0])) continue;
                long offset = fileOffset(loads, tags.get(version[0]));
                sections.add(new Section((int) version[1], offset, segmentEnd(loads, offset) - offset, 1, 0, 0));
            }
        }

        /** The file offset of a loaded address. */
        private static long fileOffset(List<long[]> loads, long address) {
            for (long[] load : loads) {
                if (address >= load[0] && address - load[0] < load[2]) return load[1] + (address - load[0]);
            }
            throw new LibraryBytes.Malformed(String.format("a dynamic entry naming address 0x%x outside the file", address));
        }

        private static long segmentEnd(List<long[]> loads, long offset) {
            for (long[] load : loads) {
                if (offset >= load[1] && offset - load[1] < load[2]) return load[1] + load[2];
            }
            return offset;
        }

        /** How many dynamic symbols there are: DT_HASH's chain count, else the end of DT_GNU_HASH's last chain. */
        private long symbolCount(List<long[]> loads, Map<Long, Long> tags) {
            if (tags.containsKey(DT_HASH)) return bytes.u32(fileOffset(loads, tags.get(DT_HASH)) + 4);
            if (!tags.containsKey(DT_GNU_HASH)) return 0;
            long table = fileOffset(loads, tags.get(DT_GNU_HASH));
            long buckets = bytes.u32(table);
            long first = bytes.u32(table + 4);
            long bloomWords = bytes.u32(table + 8);
            LibraryBytes.count("hash buckets", buckets, MAXIMUM_SYMBOLS);
            long bucketsAt = table + 16 + bloomWords * (is64 ? 8 : 4);
            long last = 0;
            for (long i = 0; i < buckets; i++) last = Math.max(last, bytes.u32(bucketsAt + 4 * i));
            if (last < first) return first;
            long chains = bucketsAt + 4 * buckets;
            while ((bytes.u32(chains + 4 * (last - first)) & 1) == 0) {
                last++;
                LibraryBytes.count("symbols", last, MAXIMUM_SYMBOLS);
            }
            return last + 1;
        }

        void readInto(NativeLibraryFile file) {
            Section dynamic = find(SHT_DYNAMIC);
            if (dynamic != null) readDynamic(dynamic, file);
            Map<Integer, String> libraryOfVersion = new HashMap<>();
            Section verneed = find(SHT_GNU_VERNEED);
            if (verneed != null) readVersionsNeeded(verneed, file, libraryOfVersion);
            Section verdef = find(SHT_GNU_VERDEF);
            if (verdef != null) readVersionsDefined(verdef, file);
            Section dynsym = find(SHT_DYNSYM);
            if (dynsym != null) readSymbols(dynsym, find(SHT_GNU_VERSYM), file, libraryOfVersion);
            for (Section section : sections) {
                if (section.type == SHT_NOTE) readNotes(section, file);
            }
        }

        /**
         * The notes of a note section: name size, description size, type, then name and description, each padded
         * to the section's alignment (4, or 8 for 64-bit GNU property notes). No loader of ours reads them, so a
         * section whose notes do not hold yields those before the fault and leaves the file readable.
         */
        private void readNotes(Section section, NativeLibraryFile file) {
            long padding = section.alignment == 8 ? 8 : 4;
            try {
                checked(section);
                for (long at = section.offset; at + 12 <= section.end(); ) {
                    LibraryBytes.count("notes", file.notes.size() + 1, MAXIMUM_NOTES);
                    long nameSize = bytes.u32(at);
                    long descriptionSize = bytes.u32(at + 4);
                    long name = at + 12;
                    long description = name + padded(nameSize, padding);
                    long next = description + padded(descriptionSize, padding);
                    if (next > section.end()) throw new LibraryBytes.Malformed("a note past the end of its section");
                    if (descriptionSize <= LibraryBytes.MAXIMUM_NAME) {
                        byte[] data = new byte[(int) descriptionSize];
                        for (int i = 0; i < data.length; i++) data[i] = (byte) bytes.u8(description + i);
                        file.notes.add(new NativeLibraryFile.Note(
                                nameSize == 0 ? "" : bytes.text(name, name + nameSize), bytes.u32(at + 8), data));
                    }
                    at = next;
                }
            } catch (LibraryBytes.Malformed e) {
                // the notes read so far stand
            }
        }

        private static long padded(long size, long alignment) {
            return (size + alignment - 1) / alignment * alignment;
        }

        private Section find(int type) {
            for (Section section : sections) {
                if (section.type == type) return checked(section);
            }
            return null;
        }

        /** A section about to be read: its bytes inside the file. */
        private Section checked(Section section) {
            if (section.type != SHT_NOBITS) {
                bytes.table(String.format("section of type 0x%x", section.type), section.offset, section.size);
            }
            return section;
        }

        /** The string table a section names by its link. */
        private Section strings(Section section) {
            if (section.link <= 0 || section.link >= sections.size()) {
                throw new LibraryBytes.Malformed("a section linking to section " + section.link);
            }
            return checked(sections.get(section.link));
        }

        private void readDynamic(Section dynamic, NativeLibraryFile file) {
            Section strings = strings(dynamic);
            int entrySize = is64 ? 16 : 8;
            LibraryBytes.count("dynamic entries", dynamic.size / entrySize, MAXIMUM_DYNAMIC);
            for (long at = dynamic.offset; at + entrySize <= dynamic.end(); at += entrySize) {
                long tag = is64 ? bytes.s64(at) : bytes.s32(at);
                long value = is64 ? bytes.s64(at + 8) : bytes.u32(at + 4);
                if (tag == 0) break;
                if (tag == DT_NEEDED) {
                    file.needed.add(string(strings, value));
                    LibraryBytes.count("needed libraries", file.needed.size(), MAXIMUM_NEEDED);
                }
                if (tag == DT_SONAME) file.soname = string(strings, value);
                if (tag == DT_RUNPATH) file.runPath.addAll(List.of(string(strings, value).split(":", -1)));
                if (tag == DT_RPATH) file.rPath.addAll(List.of(string(strings, value).split(":", -1)));
            }
        }

        /** The next entry of a chain within its section: forward, inside it, and not more of them than fit. */
        private long next(Section section, long at, long step, int entrySize) {
            if (step <= 0 || at + step < at || at + step + entrySize > section.end()) {
                throw new LibraryBytes.Malformed("a version entry chained outside its section");
            }
            return at + step;
        }

        private void readVersionsNeeded(Section verneed, NativeLibraryFile file, Map<Integer, String> libraryOfVersion) {
            Section strings = strings(verneed);
            long at = verneed.offset;
            bytes.table("the version needs", at, 16);
            for (int entries = 0; ; ) {
                int count = bytes.u16(at + 2);
                String library = string(strings, bytes.u32(at + 4));
                long aux = count == 0 ? at : next(verneed, at, bytes.u32(at + 8), 16);
                for (int i = 0; i < count; i++) {
                    LibraryBytes.count("version entries", ++entries, MAXIMUM_VERSIONS);
                    int versionIndex = bytes.u16(aux + 6);
                    String version = string(strings, bytes.u32(aux + 8));
                    libraryOfVersion.put(versionIndex, library);
                    file.versionsNeeded.computeIfAbsent(library, l -> new LinkedHashSet<>()).add(version);
                    long step = bytes.u32(aux + 12);
                    if (step == 0) break;
                    aux = next(verneed, aux, step, 16);
                }
                long step = bytes.u32(at + 12);
                if (step == 0) break;
                at = next(verneed, at, step, 16);
            }
        }

        private void readVersionsDefined(Section verdef, NativeLibraryFile file) {
            Section strings = strings(verdef);
            long at = verdef.offset;
            bytes.table("the version definitions", at, 20);
            for (int entries = 1; ; entries++) {
                LibraryBytes.count("version definitions", entries, MAXIMUM_VERSIONS);
                int flags = bytes.u16(at + 2);
                long aux = next(verdef, at, bytes.u32(at + 12), 8);
                if ((flags & VER_FLG_BASE) == 0) file.versionsDefined.add(string(strings, bytes.u32(aux)));
                long step = bytes.u32(at + 16);
                if (step == 0) break;
                at = next(verdef, at, step, 20);
            }
        }

        private void readSymbols(Section dynsym, Section versym, NativeLibraryFile file,
                Map<Integer, String> libraryOfVersion) {
            Section strings = strings(dynsym);
            long entrySize = is64 ? 24 : 16;
            long count = dynsym.size / entrySize;
            LibraryBytes.count("symbols", count, MAXIMUM_SYMBOLS);
            if (versym != null && versym.size < 2 * count) throw new LibraryBytes.Malformed("a short version table");
            for (long i = 1; i < count; i++) {
                long at = dynsym.offset + i * entrySize;
                long nameOffset = bytes.u32(at);
                int info = bytes.u8(at + (is64 ? 4 : 12));
                int sectionIndex = bytes.u16(at + (is64 ? 6 : 14));
                int binding = info >> 4;
                if (nameOffset == 0 || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
                String name = string(strings, nameOffset);
                if (sectionIndex != 0) {
                    file.exports.add(name);
                } else if (binding == STB_GLOBAL) {
                    int version = versym == null ? 1 : bytes.u16(versym.offset + 2 * i) & 0x7fff;
                    file.importsFrom(libraryOfVersion.getOrDefault(version, NativeLibraryFile.ANY_LIBRARY)).add(name);
                }
            }
        }

        private String string(Section strings, long offset) {
            if (offset < 0 || offset >= strings.size) {
                throw new LibraryBytes.Malformed("a name at " + offset + " outside its string table");
            }
            return bytes.text(strings.offset + offset, strings.end());
        }
    }
}
