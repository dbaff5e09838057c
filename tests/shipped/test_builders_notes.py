"""The builders' notes (docs/development/README.md) name every Debian package
of the lists in tools/packages/, which the build and the tests install:
each name as a word of its own (between spaces, line breaks or backquotes)."""

import pathlib
import re

import pytest

from build import PATHS


def package_lists():
    return sorted(pathlib.Path(PATHS["sourceDir"], "tools", "packages").glob("*.txt"))


def listed(text):
    return [line.strip() for line in text.splitlines() if line.strip() and not line.startswith("#")]


def unnamed(notes, packages):
    words = " " + re.sub(r"[ \n`]+", " ", notes) + " "
    return [package for package in packages if f" {package} " not in words]


@pytest.mark.linux
@pytest.mark.parametrize("package_list", package_lists(), ids=lambda path: path.name)
def test_builders_notes_name_every_package(package_list):
    notes = pathlib.Path(PATHS["sourceDir"], "docs", "development", "README.md").read_text(encoding="utf-8")
    assert unnamed(notes, listed(package_list.read_text(encoding="utf-8"))) == []


# The control: a package the notes leave out, and one named only inside another word.
def test_notes_check_sees_an_unnamed_package():
    notes = "Install `g++` and\ncmake then libfoo-java-doc.\n"
    assert unnamed(notes, ["g++", "cmake", "libfoo-java", "ninja-build"]) == ["libfoo-java", "ninja-build"]
