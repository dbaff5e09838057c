package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** Library files made byte by byte for the diagnosis tests: just the headers a loader reads first. */
final class TestImages {
    static final int I386 = 0x14c;
    static final int X86_64 = 0x8664;

    private TestImages() {}

    /** A 32-bit i386 ELF header of a shared object, and nothing else: zeros up to the size a loader reads first. */
    static byte[] elf32Header() {
        ByteBuffer header = ByteBuffer.allocate(1024).order(ByteOrder.LITTLE_ENDIAN);
        header.put(new byte[] {0x7f, 'E', 'L', 'F', 1, 1, 1});  // 32-bit, little-endian, version 1
        header.putShort(16, (short) 3);   // a shared object
        header.putShort(18, (short) 3);   // i386
        header.putInt(20, 1);
        header.putShort(40, (short) 52);  // header size; no program or section headers
        return header.array();
    }

    /**
     * A 64-bit x86-64 ELF shared object's headers that need libc.so.6 and, from it, this symbol version: a string
     * table, a dynamic section and a version-needs section, no code.
     */
    static byte[] elf64NeedingGlibc(String version) {
        ByteBuffer file = ByteBuffer.allocate(1024).order(ByteOrder.LITTLE_ENDIAN);
        file.put(new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1});  // 64-bit, little-endian, version 1
        file.putShort(16, (short) 3).putShort(18, (short) 62).putInt(20, 1);
        final int strings = 64;
        final int dynamic = 128;
        final int needs = 160;
        final int sections = 192;
        file.putLong(40, sections).putShort(52, (short) 64).putShort(58, (short) 64).putShort(60, (short) 4);
        byte[] text = ("\0libc.so.6\0" + version + "\0").getBytes(StandardCharsets.US_ASCII);
        file.put(strings, text);
        file.putLong(dynamic, 1).putLong(dynamic + 8, 1);  // DT_NEEDED libc.so.6, then DT_NULL
        file.putShort(needs, (short) 1).putShort(needs + 2, (short) 1).putInt(needs + 4, 1).putInt(needs + 8, 16);
        file.putShort(needs + 16 + 6, (short) 2).putInt(needs + 16 + 8, 11);  // version index 2, its name
        int[][] table = {{0, 0, 0, 0, 0}, {3, strings, text.length, 0, 0}, {6, dynamic, 32, 1, 16},
                {0x6ffffffe, needs, 32, 1, 0}};  // type, offset, size, link, entry size
        for (int i = 0; i < table.length; i++) {
            int at = sections + 64 * i;
            file.putInt(at + 4, table[i][0]).putLong(at + 24, table[i][1]).putLong(at + 32, table[i][2]);
            file.putInt(at + 40, table[i][3]).putInt(at + 44, i == 3 ? 1 : 0).putLong(at + 56, table[i][4]);
        }
        return file.array();
    }

    /** A PE DLL of one section holding its import and export directories. */
    static final class Pe {
        private final int machine;
        private final boolean plus;
        private final Map<String, List<String>> imports = new LinkedHashMap<>();
        private final List<String> exports = new ArrayList<>();

        Pe(int machine) {
            this.machine = machine;
            this.plus = machine != I386;
        }

        Pe imports(String dll, String... functions) {
            imports.put(dll, List.of(functions));
            return this;
        }

        Pe exports(String... functions) {
            exports.addAll(List.of(functions));
            return this;
        }

        byte[] bytes() {
            final int sectionAddress = 0x1000;
            final int sectionFile = 0x200;
            ByteBuffer data = ByteBuffer.allocate(0x1000).order(ByteOrder.LITTLE_ENDIAN);
            int importDirectory = 0;
            int exportDirectory = 0;
            int thunk = plus ? 8 : 4;
            if (!imports.isEmpty()) {
                importDirectory = 0;
                int at = 20 * (imports.size() + 1);
                int descriptor = 0;
                for (Map.Entry<String, List<String>> dll : imports.entrySet()) {
                    int lookup = at;
                    at += thunk * (dll.getValue().size() + 1);
                    for (int i = 0; i < dll.getValue().size(); i++) {
                        putThunk(data, lookup + thunk * i, sectionAddress + at);
                        at = putString(data, at + 2, dll.getValue().get(i));  // a hint of 0, then the name
                    }
                    data.putInt(descriptor, sectionAddress + lookup);
                    data.putInt(descriptor + 12, sectionAddress + at);
                    data.putInt(descriptor + 16, sectionAddress + lookup);
                    at = putString(data, at, dll.getKey());
                    descriptor += 20;
                }
                data.position(at);
            }
            if (!exports.isEmpty()) {
                exportDirectory = align(data.position());
                int names = exportDirectory + 40;
                int at = names + 4 * exports.size();
                data.putInt(exportDirectory + 24, exports.size());
                data.putInt(exportDirectory + 32, sectionAddress + names);
                for (int i = 0; i < exports.size(); i++) {
                    data.putInt(names + 4 * i, sectionAddress + at);
                    at = putString(data, at, exports.get(i));
                }
                data.position(at);
            }
            int sectionSize = align(Math.max(data.position(), 1));

            int optionalSize = plus ? 240 : 224;
            ByteBuffer file = ByteBuffer.allocate(sectionFile + sectionSize).order(ByteOrder.LITTLE_ENDIAN);
            file.put(0, (byte) 'M').put(1, (byte) 'Z').putInt(0x3c, 0x40);
            file.putInt(0x40, 0x00004550);
            int coff = 0x44;
            file.putShort(coff, (short) machine).putShort(coff + 2, (short) 1);
            file.putShort(coff + 16, (short) optionalSize).putShort(coff + 18, (short) 0x2022);
            int optional = coff + 20;
            file.putShort(optional, (short) (plus ? 0x20b : 0x10b));
            file.putInt(optional + (plus ? 108 : 92), 16);
            int directories = optional + (plus ? 112 : 96);
            if (!exports.isEmpty()) file.putInt(directories, sectionAddress + exportDirectory).putInt(directories + 4, 40);
            if (!imports.isEmpty()) {
                file.putInt(directories + 8, sectionAddress + importDirectory).putInt(directories + 12, 20 * (imports.size() + 1));
            }
            int section = optional + optionalSize;
            file.put(section, ".data".getBytes(StandardCharsets.US_ASCII));
            file.putInt(section + 8, sectionSize).putInt(section + 12, sectionAddress);
            file.putInt(section + 16, sectionSize).putInt(section + 20, sectionFile);
            file.put(sectionFile, data.array(), 0, sectionSize);
            return file.array();
        }

        private void putThunk(ByteBuffer data, int at, int nameAddress) {
            if (plus) data.putLong(at, nameAddress);
            else data.putInt(at, nameAddress);
        }

        private static int putString(ByteBuffer data, int at, String text) {
            byte[] bytes = text.getBytes(StandardCharsets.US_ASCII);
            data.put(at, bytes);
            return at + bytes.length + 1;
        }

        private static int align(int offset) {
            return (offset + 15) & ~15;
        }
    }

    /**
     * A 64-bit x86-64 ELF shared object of section headers and sections only (no program headers): each section
     * added is a type, its bytes, the section it links to and its entry size.
     */
    static final class Elf {
        private record Section(int type, byte[] data, int link, int entrySize) {}

        private final List<Section> sections = new ArrayList<>(List.of(new Section(0, new byte[0], 0, 0)));

        /** Adds a section, returning its index. */
        int section(int type, byte[] data, int link, int entrySize) {
            sections.add(new Section(type, data, link, entrySize));
            return sections.size() - 1;
        }

        /** A string table of these names, NUL-terminated one after another, after a leading NUL. */
        static byte[] strings(String... names) {
            StringBuilder text = new StringBuilder("\0");
            for (String name : names) text.append(name).append('\0');
            return text.toString().getBytes(StandardCharsets.ISO_8859_1);
        }

        /** A dynamic section: each pair a tag and its value, then DT_NULL. */
        static byte[] dynamic(long... tagsAndValues) {
            ByteBuffer entries = ByteBuffer.allocate(8 * tagsAndValues.length + 16).order(ByteOrder.LITTLE_ENDIAN);
            for (long value : tagsAndValues) entries.putLong(value);
            return entries.array();
        }

        byte[] bytes() {
            long dataSize = 0;
            for (Section section : sections) dataSize += (section.data.length + 7) & ~7;
            int table = Math.toIntExact(64 + dataSize);
            ByteBuffer file = ByteBuffer.allocate(table + 64 * sections.size()).order(ByteOrder.LITTLE_ENDIAN);
            file.put(new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1});
            file.putShort(16, (short) 3).putShort(18, (short) 62).putInt(20, 1);
            file.putLong(40, table).putShort(52, (short) 64).putShort(58, (short) 64);
            file.putShort(60, (short) sections.size());
            int at = 64;
            for (int i = 0; i < sections.size(); i++) {
                Section section = sections.get(i);
                int header = table + 64 * i;
                file.putInt(header + 4, section.type).putLong(header + 24, i == 0 ? 0 : at);
                file.putLong(header + 32, section.data.length).putInt(header + 40, section.link);
                file.putLong(header + 56, section.entrySize);
                file.put(at, section.data);
                at += (section.data.length + 7) & ~7;
            }
            return file.array();
        }
    }

    /** An ELF needing these libraries (DT_NEEDED), by any names. */
    static byte[] elf64Needing(String... names) {
        Elf elf = new Elf();
        int strings = elf.section(3, Elf.strings(names), 0, 0);
        long[] dynamic = new long[2 * names.length];
        int offset = 1;
        for (int i = 0; i < names.length; i++) {
            dynamic[2 * i] = 1;
            dynamic[2 * i + 1] = offset;
            offset += names[i].getBytes(StandardCharsets.ISO_8859_1).length + 1;
        }
        elf.section(6, Elf.dynamic(dynamic), strings, 16);
        return elf.bytes();
    }

    /** A PE DLL whose import table names one DLL, then lists the same function this many times. */
    static byte[] peImportingOneFunction(int times) {
        final int sectionAddress = 0x1000;
        int thunks = 64;
        int names = thunks + 8 * (times + 1);
        ByteBuffer data = ByteBuffer.allocate(names + 64).order(ByteOrder.LITTLE_ENDIAN);
        data.putInt(0, sectionAddress + thunks).putInt(12, sectionAddress + names).putInt(16, sectionAddress + thunks);
        for (int i = 0; i < times; i++) data.putLong(thunks + 8 * i, sectionAddress + names + 16);
        data.put(names, "a.dll\0".getBytes(StandardCharsets.US_ASCII));
        data.put(names + 18, "f\0".getBytes(StandardCharsets.US_ASCII));
        byte[] section = data.array();
        ByteBuffer file = ByteBuffer.allocate(0x200 + section.length).order(ByteOrder.LITTLE_ENDIAN);
        file.put(0, (byte) 'M').put(1, (byte) 'Z').putInt(0x3c, 0x40).putInt(0x40, 0x00004550);
        int coff = 0x44;
        file.putShort(coff, (short) X86_64).putShort(coff + 2, (short) 1).putShort(coff + 16, (short) 240);
        int optional = coff + 20;
        file.putShort(optional, (short) 0x20b).putInt(optional + 108, 16);
        file.putInt(optional + 112 + 8, sectionAddress).putInt(optional + 112 + 12, 40);
        int header = optional + 240;
        file.putInt(header + 8, section.length).putInt(header + 12, sectionAddress);
        file.putInt(header + 16, section.length).putInt(header + 20, 0x200);
        file.put(0x200, section);
        return file.array();
    }
}
