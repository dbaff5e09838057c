package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;

/** Reads the dynamic section, symbols and symbol versions of an ELF file, 32- or 64-bit, either byte order. */
final class ElfReader {
    private static final int SHT_DYNAMIC = 6;
    private static final int SHT_DYNSYM = 11;
    private static final int SHT_GNU_VERDEF = 0x6ffffffd;
    private static final int SHT_GNU_VERNEED = 0x6ffffffe;
    private static final int SHT_GNU_VERSYM = 0x6fffffff;
    private static final long DT_NEEDED = 1;
    private static final long DT_RPATH = 15;
    private static final long DT_RUNPATH = 29;
    private static final int STB_GLOBAL = 1;
    private static final int STB_WEAK = 2;
    private static final int VER_FLG_BASE = 1;

    private ElfReader() {}

    static boolean isElf(ByteBuffer bytes) {
        return bytes.limit() >= 4 && bytes.get(0) == 0x7f && bytes.get(1) == 'E' && bytes.get(2) == 'L'
                && bytes.get(3) == 'F';
    }

    private record Section(int type, long offset, long size, int link, long entrySize) {}

    static NativeLibraryFile read(Path path, ByteBuffer bytes) {
        int elfClass = bytes.get(4);
        if (elfClass != 1 && elfClass != 2) throw new IllegalArgumentException("ELF class " + elfClass);
        boolean is64 = elfClass == 2;
        bytes.order(bytes.get(5) == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN);
        NativeLibraryFile file = new NativeLibraryFile(path, NativeLibraryFile.Format.ELF, is64 ? 64 : 32,
                machineName(u16(bytes, 18)));
        new ElfReader.Sections(bytes, is64).readInto(file);
        return file;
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
        private final ByteBuffer bytes;
        private final boolean is64;
        private final List<Section> sections = new ArrayList<>();

        Sections(ByteBuffer bytes, boolean is64) {
            this.bytes = bytes;
            this.is64 = is64;
            long tableOffset = is64 ? bytes.getLong(0x28) : u32(bytes, 0x20);
            int entrySize = u16(bytes, is64 ? 0x3a : 0x2e);
            int count = u16(bytes, is64 ? 0x3c : 0x30);
            if (tableOffset == 0) return;  // a file without section headers: nothing more to say
            for (int i = 0; i < count; i++) {
                int at = index(tableOffset + (long) i * entrySize);
                sections.add(is64
                        ? new Section(bytes.getInt(at + 4), bytes.getLong(at + 24), bytes.getLong(at + 32),
                                bytes.getInt(at + 40), bytes.getLong(at + 56))
                        : new Section(bytes.getInt(at + 4), u32(bytes, at + 16), u32(bytes, at + 20),
                                bytes.getInt(at + 24), u32(bytes, at + 36)));
            }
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
        }

        private Section find(int type) {
            for (Section section : sections) {
                if (section.type == type) return section;
            }
            return null;
        }

        private void readDynamic(Section dynamic, NativeLibraryFile file) {
            Section strings = sections.get(dynamic.link);
            int entrySize = is64 ? 16 : 8;
            for (long at = dynamic.offset; at + entrySize <= dynamic.offset + dynamic.size; at += entrySize) {
                long tag = is64 ? bytes.getLong(index(at)) : bytes.getInt(index(at));
                long value = is64 ? bytes.getLong(index(at + 8)) : u32(bytes, index(at + 4));
                if (tag == 0) break;
                if (tag == DT_NEEDED) file.needed.add(string(strings, value));
                if (tag == DT_RUNPATH) file.runPath.addAll(List.of(string(strings, value).split(":")));
                if (tag == DT_RPATH) file.rPath.addAll(List.of(string(strings, value).split(":")));
            }
        }

        private void readVersionsNeeded(Section verneed, NativeLibraryFile file, Map<Integer, String> libraryOfVersion) {
            Section strings = sections.get(verneed.link);
            long at = verneed.offset;
            while (true) {
                int count = u16(bytes, index(at + 2));
                String library = string(strings, u32(bytes, index(at + 4)));
                long aux = at + u32(bytes, index(at + 8));
                for (int i = 0; i < count; i++) {
                    int versionIndex = u16(bytes, index(aux + 6));
                    String version = string(strings, u32(bytes, index(aux + 8)));
                    libraryOfVersion.put(versionIndex, library);
                    file.versionsNeeded.computeIfAbsent(library, l -> new LinkedHashSet<>()).add(version);
                    long next = u32(bytes, index(aux + 12));
                    if (next == 0) break;
                    aux += next;
                }
                long next = u32(bytes, index(at + 12));
                if (next == 0) break;
                at += next;
            }
        }

        private void readVersionsDefined(Section verdef, NativeLibraryFile file) {
            Section strings = sections.get(verdef.link);
            long at = verdef.offset;
            while (true) {
                int flags = u16(bytes, index(at + 2));
                long aux = at + u32(bytes, index(at + 12));
                if ((flags & VER_FLG_BASE) == 0) file.versionsDefined.add(string(strings, u32(bytes, index(aux))));
                long next = u32(bytes, index(at + 16));
                if (next == 0) break;
                at += next;
            }
        }

        private void readSymbols(Section dynsym, Section versym, NativeLibraryFile file,
                Map<Integer, String> libraryOfVersion) {
            Section strings = sections.get(dynsym.link);
            long entrySize = is64 ? 24 : 16;
            long count = dynsym.size / entrySize;
            for (long i = 1; i < count; i++) {
                int at = index(dynsym.offset + i * entrySize);
                String name = string(strings, u32(bytes, at));
                int info = bytes.get(at + (is64 ? 4 : 12)) & 0xff;
                int sectionIndex = u16(bytes, at + (is64 ? 6 : 14));
                int binding = info >> 4;
                if (name.isEmpty() || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
                if (sectionIndex != 0) {
                    file.exports.add(name);
                } else if (binding == STB_GLOBAL) {
                    int version = versym == null ? 1 : u16(bytes, index(versym.offset + 2 * i)) & 0x7fff;
                    file.importsFrom(libraryOfVersion.getOrDefault(version, NativeLibraryFile.ANY_LIBRARY)).add(name);
                }
            }
        }

        private String string(Section strings, long offset) {
            return NativeLibraryFile.text(bytes, index(strings.offset + offset), StandardCharsets.ISO_8859_1);
        }
    }

    private static int index(long offset) {
        return Math.toIntExact(offset);
    }

    static int u16(ByteBuffer bytes, int at) {
        return bytes.getShort(at) & 0xffff;
    }

    static long u32(ByteBuffer bytes, int at) {
        return bytes.getInt(at) & 0xffffffffL;
    }
}
