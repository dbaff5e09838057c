"""Checks pelnarZorvaAuth.dll as a Windows JVM and the product's DLLs will
meet it: an x64 image that exports exactly the seven native methods, imports
at load time exactly the product's ten functions from its two DLLs plus
KERNEL32, the C runtime and the stack protector's canary source, carries
the expected version record, runs nothing of ours when it is loaded, and is
a release DLL: hardened, stripped with a link to its debug file, no build
time in it.

    python3 checkDll.py pelnarZorvaAuth.dll
        [--toolchain-only toolchainOnly.dll --nm x86_64-w64-mingw32-nm
         --objects <the DLL's object files>]   (the part on what runs at load)
    python3 checkDll.py --release <other DLL we ship>...   (the release part)

What runs at load is what the toolchain requires of any DLL it links. The
entry point is mingw-w64's DllMainCRTStartup: on process attach it runs the
C runtime's start-up (_CRT_INIT: pseudo-relocations, atexit table, the
constructors that the runtime libraries bring: libgcc's frame registration,
and with the stack protector libssp's setup of its canary) and the
runtime's two TLS callbacks (__dyn_tls_init, __dyn_tls_dtor), then calls
DllMain, which the runtime itself supplies, returning TRUE, where the DLL
defines none. So the bridge must have as many TLS callbacks as
toolchainOnly.dll, a DLL linked from no code, and none of its own objects
may define DllMain, a TLS callback or a constructor. (The constructors are
checked in the objects only: which of the runtime's come along depends on
what the code uses, so a DLL of no code is no measure of them.)
"""
import argparse
import subprocess
import sys

import pefile

PREFIX = "Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_"
EXPORTS = {PREFIX + m for m in (
    "JNIZorvaInit", "JNIGetVersion", "JNIAuthenticate", "JNIChkToken",
    "JNILogout", "JNIGetAclList", "JNIGetPermissionList")}
PRODUCT_IMPORTS = {
    "kemloSess90x64.dll": {
        "kemloSessInit", "kemloSessGetSrvVersion", "kemloSessLogin",
        "kemloSessFreeToken", "kemloSessCheck", "kemloSessLogout"},
    "kemloAcl90x64.dll": {
        "kemloAclInit", "kemloAclGetAclList", "kemloAclFree", "kemloAclGetAcl"},
}
SYSTEM_IMPORTS = {"kernel32.dll"}
# The stack protector (libssp, linked in) takes its canary from
# CryptGenRandom: without these, no function of the DLL is protected.
CANARY_IMPORTS = {"advapi32.dll": {"CryptAcquireContextA", "CryptGenRandom", "CryptReleaseContext"}}
# ASLR with 64-bit entropy, DEP.
CHARACTERISTICS = {
    "IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA",
    "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"}
VERSION = (8, 0, 0, 0)
STRINGS = {
    "FileDescription": "pelnarZorvaAuth",
    "InternalName": "pelnarZorvaAuth",
    "OriginalFilename": "pelnarZorvaAuth.dll",
    "FileVersion": "8.0.0.0",
    "ProductVersion": "8.0.0.0",
}


def is_c_runtime(dll):
    return dll == "msvcrt.dll" or dll.startswith("api-ms-win-crt-")


def version_of(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def section_name(pe, section):
    """The section's name, a long one ("/4") read from the string table."""
    name = section.Name.rstrip(b"\0").decode()
    if not name.startswith("/"):
        return name
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    start = table + int(name[1:])
    return pe.__data__[start:pe.__data__.find(b"\0", start)].decode()


def release_faults(pe, path):
    """Hardened, stripped with a debug link, and no time of the build."""
    faults = []
    flags = {name for name, value in pefile.dll_characteristics
             if pe.OPTIONAL_HEADER.DllCharacteristics & value}
    for missing in sorted(CHARACTERISTICS - flags):
        faults.append(f"not {missing}")
    write_execute = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"] | \
        pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
    names = [section_name(pe, s) for s in pe.sections]
    print("sections: " + " ".join(names))
    for name, section in zip(names, pe.sections):
        if section.Characteristics & write_execute == write_execute:
            faults.append(f"section {name} is writable and executable")

    if pe.FILE_HEADER.NumberOfSymbols:
        faults.append(f"not stripped: {pe.FILE_HEADER.NumberOfSymbols} symbols")
    for name in names:
        if name.startswith(".debug"):
            faults.append(f"not stripped: section {name}")
    debug_link = f"{path.rsplit('/', 1)[-1]}.debug".encode()
    links = [s.get_data() for name, s in zip(names, pe.sections) if name == ".gnu_debuglink"]
    if not links or not links[0].startswith(debug_link + b"\0"):
        faults.append(f"no debug link to {debug_link.decode()}")

    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DEBUG"]])
    stamps = {"header": pe.FILE_HEADER.TimeDateStamp}
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        stamps["export directory"] = pe.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp
    for i, entry in enumerate(getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])):
        stamps[f"debug directory entry {i}"] = entry.struct.TimeDateStamp
    for where, stamp in stamps.items():
        if stamp:
            faults.append(f"time stamp {stamp:#x} in the {where}")
    return faults


def tls_callbacks(pe):
    """The callbacks that the TLS directory lists, by RVA."""
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]])
    if not hasattr(pe, "DIRECTORY_ENTRY_TLS"):
        return []
    base = pe.OPTIONAL_HEADER.ImageBase
    callbacks = []
    at = pe.DIRECTORY_ENTRY_TLS.struct.AddressOfCallBacks - base
    while pe.get_qword_at_rva(at):
        callbacks.append(pe.get_qword_at_rva(at) - base)
        at += 8
    return callbacks


