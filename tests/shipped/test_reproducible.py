"""The release packages rebuilt bit for bit: two builds of one source tree,
one after the other in two folders of different names and lengths, make the
same packages byte for byte (SHA256SUMS too), SHA256SUMS confirms each of
them (`sha256sum -c`), and no file in them names the source or a build
folder (which two builds of one source tree would both hold). Rows: under
the umasks 022 and 002 (the packages do not depend on the builder's umask);
with the demo preset's settings and then the release preset's (each package
that both make, by name, the same bytes; SHA256SUMS, which lists a build's
own packages, apart). A few minutes a row."""

import io
import pathlib
import shutil
import subprocess
import tarfile
import zipfile

import pytest

from build import PATHS

# Not the MSI: wixl writes a new package code and the time it runs into its
# summary information (msiReproducible compares the rest of it); nor its
# checksum list.
NOT_COMPARED = (".msi", ".msi.SHA256SUMS")
JOBS = "2"


def build(folder, settings, umask=None):
    """Configures, builds and packages the source tree in folder."""
    def run(*command, cwd=None):
        if umask:
            command = ("sh", "-c", f'umask {umask} && exec "$@"', "sh", *command)
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
        assert result.returncode == 0, f"{' '.join(command)}:\n{result.stdout[-4000:]}{result.stderr[-4000:]}"

    run(PATHS["cmake"], "-S", PATHS["sourceDir"], "-B", str(folder), "-G", PATHS["generator"], *settings)
    run(PATHS["cmake"], "--build", str(folder), "--parallel", JOBS)
    run(PATHS["cpack"], "--config", str(folder / "CPackConfig.cmake"), cwd=folder)


def packages(folder):
    return sorted(path.name for path in (folder / "packages").glob("*.*")
                  if path.is_file() and not path.name.endswith(NOT_COMPARED)) + ["SHA256SUMS"]


def compared_packages(first, second, same_settings):
    """The packages to compare by name, and what is wrong with the two sets."""
    if same_settings:
        return first, ([] if first == second else [f"the two builds made different packages: {first}, {second}"])
    both = [name for name in first if name in second and name != "SHA256SUMS"]
    return both, ([] if both else [f"the two builds made no package of the same name: {first}, {second}"])


def unpacked_files(path):
    """(name, bytes) of each regular file in a package (a .deb's file system
    as dpkg-deb gives it); the package itself where it is no archive."""
    name = path.name
    if name.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(path)], check=True, capture_output=True).stdout
        archive = tarfile.open(fileobj=io.BytesIO(data))
    elif name.endswith(".tar.gz"):
        archive = tarfile.open(path)
    elif name.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return [(f"{name}/{info.filename}", archive.read(info)) for info in archive.infolist() if not info.is_dir()]
    else:
        return [(name, path.read_bytes())]
    with archive:
        return [(f"{name}/{entry.name}", archive.extractfile(entry).read())
                for entry in archive.getmembers() if entry.isfile()]


def naming_faults(files, folders):
    """The files whose bytes name one of the folders. Jars are compressed,
    and hold no paths (javac records file names only)."""
    return [f"{name} names {folder}" for name, data in files for folder in folders if folder.encode() in data]


def differing(first, second, names):
    return [name for name in names
            if (first / "packages" / name).read_bytes() != (second / "packages" / name).read_bytes()]


def differing_built_files(first, second):
    """Which of the files that go into the packages differ, to start from."""
    found = []
    for pattern in ("lib/**/*", "stand-in/**/*", "bin/**/*", "*.jar"):
        for path in first.glob(pattern):
            if path.is_file() and not path.is_symlink():
                other = second / path.relative_to(first)
                if not other.is_file() or other.read_bytes() != path.read_bytes():
                    found.append(f"(built) {path.relative_to(first)}")
    return found


# CTest name | the builds' umasks | the second build's settings, where they differ
ROWS = {
    "linux": [
        ("releasePackagesReproducible", (None, None), None),
        ("releasePackagesReproducibleUnderUmask002", ("022", "002"), None),
        ("releaseAndDemoPresetsMakeOneFileOfEachName", (None, None), "reproducibleSecondSettings"),
    ],
    "windows": [
        ("windowsReleasePackagesReproducible", (None, None), None),
    ],
}


@pytest.mark.parametrize("umasks, second_settings", [
    pytest.param(umasks, second, id=name, marks=getattr(pytest.mark, platform))
    for platform, rows in ROWS.items() for name, umasks, second in rows])
def test_release_packages_reproducible(tmp_path, umasks, second_settings):
    first, second = tmp_path / "first", tmp_path / "second-build-elsewhere"
    settings = PATHS["reproducibleSettings"]
    build(first, settings, umasks[0])
    build(second, PATHS[second_settings] if second_settings else settings, umasks[1])

    names, faults = compared_packages(packages(first), packages(second), second_settings is None)
    assert faults == []
    different = differing(first, second, names)
    assert different == [], f"not reproducible: {different + differing_built_files(first, second)}"

    checked = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=first / "packages",
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    confirmed = checked.stdout.count(": OK")
    assert confirmed == len(packages(first)) - 1, checked.stdout

    files = [file for name in packages(first) for file in unpacked_files(first / "packages" / name)]
    assert naming_faults(files, [PATHS["sourceDir"], str(first)]) == []
    shutil.rmtree(tmp_path)


# The controls: a package that differs, a set of a name less, a file that
# names its build folder.
def test_comparison_sees_a_differing_package_and_a_missing_one(tmp_path):
    first, second = tmp_path / "a", tmp_path / "b"
    for folder, data in ((first, b"one"), (second, b"two")):
        (folder / "packages").mkdir(parents=True)
        (folder / "packages" / "x.tar.gz").write_bytes(data)
    assert differing(first, second, ["x.tar.gz"]) == ["x.tar.gz"]
    assert compared_packages(["a.deb", "SHA256SUMS"], ["SHA256SUMS"], True)[1] == [
        "the two builds made different packages: ['a.deb', 'SHA256SUMS'], ['SHA256SUMS']"]
    assert compared_packages(["a.deb", "SHA256SUMS"], ["b.deb", "SHA256SUMS"], False)[1] == [
        "the two builds made no package of the same name: ['a.deb', 'SHA256SUMS'], ['b.deb', 'SHA256SUMS']"]


def test_naming_check_sees_a_build_folder(tmp_path):
    package = tmp_path / "p.tar.gz"
    with tarfile.open(package, "w:gz") as archive:
        data = b"built in /build/first/lib\n"
        info = tarfile.TarInfo("top/share/doc/notes")
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    assert naming_faults(unpacked_files(package), ["/src", "/build/first"]) == [
        "p.tar.gz/top/share/doc/notes names /build/first"]
