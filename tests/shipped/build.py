"""The build's paths by name, as CMake wrote them into paths.json (named by
PELNAR_SHIPPED_PATHS), read once: the tables of the modules are made from
them as they are collected."""

import json
import os
import pathlib

PATHS = json.loads(pathlib.Path(os.environ["PELNAR_SHIPPED_PATHS"]).read_text())
PLATFORM = PATHS["platform"]


def files(*keys):
    """The names, of those given, that this build has (a signed DLL only where signing is set up)."""
    return [key for key in keys if key in PATHS]


# The binaries we ship, those this build has, each with <file>.debug beside
# it: the bridge (and its signed copy, where signing is set up), the demo's.
BRIDGES = files("bridge", "signedBridge")
DEMO_FILES = files("kemloSess90x64", "kemloAcl90x64", "kemloStandInScript", "kemloMakeUserEntry")
SHIPPED = BRIDGES + DEMO_FILES
