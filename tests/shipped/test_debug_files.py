"""Every binary we ship is stripped, its debug file apart (<file>.debug) and
linked from it: the debug link names the file and its CRC, and on Linux the
build IDs agree. From the stripped file and its debug file alone, as from a
crash in the field, the debugger finds a bridge function's source line (the
debugger's verdict is the point: gdb and addr2line are called); without the
debug file, or with another build's, it finds none."""

import os
import shutil
import subprocess

import pytest

import binaries
from build import PATHS, SHIPPED

LOOKED_UP = "Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIAuthenticate"
DEBUG_FILE_OF = {"signedBridge": "bridge"}  # signing leaves the debug file as it was


def link_faults(shipped, debug_path):
    faults = [f"not stripped: {name}" for name in shipped.debug_sections()]
    link = shipped.debug_link()
    expected = (os.path.basename(shipped.path) + ".debug", binaries.file_crc(debug_path))
    if link != expected:
        faults.append(f"debug link {link}, not {expected}")
    return faults


@pytest.mark.linux
@pytest.mark.parametrize("name", SHIPPED)
def test_elf_stripped_with_a_debug_link(binary, name):
    shipped, debug_file = binary(name), binary(name, debug=True)
    faults = link_faults(shipped, debug_file.path)
    if shipped.symbols(".symtab"):
        faults.append("not stripped: .symtab")
    if not shipped.build_id() or shipped.build_id() != debug_file.build_id():
        faults.append(f"build ID {shipped.build_id()}, its debug file's {debug_file.build_id()}")
    assert faults == []


@pytest.mark.windows
@pytest.mark.parametrize("name", SHIPPED)
def test_dll_stripped_with_a_debug_link(binary, name):
    shipped = binary(name)
    faults = link_faults(shipped, PATHS[DEBUG_FILE_OF.get(name, name)] + ".debug")
    if shipped.symbol_count():
        faults.append(f"not stripped: {shipped.symbol_count()} symbols")
    assert faults == []


def source_lines(source, function):
    """The line of the function's definition, and of the opening brace of its body."""
    lines = source.read_text().splitlines()
    definition = next(number for number, line in enumerate(lines, 1) if f"{function}(" in line)
    body = next(number for number, line in enumerate(lines[definition - 1:], definition) if "{" in line)
    return definition, body


def gdb_source_line(tmp_path, lookup, debug_file):
    """What gdb answers for the function's line from a copy of the library in
    a folder of its own, the debug file offered by build ID (under a
    debug-file-directory, as the debug packages install it) or by debug link
    (beside the library), or not at all."""
    bridge = binaries.read(PATHS["bridge"])
    library, debug_root = tmp_path / "lib", tmp_path / "debug"
    library.mkdir()
    debug_root.mkdir()
    copy = library / os.path.basename(PATHS["bridge"])
    shutil.copy(PATHS["bridge"], copy)
    if debug_file and lookup == "buildId":
        build_id = bridge.build_id()
        (debug_root / ".build-id" / build_id[:2]).mkdir(parents=True)
        shutil.copy(debug_file, debug_root / ".build-id" / build_id[:2] / f"{build_id[2:]}.debug")
    elif debug_file:
        shutil.copy(debug_file, library / (copy.name + ".debug"))
    result = subprocess.run([PATHS["gdb"], "-batch", "-nx", "-iex", f"set debug-file-directory {debug_root}",
                             "-ex", f"info line {LOOKED_UP}", copy], capture_output=True, text=True, check=True)
    return result.stdout + result.stderr


def gdb_finds(answer, source, lines):
    return any(f'Line {line} of "' in answer and f'{source.name}" starts at address' in answer
               and f"<{LOOKED_UP}(JNIEnv" in answer for line in lines)


DEBUG_FILES = {
    "own": lambda: PATHS["bridge"] + ".debug",
    # The controls: none, and the debug file of another build (the unhardened bridge's).
    "noDebugFile": lambda: None,
    "otherBuildsDebugFile": lambda: PATHS["unhardenedBridge"] + ".debug",
}


@pytest.mark.linux
@pytest.mark.parametrize("lookup", ["buildId", "debuglink"])
@pytest.mark.parametrize("offered, found", [
    pytest.param("own", True, id="gdb-own"),
    pytest.param("noDebugFile", False, id="gdb-control-noDebugFile"),
    pytest.param("otherBuildsDebugFile", False, id="gdb-control-otherBuildsDebugFile"),
])
def test_gdb_finds_the_source_line(tmp_path, bridge_source, offered, found, lookup):
    answer = gdb_source_line(tmp_path, lookup, DEBUG_FILES[offered]())
    assert gdb_finds(answer, bridge_source, source_lines(bridge_source, LOOKED_UP)) == found, answer


def addr2line(dll, address):
    result = subprocess.run([PATHS["addr2line"], "-f", "-e", dll, hex(address)], capture_output=True, text=True,
                            check=True)
    return result.stdout.strip()


@pytest.mark.windows
def test_addr2line_finds_the_source_line(binary, bridge_source):
    dll = binary("bridge")
    answer = addr2line(dll.path, dll.image_base + dll.export_addresses()[LOOKED_UP])
    function, _, where = answer.partition("\n")
    path, _, line = where.rpartition(":")
    _, body = source_lines(bridge_source, LOOKED_UP)
    assert (function, line) == (LOOKED_UP, str(body)), answer
    assert path.endswith("/pelnarZorvaAuth/" + bridge_source.name), answer
    # The debug file names neither folder of this machine.
    assert PATHS["sourceDir"] not in path and PATHS["buildDir"] not in path, answer


# The control: the DLL alone, without its debug file, tells nothing.
@pytest.mark.windows
def test_addr2line_finds_nothing_without_the_debug_file(binary, tmp_path):
    dll = binary("bridge")
    alone = tmp_path / dll.path.name
    shutil.copy(dll.path, alone)
    assert addr2line(alone, dll.image_base + dll.export_addresses()[LOOKED_UP]) == "??\n??:0"
