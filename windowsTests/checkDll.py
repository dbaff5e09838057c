"""Checks pelnarZorvaAuth.dll as a Windows JVM and the product's DLLs will
meet it: an x64 image that exports exactly the seven native methods, imports
at load time exactly the product's ten functions from its two DLLs plus
KERNEL32 and the C runtime, and carries the expected version record.

    python3 checkDll.py pelnarZorvaAuth.dll
"""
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


def check(path):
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
        elif dll.lower() not in SYSTEM_IMPORTS and not is_c_runtime(dll.lower()):
            faults.append(f"unexpected import {dll}")
    found = {dll.lower() for dll in imports}
    for dll in list(PRODUCT_IMPORTS) + ["KERNEL32.dll"]:
        if dll not in imports and dll.lower() not in found:
            faults.append(f"missing import {dll}")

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

    for fault in faults:
        print("FAULT: " + fault)
    return not faults


if __name__ == "__main__":
    sys.exit(0 if check(sys.argv[1]) else 1)
