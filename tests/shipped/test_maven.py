"""The Maven artifact set as a repository manager and a reviewer read it,
through zipfile and the POM's XML: exactly the jar, its sources and javadoc
jars, the POM and maven-metadata.xml of the coordinates, each with .md5,
.sha1, .sha256 and .sha512 that hold its digest; the POM naming those
coordinates (its own, outside <parent>, <dependencies> and the like: Maven
takes a POM found under a path for the path's coordinates) and the fields a
repository manager asks for; the jar the bytes of the build's, the named
module of this version (`jar --describe-module`, the JDK's own verdict),
with no native library; a source in the sources jar for each class, and the
module's API reference in the javadoc jar."""

import hashlib
import io
import subprocess
import xml.etree.ElementTree as ElementTree
import zipfile

import pytest

from build import PATHS

GROUP, ARTIFACT = "com.brivane.kalmora", "pelnarZorvaAuth"
ALGORITHMS = ["md5", "sha1", "sha256", "sha512"]
POM_FIELDS = ["name", "description", "url", "licenses/license/name", "scm/url", "developers/developer"]


def artifact_paths(version):
    folder = f"{GROUP.replace('.', '/')}/{ARTIFACT}"
    base = f"{folder}/{version}/{ARTIFACT}-{version}"
    return base, [f"{base}.jar", f"{base}-sources.jar", f"{base}-javadoc.jar", f"{base}.pom",
                  f"{folder}/maven-metadata.xml"]


def set_faults(found, version):
    """found: the set's files, name -> bytes."""
    _, artifacts = artifact_paths(version)
    expected = set(artifacts) | {f"{name}.{algorithm}" for name in artifacts for algorithm in ALGORITHMS}
    faults = [f"no {name}" for name in sorted(expected - set(found))]
    faults += [f"{name} is not one of the set's files" for name in sorted(set(found) - expected)]
    for name in artifacts:
        for algorithm in ALGORITHMS:
            written = found.get(f"{name}.{algorithm}")
            if name in found and written is not None:
                digest = hashlib.new(algorithm, found[name]).hexdigest()
                if written.decode().strip() != digest:
                    faults.append(f"{name}.{algorithm} holds {written.decode()}, the file's digest is {digest}")
    return faults


def pom_faults(pom, version):
    root = ElementTree.fromstring(pom)
    namespace = root.tag[:root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    own = lambda path: root.find("/".join(namespace + step for step in path.split("/")))
    faults = [f"the POM's {name} is not {value}"
              for name, value in (("groupId", GROUP), ("artifactId", ARTIFACT), ("version", version),
                                  ("packaging", "jar"))
              if own(name) is None or (own(name).text or "").strip() != value]
    faults += [f"the POM has no <{field}>" for field in POM_FIELDS
               if own(field) is None or not ((own(field).text or "").strip() or len(own(field)))]
    return faults


def jar_faults(classes, sources, javadoc, module):
    faults = [f"the jar holds a native library: {name}" for name in classes if name.endswith((".so", ".dll"))]
    faults += [f"the sources jar has no {name[:-len('.class')]}.java" for name in classes
               if name.endswith(".class") and "$" not in name and name[:-len(".class")] + ".java" not in sources]
    faults += [f"the javadoc jar has no {page}" for page in ("index.html", f"{module}/module-summary.html")
               if page not in javadoc]
    return faults


def names(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return archive.namelist()


@pytest.fixture(scope="module")
def artifact_set():
    with zipfile.ZipFile(PATHS["mavenRepositoryZip"]) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


@pytest.mark.linux
def test_maven_repository_complete(artifact_set, tmp_path):
    version = PATHS["releaseVersion"]
    base, _ = artifact_paths(version)
    assert set_faults(artifact_set, version) == []
    assert pom_faults(artifact_set[f"{base}.pom"], version) == []
    jar = artifact_set[f"{base}.jar"]
    assert jar == open(PATHS["bridgeJar"], "rb").read(), f"{base}.jar is not the bytes of {PATHS['bridgeJar']}"
    (tmp_path / "set.jar").write_bytes(jar)
    described = subprocess.run([PATHS["jarTool"], "--describe-module", "--file", str(tmp_path / "set.jar")],
                               capture_output=True, text=True)
    assert described.stdout.startswith(f"{PATHS['javaModule']}@{version} jar:"), described.stdout + described.stderr
    assert jar_faults(names(jar), names(artifact_set[f"{base}-sources.jar"]),
                      names(artifact_set[f"{base}-javadoc.jar"]), PATHS["javaModule"]) == []


# The controls: a set with a stray file and a wrong digest; a POM of other
# coordinates, a field short; a jar with a native library, a class without
# its source, no API reference.
def test_maven_checks_see_each_fault():
    base, artifacts = artifact_paths("1.0")
    found = {name: b"x" for name in artifacts}
    found.update({f"{name}.{algorithm}": hashlib.new(algorithm, b"x").hexdigest().encode()
                  for name in artifacts for algorithm in ALGORITHMS})
    found[f"{base}.jar.md5"] = b"0"
    found["stray.txt"] = b""
    del found[f"{base}.pom.sha512"]
    assert set_faults(found, "1.0") == [
        f"no {base}.pom.sha512",
        "stray.txt is not one of the set's files",
        f"{base}.jar.md5 holds 0, the file's digest is {hashlib.md5(b'x').hexdigest()}"]
    pom = (b'<project xmlns="http://maven.apache.org/POM/4.0.0"><parent><groupId>com.brivane.kalmora</groupId>'
           b'</parent><groupId>other</groupId><artifactId>pelnarZorvaAuth</artifactId><version>1.0</version>'
           b'<packaging>jar</packaging><name>n</name><description>d</description><url>u</url>'
           b'<licenses><license><name>l</name></license></licenses><scm><url>s</url></scm></project>')
    assert pom_faults(pom, "1.0") == ["the POM's groupId is not com.brivane.kalmora",
                                      "the POM has no <developers/developer>"]
    assert jar_faults(["a/B.class", "a/B$1.class", "lib/x.so"], ["a/C.java"], ["index.html"], "m") == [
        "the jar holds a native library: lib/x.so", "the sources jar has no a/B.java",
        "the javadoc jar has no m/module-summary.html"]
