"""Each bridge carries its release version where a tool reads it without
loading it (docs/versions.md): the Linux bridge in an ELF note of its own
(owner pelnarZorvaAuth, type 1, the version and its NUL) in a note segment;
the DLL in its version record, whose product version the diagnosis takes for
the release number by number, missing numbers as 0 (8.0.0.0 for 8.0.0)."""

import pytest

NOTE_SECTION = ".note.pelnarZorvaAuth.version"
NOTE_OWNER = "pelnarZorvaAuth"
RELEASE_VERSION_TYPE = 1


def numbers(version):
    """A version's numbers, trailing zeros left out."""
    parts = [int(part) for part in version]
    while len(parts) > 1 and parts[-1] == 0:
        parts.pop()
    return parts


def version_faults(binary, release):
    if hasattr(binary, "notes"):
        notes = binary.notes(NOTE_SECTION)
        expected = [(NOTE_OWNER, RELEASE_VERSION_TYPE, release.encode() + b"\0")]
        if not notes:
            return ["no version note"]
        faults = [] if notes == expected else [f"version notes {notes}, not {expected}"]
        if not binary.in_note_segment(NOTE_SECTION):
            faults.append(f"{NOTE_SECTION} in no PT_NOTE segment")
        return faults
    record = binary.version_record()
    if record is None:
        return ["no version record"]
    product = record["product version"]
    if numbers(product) != numbers(release.split(".")):
        return [f"product version {'.'.join(map(str, product))}, not the release {release}"]
    return []


@pytest.mark.parametrize("name", [pytest.param("bridge", marks=pytest.mark.linux),
                                  pytest.param("bridge", marks=pytest.mark.windows, id="dll")])
def test_bridge_carries_the_release_version(binary, paths, name):
    assert version_faults(binary(name), paths["releaseVersion"]) == []


# The controls: a file with no version, and the bridge held against another release.
@pytest.mark.parametrize("fault", [pytest.param("no version note", marks=pytest.mark.linux),
                                   pytest.param("no version record", marks=pytest.mark.windows)])
def test_sees_a_missing_version(binary, paths, fault):
    assert version_faults(binary("toolchainOnly"), paths["releaseVersion"]) == [fault]


def test_sees_another_release(binary):
    faults = version_faults(binary("bridge"), "0.0.1")
    assert len(faults) == 1 and "0.0.1" in faults[0], faults
