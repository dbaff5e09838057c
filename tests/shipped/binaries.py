"""Facts of the binaries we ship, read from their structures: pyelftools for
ELF, pefile for PE, and the COFF symbol tables (of objects, of a DLL's debug
file) that pefile leaves out, from their bytes. The checks ask a Binary;
none parses a tool's printed text."""

import functools
import pathlib
import re
import struct
import zlib

import pefile
from elftools.elf.elffile import ELFFile
from elftools.elf.sections import NoteSection


def read(path):
    """The ELF or PE file at path, by its magic number."""
    path = pathlib.Path(path)
    with path.open("rb") as file:
        magic = file.read(4)
    if magic == b"\x7fELF":
        return Elf(path)
    if magic[:2] == b"MZ":
        return Pe(path)
    raise ValueError(f"{path}: neither ELF nor PE")


def debug_link(name_and_crc):
    """The file name and CRC-32 of a .gnu_debuglink section's contents."""
    end = name_and_crc.index(b"\0")
    crc_at = (end + 4) & ~3
    (crc,) = struct.unpack_from("<I", name_and_crc, crc_at)
    return name_and_crc[:end].decode(), crc


def file_crc(path):
    """The CRC-32 that a debug link records of its debug file."""
    return zlib.crc32(pathlib.Path(path).read_bytes())


