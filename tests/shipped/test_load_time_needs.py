"""What the bridge needs as it loads: on Linux exactly the two client
libraries and the C library, found where the system's loader looks and
nowhere else (no search path of its own); on Windows the product's ten
functions from its two DLLs as load-time imports, the stack protector's
canary source, KERNEL32 and the C runtime, nothing else; and under wine, the
bridge loads only where both product DLLs are found."""

import os
import shutil
import subprocess

import pytest

from build import BRIDGES, PATHS

NEEDED = ["libc.so.6", "libkemloAcl90x64.so", "libkemloSess90x64.so"]

PRODUCT_IMPORTS = {
    "kemlosess90x64.dll": {"kemloSessInit", "kemloSessGetSrvVersion", "kemloSessLogin", "kemloSessFreeToken",
                           "kemloSessCheck", "kemloSessLogout"},
    "kemloacl90x64.dll": {"kemloAclInit", "kemloAclGetAclList", "kemloAclFree", "kemloAclGetAcl"},
    # The stack protector (libssp, linked in) takes its canary from
    # CryptGenRandom: without these, no function of the DLL is protected.
    "advapi32.dll": {"CryptAcquireContextA", "CryptGenRandom", "CryptReleaseContext"},
}
REQUIRED = {"kemlosess90x64.dll", "kemloacl90x64.dll", "kernel32.dll"}


def system_dll(name):
    return name in ("kernel32.dll", "msvcrt.dll") or name.startswith("api-ms-win-crt-")


def elf_faults(elf):
    faults = []
    if elf.needed() != NEEDED:
        faults.append(f"needs {elf.needed()}, not {NEEDED}")
    faults += [f"{tag} {paths}: a search path of its own" for tag, paths in elf.search_paths().items()]
    return faults


def pe_faults(pe):
    imports = {dll.lower(): set(functions) for dll, functions in pe.imports().items()}
    faults = [f"missing import {dll}" for dll in sorted(REQUIRED - imports.keys())]
    for dll, functions in sorted(imports.items()):
        if dll in PRODUCT_IMPORTS:
            if functions != PRODUCT_IMPORTS[dll]:
                faults.append(f"{dll}: imports {sorted(functions)}, not {sorted(PRODUCT_IMPORTS[dll])}")
        elif not system_dll(dll):
            faults.append(f"unexpected import {dll}")
    if pe.delay_imports():
        faults.append(f"delay-load imports {sorted(pe.delay_imports())}: the product DLLs must be load-time imports")
    return faults


@pytest.mark.linux
def test_needs_the_client_libraries_found_by_the_system(binary):
    assert elf_faults(binary("bridge")) == []


@pytest.mark.windows
@pytest.mark.parametrize("name", BRIDGES)
def test_imports_the_product_functions_at_load(binary, name):
    assert pe_faults(binary(name)) == []


# The controls: a library of no code needs none of it.
@pytest.mark.linux
def test_sees_other_needs(binary):
    assert elf_faults(binary("toolchainOnly")) == [f"needs [], not {NEEDED}"]


@pytest.mark.windows
def test_sees_missing_imports(binary):
    faults = pe_faults(binary("toolchainOnly"))
    assert [fault for fault in faults if fault.startswith("missing")] == [
        "missing import kemloacl90x64.dll", "missing import kemlosess90x64.dll"]


# Under wine: the loader and the bridge copied into a folder of their own,
# some product DLLs beside them or on wine's PATH; the working folder and
# PATH hold no DLL unless the case puts them there.
LOADED, MISSING = "loaded", "not loaded: error 126"  # ERROR_MOD_NOT_FOUND
PRODUCT = ["standInSess", "standInAcl", "standInScript"]  # the script: what the stand-ins themselves need


@pytest.mark.windows
@pytest.mark.parametrize("beside, on_path, expected", [
    pytest.param([], [], MISSING, id="wine-bridgeAlone"),
    pytest.param(["standInSess", "standInScript"], [], MISSING, id="wine-withoutAclLibrary"),
    pytest.param(["standInAcl", "standInScript"], [], MISSING, id="wine-withoutSessionLibrary"),
    pytest.param(PRODUCT, [], LOADED, id="wine-bothBeside"),
    pytest.param([], PRODUCT, LOADED, id="wine-bothOnPath"),
])
def test_loads_only_with_both_product_dlls(tmp_path, beside, on_path, expected):
    folder, path = tmp_path / "bin", tmp_path / "path"
    folder.mkdir()
    path.mkdir()
    for name in ["loadLibrary", "bridge", *beside]:
        shutil.copy(PATHS[name], folder)
    for name in on_path:
        shutil.copy(PATHS[name], path)
    loader = folder / os.path.basename(PATHS["loadLibrary"])
    bridge = folder / os.path.basename(PATHS["bridge"])
    result = subprocess.run([PATHS["wine"], loader, f"Z:{bridge}"], cwd=tmp_path, capture_output=True, text=True,
                            env={**os.environ, "WINEPATH": f"Z:{path}"}, timeout=120)
    assert result.stdout.strip() == expected, result.stderr
