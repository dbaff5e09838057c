"""The build's paths for the checks of the files we ship: paths.json, which
CMake generates (CMakeLists.txt) and names in PELNAR_SHIPPED_PATHS."""

import json
import os
import pathlib

import pytest

import binaries


def _paths():
    return json.loads(pathlib.Path(os.environ["PELNAR_SHIPPED_PATHS"]).read_text())


PATHS = _paths()
PLATFORM = PATHS["platform"]


def pytest_configure(config):
    config.addinivalue_line("markers", "linux: a row that the Linux build has (the ELF files)")
    config.addinivalue_line("markers", "windows: a row that the Windows build has (the DLLs)")


def pytest_collection_modifyitems(config, items):
    """Rows of the other platform are deselected, not skipped: a selection
    left with no row fails the CTest test instead of passing empty."""
    other = {"linux", "windows"} - {PLATFORM}
    kept, dropped = [], []
    for item in items:
        (dropped if other & set(item.keywords) else kept).append(item)
    if dropped:
        config.hook.pytest_deselected(items=dropped)
        items[:] = kept


@pytest.fixture(scope="session")
def paths():
    """The build's paths by name, as CMake wrote them."""
    return PATHS


@pytest.fixture(scope="session")
def binary(paths):
    """binary(<name>): the binary of that path name, read once."""
    cache = {}

    def read(name):
        if name not in cache:
            cache[name] = binaries.read(paths[name])
        return cache[name]

    return read


@pytest.fixture(scope="session")
def jni_methods(paths):
    """The bridge's native methods as javac's JNI headers declare them."""
    names = binaries.jni_methods(paths["jniHeaderDirs"])
    assert names, f"no native method in the JNI headers of {paths['jniHeaderDirs']}"
    return names
