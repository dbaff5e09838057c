"""The Debian packages installed on this machine with apt-get, as an
administrator would, and checked in use: a Java program with no
-Djava.library.path finds the bridge from the package alone (and, with no
product installed, fails on the product's libraries, not on the bridge);
the demo package's launcher runs the login demo; the README's quick start
runs against the installed packages; then removing the packages leaves none
of their files. Changes the machine: registered only with
PELNAR_TEST_SYSTEM_INSTALL=ON (CI)."""

import os
import re
import subprocess

import pytest

from build import PATHS
from test_launchers import DEMO_RUNS
from test_quick_start import java_home, quick_start, readme


def run(command, **values):
    environment = dict(os.environ, LD_LIBRARY_PATH="")
    environment.update(values)
    return subprocess.run(command, env=environment, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          timeout=600)


@pytest.mark.linux
def test_debian_packages_install_and_remove(tmp_path):
    architecture = PATHS["libraryArchitecture"]
    bridge = f"/usr/lib/{architecture}/jni/libpelnarZorvaAuth.so"
    installed = run(["apt-get", "install", "-y", "--no-install-recommends", *PATHS["debianPackages"][:4]])
    assert installed.returncode == 0, f"apt-get install failed:\n{installed.stdout}{installed.stderr}"
    faults = []
    try:
        loaded = run([PATHS["java"], "-cp", "/usr/share/java/pelnarZorvaAuth.jar", PATHS["loadBridge"]])
        if not re.search(rf"not loaded: {re.escape(bridge)}: libkemlo(Sess|Acl)90x64\.so: cannot open shared object file",
                         loaded.stdout):
            faults.append(f"the packaged bridge was not found, or failed otherwise:\n{loaded.stdout}{loaded.stderr}")
        demo = run(["/usr/bin/pelnarZorvaAuthDemo"], JAVA=PATHS["java"], PELNAR_DEMO_PASSWORD=PATHS["demoPassword"])
        if demo.returncode != 0 or not re.search(DEMO_RUNS, demo.stdout):
            faults.append(f"the packaged demo:\n{demo.stdout}{demo.stderr}")
        try:
            quick_start(readme(), "/usr", f"lib/{architecture}/jni", java_home(PATHS["jdkJava"]), tmp_path,
                        PATHS["demoPassword"])
        except AssertionError as fault:
            faults.append(f"the README's quick start on the packages:\n{fault}")
    finally:
        removed = run(["apt-get", "remove", "-y", "--purge", *PATHS["debianPackageNames"]])
    if removed.returncode != 0:
        faults.append(f"apt-get remove failed:\n{removed.stdout}{removed.stderr}")
    faults += [f"left after removal: {left}" for left in
               (bridge, "/usr/share/java/pelnarZorvaAuth.jar", "/usr/bin/pelnarZorvaAuthDemo",
                f"/usr/lib/{architecture}/pelnarZorvaAuth-demo", "/usr/share/maven-repo/com/brivane")
               if os.path.lexists(left)]
    assert faults == []
