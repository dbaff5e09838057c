"""What a DLL says of itself: an x64 image for the Windows versions that
docs/compatibility.md states (subsystem 5.2, operating system 4.0), the
bridge's version record (VERSIONINFO) of this release, and no time of the
build anywhere in the file."""

import pytest

from build import BRIDGES, PATHS, SHIPPED

pytestmark = pytest.mark.windows


def expected_record():
    version = tuple(int(part) for part in PATHS["releaseVersion"].split(".")) + (0,)
    text = ".".join(map(str, version))
    return version, {"FileDescription": "pelnarZorvaAuth", "InternalName": "pelnarZorvaAuth",
                     "OriginalFilename": "pelnarZorvaAuth.dll", "FileVersion": text, "ProductVersion": text}


def record_faults(pe):
    record = pe.version_record()
    if record is None:
        return ["no version record"]
    version, strings = expected_record()
    faults = [f"{kind} {record[kind]}, not {version}" for kind in ("file version", "product version")
              if record[kind] != version]
    faults += [f"{key} is {record['strings'].get(key)!r}, not {value!r}" for key, value in strings.items()
               if record["strings"].get(key) != value]
    faults += [f"{key} missing" for key in ("CompanyName", "ProductName") if not record["strings"].get(key)]
    return faults


@pytest.mark.parametrize("name", BRIDGES)
def test_x64_for_the_stated_windows_versions(binary, name):
    pe = binary(name)
    assert (pe.machine, pe.header_versions()) == (
        "IMAGE_FILE_MACHINE_AMD64", {"subsystem": "5.2", "operating system": "4.0"})


@pytest.mark.parametrize("name", BRIDGES)
def test_version_record(binary, name):
    assert record_faults(binary(name)) == []


# The control: a DLL with no version record.
def test_sees_no_version_record(binary):
    assert record_faults(binary("toolchainOnly")) == ["no version record"]


@pytest.mark.parametrize("name", SHIPPED)
def test_no_build_time(binary, name):
    assert {where: stamp for where, stamp in binary(name).time_stamps().items() if stamp} == {}
