package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;

import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;

/**
 * Reads the machine, the import directory, the export names and the version record's product version of a PE file
 * (a Windows DLL or program). The
 * headers, the section table and each section's bytes must lie inside the file; every directory is read within the
 * section that holds it.
 */
final class PeReader {
    private static final int PE32 = 0x10b;
    private static final int PE32_PLUS = 0x20b;
    private static final int EXPORT_DIRECTORY = 0;
    private static final int IMPORT_DIRECTORY = 1;
    private static final int RESOURCE_DIRECTORY = 2;
    private static final int RT_VERSION = 16;
    private static final long FIXED_FILE_INFO_SIGNATURE = 0xfeef04bdL;
    private static final String VERSION_INFO_KEY = "VS_VERSION_INFO";
    /** The loader's own limit of sections, the number of data directories there are, and caps above real DLLs'. */
    private static final int MAXIMUM_SECTIONS = 96;
    private static final int DIRECTORIES = 16;
    private static final int MAXIMUM_IMPORTED_DLLS = 1024;
    private static final int MAXIMUM_FUNCTIONS = 1 << 16;

    private PeReader() {}

    static boolean isPe(LibraryBytes bytes) {
        if (bytes.size() < 0x40 || bytes.u8(0) != 'M' || bytes.u8(1) != 'Z') return false;
        long header = bytes.order(ByteOrder.LITTLE_ENDIAN).u32(0x3c);
        return header + 4 <= bytes.size() && bytes.s32(header) == 0x00004550;  // "PE\0\0"
    }

    private record Section(long address, long size, long fileOffset) {
        boolean holds(long at) {
            return at >= address && at - address < size;
        }
    }

    /** Format, word size and machine: the COFF header and the optional header's magic. */
    static NativeLibraryFile identity(Path path, LibraryBytes bytes) {
        long coff = bytes.u32(0x3c) + 4;
        bytes.table("the COFF header", coff, 24);
        int magic = bytes.u16(coff + 20);
        if (magic != PE32 && magic != PE32_PLUS) throw new LibraryBytes.Malformed(String.format("magic 0x%x", magic));
        return new NativeLibraryFile(path, NativeLibraryFile.Format.PE, magic == PE32_PLUS ? 64 : 32,
                machineName(bytes.u16(coff)));
    }