# Symbols and sections by which an object brings code to run at load.
LOAD_TIME_SYMBOLS = {"DllMain", "DllEntryPoint", "DllMainCRTStartup", "_CRT_INIT", "JNI_OnLoad", "JNI_OnUnload"}
LOAD_TIME_SECTIONS = (".ctors", ".init_array", ".CRT$X")


def load_time_code_of_objects(nm, objects):
    """What our own objects define to run at load, as nm sees them."""
    found = []
    for obj in objects:
        listing = subprocess.run([nm, "-a", obj], check=True, capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) < 3:
                continue
            name = fields[2]
            if name in LOAD_TIME_SYMBOLS and fields[1] not in "Uw" or name.startswith(LOAD_TIME_SECTIONS):
                found.append(f"{obj}: {name}")
    return found


def check_load_time_code(pe, toolchain_only, nm, objects):
    faults = []
    reference = pefile.PE(toolchain_only)
    ours, theirs = tls_callbacks(pe), tls_callbacks(reference)
    print(f"TLS callbacks: {len(ours)}, the toolchain's {len(theirs)}")
    if len(ours) != len(theirs):
        faults.append(f"{len(ours)} TLS callbacks, where the toolchain alone brings {len(theirs)}")
    for found in load_time_code_of_objects(nm, objects):
        faults.append(f"run at load: {found}")
    return faults


def check(path, toolchain_only, nm, objects):
    faults = []
    pe = pefile.PE(path)

    machine = pe.FILE_HEADER.Machine
    if machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append(f"machine {machine:#x}, not x64")

    exports = pe.DIRECTORY_ENTRY_EXPORT.symbols if hasattr(pe, "DIRECTORY_ENTRY_EXPORT") else []
    names = {e.name.decode() for e in exports if e.name}
    print("exports:")
    for name in sorted(names):
        print("  " + name)
    if names != EXPORTS or len(exports) != len(EXPORTS):
        faults.append(f"exports differ: missing {sorted(EXPORTS - names)}, "
                      f"unexpected {sorted(names - EXPORTS)}, {len(exports)} entries")

    imports = {}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        imports[dll] = {i.name.decode() if i.name else f"#{i.ordinal}" for i in entry.imports}
    if hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"):
        faults.append("delay-load imports present: the product DLLs must be load-time imports")
    print("imports:")
    for dll in sorted(imports, key=str.lower):
        print(f"  {dll}: {len(imports[dll])} functions")
    for dll, functions in imports.items():
        if dll in PRODUCT_IMPORTS:
            if functions != PRODUCT_IMPORTS[dll]:
                faults.append(f"{dll}: imports {sorted(functions)}")
        elif dll.lower() in CANARY_IMPORTS:
            if functions != CANARY_IMPORTS[dll.lower()]:
                faults.append(f"{dll}: imports {sorted(functions)}")
        elif dll.lower() not in SYSTEM_IMPORTS and not is_c_runtime(dll.lower()):
            faults.append(f"unexpected import {dll}")
    found = {dll.lower() for dll in imports}
    for dll in list(PRODUCT_IMPORTS) + ["KERNEL32.dll"]:
        if dll not in imports and dll.lower() not in found:
            faults.append(f"missing import {dll}")
    if not CANARY_IMPORTS.keys() <= found:
        faults.append("no stack protector: the canary's imports from ADVAPI32 are missing")
    faults += release_faults(pe, path)

    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        faults.append("no version record")
    else:
        fixed = pe.VS_FIXEDFILEINFO[0]
        file_version = version_of(fixed.FileVersionMS, fixed.FileVersionLS)
        product_version = version_of(fixed.ProductVersionMS, fixed.ProductVersionLS)
        print(f"version: file {file_version}, product {product_version}")
        if file_version != VERSION or product_version != VERSION:
            faults.append(f"version numbers {file_version} / {product_version}")
        strings = {}
        for info in pe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        for key in sorted(strings):
            print(f"  {key}: {strings[key]}")
        for key, expected in STRINGS.items():
            if strings.get(key) != expected:
                faults.append(f"{key} is {strings.get(key)!r}, not {expected!r}")
        for key in ("CompanyName", "ProductName"):
            if not strings.get(key):
                faults.append(f"{key} missing")

    if toolchain_only:
        faults += check_load_time_code(pe, toolchain_only, nm, objects)

    for fault in faults:
        print("FAULT: " + fault)
    return not faults


def check_release(path):
    pe = pefile.PE(path)
    faults = release_faults(pe, path)
    if not any(e.dll.decode().lower() in CANARY_IMPORTS for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])):
        faults.append("no stack protector: the canary's imports from ADVAPI32 are missing")
    for fault in faults:
        print(f"FAULT: {path}: {fault}")
    return not faults


if __name__ == "__main__":
    arguments = argparse.ArgumentParser()
    arguments.add_argument("dll", nargs="+")
    # Only the release part, of each DLL given.
    arguments.add_argument("--release", action="store_true")
    # The part on what runs at load, which needs all three.
    arguments.add_argument("--toolchain-only")
    arguments.add_argument("--nm")
    arguments.add_argument("--objects", nargs="+")
    given = arguments.parse_args()
    if given.release:
        sys.exit(0 if all([check_release(path) for path in given.dll]) else 1)
    if len(given.dll) != 1:
        arguments.error("one DLL, or --release")
    if not (bool(given.toolchain_only) == bool(given.nm) == bool(given.objects)):
        arguments.error("--toolchain-only, --nm and --objects go together")
    sys.exit(0 if check(given.dll[0], given.toolchain_only, given.nm, given.objects) else 1)
