"""Every binary we ship is hardened as cmake/hardening.cmake says.

Linux, from the file and its debug file (<file>.debug):
  hardening-check  every verdict but control flow: stack protector, fortify,
                   read-only relocations, immediate binding, PIE for programs
  control flow     hardening-check looks for the IBT/SHSTK note, which no file
                   linked with this toolchain's crti.o/crtn.o carries; instead
                   each compile unit records -fcf-protection=full (and the
                   other code generation flags, which hardening-check can only
                   call "unknown" without big frames)
  fortify          hardening-check says "no" when every call it knows has a
                   size unknown at compile time (nothing to check then); that
                   verdict is taken only if the debug file shows glibc's
                   fortifying headers in use (which only _FORTIFY_SOURCE includes)
  binding, RELRO   bound at load (BIND_NOW), relocations read-only after it
  stack            not executable (PT_GNU_STACK without X)
Windows, from the DLL: ASLR with 64-bit entropy and DEP, no section both
writable and executable, the stack protector's canary source imported; and
from the bridge's debug file, every entry point calls __stack_chk_fail."""

import re
import struct
import subprocess

import pytest

from build import PATHS, SHIPPED

# Each flag with the prefix of the options that override it: the last of them counts.
CODE_FLAGS = {"-fstack-protector-strong": ("-fstack-protector", "-fno-stack-protector"),
              "-fstack-clash-protection": ("-fstack-clash-protection", "-fno-stack-clash-protection"),
              "-fcf-protection=full": ("-fcf-protection", "-fno-cf-protection")}
FORTIFYING_HEADERS = {f"{name}.h" for name in
                      ("string_fortified", "strings_fortified", "stdio2", "wchar2", "fcntl2", "poll2", "socket2")}
PF_R, PF_W = 0x4, 0x2


def hardening_check(path):
    """hardening-check's verdicts that say no (its verdict is the point: it is called)."""
    result = subprocess.run([PATHS["hardeningCheck"], "--nocfprotection", "--verbose", path],
                            capture_output=True, text=True)
    report = result.stdout + result.stderr
    verdicts = [line.strip() for line in report.splitlines()
                if re.search(r": no", line) and not line.rstrip().endswith("(ignored)")]
    if result.returncode and not verdicts:
        verdicts.append(f"hardening-check failed ({result.returncode}): {report}")
    return verdicts


def elf_hardening_faults(elf, debug_file):
    faults, fortify_unproven = [], False
    for verdict in hardening_check(elf.path):
        if "Fortify Source functions: no, only unprotected functions found" in verdict:
            fortify_unproven = True
        else:
            faults.append(verdict)
    units = debug_file.compile_units()
    producers = sorted({producer for producer, _ in units if producer})
    if not producers:
        faults.append("no compile unit recorded in the debug file")
    for producer in producers:
        options = producer.split()
        for flag, family in CODE_FLAGS.items():
            last = [option for option in options if option.startswith(family)][-1:]
            if last != [flag]:
                faults.append(f"a compile unit without {flag}: {producer}")
    if fortify_unproven and not any(FORTIFYING_HEADERS & set(names) for _, names in units):
        faults.append("Fortify Source functions: no, and no fortifying header in its debug information")
    if not elf.bound_at_load():
        faults.append("not bound at load (BIND_NOW)")
    if not elf.segments("PT_GNU_RELRO"):
        faults.append("no RELRO segment")
    stacks = elf.segments("PT_GNU_STACK")
    if not stacks or stacks[0]["p_flags"] != PF_R | PF_W:
        faults.append("the stack is executable or unmarked")
    return faults


@pytest.mark.linux
@pytest.mark.parametrize("name", SHIPPED)
def test_elf_hardened(binary, name):
    assert elf_hardening_faults(binary(name), binary(name, debug=True)) == []


# The control: the bridge built with the flags it had before the hardening.
@pytest.mark.linux
def test_sees_the_unhardened_bridge(binary):
    faults = "\n".join(elf_hardening_faults(binary("unhardenedBridge"), binary("unhardenedBridge", debug=True)))
    assert "Stack protected: no" in faults
    assert "a compile unit without -fcf-protection=full" in faults


DLL_CHARACTERISTICS = {"DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"}


def pe_hardening_faults(pe):
    faults = [f"not IMAGE_DLLCHARACTERISTICS_{flag}" for flag in sorted(DLL_CHARACTERISTICS - pe.dll_characteristics())]
    faults += [f"section {name} is writable and executable" for name in pe.writable_and_executable()]
    if "advapi32.dll" not in {dll.lower() for dll in pe.imports()}:
        faults.append("no stack protector: the canary's imports from ADVAPI32 are missing")
    return faults


@pytest.mark.windows
@pytest.mark.parametrize("name", SHIPPED)
def test_dll_hardened(binary, name):
    assert pe_hardening_faults(binary(name)) == []


def unprotected_entry_points(dll, debug_file, methods):
    """The entry points that never call __stack_chk_fail directly (E8 rel32)
    between their start and the next function's."""
    symbols = debug_file.code_symbols()
    fail = [address for address, name in symbols.items() if name == "__stack_chk_fail"]
    if not fail:
        return ["no __stack_chk_fail in the debug file's symbols"]
    starts = sorted(symbols)
    unprotected = []
    for method in sorted(methods):
        start = dll.image_base + dll.export_addresses()[method]
        end = min(address for address in starts if address > start)
        code = dll.bytes_at(start - dll.image_base, end - start)
        calls = [start + at + 5 + struct.unpack_from("<i", code, at + 1)[0]
                 for at in range(len(code) - 4) if code[at] == 0xE8]
        if fail[0] not in calls:
            unprotected.append(f"{method} never calls __stack_chk_fail")
    return unprotected


@pytest.mark.windows
def test_every_entry_point_protected(binary, jni_methods):
    assert unprotected_entry_points(binary("bridge"), binary("bridge", debug=True), jni_methods) == []


# The control: a DLL of no code brings no stack protector.
@pytest.mark.windows
def test_sees_no_stack_protector(binary):
    assert pe_hardening_faults(binary("toolchainOnly")) == [
        "no stack protector: the canary's imports from ADVAPI32 are missing"]
