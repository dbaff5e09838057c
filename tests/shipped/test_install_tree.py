"""The build installed into a fresh prefix, as the README's quick start and
the user's guide use it (the installedTree fixture): exactly the files the
release and demo archives hold; the bridge with no search path of its own,
so that without the product's libraries it does not load, naming the one
missing; the installed diagnosis naming the missing library, and loading
the demo's stand-ins (its status for them in the product's place, 5); and
the installed demo launcher running the login demo end to end against the
stand-ins it names itself. On the newer JDK too, under
--illegal-native-access=deny, without a warning."""

import os
import re
import shutil
import subprocess

import pytest

import binaries
from build import PATHS
from test_launchers import DEMO_RUNS, INITIALISED

MISSING = r"\n  libkemloSess90x64\.so: MISSING, needed by libpelnarZorvaAuth\.so\n"
INITIALISED_WITH_VERSION = INITIALISED + r"JNIGetVersion: +status 0, server version 900\n"
STAND_INS = 5
NOT_LOADED = r"not loaded: [^\n]*libkemlo(Sess|Acl)90x64\.so: cannot open shared object file"


def installed_files(prefix):
    return sorted(os.path.relpath(os.path.join(folder, name), prefix)
                  for folder, _, names in os.walk(prefix) for name in names)


def environment(**values):
    base = {name: value for name, value in os.environ.items() if name not in ("CDPATH", "JAVA_OPTIONS")}
    base["LD_LIBRARY_PATH"] = ""
    base.update(values)
    return base


def run(command, **values):
    return subprocess.run(command, env=environment(**values), capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=180)


@pytest.fixture(scope="module")
def prefix():
    """The build installed afresh, where the tests that run from it find it."""
    prefix = PATHS["installedTree"]
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run([PATHS["cmake"], "--install", PATHS["buildDir"], "--prefix", prefix], check=True,
                   capture_output=True)
    return prefix


@pytest.mark.linux
def test_install_tree_holds_the_packages_files(prefix):
    expected = [file for file in PATHS["releaseArchiveFiles"] + PATHS["demoArchiveFiles"] if file]
    assert installed_files(prefix) == sorted(expected)


@pytest.mark.linux
def test_installed_bridge_has_no_search_path_and_needs_the_product(prefix):
    bridge = f"{prefix}/{PATHS['jniDir']}/libpelnarZorvaAuth.so"
    assert binaries.read(bridge).search_paths() == {}
    loaded = run([PATHS["java"], f"-Djava.library.path={prefix}/{PATHS['jniDir']}",
                  "-cp", f"{prefix}/share/java/pelnarZorvaAuth.jar", PATHS["loadBridge"]])
    assert loaded.returncode == 0 and re.search(NOT_LOADED, loaded.stdout), loaded.stdout + loaded.stderr


JDKS = [pytest.param("java", {}, id="jdk17"),
        pytest.param("newerJava", {"JDK_JAVA_OPTIONS": "--illegal-native-access=deny"}, id="newerJdkDeny")]


@pytest.mark.linux
@pytest.mark.parametrize("java, options", JDKS)
@pytest.mark.parametrize("stand_ins, status, shows", [(False, 1, MISSING), (True, STAND_INS, INITIALISED_WITH_VERSION)],
                         ids=["withoutTheProduct", "withTheStandIns"])
def test_installed_diagnosis(prefix, java, options, stand_ins, status, shows):
    if not PATHS.get(java):
        pytest.skip("no newer JDK")
    if java == "newerJava" and not stand_ins:
        pytest.skip("the newer JDK runs with the stand-ins only")
    library_path = f"{prefix}/{PATHS['standInDir']}" if stand_ins else ""
    result = run([f"{prefix}/bin/pelnarZorvaAuthDiagnose", "--init", f"product={prefix}/{PATHS['demoDataDir']}/demoProduct.txt"],
                 JAVA=PATHS[java], LD_LIBRARY_PATH=library_path, **options)
    output = result.stdout + result.stderr
    assert (result.returncode, bool(re.search(shows, result.stdout)), "WARNING" in result.stderr) == (
        status, True, False), output


@pytest.mark.linux
@pytest.mark.parametrize("java, options", JDKS)
def test_installed_demo_runs(prefix, java, options):
    if not PATHS.get(java):
        pytest.skip("no newer JDK")
    result = run([f"{prefix}/bin/pelnarZorvaAuthDemo"], JAVA=PATHS[java], PELNAR_DEMO_PASSWORD=PATHS["demoPassword"],
                 **options)
    output = result.stdout + result.stderr
    assert result.returncode == 0 and re.search(DEMO_RUNS, result.stdout), output
    assert "WARNING" not in result.stderr, output
