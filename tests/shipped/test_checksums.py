"""Every file a release ships has a published SHA-256 that `sha256sum -c`
confirms (its verdict is the point): SHA256SUMS for the packages, the Maven
artifact set and the SBOMs; on Windows the MSI in a list of its own (it is
not rebuilt bit for bit). Together the lists name each shipped file once,
and nothing else."""

import re
import subprocess

import pytest

from build import PATHS

LINE = re.compile(r"^[0-9a-f]{64}  (.+)$")


def named(lists):
    return sorted(match[1] for text in lists for line in text.splitlines() if (match := LINE.match(line)))


def coverage_faults(named_files, shipped):
    faults = [f"{name} is named {named_files.count(name)} times" for name in sorted(set(named_files))
              if named_files.count(name) > 1]
    faults += [f"no checksum of {name}" for name in sorted(set(shipped) - set(named_files))]
    faults += [f"{name} is named, and not shipped" for name in sorted(set(named_files) - set(shipped))]
    return faults


@pytest.mark.parametrize("checksum_list", PATHS["checksumLists"])
def test_sha256sum_confirms(checksum_list):
    result = subprocess.run(["sha256sum", "--check", "--strict", checksum_list], cwd=PATHS["packagesDir"],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def test_checksum_lists_cover_the_release():
    lists = [open(f"{PATHS['packagesDir']}/{name}", encoding="utf-8").read() for name in PATHS["checksumLists"]]
    assert coverage_faults(named(lists), PATHS["shippedFileNames"]) == []


# The controls: a list that lacks a file, names another twice, names a stray.
def test_coverage_check_sees_a_missing_a_repeated_and_a_stray_file():
    digest = "0" * 64
    lists = [f"{digest}  a.tar.gz\n{digest}  b.deb\n", f"{digest}  b.deb\n{digest}  stray.zip\n"]
    assert coverage_faults(named(lists), ["a.tar.gz", "b.deb", "c.cdx.json"]) == [
        "b.deb is named 2 times", "no checksum of c.cdx.json", "stray.zip is named, and not shipped"]


def test_sha256sum_sees_a_changed_file(tmp_path):
    (tmp_path / "a").write_text("shipped\n")
    listed = subprocess.run(["sha256sum", "a"], cwd=tmp_path, check=True, capture_output=True, text=True).stdout
    (tmp_path / "SHA256SUMS").write_text(listed)
    (tmp_path / "a").write_text("changed\n")
    assert subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=tmp_path,
                          capture_output=True).returncode == 1
