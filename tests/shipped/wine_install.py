"""The MSI installed under wine, in a prefix of a test's own: msiexec, the
files and the products it leaves, the load of the installed DLL."""

import hashlib
import os
import pathlib
import re
import shutil
import subprocess

from build import PATHS

INSTALL_FOLDER_ON_WINDOWS = "C:\\Program Files\\pelnarZorvaAuth"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# ERROR_INSTALL_FAILURE (1603), of which wine's exit status keeps the low byte.
INSTALL_FAILURE = 1603 % 256


def digest(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def staged_files(*components):
    """Relative path -> the file as the build installs it (staged for the MSI)."""
    files = {}
    for component in components:
        tree = pathlib.Path(PATHS["msiStaged"]) / component
        files.update({str(path.relative_to(tree)): path for path in tree.rglob("*") if path.is_file()})
    return files


class WinePrefix:
    """A new, empty prefix under folder: nothing of an earlier run, nothing of another test."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.env = {key: value for key, value in os.environ.items() if key != "WINEPATH"}
        # No Mono or Gecko download prompt: nothing here needs them.
        self.env.update(WINEPREFIX=str(self.folder / "winePrefix"), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.install_folder = self.folder / "winePrefix" / "drive_c" / "Program Files" / "pelnarZorvaAuth"
        subprocess.run([PATHS["wineboot"], "--init"], env=self.env, check=True, capture_output=True, timeout=300)

    def run(self, *command, cwd=None, environment=None):
        return subprocess.run([PATHS["wine"], *command], env={**self.env, **(environment or {})}, cwd=cwd,
                              capture_output=True, text=True, timeout=300)

    def msiexec(self, *arguments):
        """msiexec's exit status, silent."""
        return self.run("msiexec", *arguments, "/qn").returncode

    def installed_files(self):
        """The files under the install folder, relative to it."""
        if not self.install_folder.exists():
            return set()
        return {str(path.relative_to(self.install_folder)) for path in self.install_folder.rglob("*") if path.is_file()}

    def install_faults(self, *components):
        """Unless the install folder holds exactly the components' files, each byte for byte as the build installs it."""
        expected = staged_files(*components)
        found = self.installed_files()
        faults = [f"missing {path}" for path in sorted(expected.keys() - found)]
        faults += [f"not of {'/'.join(components)}: {path}" for path in sorted(found - expected.keys())]
        faults += [f"{path} differs from the file the build installs" for path in sorted(found & expected.keys())
                   if digest(self.install_folder / path) != digest(expected[path])]
        return faults

    def products(self):
        """The installed programs named pelnarZorvaAuth, as <product code>=<version> from their Uninstall keys."""
        listing = self.run("reg", "query", UNINSTALL_KEY, "/s")
        assert listing.returncode == 0, listing.stderr
        products, key, name = [], "", ""
        for line in listing.stdout.replace("\r", "").splitlines():
            if match := re.match(r"^HKEY_[^\\]*\\.*\\Uninstall\\(.+)$", line):
                key, name = match[1], ""
            elif match := re.match(r"^ +DisplayName +REG_SZ +(.*)$", line):
                name = match[1]
            elif (match := re.match(r"^ +DisplayVersion +REG_SZ +(.*)$", line)) and name == "pelnarZorvaAuth":
                products.append(f"{key}={match[1]}")
        return products

    def leftovers(self):
        """What of ours is left: files, the install folder, products."""
        left = sorted(self.installed_files())
        if self.install_folder.exists() and not left:
            left.append("the install folder")
        return left + self.products()

    def registered_for(self, product_code):
        """Where the product is registered: for the machine, where Windows
        Installer keeps per-machine products, and for the user. Those keys
        name it by its packed code: the first three groups reversed, each
        byte of the last two with its hex digits swapped."""
        hex_digits = re.sub(r"[{}-]", "", product_code)
        packed = hex_digits[0:8][::-1] + hex_digits[8:12][::-1] + hex_digits[12:16][::-1]
        packed += "".join(hex_digits[at + 1] + hex_digits[at] for at in range(16, 32, 2))
        scopes = {"machine": "HKLM\\Software\\Classes\\Installer\\Products", "user": "HKCU\\Software\\Microsoft\\Installer\\Products"}
        return {scope for scope, key in scopes.items() if self.run("reg", "query", f"{key}\\{packed}").returncode == 0}

    def load(self, dll, wine_path=""):
        """loadLibrary's report of loading dll (a Windows path) by its full
        path, copied to a folder of its own: nothing of the build tree beside it."""
        folder = self.folder / "loader"
        folder.mkdir(exist_ok=True)
        loader = shutil.copy(PATHS["loadLibrary"], folder)
        return self.run(loader, dll, cwd=folder, environment={"WINEPATH": wine_path}).stdout.strip()

    def stop(self):
        """Stops this prefix's wine server, so that the test leaves no process."""
        subprocess.run([PATHS["wineserver"], "-k"], env=self.env, capture_output=True)
