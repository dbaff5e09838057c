"""Checks what the debug file apart from the shipped, stripped
pelnarZorvaAuth.dll gives: the binutils of the cross toolchain, following
the DLL's debug link, find an entry point's source file and line (a path
that names neither the source folder nor the build folder of this machine),
and nothing of it without the debug file; and its symbols show every entry
point calling the stack protector's __stack_chk_fail.

    python3 checkDebugFile.py <binutils prefix> <source folder> <build folder> <pelnarZorvaAuth.dll>

e.g. the prefix /usr/bin/x86_64-w64-mingw32-.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pefile

PREFIX = "Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_"
METHODS = ("JNIZorvaInit", "JNIGetVersion", "JNIAuthenticate", "JNIChkToken",
           "JNILogout", "JNIGetAclList", "JNIGetPermissionList")
LOOKED_UP = "JNIAuthenticate"
SOURCE = "pelnarZorvaAuth/PelnarZorvaAuth.cpp"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def body_line(source, function):
    """The line of the opening brace of the function's definition."""
    with open(source) as file:
        lines = file.read().splitlines()
    start = next(i for i, line in enumerate(lines) if function + "(" in line)
    return next(i for i in range(start, len(lines)) if "{" in lines[i]) + 1


def export_addresses(dll):
    pe = pefile.PE(dll)
    base = pe.OPTIONAL_HEADER.ImageBase
    return {e.name.decode(): base + e.address for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}


def source_line_faults(binutils, source_dir, build_dir, dll, address):
    faults = []
    function = PREFIX + LOOKED_UP
    line = body_line(os.path.join(source_dir, SOURCE), function)
    found = run(binutils + "addr2line", "-f", "-e", dll, hex(address)).split()
    print(f"addr2line {hex(address)}: {' '.join(found)}")
    where = found[1].rpartition(":") if len(found) == 2 else ("", "", "")
    if found[:1] != [function] or not where[0].endswith("/" + SOURCE) or where[2] != str(line):
        faults.append(f"addr2line finds {found}, not {function} at .../{SOURCE}:{line}")
    for folder in (source_dir, build_dir):
        if folder in where[0]:
            faults.append(f"the debug file names this machine's folder {folder}")
    with tempfile.TemporaryDirectory() as alone:
        copy = shutil.copy(dll, alone)
        found = run(binutils + "addr2line", "-f", "-e", copy, hex(address)).split()
        print(f"without the debug file: {' '.join(found)}")
        if found != ["??", "??:0"]:
            faults.append(f"the DLL alone tells {found}: it is not stripped")
    return faults


def stack_protector_faults(binutils, dll, exports):
    faults = []
    symbols = {}
    for line in run(binutils + "nm", dll + ".debug").splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt":
            symbols[fields[2]] = int(fields[0], 16)
    fail = symbols.get("__stack_chk_fail")
    if fail is None:
        return ["no __stack_chk_fail in the debug file's symbols"]
    starts = sorted(set(symbols.values()))
    for method in METHODS:
        start = exports[PREFIX + method]
        end = next(a for a in starts if a > start)
        code = run(binutils + "objdump", "-d", f"--start-address={start:#x}", f"--stop-address={end:#x}", dll)
        calls = re.findall(r"\scall\s+0x([0-9a-f]+)\s*$", code, re.MULTILINE)
        print(f"{method}: {len(calls)} direct calls, {sum(int(c, 16) == fail for c in calls)} to __stack_chk_fail")
        if fail not in (int(c, 16) for c in calls):
            faults.append(f"{method} is not protected: it never calls __stack_chk_fail")
    return faults


def check(binutils, source_dir, build_dir, dll):
    if not os.path.exists(dll + ".debug"):
        print(f"FAULT: no {dll}.debug")
        return False
    exports = export_addresses(dll)
    faults = source_line_faults(binutils, source_dir, build_dir, dll, exports[PREFIX + LOOKED_UP])
    faults += stack_protector_faults(binutils, dll, exports)
    for fault in faults:
        print("FAULT: " + fault)
    return not faults


if __name__ == "__main__":
    sys.exit(0 if check(*sys.argv[1:5]) else 1)
