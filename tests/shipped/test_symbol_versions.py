"""The symbol versions an ELF file needs at load (its .gnu.version_r, what
the loader checks): the bridge loads on glibc 2.17 without a C++ runtime; the
demo's files need what docs/development/release-checks.md says."""

import pytest

from build import DEMO_FILES

CXX_RUNTIME = ("GLIBCXX_", "CXXABI_", "GCC_")  # libstdc++, libgcc_s


def version(text):
    return tuple(int(part) for part in text.split("."))


def baseline_faults(elf, max_glibc, allow_cxx=False):
    faults = []
    for need in sorted({need for needs in elf.version_needs().values() for need in needs}):
        if need.startswith("GLIBC_") and need[6:][:1].isdigit() and version(need[6:]) > version(max_glibc):
            faults.append(f"needs {need}, above GLIBC_{max_glibc}")
        elif need.startswith(CXX_RUNTIME) and not allow_cxx:
            faults.append(f"needs the C++ runtime: {need}")
    return faults


pytestmark = pytest.mark.linux


def test_bridge_needs_glibc_2_17(binary):
    assert baseline_faults(binary("bridge"), "2.17") == []


@pytest.mark.parametrize("name", DEMO_FILES)
def test_demo_needs_glibc_2_34(binary, name):
    assert baseline_faults(binary(name), "2.34", allow_cxx=True) == []


# The controls: a library that needs a newer glibc and the C++ runtime.
def test_sees_a_newer_glibc(binary):
    assert "needs GLIBC_2.25, above GLIBC_2.17" in baseline_faults(binary("newerLibraryNeeds"), "2.17")


def test_sees_the_cxx_runtime(binary):
    assert any(fault.startswith("needs the C++ runtime: CXXABI_")
               for fault in baseline_faults(binary("newerLibraryNeeds"), "2.17"))