class Elf:
    DF_BIND_NOW = 0x8
    DF_1_NOW = 0x1
    PF_X = 0x1

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self._file = self.path.open("rb")
        self.elf = ELFFile(self._file)

    def section(self, name):
        return self.elf.get_section_by_name(name)

    def section_names(self):
        return [section.name for section in self.elf.iter_sections()]

    def dynamic_tags(self, tag):
        """The values of the dynamic section's entries of one tag: names for
        DT_NEEDED, DT_RUNPATH and DT_RPATH, numbers for the others."""
        dynamic = self.section(".dynamic")
        if dynamic is None:
            return []
        named = {"DT_NEEDED": "needed", "DT_RUNPATH": "runpath", "DT_RPATH": "rpath"}
        return [getattr(entry, named[tag]) if tag in named else entry.entry.d_val
                for entry in dynamic.iter_tags(tag)]

    def needed(self):
        return sorted(self.dynamic_tags("DT_NEEDED"))

    def search_paths(self):
        """The file's own search paths (DT_RUNPATH, DT_RPATH), by tag."""
        return {tag: paths for tag in ("DT_RUNPATH", "DT_RPATH") if (paths := self.dynamic_tags(tag))}

    def bound_at_load(self):
        """Every symbol bound as the file loads (DF_BIND_NOW or DF_1_NOW)."""
        return (any(flags & self.DF_BIND_NOW for flags in self.dynamic_tags("DT_FLAGS"))
                or any(flags & self.DF_1_NOW for flags in self.dynamic_tags("DT_FLAGS_1")))

    def segments(self, kind):
        return [segment for segment in self.elf.iter_segments() if segment["p_type"] == kind]

    def executable_stack(self):
        """True, False, or None where no PT_GNU_STACK marks it."""
        stacks = self.segments("PT_GNU_STACK")
        return bool(stacks[0]["p_flags"] & self.PF_X) if stacks else None

    def symbols(self, table):
        """The named symbols of .dynsym or .symtab (none where it is stripped)."""
        section = self.section(table)
        return [symbol for symbol in section.iter_symbols() if symbol.name] if section else []

    def exports(self):
        """The names of the functions and data the file defines in its dynamic symbol table."""
        return {symbol.name for symbol in self.symbols(".dynsym")
                if symbol["st_shndx"] != "SHN_UNDEF"
                and symbol["st_info"]["type"] not in ("STT_SECTION", "STT_FILE")}

    def defined(self, table):
        return {symbol.name for symbol in self.symbols(table) if symbol["st_shndx"] != "SHN_UNDEF"}

    def version_needs(self):
        """The symbol versions the file needs at load (.gnu.version_r), by library."""
        section = self.section(".gnu.version_r")
        if section is None:
            return {}
        return {needed.name: sorted(version.name for version in versions)
                for needed, versions in section.iter_versions()}

    def build_id(self):
        for section in self.elf.iter_sections():
            if isinstance(section, NoteSection):
                for note in section.iter_notes():
                    if note["n_type"] == "NT_GNU_BUILD_ID":
                        return note["n_desc"]
        return None

    def debug_link(self):
        """(file name, CRC-32) of .gnu_debuglink, or None."""
        section = self.section(".gnu_debuglink")
        return debug_link(section.data()) if section else None

    def notes(self, name):
        """The notes of the note section of that name, as (owner, type, description
        bytes), the type a number (pyelftools names it from the GNU owner's table,
        whoever the owner); [] where there is no such note section."""
        section = self.section(name)
        if section is None or section["sh_type"] != "SHT_NOTE":
            return []
        data, order = section.data(), "<" if self.elf.little_endian else ">"
        alignment = 8 if section["sh_addralign"] == 8 else 4
        padded = lambda size: (size + alignment - 1) // alignment * alignment
        notes, at = [], 0
        while at + 12 <= len(data):
            name_size, description_size, kind = struct.unpack_from(order + "3I", data, at)
            owner_at = at + 12
            description_at = owner_at + padded(name_size)
            owner = data[owner_at:owner_at + name_size].rstrip(b"\0").decode()
            notes.append((owner, kind, data[description_at:description_at + description_size]))
            at = description_at + padded(description_size)
        return notes

    def in_note_segment(self, name):
        """Whether the section of that name lies in a PT_NOTE segment, where
        tools find notes from the program headers alone."""
        section = self.section(name)
        return section is not None and any(
            segment["p_offset"] <= section["sh_offset"]
            and section["sh_offset"] + section["sh_size"] <= segment["p_offset"] + segment["p_filesz"]
            for segment in self.segments("PT_NOTE"))

    def debug_sections(self):
        """The DWARF sections that hold data (a stripped file has none)."""
        return [section.name for section in self.elf.iter_sections()
                if section.name.startswith((".debug_", ".zdebug_")) and section["sh_type"] != "SHT_NOBITS"]

    def load_time_code(self):
        """What the loader runs as the file loads, as the dynamic section and
        the section headers give it: DT_INIT and where it points, the sizes
        of the arrays the loader calls, and of .init and .ctors."""
        init = self.section(".init")
        facts = {}
        for address in self.dynamic_tags("DT_INIT"):
            facts["DT_INIT"] = "the start of .init" if init and address == init["sh_addr"] else hex(address)
        for tag in ("DT_PREINIT_ARRAYSZ", "DT_INIT_ARRAYSZ"):
            for size in self.dynamic_tags(tag):
                facts[tag] = size
        for name in (".init", ".preinit_array", ".init_array", ".ctors"):
            section = self.section(name)
            if section is not None:
                facts[f"{name} bytes"] = section["sh_size"]
        return facts

    def init_array_targets(self):
        """The addresses that .init_array's entries hold once relocated (R_X86_64_RELATIVE)."""
        start = next(iter(self.dynamic_tags("DT_INIT_ARRAY")), None)
        if start is None:
            return []
        end = start + next(iter(self.dynamic_tags("DT_INIT_ARRAYSZ")), 0)
        relocations = self.section(".rela.dyn")
        if relocations is None:
            return []
        return [relocation["r_addend"] for relocation in relocations.iter_relocations()
                if start <= relocation["r_offset"] < end]

    def function_names(self):
        """Address -> name of the functions in .symtab (of a debug file, say)."""
        return {symbol["st_value"]: symbol.name for symbol in self.symbols(".symtab")
                if symbol["st_info"]["type"] == "STT_FUNC"}

    def compile_units(self):
        """Each compile unit of the DWARF data: (producer, the files its line program names)."""
        dwarf = self.elf.get_dwarf_info()
        units = []
        for unit in dwarf.iter_CUs():
            top = unit.get_top_DIE()
            producer = top.attributes.get("DW_AT_producer")
            lines = dwarf.line_program_for_CU(unit)
            files = [entry.name.decode() for entry in lines.header["file_entry"]] if lines else []
            units.append((producer.value.decode() if producer else None, files))
        return units


