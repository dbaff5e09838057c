"""The MSI installed under wine, each test in a wine prefix of its own:

- a silent install without options: for the machine, exactly the bridge's
  files, where the documentation says, as the build installs them, none of
  the demo; the installed DLL loads only with the product's DLLs on PATH
  (not beside it), and then answers a call through the fake JNIEnv;
- the demo feature (ADDLOCAL=ALL): the bridge's and the demo's files; the
  demo's libraries serve the bridge only with demo\\ on PATH;
- an upgrade in place to a newer MSI, and the refused downgrade;
- a signed MSI, made as the build makes it given a certificate: both
  signatures verify, and the installed DLL is the signed one.

Uninstall leaves nothing of ours, in every one."""

import os
import shutil
import subprocess

import pytest

from build import PATHS
from wine_install import INSTALL_FAILURE, INSTALL_FOLDER_ON_WINDOWS, WinePrefix

pytestmark = pytest.mark.windows

INSTALLED_DLL = f"{INSTALL_FOLDER_ON_WINDOWS}\\pelnarZorvaAuth.dll"
NOT_LOADED = "not loaded: error 126"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


@pytest.fixture
def prefix(tmp_path):
    wine = WinePrefix(tmp_path)
    yield wine
    wine.stop()


def test_msi_installs_the_bridge(prefix, tmp_path):
    seen = {"install": prefix.msiexec("/i", PATHS["msi"])}
    seen["registered for"] = prefix.registered_for(PATHS["productCode"])
    seen["install faults"] = prefix.install_faults("bridge")
    seen["files"] = sorted(prefix.installed_files())
    # The product's DLLs (the stand-ins) in a folder of their own.
    stand_ins = tmp_path / "stand-in"
    stand_ins.mkdir()
    for name in ("standInSess", "standInAcl", "standInScript"):
        shutil.copy(PATHS[name], stand_ins)
    seen["loads without the product"] = prefix.load(INSTALLED_DLL)
    seen["loads with the product on PATH"] = prefix.load(INSTALLED_DLL, windows_path(stand_ins))
    # The folder of a DLL loaded by its full path is not searched for its imports.
    beside = [shutil.copy(path, prefix.install_folder) for path in stand_ins.iterdir()]
    seen["loads with the product beside it"] = prefix.load(INSTALLED_DLL)
    for path in beside:
        os.remove(path)
    harness = tmp_path / "harness"
    harness.mkdir()
    call = prefix.run(shutil.copy(PATHS["realBridgeTests"], harness),
                      "--gtest_filter=Table/JNIGetVersion.Row/DeliversTheVersionOnceWithoutTouchingStrings", cwd=harness,
                      environment={"WINEPATH": windows_path(stand_ins), "PELNAR_BRIDGE_DLL": INSTALLED_DLL})
    passed = call.returncode == 0 and "[  PASSED  ] 1 test" in call.stdout
    seen["a call through the fake JNIEnv"] = passed or call.stdout + call.stderr
    seen["uninstall"] = prefix.msiexec("/x", PATHS["msi"])
    seen["left"] = prefix.leftovers()
    assert seen == {"install": 0, "registered for": {"machine"}, "install faults": [],
                    "files": sorted(PATHS["bridgeFiles"]), "loads without the product": NOT_LOADED,
                    "loads with the product on PATH": "loaded", "loads with the product beside it": NOT_LOADED,
                    "a call through the fake JNIEnv": True, "uninstall": 0, "left": []}


def test_msi_demo_feature(prefix):
    seen = {"install": prefix.msiexec("/i", PATHS["msi"], "ADDLOCAL=ALL")}
    seen["install faults"] = prefix.install_faults("bridge", "demo")
    seen["files"] = sorted(prefix.installed_files())
    seen["loads, demo not on PATH"] = prefix.load(INSTALLED_DLL)
    seen["loads, demo on PATH"] = prefix.load(INSTALLED_DLL, f"{INSTALL_FOLDER_ON_WINDOWS}\\demo")
    seen["uninstall"] = prefix.msiexec("/x", PATHS["msi"])
    seen["left"] = prefix.leftovers()
    assert seen == {"install": 0, "install faults": [], "files": sorted(PATHS["bridgeFiles"] + PATHS["demoFiles"]),
                    "loads, demo not on PATH": NOT_LOADED, "loads, demo on PATH": "loaded", "uninstall": 0, "left": []}


