"""The MSI is the same from build to build but for its summary information:
two MSIs made from the same components, their files of different times as
after a rebuild, hold the same tables and streams (the cabinet included),
as msidump writes them out. wixl writes a new package code (a random
revision number) and the time of the build into the summary information,
which therefore may differ there; nothing else may."""

import hashlib
import os
import shutil
import subprocess

import pytest

from build import PATHS

pytestmark = pytest.mark.windows

# The summary's table and stream (named with a leading \005).
SUMMARY = {"_SummaryInformation.idt", "_Streams/\x05SummaryInformation"}
# In the summary, the package code (9), the time created (12) and last saved (13).
SUMMARY_MAY_DIFFER = ("9\t", "12\t", "13\t")


def build_msi(folder, file_time):
    """The MSI made by buildMsi.cmake from copies of the staged components
    whose files all carry file_time; its tables and streams dumped."""
    staged = folder / "staged"
    for component in ("bridge", "demo"):
        shutil.copytree(os.path.join(PATHS["msiStaged"], component), staged / component)
    for path in staged.rglob("*"):
        os.utime(path, (file_time, file_time), follow_symlinks=False)
    msi = folder / f"pelnarZorvaAuth-{PATHS['releaseVersion']}-x64.msi"
    subprocess.run([PATHS["cmake"], f"-DSTAGED={staged}", f"-DWORK_DIR={folder}", f"-DVERSION={PATHS['releaseVersion']}",
                    f"-DOUTPUT={msi}", f"-DWIXL={PATHS['wixl']}", "-DDEMO=ON", "-P", PATHS["buildMsi"]],
                   check=True, capture_output=True, env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"})
    dump = folder / "dump"
    dump.mkdir()
    subprocess.run([PATHS["msidump"], "--directory", dump, "--tables", "--streams", msi], check=True, capture_output=True)
    return {str(path.relative_to(dump)): path for path in dump.rglob("*") if path.is_file()}


def summary_lines(path, differing):
    return [line for line in path.read_text().splitlines() if not line.startswith(differing)]


def build_differences(first, second, differing=SUMMARY_MAY_DIFFER):
    faults = []
    if first.keys() != second.keys():
        faults.append(f"different tables or streams: {sorted(first.keys() ^ second.keys())}")
    for name in sorted((first.keys() & second.keys()) - SUMMARY):
        if hashlib.sha256(first[name].read_bytes()).digest() != hashlib.sha256(second[name].read_bytes()).digest():
            faults.append(name)
    table = "_SummaryInformation.idt"
    if summary_lines(first[table], differing) != summary_lines(second[table], differing):
        faults.append("the summary information beyond its package code and times")
    return faults


@pytest.fixture(scope="module")
def two_builds(tmp_path_factory):
    return [build_msi(tmp_path_factory.mktemp(name), time)
            for name, time in (("first", 1600000000), ("second", 1650000000))]


def test_msi_dump_has_the_file_table_and_the_cabinet(two_builds):
    assert {"File.idt", "_Streams/cab1.cab", "_SummaryInformation.idt"} <= two_builds[0].keys()


def test_msi_same_from_build_to_build(two_builds):
    assert build_differences(*two_builds) == []


# The control: held to its whole summary, the two builds differ in it.
def test_sees_the_summary_differ(two_builds):
    assert build_differences(*two_builds, differing=()) == [
        "the summary information beyond its package code and times"]