    static NativeLibraryFile read(NativeLibraryFile file, LibraryBytes bytes) {
        new PeReader.Image(bytes, file.bits == 64).readInto(file);
        return file;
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
        private final LibraryBytes bytes;
        private final boolean plus;
        private final long directories;
        private final long directoryCount;
        private final List<Section> sections = new ArrayList<>();

        Image(LibraryBytes bytes, boolean plus) {
            this.bytes = bytes;
            this.plus = plus;
            long coff = bytes.u32(0x3c) + 4;
            int sectionCount = bytes.u16(coff + 2);
            int optionalSize = bytes.u16(coff + 16);
            long optional = coff + 20;
            bytes.table("the optional header", optional, optionalSize);
            int directoriesAt = plus ? 112 : 96;
            if (optionalSize < directoriesAt) throw new LibraryBytes.Malformed("an optional header of " + optionalSize + " bytes");
            directoryCount = Math.min(bytes.u32(optional + directoriesAt - 4), (optionalSize - directoriesAt) / 8);
            directories = optional + directoriesAt;
            LibraryBytes.count("sections", sectionCount, MAXIMUM_SECTIONS);
            long table = optional + optionalSize;
            bytes.table("the section table", table, 40L * sectionCount);
            for (int i = 0; i < sectionCount; i++) {
                long at = table + 40L * i;
                long rawSize = bytes.u32(at + 16);
                long fileOffset = bytes.u32(at + 20);
                bytes.table("section " + i, fileOffset, rawSize);
                // Past its raw data a section is zeros in memory: only the raw bytes are read from the file.
                sections.add(new Section(bytes.u32(at + 12), Math.min(bytes.u32(at + 8), rawSize), fileOffset));
            }
        }

        void readInto(NativeLibraryFile file) {
            long imports = directory(IMPORT_DIRECTORY);
            if (imports != 0) readImports(imports, file);
            long exports = directory(EXPORT_DIRECTORY);
            if (exports != 0) readExports(exports, file.exports);
            long resources = directory(RESOURCE_DIRECTORY);
            if (resources != 0) file.productVersion = productVersion(resources);
        }

        /**
         * The product version of the version resource: the resource tree's RT_VERSION entry, its first name and
         * language, then VS_VERSIONINFO's fixed part. No loader reads it, so one that does not hold is none (null)
         * and leaves the file readable.
         */
        private String productVersion(long resources) {
            try {
                Section section = section(resources);
                long names = subdirectory(section, resources, resources, RT_VERSION);
                if (names < 0) return null;
                long languages = subdirectory(section, resources, names, -1);
                if (languages < 0) return null;
                long entry = entry(section, languages, -1);
                if (entry < 0 || (entry & 0x80000000L) != 0) return null;
                long data = offset(section, resources + entry, 16);
                long address = bytes.u32(data);
                long info = offset(section(address), address, 40 + 52);
                for (int i = 0; i < VERSION_INFO_KEY.length(); i++) {
                    if (bytes.u16(info + 6 + 2L * i) != VERSION_INFO_KEY.charAt(i)) return null;
                }
                long fixed = info + 40;  // after the header, the key, its NUL and the padding to 32 bits
                if (bytes.u16(info + 2) < 52 || bytes.u32(fixed) != FIXED_FILE_INFO_SIGNATURE) return null;
                long high = bytes.u32(fixed + 16);
                long low = bytes.u32(fixed + 20);
                return (high >>> 16) + "." + (high & 0xffff) + "." + (low >>> 16) + "." + (low & 0xffff);
            } catch (LibraryBytes.Malformed e) {
                return null;
            }
        }

        /** The subdirectory that this directory's entry of this ID (-1: its first entry) leads to, or -1. */
        private long subdirectory(Section section, long resources, long directory, int id) {
            long entry = entry(section, directory, id);
            if (entry < 0 || (entry & 0x80000000L) == 0) return -1;
            return resources + (entry & 0x7fffffffL);
        }

        /** The offset field of a resource directory's entry of this ID (-1: its first entry), or -1 if none. */
        private long entry(Section section, long directory, int id) {
            long at = offset(section, directory, 16);
            int named = bytes.u16(at + 12);
            int count = named + bytes.u16(at + 14);
            offset(section, directory + 16, 8L * count);
            for (int i = id < 0 ? 0 : named; i < count; i++) {
                long entry = at + 16 + 8L * i;
                if (id < 0 || bytes.u32(entry) == id) return bytes.u32(entry + 4);
            }
            return -1;
        }

        private long directory(int index) {
            if (index >= Math.min(directoryCount, DIRECTORIES)) return 0;
            return bytes.u32(directories + 8L * index);
        }

        private void readImports(long address, NativeLibraryFile file) {
            Section section = section(address);
            for (long descriptor = address; ; descriptor += 20) {
                long at = offset(section, descriptor, 20);
                long names = bytes.u32(at);
                long library = bytes.u32(at + 12);
                long thunks = bytes.u32(at + 16);
                if (library == 0) break;
                String name = string(library);
                file.needed.add(name);
                LibraryBytes.count("imported DLLs", file.needed.size(), MAXIMUM_IMPORTED_DLLS);
                Set<String> functions = file.importsFrom(name);
                int entrySize = plus ? 8 : 4;
                long list = names != 0 ? names : thunks;
                Section listSection = section(list);
                for (int count = 1; ; count++) {
                    LibraryBytes.count("functions imported from " + name, count, MAXIMUM_FUNCTIONS);
                    long entry = offset(listSection, list + (long) (count - 1) * entrySize, entrySize);
                    long value = plus ? bytes.s64(entry) : bytes.u32(entry);
                    if (value == 0) break;
                    boolean byOrdinal = plus ? value < 0 : (value & 0x80000000L) != 0;
                    functions.add(byOrdinal ? "#" + (value & 0xffff) : string((value & 0x7fffffffL) + 2));
                }
            }
        }

        private void readExports(long address, Set<String> exports) {
            Section section = section(address);
            long directory = offset(section, address, 40);
            long count = bytes.u32(directory + 24);
            LibraryBytes.count("exported names", count, MAXIMUM_FUNCTIONS);
            long namesAddress = bytes.u32(directory + 32);
            if (count == 0) return;
            long names = offset(section(namesAddress), namesAddress, 4 * count);
            for (int i = 0; i < count; i++) exports.add(string(bytes.u32(names + 4L * i)));
        }

        private Section section(long address) {
            for (Section section : sections) {
                if (section.holds(address)) return section;
            }
            throw new LibraryBytes.Malformed(String.format("address 0x%x in no section", address));
        }

        /** The file offset of length bytes at this address, all of them inside the section. */
        private long offset(Section section, long address, long length) {
            if (!section.holds(address) || length > section.size - (address - section.address)) {
                throw new LibraryBytes.Malformed(String.format("%d bytes at 0x%x run past their section", length, address));
            }
            return section.fileOffset + address - section.address;
        }

        private String string(long address) {
            Section section = section(address);
            return bytes.text(offset(section, address, 1), section.fileOffset + section.size);
        }
    }
}
