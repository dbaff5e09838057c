"""The signing of a Windows file we ship (cmake/signWindowsBinary.cmake), as
osslsigncode verifies it (its verdict is the point): without a certificate
and key the DLL is copied unchanged and the script says so; signed with a
throwaway self-signed code-signing certificate (SHA-256) it verifies against
that certificate, not against another one, nor once one byte of its code is
changed; signed in place with the certificate and key from the environment,
it verifies too. The signed DLL is left where the checks and the wine tests
of the signed DLL read it (signedBridge)."""

import os
import re
import shutil
import subprocess

import pytest

import binaries
from build import PATHS

pytestmark = pytest.mark.windows

SIGNING_VARIABLES = ("PELNAR_SIGN_CERTIFICATE", "PELNAR_SIGN_KEY", "PELNAR_SIGN_KEY_PASSWORD_FILE")


def make_certificate(folder, name):
    subprocess.run([PATHS["openssl"], "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", f"/CN=pelnarZorvaAuth throwaway {name}",
                    "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning",
                    "-keyout", folder / f"{name}.key", "-out", folder / f"{name}.pem"],
                   check=True, capture_output=True)
    return folder / f"{name}.pem", folder / f"{name}.key"


def sign(source, target, environment=None, certificate=None):
    """signWindowsBinary.cmake's output; the signing variables of the caller's environment left out."""
    env = {key: value for key, value in os.environ.items() if key not in SIGNING_VARIABLES}
    env.update(environment or {})
    defines = [f"-DCERTIFICATE={certificate[0]}", f"-DKEY={certificate[1]}"] if certificate else []
    result = subprocess.run([PATHS["cmake"], f"-DINPUT={source}", f"-DOUTPUT={target}",
                             f"-DOSSLSIGNCODE={PATHS['osslsigncode']}", *defines, "-P", PATHS["signScript"]],
                            env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout + result.stderr


def change_a_byte_of_code(path):
    """One byte of the first section, the code, changed after signing."""
    pe = binaries.Pe(path)
    name, code = next(iter(pe.sections().items()))
    assert name == ".text", f"the first section of {path} is {name}"
    at = code.PointerToRawData + 16
    data = bytearray(path.read_bytes())
    data[at] ^= 0xFF
    path.write_bytes(data)


@pytest.fixture(scope="module")
def signing(tmp_path_factory):
    """The files signed once, by name, and the two certificates."""
    folder = tmp_path_factory.mktemp("signing")
    signer, stranger = make_certificate(folder, "signer"), make_certificate(folder, "stranger")
    bridge = PATHS["bridge"]
    files = {"unsigned": folder / "unsigned.dll", "signed": PATHS["signedBridge"],
             "tampered": folder / "tampered.dll", "inPlace": folder / "inPlace.dll"}
    os.makedirs(os.path.dirname(files["signed"]), exist_ok=True)
    if os.path.exists(files["signed"]):
        os.remove(files["signed"])  # no earlier run's signature read as this one's
    said = sign(bridge, files["unsigned"])
    sign(bridge, files["signed"], certificate=signer)
    shutil.copyfile(files["signed"], files["tampered"])
    change_a_byte_of_code(files["tampered"])
    shutil.copyfile(bridge, files["inPlace"])
    sign(files["inPlace"], files["inPlace"],
         environment={"PELNAR_SIGN_CERTIFICATE": str(signer[0]), "PELNAR_SIGN_KEY": str(signer[1])})
    return {"files": files, "certificates": {"signer": signer[0], "stranger": stranger[0]}, "said": said}


def test_without_a_certificate_the_copy_is_unchanged_and_said(signing):
    with open(PATHS["bridge"], "rb") as built, open(signing["files"]["unsigned"], "rb") as copied:
        assert built.read() == copied.read()
    assert "not signed" in signing["said"]


@pytest.mark.parametrize("file, certificate, accepted", [
    ("signed", "signer", True),
    ("inPlace", "signer", True),
    # The controls: what must not verify.
    ("unsigned", "signer", False),
    ("signed", "stranger", False),
    ("tampered", "signer", False),
])
def test_osslsigncode_verifies(signing, file, certificate, accepted):
    result = subprocess.run([PATHS["osslsigncode"], "verify", "-CAfile", signing["certificates"][certificate],
                             "-in", signing["files"][file]], capture_output=True, text=True)
    output = result.stdout + result.stderr
    if accepted:
        assert result.returncode == 0 and re.search(r"Message digest algorithm *: SHA256", output), output
    else:
        assert result.returncode != 0, output
