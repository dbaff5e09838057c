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
}
