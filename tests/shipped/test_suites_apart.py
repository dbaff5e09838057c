"""A rule of the test tree itself: no suite reads another suite's files.
What two suites need is in tests/support/; a suite's CMake files (their
comments aside) name no file under another suite's folder."""

import pathlib
import re

import pytest

from build import PATHS

TESTS = pathlib.Path(PATHS["sourceDir"]) / "tests"
SUITES = sorted(folder.name for folder in TESTS.iterdir() if folder.is_dir() and folder.name != "support")


def references(suite, where, text):
    """The lines of a CMake file of the suite that name another suite's folder."""
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("#", 1)[0]
        for other in SUITES:
            if other != suite and re.search(rf"(\btests/|\.\./){re.escape(other)}/", code):
                found.append(f"{where}:{number}: {code.strip()}")
    return found


@pytest.mark.parametrize("suite", SUITES)
def test_suite_reads_only_its_own_files(suite):
    found = []
    for path in sorted((TESTS / suite).rglob("*")):
        if path.name == "CMakeLists.txt" or path.suffix == ".cmake":
            found += references(suite, path.relative_to(TESTS), path.read_text())
    assert found == []


# The control: the installer's tests compiling a source of the JVM suite.
def test_sees_a_file_of_another_suite():
    line = "  SOURCES ${CMAKE_SOURCE_DIR}/tests/jvm/com/brivane/kalmora/Diagnosis.java"
    assert references("windows", "windows/installer/CMakeLists.txt", line) == [
        f"windows/installer/CMakeLists.txt:1: {line.strip()}"]
