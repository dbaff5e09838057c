"""Fixtures of the checks of the files we ship: the build's paths (build.py)
and the binaries they name, read once."""

import pathlib

import pytest

import binaries
from build import PATHS, PLATFORM


def pytest_configure(config):
    config.addinivalue_line("markers", "linux: a row that the Linux build has (the ELF files)")
    config.addinivalue_line("markers", "windows: a row that the Windows build has (the DLLs)")


def pytest_collection_modifyitems(config, items):
    """Rows of the other platform are deselected, not skipped: a selection
    left with no row fails the CTest test instead of passing empty."""
    other = ({"linux", "windows"} - {PLATFORM}).pop()
    kept, dropped = [], []
    for item in items:
        (dropped if item.get_closest_marker(other) else kept).append(item)
    if dropped:
        config.hook.pytest_deselected(items=dropped)
        items[:] = kept


@pytest.fixture(scope="session")
def paths():
    """The build's paths by name."""
    return PATHS


@pytest.fixture(scope="session")
def binary():
    """binary(<name>): the binary of that path name, read once;
    binary(<name>, debug=True): its debug file, <file>.debug beside it."""
    cache = {}

    def read(name, debug=False):
        path = PATHS[name] + (".debug" if debug else "")
        if path not in cache:
            cache[path] = binaries.read(path)
        return cache[path]

    return read


@pytest.fixture(scope="session")
def jni_methods():
    """The bridge's native methods as javac's JNI headers declare them."""
    names = binaries.jni_methods(PATHS["jniHeaderDirs"])
    assert names, f"no native method in the JNI headers of {PATHS['jniHeaderDirs']}"
    return names


@pytest.fixture(scope="session")
def bridge_source():
    """The bridge's source file, and the line of each function's definition."""
    return pathlib.Path(PATHS["bridgeSource"])