class Pe:
    IMAGE_SCN_MEM_EXECUTE = 0x20000000
    IMAGE_SCN_MEM_WRITE = 0x80000000

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.pe = pefile.PE(str(self.path), fast_load=True)
        self.pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY[name] for name in (
                "IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_IMPORT",
                "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE",
                "IMAGE_DIRECTORY_ENTRY_DEBUG", "IMAGE_DIRECTORY_ENTRY_TLS")])

    @property
    def machine(self):
        return pefile.MACHINE_TYPE[self.pe.FILE_HEADER.Machine]

    @property
    def image_base(self):
        return self.pe.OPTIONAL_HEADER.ImageBase

    def header_versions(self):
        """The subsystem and operating-system versions the header asks for."""
        header = self.pe.OPTIONAL_HEADER
        return {"subsystem": f"{header.MajorSubsystemVersion}.{header.MinorSubsystemVersion}",
                "operating system": f"{header.MajorOperatingSystemVersion}.{header.MinorOperatingSystemVersion}"}

    def dll_characteristics(self):
        """The flags set, without their IMAGE_DLLCHARACTERISTICS_ prefix."""
        value = self.pe.OPTIONAL_HEADER.DllCharacteristics
        return {name.removeprefix("IMAGE_DLLCHARACTERISTICS_")
                for name, flag in pefile.dll_characteristics if value & flag}

    @functools.cached_property
    def _coff(self):
        return CoffSymbols(self.path.read_bytes(), self.pe.FILE_HEADER.PointerToSymbolTable,
                           self.pe.FILE_HEADER.NumberOfSymbols)

    def sections(self):
        """Name -> pefile section, long names read from the COFF string table."""
        return {self._coff.section_name(section.Name): section for section in self.pe.sections}

    def writable_and_executable(self):
        return [name for name, section in self.sections().items()
                if section.Characteristics & self.IMAGE_SCN_MEM_WRITE
                and section.Characteristics & self.IMAGE_SCN_MEM_EXECUTE]

    def symbol_count(self):
        return self.pe.FILE_HEADER.NumberOfSymbols

    def debug_sections(self):
        return [name for name in self.sections() if name.startswith(".debug")]

    def debug_link(self):
        section = self.sections().get(".gnu_debuglink")
        return debug_link(section.get_data()) if section else None

    def time_stamps(self):
        """Where the file records a time: the file header, the export directory, each debug directory entry."""
        stamps = {"file header": self.pe.FILE_HEADER.TimeDateStamp}
        exports = getattr(self.pe, "DIRECTORY_ENTRY_EXPORT", None)
        if exports is not None:
            stamps["export directory"] = exports.struct.TimeDateStamp
        for index, entry in enumerate(getattr(self.pe, "DIRECTORY_ENTRY_DEBUG", [])):
            stamps[f"debug directory entry {index}"] = entry.struct.TimeDateStamp
        return stamps

    def _export_directory(self):
        return getattr(self.pe, "DIRECTORY_ENTRY_EXPORT", None)

    def exports(self):
        """The exported names; an entry exported by ordinal alone as #<ordinal>."""
        directory = self._export_directory()
        if directory is None:
            return set()
        return {symbol.name.decode() if symbol.name else f"#{symbol.ordinal}" for symbol in directory.symbols}

    def export_count(self):
        """The export directory's number of functions (what GetProcAddress can reach by ordinal)."""
        directory = self._export_directory()
        return directory.struct.NumberOfFunctions if directory else 0

    def export_addresses(self):
        """Exported name -> RVA."""
        directory = self._export_directory()
        return {symbol.name.decode(): symbol.address for symbol in directory.symbols if symbol.name} if directory else {}

    @staticmethod
    def _imported(entries):
        return {entry.dll.decode(): [symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
                                     for symbol in entry.imports] for entry in entries}

    def imports(self):
        """The DLLs imported at load time, each with its functions (#<ordinal> where by number)."""
        return self._imported(getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []))

    def delay_imports(self):
        """The DLLs imported on first call."""
        return self._imported(getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []))

    def tls_callbacks(self):
        """The RVAs the TLS directory lists as callbacks (an array of addresses ending in 0)."""
        tls = getattr(self.pe, "DIRECTORY_ENTRY_TLS", None)
        if tls is None or not tls.struct.AddressOfCallBacks:
            return []
        callbacks = []
        at = tls.struct.AddressOfCallBacks - self.image_base
        while address := self.pe.get_qword_at_rva(at):
            callbacks.append(address - self.image_base)
            at += 8
        return callbacks

    def version_record(self):
        """The VERSIONINFO resource: its fixed file and product versions and its strings, or None."""
        self.pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
        fixed = getattr(self.pe, "VS_FIXEDFILEINFO", None)
        if not fixed:
            return None
        info = fixed[0]

        def version(most, least):
            return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)

        strings = {}
        for file_info in getattr(self.pe, "FileInfo", []):
            for entry in file_info:
                for table in getattr(entry, "StringTable", []):
                    strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
        return {"file version": version(info.FileVersionMS, info.FileVersionLS),
                "product version": version(info.ProductVersionMS, info.ProductVersionLS),
                "strings": strings}

    def bytes_at(self, rva, length):
        return self.pe.get_data(rva, length)

    def code_symbols(self):
        """Address -> name of the symbols in the executable sections of the
        COFF symbol table (a DLL's debug file keeps it), as addresses once loaded."""
        sections = list(self.pe.sections)
        found = {}
        for symbol in self._coff.symbols():
            if 0 < symbol.section <= len(sections) and symbol.storage_class in (CoffSymbols.EXTERNAL, CoffSymbols.STATIC):
                section = sections[symbol.section - 1]
                if section.Characteristics & self.IMAGE_SCN_MEM_EXECUTE:
                    found[self.image_base + section.VirtualAddress + symbol.value] = symbol.name
        return found


