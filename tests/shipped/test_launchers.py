"""The shell launchers of an installed tree run the tree they are in, however
they are started: by their path, or through a symbolic link to them from
another folder (a link in ~/bin or /usr/local/bin, say), or through a chain
of such links. A copy of a launcher elsewhere finds no tree, which shows
that the links' rows find the tree by the link and not by luck. With no
java to start, a launcher exits with 127, as the shell does for a command
it does not find."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

LOADED = "\nLoaded: +yes\nJNIZorvaInit: +status 0\n"


@pytest.fixture(scope="module")
def installed(paths, tmp_path_factory):
    """Every component of this build installed under a prefix of its own."""
    prefix = tmp_path_factory.mktemp("installed")
    for component in paths["launcherComponents"].split():
        subprocess.run([paths["cmake"], "--install", paths["buildDir"], "--component", component,
                        "--prefix", str(prefix)], check=True, capture_output=True)
    return prefix


def started_by_path(launcher, elsewhere):
    return launcher


def started_through_a_link(launcher, elsewhere):
    link = elsewhere / "bin" / launcher.name
    link.parent.mkdir(parents=True)
    link.symlink_to(launcher)
    return link


def started_through_a_chain_of_links(launcher, elsewhere):
    """A relative link to an absolute link to the launcher."""
    first = started_through_a_link(launcher, elsewhere / "first")
    second = elsewhere / "second" / "bin" / launcher.name
    second.parent.mkdir(parents=True)
    second.symlink_to(os.path.relpath(first, second.parent))
    return second


def started_as_a_copy(launcher, elsewhere):
    copy = elsewhere / "bin" / launcher.name
    copy.parent.mkdir(parents=True)
    copy.write_bytes(launcher.read_bytes())
    copy.chmod(0o755)
    return copy


def run(paths, installed, name, command, java):
    """Runs the launcher <name> as <command>: the diagnosis with the demo
    product (the stand-ins named to the loader here, as an operator names
    the product's folder), the demo with its password."""
    product = installed / paths["demoDataDir"] / "demoProduct.txt"
    environment = dict(os.environ, JAVA=java, LD_LIBRARY_PATH="", PELNAR_DEMO_PASSWORD=paths["demoPassword"])
    environment.pop("CDPATH", None)
    environment.pop("JAVA_OPTIONS", None)
    arguments = []
    if name == "pelnarZorvaAuthDiagnose":
        environment["LD_LIBRARY_PATH"] = str(installed / paths["standInDir"])
        arguments = ["--init", f"product={product}"]
    return subprocess.run([str(command), *arguments], env=environment, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=120)


LAUNCHERS = ["pelnarZorvaAuthDiagnose", "pelnarZorvaAuthDemo"]
# How started | the exit status | what the output shows
STARTS = [
    (started_by_path, 0, "runs"),
    (started_through_a_link, 0, "runs"),
    (started_through_a_chain_of_links, 0, "runs"),
    (started_as_a_copy, 1, "FindException: Module com.brivane.kalmora.pelnarzorvaauth not found"),
]
RUNS = {"pelnarZorvaAuthDiagnose": LOADED, "pelnarZorvaAuthDemo": r"\nJNIAuthenticate\(\"demo\", \*+\) +0 +ok +token "}
# The diagnosis runs against the demo's stand-ins in the product's place: its status 5, never 0.
RUN_STATUS = {"pelnarZorvaAuthDiagnose": 5, "pelnarZorvaAuthDemo": 0}


@pytest.mark.linux
@pytest.mark.parametrize("name", LAUNCHERS)
@pytest.mark.parametrize("start, status, shows", STARTS, ids=[start.__name__ for start, _, _ in STARTS])
def test_launcher_runs_the_tree_it_is_in(paths, installed, tmp_path, name, start, status, shows):
    command = start(installed / "bin" / name, tmp_path)
    result = run(paths, installed, name, command, paths["java"])
    output = result.stdout + result.stderr
    expected = RUNS[name] if shows == "runs" else shows
    status = RUN_STATUS[name] if shows == "runs" else status
    assert (result.returncode, bool(re.search(expected, output))) == (status, True), output


@pytest.mark.linux
@pytest.mark.parametrize("name", LAUNCHERS)
def test_launcher_without_java_exits_127(paths, installed, tmp_path, name):
    result = run(paths, installed, name, installed / "bin" / name, str(tmp_path / "no-such-java"))
    assert result.returncode == 127, result.stdout + result.stderr


# The launchers run only the installation they are in, wherever it lies and
# whatever the caller's folder and environment hold: planted trees, whose
# every library is the planted one, wait where a launcher that looked
# elsewhere would find them. Loaded, the planted library leaves a marker file.
INITIALISED = r"\nLoaded: +yes\nJNIZorvaInit: +status 0\n"
# The diagnosis' status for the demo's stand-ins in the product's place.
STAND_INS = 5
REFUSED = "refusing to run from a folder whose path holds ':' or a newline: "
# The login demo's steps on the demo file, in order, each with its status and what it delivered.
DEMO_STEPS = [
    r"init string: product=[^\n]+\n",
    r"JNIZorvaInit\(initString\) +0 +ok\n",
    r"JNIGetVersion\(\) +0 +ok +version 900\n",
    r"JNIAuthenticate\(\"demo\", \*+\) +0 +ok +token [0-9a-f]{4}\.\.\. \(32 characters\)\n",
    r"JNIChkToken\(token\) +0 +ok\n",
    r"JNIGetAclList\(\"demo\"\) +0 +ok +resources reports,wiki\n",
    r"JNIGetPermissionList\(\"demo\", \"reports\", \"read\"\) +0 +ok +permission allow\n",
    r"JNILogout\(token\) +0 +ok\n",
    r"JNIChkToken\(token\) +22 +unknown or logged-out token +refused after logout",
]
DEMO_RUNS = "".join(f"{step}(?:.|\n)*?" for step in DEMO_STEPS)


def install_tree(paths, prefix):
    for component in paths["launcherComponents"].split():
        subprocess.run([paths["cmake"], "--install", paths["buildDir"], "--component", component,
                        "--prefix", str(prefix)], check=True, capture_output=True)


def plant_tree(paths, prefix):
    """An installed tree whose every library is the planted one."""
    install_tree(paths, prefix)
    for library in pathlib.Path(prefix).rglob("*.so"):
        library.unlink()
        shutil.copyfile(paths["plantedLibrary"], library)


def under_spaces_and_glob_characters(paths, work):
    """The diagnosis installed under a path with spaces and glob characters."""
    prefix = work / "in stall [a]*?"
    install_tree(paths, prefix)
    return prefix, [prefix / "bin/pelnarZorvaAuthDiagnose"], work, {"LD_LIBRARY_PATH": str(prefix / paths["standInDir"])}


def demo_with_cdpath(paths, work):
    """The demo started by a path relative to its prefix, with CDPATH naming a
    folder of planted trees (and where a cd that prints its CDPATH find leads)."""
    prefix, _, _, _ = under_spaces_and_glob_characters(paths, work)
    cd_path = work / "cdPath"
    (cd_path / "bin").mkdir(parents=True)
    plant_tree(paths, cd_path)
    plant_tree(paths, f"{cd_path}\n{cd_path}")
    return prefix, ["bin/pelnarZorvaAuthDemo"], prefix, {"CDPATH": str(cd_path)}


def through_a_linked_bin_folder(paths, work):
    """Started through a symbolic link to the bin folder, from a planted tree."""
    prefix, _, _, environment = under_spaces_and_glob_characters(paths, work)
    linked = work / "linked"
    plant_tree(paths, linked)
    shutil.rmtree(linked / "bin")
    (linked / "bin").symlink_to(prefix / "bin")
    return linked, [linked / "bin/pelnarZorvaAuthDiagnose"], work, environment


def under_a_colon(paths, work, launcher):
    """A ':' in the path: planted trees wait where its pieces lead from the working folder."""
    prefix = work / "co:lon"
    install_tree(paths, prefix)
    plant_tree(paths, work / "working" / "lon")
    return prefix, [prefix / "bin" / launcher], work / "working", {}


def under_a_path_ending_in_a_newline(paths, work):
    """A path ending in a newline, which a command substitution would drop, leading to a planted tree."""
    prefix = pathlib.Path(f"{work}/newline\n")
    install_tree(paths, prefix)
    plant_tree(paths, work / "newline")
    return prefix, [prefix / "bin/pelnarZorvaAuthDiagnose"], work, {}


def with_java_options_a_glob(paths, work):
    """JAVA_OPTIONS as a glob that a file of the working folder would match."""
    prefix, command, _, environment = under_spaces_and_glob_characters(paths, work)
    working = work / "working"
    working.mkdir()
    (working / "-Xlog:gc:file=link").write_text("")
    return prefix, command, working, dict(environment, JAVA_OPTIONS="-Xlog:gc*")


# The case | the exit status | what the output shows
ONLY_THEIR_INSTALLATION = [
    (under_spaces_and_glob_characters, STAND_INS, INITIALISED),
    (demo_with_cdpath, 0, DEMO_RUNS),
    (through_a_linked_bin_folder, STAND_INS, INITIALISED),
    (lambda paths, work: under_a_colon(paths, work, "pelnarZorvaAuthDiagnose"), 2, REFUSED),
    (lambda paths, work: under_a_colon(paths, work, "pelnarZorvaAuthDemo"), 2, f"^pelnarZorvaAuthDemo: {REFUSED}"),
    (under_a_path_ending_in_a_newline, 2, REFUSED),
    (with_java_options_a_glob, STAND_INS, r"\[gc[^\n]*\n(?:.|\n)*" + INITIALISED),
]
ONLY_THEIR_INSTALLATION_IDS = ["spacesAndGlobs", "demoWithCdpath", "linkedBinFolder", "diagnosisUnderColon",
                               "demoUnderColon", "pathEndingInNewline", "javaOptionsGlob"]


def run_case(paths, work, case):
    """Runs the case's launcher; returns its result and whether a planted library was loaded."""
    marker = work / "planted-library-loaded"
    prefix, command, cwd, environment = case(paths, work)
    if str(command[0]).endswith("Diagnose"):
        command = [*command, "--init", f"product={prefix}/{paths['demoDataDir']}/demoProduct.txt"]
    base = {name: value for name, value in os.environ.items() if name not in ("CDPATH", "JAVA_OPTIONS")}
    env = dict(base, JAVA=paths["java"], LD_LIBRARY_PATH="", PELNAR_DEMO_PASSWORD=paths["demoPassword"],
               PELNAR_PLANTED_MARKER=str(marker))
    env.update(environment)
    result = subprocess.run([str(part) for part in command], cwd=cwd, env=env, capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=120)
    return result, marker.exists()


@pytest.mark.linux
@pytest.mark.parametrize("case, status, shows", ONLY_THEIR_INSTALLATION, ids=ONLY_THEIR_INSTALLATION_IDS)
def test_launcher_runs_only_its_installation(paths, tmp_path, case, status, shows):
    result, planted_loaded = run_case(paths, tmp_path, case)
    output = result.stdout + result.stderr
    shown = re.search(shows, result.stderr if shows.startswith("^") else output)
    assert (result.returncode, bool(shown), planted_loaded) == (status, True, False), output
    assert not (tmp_path / "working" / "link").exists(), "JAVA_OPTIONS was expanded against the working folder's files"


# The control: run from a planted tree, the launcher loads the planted
# library, and the marker shows it.
@pytest.mark.linux
def test_marker_sees_a_planted_library_loaded(paths, tmp_path):
    def from_a_planted_tree(paths, work):
        prefix = work / "planted"
        plant_tree(paths, prefix)
        return prefix, [prefix / "bin/pelnarZorvaAuthDiagnose"], work, {"LD_LIBRARY_PATH": str(prefix / paths["standInDir"])}

    _, planted_loaded = run_case(paths, tmp_path, from_a_planted_tree)
    assert planted_loaded
