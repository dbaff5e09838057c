"""The jar's file in share/java has the name Debian's Java policy gives it,
lower case and versioned (lintian's bad-jar-name otherwise); the policy's
unversioned name and the project's name, which every command line uses,
are symbolic links to it: in the Debian package and in the archive alike."""

import io
import subprocess
import tarfile

import pytest


def entries(paths, package):
    """The package's entries by their path under the install prefix, read
    through tarfile (a .deb's file system as dpkg-deb gives it)."""
    if package == "javaDebianPackage":
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", paths[package]], check=True,
                              capture_output=True).stdout
        archive, top = tarfile.open(fileobj=io.BytesIO(data)), "./usr/"
    else:
        archive, top = tarfile.open(paths[package]), paths["releaseArchiveTop"] + "/"
    with archive:
        return {entry.name[len(top):]: entry for entry in archive.getmembers() if entry.name.startswith(top)}


def jar_faults(found, java_dir, version):
    jar = f"pelnarzorvaauth-{version}.jar"
    faults = []
    files = sorted(name for name, entry in found.items()
                   if name.startswith(f"{java_dir}/") and name.endswith(".jar") and entry.isfile())
    if files != [f"{java_dir}/{jar}"]:
        faults.append(f"jar files {files}, not {java_dir}/{jar} alone")
    for link in ("pelnarzorvaauth.jar", "pelnarZorvaAuth.jar"):
        entry = found.get(f"{java_dir}/{link}")
        if entry is None or not entry.issym() or entry.linkname != jar:
            faults.append(f"{java_dir}/{link} is not a link to {jar}")
    return faults


@pytest.mark.linux
@pytest.mark.parametrize("package", ["javaDebianPackage", "releaseArchive"])
def test_jar_has_the_policy_name_and_links(paths, package):
    assert jar_faults(entries(paths, package), paths["javaDir"], paths["version"]) == []


def entry(name, link=None):
    info = tarfile.TarInfo(name)
    if link:
        info.type, info.linkname = tarfile.SYMTYPE, link
    return info


# The control: the layout before, the file under the project's name and one link.
@pytest.mark.linux
def test_sees_a_jar_under_another_name():
    found = {"share/java/pelnarZorvaAuth-8.0.0.jar": entry("share/java/pelnarZorvaAuth-8.0.0.jar"),
             "share/java/pelnarZorvaAuth.jar": entry("share/java/pelnarZorvaAuth.jar", "pelnarZorvaAuth-8.0.0.jar")}
    assert jar_faults(found, "share/java", "8.0.0") == [
        "jar files ['share/java/pelnarZorvaAuth-8.0.0.jar'], not share/java/pelnarzorvaauth-8.0.0.jar alone",
        "share/java/pelnarzorvaauth.jar is not a link to pelnarzorvaauth-8.0.0.jar",
        "share/java/pelnarZorvaAuth.jar is not a link to pelnarzorvaauth-8.0.0.jar"]