def test_msi_upgrades_in_place(prefix):
    older, newer = PATHS["product"], PATHS["newerProduct"]
    seen = {"install of the older": (prefix.msiexec("/i", PATHS["msi"], "ADDLOCAL=ALL"), prefix.products())}
    seen["upgrade"] = (prefix.msiexec("/i", PATHS["newerMsi"], "ADDLOCAL=ALL"), prefix.products(),
                       prefix.install_faults("bridge", "demo"))
    seen["downgrade"] = (prefix.msiexec("/i", PATHS["msi"], "ADDLOCAL=ALL"), prefix.products(),
                         prefix.install_faults("bridge", "demo"))
    seen["uninstall by product code"] = (prefix.msiexec("/x", newer.split("=")[0]), prefix.leftovers())
    assert seen == {"install of the older": (0, [older]), "upgrade": (0, [newer], []),
                    "downgrade": (INSTALL_FAILURE, [newer], []), "uninstall by product code": (0, [])}


def test_msi_signed(prefix, tmp_path):
    key, certificate = tmp_path / "key.pem", tmp_path / "certificate.pem"
    subprocess.run([PATHS["openssl"], "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=pelnarZorvaAuth throwaway test signer", "-addext", "extendedKeyUsage=codeSigning",
                    "-keyout", key, "-out", certificate], check=True, capture_output=True)

    def sign(path):
        subprocess.run([PATHS["cmake"], f"-DINPUT={path}", f"-DOUTPUT={path}", f"-DCERTIFICATE={certificate}",
                        f"-DKEY={key}", f"-DOSSLSIGNCODE={PATHS['osslsigncode']}", "-P", PATHS["signScript"]],
                       check=True, capture_output=True)

    def verifies(path):
        result = subprocess.run([PATHS["osslsigncode"], "verify", "-CAfile", certificate, "-in", path],
                                capture_output=True, text=True)
        return result.returncode == 0 and "Signature verification: ok" in result.stdout + result.stderr

    # The bridge component with its DLL signed, as the build leaves it; the MSI built from it, then signed.
    staged = tmp_path / "staged"
    shutil.copytree(os.path.join(PATHS["msiStaged"], "bridge"), staged / "bridge")
    sign(staged / "bridge" / "pelnarZorvaAuth.dll")
    msi = tmp_path / os.path.basename(PATHS["msi"])
    subprocess.run([PATHS["cmake"], f"-DSTAGED={staged}", f"-DWORK_DIR={tmp_path / 'msi'}",
                    f"-DVERSION={PATHS['releaseVersion']}", f"-DOUTPUT={msi}", f"-DWIXL={PATHS['wixl']}", "-DDEMO=OFF",
                    "-P", PATHS["buildMsi"]], check=True, capture_output=True)
    sign(msi)
    seen = {"the MSI verifies": verifies(msi), "install": prefix.msiexec("/i", msi)}
    installed = prefix.install_folder / "pelnarZorvaAuth.dll"
    seen["the installed DLL is the signed one"] = installed.read_bytes() == (staged / "bridge" / "pelnarZorvaAuth.dll").read_bytes()
    # The rest as the build installs it.
    seen["install faults"] = prefix.install_faults("bridge")
    seen["the installed DLL verifies"] = verifies(installed)
    seen["uninstall"] = prefix.msiexec("/x", msi)
    seen["left"] = prefix.leftovers()
    assert seen == {"the MSI verifies": True, "install": 0, "the installed DLL is the signed one": True,
                    "install faults": ["pelnarZorvaAuth.dll differs from the file the build installs"],
                    "the installed DLL verifies": True, "uninstall": 0, "left": []}
