"""What Debian's tools say of the Debian packages: lintian reports no error
and exactly the warnings left on purpose (none now: the jar's file has the
name Debian's Java policy gives it); the changelog's top entry is this
release's, in Debian's form."""

import re
import subprocess

import pytest

from build import PATHS

# "<package>: <tag>" of each warning left on purpose, named in
# docs/development/release-checks.md.
EXPECTED_WARNINGS = []
REPORTED = re.compile(r"^[EW]: (\S+ \S+)", re.MULTILINE)


@pytest.mark.linux
def test_debian_packages_pass_lintian():
    result = subprocess.run([PATHS["lintian"], "--fail-on", "error", *PATHS["debianPackages"]],
                            capture_output=True, text=True)
    output = result.stdout + result.stderr
    assert result.returncode == 0, output
    assert sorted(set(REPORTED.findall(result.stdout))) == sorted(EXPECTED_WARNINGS), output


def changelog_faults(text, package, version):
    top = text.splitlines()[0] if text else ""
    head = re.fullmatch(rf"{re.escape(package)} \(([^)]+)\) [a-z]+; urgency=[a-z]+", top)
    if not head:
        return [f"the first line is no entry's head: {top}"]
    if head[1] != version:
        return [f"the top entry is {head[1]}, the project is {version}: add its entry"]
    return []


@pytest.mark.linux
def test_changelog_names_this_version():
    text = open(PATHS["changelog"], encoding="utf-8").read()
    assert changelog_faults(text, "pelnarzorvaauth", PATHS["debianVersion"]) == []


# The controls: an older top entry, a head out of Debian's form.
@pytest.mark.parametrize("top, faults", [
    ("pelnarzorvaauth (7.9.0) unstable; urgency=medium", ["the top entry is 7.9.0, the project is 8.0.0: add its entry"]),
    ("pelnarzorvaauth 8.0.0 unstable", ["the first line is no entry's head: pelnarzorvaauth 8.0.0 unstable"]),
], ids=["olderEntry", "noHead"])
def test_changelog_check_sees(top, faults):
    assert changelog_faults(f"{top}\n\n  * a change\n", "pelnarzorvaauth", "8.0.0") == faults
