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
import re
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


def unix_path(prefix, windows):
    """A Windows path of this prefix as the host names it: a drive is a link in the prefix's dosdevices folder."""
    if len(windows) < 2 or windows[1] != ":":
        return windows
    root = os.path.realpath(os.path.join(prefix.env["WINEPREFIX"], "dosdevices", windows[0].lower() + ":"))
    rest = windows[2:].replace("\\", "/").strip("/")
    return os.path.join(root, rest).rstrip("/") if rest else root


def test_msi_pinned_product_is_never_searched_for(prefix, tmp_path):
    """The MSI installed, the product's DLLs (the stand-ins) in a folder on
    PATH, a kemloSess90x64.dll planted in the working folder whose DllMain
    writes a marker. The installed DLL loaded by its full path, as a JVM
    loads it: unpinned, the working folder comes before PATH, the plant is
    bound and runs, and the diagnosis' Windows search (in this host's JVM,
    over the same folders) names what wine bound and exits with 4; pinned
    (the product's DLLs first, by their full paths), both imports are bound
    to the product's, the plant never runs, a whole session works; pinned in
    the order the Java side computes, the folder not on PATH and the DLL the
    product's import planted too, the same (the two DLLs alone: the plant)."""
    programs, product, work = tmp_path / "programs", tmp_path / "product", tmp_path / "work"
    for folder in (programs, product, work):
        folder.mkdir()
    bound_modules = shutil.copy(PATHS["boundModules"], programs)
    harness = shutil.copy(PATHS["realBridgeTests"], programs)
    for name in ("standInSess", "standInAcl", "standInScript"):
        shutil.copy(PATHS[name], product)
    shutil.copy(PATHS["plantedSessionLibrary"], work)
    marker = tmp_path / "planted-library-ran"
    product_on_windows, work_on_windows = windows_path(product), windows_path(work)
    base = {"WINEPATH": product_on_windows, "PELNAR_PLANT_MARKER": windows_path(marker)}
    session_filter = "--gtest_filter=DemoProductOnWindows.WholeSessionThroughTheDll"
    seen = {"install": prefix.msiexec("/i", PATHS["msi"])}

    def run(*command, **environment):
        """What the command printed, whether it succeeded, and whether a plant ran."""
        if marker.exists():
            marker.unlink()
        result = prefix.run(*command, cwd=work, environment={**base, **environment})
        return result.stdout.replace("\r", ""), result.returncode == 0, marker.exists()

    def bound(sess_folder, acl_folder):
        return (f"kemloSess90x64.dll: {sess_folder}\\kemloSess90x64.dll\n"
                f"kemloAcl90x64.dll: {acl_folder}\\kemloAcl90x64.dll\n")

    def session(output):
        return "[  PASSED  ] 1 test" in output

    unpinned = run(bound_modules, INSTALLED_DLL)
    seen["unpinned"] = unpinned
    # wine's own PATH and Windows folder in this environment, as the diagnosis reads them on the host.
    told = run("cmd", "/c", "echo %SystemRoot%^|%PATH%")[0].strip()
    system_root, wine_path = told.split("|", 1)
    system_root = unix_path(prefix, system_root)
    system_folders = [argument for folder in ("system32", "system", "")
                      for argument in ("--system-folder", os.path.join(system_root, folder).rstrip("/"))]
    diagnosis = subprocess.run([PATHS["java"], "-cp", PATHS["diagnosisClassPath"],
                                "com.brivane.kalmora.Ostrevo.Base.User.diagnose.WindowsLayoutDiagnosis",
                                "--java-exe-folder", programs, *system_folders, "--working-folder", work,
                                "--path", ";".join(unix_path(prefix, entry) for entry in wine_path.split(";")),
                                prefix.install_folder / "pelnarZorvaAuth.dll"], capture_output=True, text=True)
    wine_bound = dict(line.split(": ", 1) for line in unpinned[0].splitlines())
    named = {dll: re.search(rf"\n  {re.escape(dll)}: ([^\n]*) \(([^)\n]*)\)\n", diagnosis.stdout) for dll in wine_bound}
    seen["the diagnosis names what wine bound"] = {dll: match and match[1] for dll, match in named.items()} == {
        dll: unix_path(prefix, path) for dll, path in wine_bound.items()}
    seen["the diagnosis names the plant before PATH's"] = (
        f"\n  kemloSess90x64.dll: {work}/kemloSess90x64.dll (working folder)\n"
        f"    shadows {product}/kemloSess90x64.dll (PATH)\n") in diagnosis.stdout
    seen["the diagnosis finds the working folder"] = (
        "\n  - kemloSess90x64.dll is taken from the working folder entry ") in diagnosis.stdout
    seen["the diagnosis' status"] = diagnosis.returncode

    seen["pinned"] = run(bound_modules, "--product", product_on_windows, INSTALLED_DLL)
    pinned_session = run(harness, session_filter, PELNAR_PRODUCT_DIR=product_on_windows, PELNAR_BRIDGE_DLL=INSTALLED_DLL)
    seen["pinned, a session"] = (session(pinned_session[0]), pinned_session[2])

    # The product's DLLs import a third DLL of their folder (the script DLL),
    # the folder not on PATH, that DLL planted in the working folder.
    order = subprocess.run([PATHS["java"], "-cp", PATHS["loadOrderClassPath"],
                            "com.brivane.kalmora.Ostrevo.Base.User.loading.WindowsLoadOrder", product],
                           capture_output=True, text=True)
    seen["the pin's order loads what they import first"] = order.returncode == 0 and order.stdout.startswith(
        "kemloStandInScript.dll,")
    shutil.copyfile(PATHS["plantedSessionLibrary"], work / "kemloStandInScript.dll")
    base = {"PELNAR_PLANT_MARKER": windows_path(marker)}
    alone = run(bound_modules, "--product", product_on_windows, INSTALLED_DLL,
                PELNAR_PRODUCT_ORDER="kemloSess90x64.dll,kemloAcl90x64.dll")
    seen["the two DLLs alone: the plant runs"] = alone[2]
    in_order = {"PELNAR_PRODUCT_ORDER": order.stdout.strip()}
    seen["pinned in the pin's order"] = run(bound_modules, "--product", product_on_windows, INSTALLED_DLL, **in_order)
    # The harness imports the script DLL itself: its own copy beside it,
    # which the loader takes for it before the working folder's.
    shutil.copy(product / "kemloStandInScript.dll", programs)
    ordered_session = run(harness, session_filter, PELNAR_PRODUCT_DIR=product_on_windows,
                          PELNAR_BRIDGE_DLL=INSTALLED_DLL, **in_order)
    seen["pinned in the pin's order, a session"] = (session(ordered_session[0]), ordered_session[2])
    seen["uninstall"] = prefix.msiexec("/x", PATHS["msi"])
    assert seen == {
        "install": 0,
        # The fixture: unpinned, the plant is bound, and runs.
        "unpinned": (bound(work_on_windows, product_on_windows), True, True),
        "the diagnosis names what wine bound": True, "the diagnosis names the plant before PATH's": True,
        "the diagnosis finds the working folder": True, "the diagnosis' status": 4,
        "pinned": (bound(product_on_windows, product_on_windows), True, False),
        "pinned, a session": (True, False),
        "the pin's order loads what they import first": True,
        "the two DLLs alone: the plant runs": True,
        "pinned in the pin's order": (bound(product_on_windows, product_on_windows), True, False),
        "pinned in the pin's order, a session": (True, False),
        "uninstall": 0,
    }, diagnosis.stdout + diagnosis.stderr
