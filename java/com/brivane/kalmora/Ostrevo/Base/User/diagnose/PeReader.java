package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;

/** Reads the machine, the import directory and the export names of a PE file (a Windows DLL or program). */
final class PeReader {
    private static final int PE32 = 0x10b;
    private static final int PE32_PLUS = 0x20b;
    private static final int EXPORT_DIRECTORY = 0;
    private static final int IMPORT_DIRECTORY = 1;

    private PeReader() {}

    static boolean isPe(ByteBuffer bytes) {
        if (bytes.limit() < 0x40 || bytes.get(0) != 'M' || bytes.get(1) != 'Z') return false;
        long header = bytes.order(ByteOrder.LITTLE_ENDIAN).getInt(0x3c) & 0xffffffffL;
        return header + 4 <= bytes.limit() && bytes.getInt((int) header) == 0x00004550;  // "PE\0\0"
    }

    private record Section(long address, long size, long fileOffset) {}

    static NativeLibraryFile read(Path path, ByteBuffer bytes) {
        return new PeReader.Image(bytes).read(path);
    }

    private static String machineName(int machine) {
        switch (machine) {
            case 0x14c: return "i386";
            case 0x1c4: return "ARM";
            case 0x8664: return "x86-64";
            case 0xaa64: return "AArch64";
            default: return String.format("machine 0x%x", machine);
        }
    }

    private static final class Image {
        private final ByteBuffer bytes;
        private final int machine;
        private final boolean plus;
        private final int directories;
        private final int directoryCount;
        private final List<Section> sections = new ArrayList<>();

        Image(ByteBuffer bytes) {
            this.bytes = bytes.order(ByteOrder.LITTLE_ENDIAN);
            int coff = bytes.getInt(0x3c) + 4;
            machine = ElfReader.u16(bytes, coff);
            int sectionCount = ElfReader.u16(bytes, coff + 2);
            int optionalSize = ElfReader.u16(bytes, coff + 16);
            int optional = coff + 20;
            int magic = ElfReader.u16(bytes, optional);
            if (magic != PE32 && magic != PE32_PLUS) throw new IllegalArgumentException(String.format("magic 0x%x", magic));
            plus = magic == PE32_PLUS;
            directoryCount = bytes.getInt(optional + (plus ? 108 : 92));
            directories = optional + (plus ? 112 : 96);
            for (int i = 0; i < sectionCount; i++) {
                int at = optional + optionalSize + 40 * i;
                long virtualSize = ElfReader.u32(bytes, at + 8);
                long rawSize = ElfReader.u32(bytes, at + 16);
                sections.add(new Section(ElfReader.u32(bytes, at + 12), Math.max(virtualSize, rawSize),
                        ElfReader.u32(bytes, at + 20)));
            }
        }

        NativeLibraryFile read(Path path) {
            NativeLibraryFile file = new NativeLibraryFile(path, NativeLibraryFile.Format.PE, plus ? 64 : 32,
                    machineName(machine));
            long imports = directory(IMPORT_DIRECTORY);
            if (imports != 0) readImports(imports, file);
            long exports = directory(EXPORT_DIRECTORY);
            if (exports != 0) readExports(exports, file.exports);
            return file;
        }

        private long directory(int index) {
            if (index >= directoryCount) return 0;
            return ElfReader.u32(bytes, directories + 8 * index);
        }

        private void readImports(long address, NativeLibraryFile file) {
            for (int at = offset(address); ; at += 20) {
                long names = ElfReader.u32(bytes, at);
                long library = ElfReader.u32(bytes, at + 12);
                long thunks = ElfReader.u32(bytes, at + 16);
                if (library == 0) break;
                String name = string(library);
                file.needed.add(name);
                Set<String> functions = file.importsFrom(name);
                int entrySize = plus ? 8 : 4;
                for (int entry = offset(names != 0 ? names : thunks); ; entry += entrySize) {
                    long value = plus ? bytes.getLong(entry) : ElfReader.u32(bytes, entry);
                    if (value == 0) break;
                    boolean byOrdinal = plus ? value < 0 : (value & 0x80000000L) != 0;
                    functions.add(byOrdinal ? "#" + (value & 0xffff) : string((value & 0x7fffffffL) + 2));
                }
            }
        }

        private void readExports(long address, Set<String> exports) {
            int directory = offset(address);
            long count = ElfReader.u32(bytes, directory + 24);
            int names = offset(ElfReader.u32(bytes, directory + 32));
            for (int i = 0; i < count; i++) exports.add(string(ElfReader.u32(bytes, names + 4 * i)));
        }

        private int offset(long address) {
            for (Section section : sections) {
                if (address >= section.address && address < section.address + section.size) {
                    return Math.toIntExact(section.fileOffset + address - section.address);
                }
            }
            throw new IllegalArgumentException(String.format("address 0x%x in no section", address));
        }

        private String string(long address) {
            return NativeLibraryFile.text(bytes, offset(address), StandardCharsets.ISO_8859_1);
        }
    }
}
