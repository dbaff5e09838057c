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
import os
import re
import subprocess
import xml.etree.ElementTree as ElementTree
import zipfile

import pytest

from build import PATHS
from test_quick_start import java_home, readme, readme_code, readme_commands, run_quick_start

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


def pom_reader(pom):
    """The POM's own element at a path (outside <parent>, <dependencies> and the like)."""
    root = ElementTree.fromstring(pom)
    namespace = root.tag[:root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    return lambda path: root.find("/".join(namespace + step for step in path.split("/")))


def coordinate_faults(pom, version):
    own = pom_reader(pom)
    return [f"the POM's {name} is not {value}"
            for name, value in (("groupId", GROUP), ("artifactId", ARTIFACT), ("version", version), ("packaging", "jar"))
            if own(name) is None or (own(name).text or "").strip() != value]


def pom_faults(pom, version):
    own = pom_reader(pom)
    return coordinate_faults(pom, version) + [
        f"the POM has no <{field}>" for field in POM_FIELDS
        if own(field) is None or not ((own(field).text or "").strip() or len(own(field)))]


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


# Debian's Maven, offline, builds the README's quick start against
# com.brivane.kalmora:pelnarZorvaAuth, and the program runs on the resolved
# jar against the demo. The only repository is a file: one made from
# Debian's /usr/share/maven-repo (links followed, so Maven's own plugins come
# from Debian's packages) with the row's repository copied over it (the
# artifact set's zip, or the java .deb's /usr/share/maven-repo), which one
# mirror for everything names: `mvn -o` uses no other. The pom.xml is the
# README's, with the row's version in place of the version of its dependency
# on the bridge; the resolved jar must be the bytes of the build's. With no
# repository but the local one, which all of that is unpacked into (as
# install.md says for an offline build): no mirror, Maven's default offline
# rules. Debian's repository has no checksum files, which Maven notes, and
# relocates the plugin versions Maven asks for by default to its own, which
# Maven notes too; any other warning fails, and so does any about our
# coordinates where the repository has their checksums.
DEPENDENCY_VERSION = re.compile(r"(<artifactId>pelnarZorvaAuth</artifactId>[ \n]*<version>)[^<]+(</version>)")
WARNING = re.compile(r"\[WARNING\][^\n]*(?:\n[^\n\[]*ChecksumFailureException: [^\n]*)?")
EXPECTED_WARNINGS = re.compile(r"no checksums available(\n|$| from )|"
                               r"The artifact org\.apache\.maven\.plugins:\S+ has been relocated to ")
QUICK_START_ARGUMENTS = ' -cp . App "$INIT_STRING" "$USER_NAME"'


def unexpected_warnings(output, checksums):
    warnings = [match[0] for match in WARNING.finditer(output)]
    unexpected = [warning for warning in warnings if not EXPECTED_WARNINGS.search(warning)]
    ours = [warning for warning in warnings if "com/brivane/kalmora" in warning] if checksums else []
    return unexpected + ours


def make_repository(repository, source, work):
    subprocess.run(["cp", "-rL", "/usr/share/maven-repo", str(repository)], check=True)
    if source.endswith(".zip"):
        with zipfile.ZipFile(source) as archive:
            archive.extractall(repository)
    else:  # the package's /usr/share/maven-repo, its links into /usr/share/java followed
        subprocess.run(["dpkg-deb", "--extract", source, str(work / "deb")], check=True)
        subprocess.run(["cp", "-rL", f"{work}/deb/usr/share/maven-repo/.", str(repository)], check=True)


# CTest name | the repository | the version of the dependency | checksums there | local repository only
MAVEN_QUICK_STARTS = [
    ("mavenBuildsQuickStartFromArtifactSet", "mavenRepositoryZip", "release", True, False),
    ("mavenBuildsQuickStartFromLocalRepository", "mavenRepositoryZip", "release", True, True),
    ("mavenBuildsQuickStartFromDebianPom", "javaDebianPackage", "debian", False, False),
]


@pytest.mark.linux
@pytest.mark.parametrize("source, version, checksums, local", [
    pytest.param(*row[1:], id=row[0]) for row in MAVEN_QUICK_STARTS])
def test_maven_builds_quick_start(tmp_path, source, version, checksums, local):
    version = PATHS["releaseVersion"] if version == "release" else version
    work, project = tmp_path, tmp_path / "project"
    repository = work / ("local" if local else "repository")
    (project / "src/main/java").mkdir(parents=True)
    make_repository(repository, PATHS[source], work)
    mirrors = "" if local else (f"\n  <mirrors>\n    <mirror>\n      <id>artifactSet</id>\n      <mirrorOf>*</mirrorOf>\n"
                                f"      <url>file://{repository}</url>\n    </mirror>\n  </mirrors>")
    (work / "settings.xml").write_text(f"<settings>\n  <localRepository>{work}/local</localRepository>\n"
                                       f"  <offline>true</offline>{mirrors}\n</settings>\n")
    text = readme()
    source_code = readme_code(text, "quick-start App.java", "end of quick-start App.java")
    (project / "src/main/java/App.java").write_text(source_code)
    pom = readme_code(text, "quick-start maven", "end of quick-start maven")
    assert pom.startswith("<project") and DEPENDENCY_VERSION.search(pom), (
        f"README: the Maven quick start is no pom.xml with a version of pelnarZorvaAuth:\n{pom}")
    (project / "pom.xml").write_text(DEPENDENCY_VERSION.sub(rf"\g<1>{version}\g<2>", pom))

    jdk = java_home(PATHS["jdkJava"])
    offline = [] if local else ["-Daether.offline.protocols=file"]
    built = subprocess.run([PATHS["mvn"], "-o", "-B", *offline, "-s", str(work / "settings.xml"), "compile"],
                           cwd=project, env=dict(os.environ, JAVA_HOME=jdk), capture_output=True, text=True,
                           timeout=280)
    output = built.stdout + built.stderr
    assert built.returncode == 0 and unexpected_warnings(built.stdout, checksums) == [], output
    resolved = work / f"local/com/brivane/kalmora/pelnarZorvaAuth/{version}/pelnarZorvaAuth-{version}.jar"
    assert resolved.read_bytes() == open(PATHS["bridgeJar"], "rb").read(), f"Maven resolved {resolved}, not the build's jar"
    assert coordinate_faults(resolved.with_suffix(".pom").read_bytes(), version) == []

    # The README's demo values and Linux java line, with the resolved jar and Maven's classes, the install
    # tree in place of /usr, the bridge's folder there named for the JDK.
    values = readme_commands(text, "quick-start demo", "end of quick-start demo")
    java = re.search(r"(?:^|\n)(java [^\n]+)", readme_commands(text, "quick-start linux", "end of quick-start linux"))
    assert values and java, "README: no demo values and java line in the quick start"
    java_line = java[1].replace("/usr/share/java/pelnarZorvaAuth.jar", str(resolved))
    assert QUICK_START_ARGUMENTS in java_line, f"README: the java line does not end in '{QUICK_START_ARGUMENTS}'"
    java_line = java_line.replace(QUICK_START_ARGUMENTS, f" -Djava.library.path=/usr/{PATHS['jniDir']} -cp "
                                  f'{project}/target/classes App "$INIT_STRING" "$USER_NAME"')
    run_quick_start(f"{values}{java_line}\n", PATHS["installedTree"], jdk, work, PATHS["demoPassword"])


# The control: Maven's warnings sorted as the check sorts them.
def test_maven_warnings_check_sees_an_unexpected_one():
    output = ("[WARNING] Could not validate integrity of download from file:/r/org/x.pom: no checksums available\n"
              "[WARNING] The artifact org.apache.maven.plugins:maven-compiler-plugin:jar:3.1 has been relocated to x\n"
              "[WARNING] Checksum validation failed for file:/r/com/brivane/kalmora/p.jar\n"
              "[WARNING] source value 8 is obsolete\n")
    assert unexpected_warnings(output, True) == [
        "[WARNING] Checksum validation failed for file:/r/com/brivane/kalmora/p.jar",
        "[WARNING] source value 8 is obsolete",
        "[WARNING] Checksum validation failed for file:/r/com/brivane/kalmora/p.jar"]
