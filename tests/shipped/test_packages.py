"""The packages as they ship, read through tarfile and zipfile (a .deb's file
system and control file as dpkg-deb gives them):

- each holds exactly the files packaging lists for it, under its top folder
  (an archive's) or /usr (a .deb's);
- a .deb's Depends holds each relation it must, and names a Java runtime if
  and only if the package has a program in bin/ (Debian's Java policy:
  programs need a runtime, libraries do not);
- the demo's libraries export nothing of the tests' double: no control API
  (standIn::, outside the demo product's standIn::demo), no scripted mode,
  no JNI natives;
- the layout tables of docs/install.md name exactly the files the release
  and demo archives hold."""

import io
import re
import subprocess
import tarfile
import zipfile

import pytest

import binaries
from build import PATHS, PLATFORM, files


def package_files(name):
    return [file for file in PATHS[f"{name}Files"] if file]


def entries(path, top):
    """The package's regular files and links, by their path under top."""
    if path.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True, capture_output=True).stdout
        archive, top = tarfile.open(fileobj=io.BytesIO(data)), "./usr"
    elif path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}, top
    else:
        archive = tarfile.open(path)
    with archive:
        return {entry.name: archive.extractfile(entry).read() if entry.isfile() else b""
                for entry in archive.getmembers() if not entry.isdir()}, top


def layout_faults(names, top, expected):
    """What differs between a package's entries and the files it must hold under top."""
    prefix = f"{top}/"
    faults = [f"{name} is outside {prefix}" for name in sorted(names) if not name.startswith(prefix)]
    found = {name[len(prefix):] for name in names if name.startswith(prefix)}
    faults += [f"no {file}" for file in sorted(set(expected) - found)]
    faults += [f"{file} is not one it should hold" for file in sorted(found - set(expected))]
    return faults


def control_field(path, field):
    return subprocess.run(["dpkg-deb", "--field", path, field], check=True, capture_output=True,
                          text=True).stdout


RUNTIME = re.compile(r"(^|[ |])(default-jre-headless|java[0-9]*-runtime-headless)( |$)")


def depends_faults(depends, files, required):
    """What a Depends field (as dpkg-deb gives it) lacks or names wrongly."""
    relations = [relation.strip() for relation in " ".join(depends.split()).split(",") if relation.strip()]
    faults = [f"no '{relation}'" for relation in required if relation not in relations]
    runtimes = [relation for relation in relations if RUNTIME.search(relation)]
    programs = sorted(file for file in files if file.startswith("bin/"))
    if programs and not runtimes:
        faults.append(f"it has the programs {programs}, and names no Java runtime")
    if runtimes and not programs:
        faults.append(f"it has no program, and names the Java runtime {runtimes}")
    return faults


# The packages that hold the files packaging lists for them: the archives
# on both platforms (the debug archive's on Windows), the .debs on Linux.
PACKAGES = files("releaseArchive", "demoArchive", "debugArchive",
                 "jniDebianPackage", "javaDebianPackage", "diagnoseDebianPackage", "demoDebianPackage")
DEBIAN_PACKAGES = [name for name in PACKAGES if PATHS[name].endswith(".deb")]


@pytest.mark.parametrize("name", PACKAGES)
def test_package_holds_its_files(name):
    found, top = entries(PATHS[name], PATHS[f"{name}Top"])
    assert layout_faults(found, top or "./usr", package_files(name)) == []


@pytest.mark.linux
@pytest.mark.parametrize("name", DEBIAN_PACKAGES)
def test_debian_package_depends(name):
    required = [relation for relation in PATHS[f"{name}Depends"].split(", ") if relation]
    assert depends_faults(control_field(PATHS[name], "Depends"), package_files(name), required) == []


# The controls: a package with a file too many and one missing; a program's
# package naming no runtime, a library's naming one, a relation lost.
def test_layout_check_sees_a_stray_and_a_missing_file():
    assert layout_faults(["top/a", "top/extra", "elsewhere/b"], "top", ["a", "b"]) == [
        "elsewhere/b is outside top/", "no b", "extra is not one it should hold"]


