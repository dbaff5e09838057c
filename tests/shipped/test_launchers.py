"""The shell launchers of an installed tree run the tree they are in, however
they are started: by their path, or through a symbolic link to them from
another folder (a link in ~/bin or /usr/local/bin, say), or through a chain
of such links. A copy of a launcher elsewhere finds no tree, which shows
that the links' rows find the tree by the link and not by luck. With no
java to start, a launcher exits with 127, as the shell does for a command
it does not find."""

import os
import re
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