class CoffSymbols:
    """The COFF symbol table and string table of an object or an image."""
    EXTERNAL, STATIC = 2, 3
    RECORD = 18

    class Symbol:
        def __init__(self, name, value, section, kind, storage_class):
            self.name, self.value, self.section, self.kind, self.storage_class = (
                name, value, section, kind, storage_class)

    def __init__(self, data, table, count):
        self.data, self.table, self.count = data, table, count
        self.strings = table + count * self.RECORD

    def _string(self, offset):
        start = self.strings + offset
        return self.data[start:self.data.index(b"\0", start)].decode()

    def section_name(self, raw):
        """A section's name; "/<n>" names the string table's entry at n."""
        name = raw.rstrip(b"\0").decode()
        if name.startswith("/") and name[1:].isdigit() and self.table:
            return self._string(int(name[1:]))
        return name

    def symbols(self):
        index = 0
        while index < self.count:
            at = self.table + index * self.RECORD
            raw, value, section, kind, storage_class, aux = struct.unpack_from("<8sIhHBB", self.data, at)
            if raw[:4] == b"\0\0\0\0":
                name = self._string(struct.unpack_from("<I", raw, 4)[0])
            else:
                name = raw.rstrip(b"\0").decode()
            yield self.Symbol(name, value, section, kind, storage_class)
            index += 1 + aux


class CoffObject:
    """A COFF object file (.obj of mingw-w64): its section names and symbols."""
    UNDEFINED = 0

    def __init__(self, path):
        self.path = pathlib.Path(path)
        data = self.path.read_bytes()
        _, sections, _, table, count, optional, _ = struct.unpack_from("<HHIIIHH", data, 0)
        self.coff = CoffSymbols(data, table, count)
        first = 20 + optional
        self.section_names = [self.coff.section_name(data[first + 40 * index:first + 40 * index + 8])
                              for index in range(sections)]

    def symbols(self):
        return list(self.coff.symbols())


_JNI_FUNCTION = re.compile(r"^JNIEXPORT\s+\w+\s+JNICALL\s+(Java_\w+)", re.MULTILINE)


def jni_methods(header_dirs):
    """The native methods that javac's headers in these folders declare, by their JNI names."""
    names = set()
    for folder in header_dirs:
        for header in sorted(pathlib.Path(folder).glob("*.h")):
            names.update(_JNI_FUNCTION.findall(header.read_text()))
    return names