@pytest.mark.parametrize("depends, files, required, faults", [
    ("libx (= 1)", ["bin/tool"], ["libx (= 1)"], ["it has the programs ['bin/tool'], and names no Java runtime"]),
    ("libx (= 1), default-jre-headless (>= 2:1.17) | java17-runtime-headless", ["share/java/x.jar"], [],
     ["it has no program, and names the Java runtime "
      "['default-jre-headless (>= 2:1.17) | java17-runtime-headless']"]),
    ("liby (= 1),\n java17-runtime-headless", ["bin/tool"], ["libx (= 1)"], ["no 'libx (= 1)'"]),
], ids=["programWithoutRuntime", "libraryWithRuntime", "relationLost"])
def test_depends_check_sees(depends, files, required, faults):
    assert depends_faults(depends, files, required) == faults


# What the tests' double exports and the demo's front must not.
SCRIPTED_MODE = re.compile(
    r"4demo(4mode|12initScripted|17enterScriptedMode|16namesProductFile|12initSessions|17initAccessControl)E")


def is_test_control(name):
    return (name.startswith("Java_") or ("7standIn" in name and "7standIn4demo" not in name)
            or bool(SCRIPTED_MODE.search(name)))


def control_exports(path):
    return sorted(name for name in binaries.read(path).exports() if is_test_control(name))


def libraries(name, folder):
    """The package's libraries, written out under folder."""
    found, _ = entries(PATHS[name], PATHS[f"{name}Top"])
    written = []
    for entry, data in sorted(found.items()):
        if entry.endswith((".so", ".dll")):
            path = folder / entry.replace("/", "_")
            path.write_bytes(data)
            written.append(path)
    return written


@pytest.mark.parametrize("name", files("demoArchive", "demoDebianPackage"))
def test_demo_exports_no_test_control(name, tmp_path):
    found = libraries(name, tmp_path)
    assert found, f"{PATHS[name]}: no library in it"
    assert {path.name: control_exports(path) for path in found} == {path.name: [] for path in found}


# The control: the tests' double exports its control API.
def test_no_test_control_check_sees_the_test_double():
    assert any("7standIn" in name for name in control_exports(PATHS["testDouble"]))


def table_paths(document, section):
    """The paths in the first column of the tables of a document's section
    (a folder when it ends in /, \\ on Windows, written here as /), less
    remarks in parentheses such as "(demo package)"."""
    text = "\n" + document.replace("\\", "/")
    start = text.find(f"\n## {section}\n")
    assert start >= 0, f"no section '## {section}'"
    body = text[start + 1:]
    end = body.find("\n## ")
    body = body if end < 0 else body[:end]
    paths = []
    for cell in re.findall(r"\n\| (`[^|\n]*)\|", body):
        paths += re.findall(r"`([^`]+)`", re.sub(r"\([^)]*\)", "", cell))
    return paths


def table_faults(listed, shipped):
    faults, unnamed = [], set(shipped)
    if not listed:
        return ["no table of paths"]
    for path in listed:
        names = {file for file in shipped if file == path or (path.endswith("/") and file.startswith(path))}
        if not names:
            faults.append(f"the table names {path}, which no package holds")
        unnamed -= names
    return faults + [f"{file} is in the packages, and in no table" for file in sorted(unnamed)]


def test_install_layout_tables_match_the_packages():
    document = open(PATHS["installDoc"], encoding="utf-8").read()
    listed = table_paths(document, PLATFORM.capitalize())
    assert table_faults(listed, package_files("releaseArchive") + package_files("demoArchive")) == []


# The controls: a planted claim, a file left out of the tables.
def test_layout_tables_check_sees_a_planted_claim_and_an_unnamed_file():
    document = ("## Linux\n\n| path | what |\n|---|---|\n| `bin/a` (demo package) | a |\n"
                "| `share/x/` | the x folder |\n| `bin/planted` | a claim |\n\n## Windows\n| `b` | |\n")
    assert table_faults(table_paths(document, "Linux"), ["bin/a", "share/x/y", "bin/unnamed"]) == [
        "the table names bin/planted, which no package holds", "bin/unnamed is in the packages, and in no table"]
