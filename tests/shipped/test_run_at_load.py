"""Loading the bridge runs nothing of ours: no JNI_OnLoad or JNI_OnUnload
(the JVM calls them when it finds them), and no start-up code beyond what
the toolchain links into any library (toolchainOnly, a library linked from no
code at all).

On Windows the entry point is mingw-w64's DllMainCRTStartup: on process
attach it runs the C runtime's start-up (pseudo-relocations, the atexit
table, the constructors the runtime libraries bring) and the runtime's two
TLS callbacks, then the DllMain that the runtime supplies where the DLL
defines none. So the bridge has as many TLS callbacks as toolchainOnly.dll,
and none of its own objects defines DllMain, a TLS callback or a
constructor. (Constructors are looked for in the objects: which of the
runtime's come along depends on what the code uses, so a DLL of no code is
no measure of them.)"""

import re

import pytest

from binaries import CoffObject
from build import BRIDGES, PATHS

HOOK = re.compile(r"JNI_On(Load|Unload)")


def hooks(elf, debug_file):
    """JNI_OnLoad and kin among the exports, or in the full symbol table
    (kept in the debug file): one hidden by the version script is still a
    definition of ours, an exports.map line away from running."""
    found = [f"{name} exported" for name in sorted(elf.defined(".dynsym")) if HOOK.search(name)]
    return found + [f"{name} defined" for name in sorted(debug_file.defined(".symtab")) if HOOK.search(name)]


def elf_load_time_faults(elf, debug_file, toolchain):
    ours, theirs = elf.load_time_code(), toolchain.load_time_code()
    if ours == theirs:
        return []
    names = debug_file.function_names() if debug_file else {}
    functions = [names.get(address, hex(address)) for address in elf.init_array_targets()]
    return [f"runs code of its own at load: {ours}, .init_array calls {functions}; the toolchain's alone: {theirs}"]


@pytest.mark.linux
def test_no_jni_hooks(binary):
    assert hooks(binary("bridge"), binary("bridge", debug=True)) == []


@pytest.mark.linux
def test_no_start_up_code_of_its_own(binary):
    assert elf_load_time_faults(binary("bridge"), binary("bridge", debug=True), binary("toolchainOnly")) == []


# The control: a library with a constructor (the planted session library's marker).
@pytest.mark.linux
def test_sees_a_constructor(binary):
    faults = elf_load_time_faults(binary("plantedSessionLibrary"), None, binary("toolchainOnly"))
    assert len(faults) == 1 and "'.init_array bytes': 16" in faults[0]


LOAD_TIME_SYMBOLS = {"DllMain", "DllEntryPoint", "DllMainCRTStartup", "_CRT_INIT", "JNI_OnLoad", "JNI_OnUnload"}
LOAD_TIME_SECTIONS = re.compile(r"^(\.ctors|\.init_array|\.CRT\$X)")


def objects_load_time_code(objects):
    """What the objects define to run at load: the entry points and hooks
    (defined, not merely referenced), the sections of constructors and TLS callbacks."""
    found = []
    for path in objects:
        coff = CoffObject(path)
        for symbol in coff.symbols():
            if symbol.name in LOAD_TIME_SYMBOLS and symbol.section != CoffObject.UNDEFINED:
                found.append(f"{coff.path.name}: {symbol.name}")
        found += [f"{coff.path.name}: section {name}" for name in coff.section_names if LOAD_TIME_SECTIONS.match(name)]
    return found


@pytest.mark.windows
@pytest.mark.parametrize("name", BRIDGES)
def test_tls_callbacks_are_the_runtimes(binary, name):
    assert len(binary(name).tls_callbacks()) == len(binary("toolchainOnly").tls_callbacks())


@pytest.mark.windows
def test_objects_define_nothing_run_at_load():
    assert objects_load_time_code(PATHS["bridgeObjects"]) == []


# The control: the planted session library defines DllMain.
@pytest.mark.windows
def test_sees_a_dll_main():
    assert [fault.split(": ")[1] for fault in objects_load_time_code(PATHS["plantedSessionLibraryObjects"])] == [
        "DllMain"]
