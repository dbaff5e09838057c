"""The SBOMs, against CycloneDX's own JSON schema and against the packages
they describe. The schema is the one the CycloneDX JavaScript library ships,
its strict validator installed from the npm registry as package-lock.json
pins it (tests/packages/sbom/validator, the sbomValidator fixture): its
verdict is the point, so the test runs it. Then, read with json and tarfile
or zipfile: each component with a path names a file of the packages with
that SHA-256; each native library, jar and program they hold has a
component; each component they do not bundle is in none of them; the
components each SBOM must have are there (with their package URLs, where
given); and the tools say which compiler, linker and javac made them."""

import hashlib
import json
import re
import subprocess

import pytest

from build import PATHS, PLATFORM
from test_packages import entries

VERSION = PATHS["releaseVersion"]
BRIDGE_PURL = f"pkg:generic/pelnarZorvaAuth@{VERSION}?arch=x86_64&os={PLATFORM}"
JAR_PURL = f"pkg:maven/com.brivane.kalmora/pelnarZorvaAuth@{VERSION}?type=jar"
TOOLS = ["compiler", "linker", "javac"]
ELF = b"\x7fELF"

# CTest name | the SBOM | the package it describes | its components: bom-ref, package URL or None
SBOMS = [
    ("releaseSbomMatchesPackage", "releaseSbom", "releaseArchive",
     {"bridge": BRIDGE_PURL, "jar": JAR_PURL, "kemloSess90x64": None, "kemloAcl90x64": None}),
    ("demoSbomMatchesPackage", "demoSbom", "demoArchive",
     {"kemloSess90x64-stand-in": None, "kemloAcl90x64-stand-in": None, "kemloStandInScript-stand-in": None,
      "demo-jar": None, "crypto": None, "pelnarZorvaAuth": None}),
]


def properties(component):
    return {entry["name"]: entry["value"] for entry in component.get("properties", [])}


def sbom_faults(bom, shipped, required, tools):
    """shipped: the packages' files under their top folder, name -> bytes (a
    link's as b"", with is_link saying which)."""
    faults, described = [], set()
    components = {component["bom-ref"]: component for component in bom["components"]}
    for ref, component in components.items():
        named = properties(component)
        if "pelnarZorvaAuth:path" in named:
            path = named["pelnarZorvaAuth:path"]
            described.add(path)
            hashes = [entry["content"] for entry in component.get("hashes", []) if entry.get("alg") == "SHA-256"]
            if not hashes:
                faults.append(f"{ref}: no SHA-256")
            elif path not in shipped:
                faults.append(f"{ref}: {path} is in no package")
            elif hashlib.sha256(shipped[path]).hexdigest() != hashes[0]:
                faults.append(f"{ref}: SHA-256 {hashes[0]}, the shipped {path} has "
                              f"{hashlib.sha256(shipped[path]).hexdigest()}")
        elif "pelnarZorvaAuth:file" in named:
            file = named["pelnarZorvaAuth:file"]
            faults += [f"{ref}: said not to be bundled, but the packages hold {name}"
                       for name in sorted(shipped) if name == file or name.endswith(f"/{file}")]
    for ref, purl in required.items():
        if ref not in components:
            faults.append(f"no component {ref}")
        elif purl is not None and components[ref].get("purl") != purl:
            faults.append(f"{ref}: package URL '{components[ref].get('purl')}', not {purl}")
    for name, data in sorted(shipped.items()):
        binary = name.endswith((".so", ".dll", ".jar", ".exe")) or (name.startswith("bin/") and data[:4] == ELF)
        if binary and data and name not in described:
            faults.append(f"{name} is shipped but no component")
    listed = [f"{tool['name']} {tool.get('version', '')}: {tool.get('description', '')}"
              for tool in bom["metadata"]["tools"]["components"]]
    faults += [f"no tool with a version for: {tool}" for tool in tools
               if not any(re.fullmatch(rf".+ [0-9]\S*: .*{tool}.*", line) for line in listed)]
    return faults


def shipped_files(package):
    """The package's files under its top folder, links as b"" (not binaries of their own)."""
    found, top = entries(PATHS[package], PATHS[f"{package}Top"])
    return {name[len(top) + 1:]: data for name, data in found.items() if name.startswith(f"{top}/")}


@pytest.mark.parametrize("sbom, package, required", [
    pytest.param(sbom, package, required, id=name) for name, sbom, package, required in SBOMS if sbom in PATHS])
def test_sbom_matches_package(sbom, package, required):
    validated = subprocess.run([PATHS["node"], f"{PATHS['sbomValidator']}/validate.js", PATHS[sbom]],
                               capture_output=True, text=True)
    assert validated.returncode == 0, validated.stdout + validated.stderr
    bom = json.loads(open(PATHS[sbom], encoding="utf-8").read())
    assert sbom_faults(bom, shipped_files(package), required, TOOLS) == []


# The controls: an SBOM whose hash is stale, whose file is gone, that leaves
# a shipped library out, says a bundled library is not, lacks a component,
# names another package URL, and a tool without its version.
def test_sbom_check_sees_each_fault():
    component = lambda ref, **named: {"bom-ref": ref, **({"properties": [{"name": f"pelnarZorvaAuth:{key}",
                                                                          "value": value}
                                                                         for key, value in named.items()]})}
    stale = dict(component("bridge", path="lib/b.so"), hashes=[{"alg": "SHA-256", "content": "0" * 64}],
                 purl="pkg:generic/other")
    gone = dict(component("gone", path="lib/gone.so"), hashes=[{"alg": "SHA-256", "content": "0" * 64}])
    bom = {"components": [stale, gone, component("crypto", file="libcrypto.so.3")],
           "metadata": {"tools": {"components": [{"name": "GNU ld", "description": "the linker"}]}}}
    shipped = {"lib/b.so": b"bridge", "lib/unlisted.so": b"other", "lib/libcrypto.so.3": b"bundled"}
    assert sbom_faults(bom, shipped, {"bridge": "pkg:generic/bridge", "jar": None}, ["linker"]) == [
        f"bridge: SHA-256 {'0' * 64}, the shipped lib/b.so has {hashlib.sha256(b'bridge').hexdigest()}",
        "gone: lib/gone.so is in no package",
        "crypto: said not to be bundled, but the packages hold lib/libcrypto.so.3",
        "bridge: package URL 'pkg:generic/other', not pkg:generic/bridge",
        "no component jar",
        "lib/unlisted.so is shipped but no component",
        "no tool with a version for: linker"]


# The control of the schema's verdict: a document that is no valid CycloneDX.
@pytest.mark.skipif("node" not in PATHS, reason="no node")
def test_schema_validator_sees_an_invalid_document(tmp_path):
    invalid = tmp_path / "invalid.cdx.json"
    invalid.write_text(json.dumps({"bomFormat": "CycloneDX", "specVersion": "1.5", "version": 1,
                                   "components": [{"type": "no-such-type", "name": "x"}]}))
    result = subprocess.run([PATHS["node"], f"{PATHS['sbomValidator']}/validate.js", str(invalid)],
                            capture_output=True, text=True)
    assert result.returncode == 1 and "not valid CycloneDX 1.5" in result.stdout, result.stdout + result.stderr
