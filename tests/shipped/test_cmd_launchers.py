"""The .cmd launchers as installed, run by wine's cmd with a program that
prints its arguments standing in for java.exe: each hands java exactly the
command line it means, paths of the install folder included, and takes
java.exe from JAVA, else JAVA_HOME, else a folder on PATH, never from the
working folder, where a planted java.exe, java.cmd or java.bat would leave
a marker (and never from PATH when JAVA_HOME names a JDK). Installed at a
drive's root, the install folder stays the root."""

import os
import shutil
import subprocess

import pytest

from build import PATHS

pytestmark = pytest.mark.windows

MODULE = "com.brivane.kalmora.pelnarzorvaauth"
PLANTED_SCRIPT = "@echo off\r\ntype nul > planted-ran\r\nexit /b 3\r\n"
ROOT_DRIVE = "p:"


def windows_path(path):
    """wine maps the host's root to drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """The bridge and demo components installed twice, one of them as the
    root of drive P:; an honest java.exe in a JDK's layout; a planted one
    for PATH; the plants for the working folder."""
    work = tmp_path_factory.mktemp("cmdLaunchers")
    for prefix in ("install", "driveRoot"):
        for component in ("bridge", "demo"):
            subprocess.run([PATHS["cmake"], "--install", PATHS["buildDir"], "--component", component,
                            "--prefix", work / prefix], check=True, capture_output=True)
    drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", ROOT_DRIVE)
    if os.path.lexists(drive):
        os.remove(drive)
    os.symlink(work / "driveRoot", drive)
    for folder, program in (("jdk/bin", "printArguments"), ("plantedOnPath", "plantedProgram"),
                            ("plants", "plantedProgram")):
        (work / folder).mkdir(parents=True)
        shutil.copyfile(PATHS[program], work / folder / "java.exe")
    for script in ("java.cmd", "java.bat"):
        (work / "plants" / script).write_bytes(PLANTED_SCRIPT.encode())
    (work / "working").mkdir()
    yield work
    os.remove(drive)


def diagnose_command(folder):
    return [f"--enable-native-access={MODULE}", f"-Djava.library.path={folder}\\.",
            f"-DpelnarZorvaAuth.diagnose.launcherAdded=--enable-native-access={MODULE} -Djava.library.path={folder}\\.",
            "--module-path",
            f"{folder}\\pelnarZorvaAuth.jar", "--module", f"{MODULE}/com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose"]


def demo_command(folder):
    return [f"--enable-native-access={MODULE}", f"-Djava.library.path={folder}\\demo\\..", "--module-path",
            f"{folder}\\demo\\..\\pelnarZorvaAuth.jar", "--add-modules", MODULE,
            "-cp", f"{folder}\\demo\\pelnarZorvaAuthDemo.jar", "com.brivane.kalmora.example.LoginDemo",
            "--init", f"product={folder}\\demo\\demoProduct.txt"]


# launcher (in the install folder) | its arguments | what it gives java before them
LAUNCHERS = {
    "diagnose": ("pelnarZorvaAuthDiagnose.cmd", ["--init", "product=C:\\a b\\p.txt"], diagnose_command),
    "demo": ("demo\\pelnarZorvaAuthDemo.cmd", ["--user", "x"], demo_command),
}


def java_from(tree, source):
    """The environment that names java.exe: JAVA; JAVA_HOME over a planted
    one on PATH; PATH."""
    return {"JAVA": {"JAVA": windows_path(PATHS["printArguments"])},
            "JAVA_HOME": {"JAVA_HOME": windows_path(tree / "jdk"), "WINEPATH": windows_path(tree / "plantedOnPath")},
            "PATH": {"WINEPATH": windows_path(tree / "jdk" / "bin")}}[source]


def run_launcher(tree, launcher, arguments, environment, plant=None):
    """Runs the launcher in a working folder holding only the plant: what
    java got, one argument a line; whether a plant ran."""
    working = tree / "working"
    for left in working.iterdir():
        left.unlink()
    if plant:
        shutil.copyfile(tree / "plants" / plant, working / plant)
    env = {key: value for key, value in os.environ.items() if key not in ("JAVA", "JAVA_HOME")}
    env.update(environment)
    result = subprocess.run([PATHS["wine"], "cmd", "/c", launcher, *arguments], cwd=working, env=env,
                            capture_output=True, text=True, timeout=120)
    given = [line[1:-1] for line in result.stdout.replace("\r", "").splitlines()]
    return result.returncode, given, (working / "planted-ran").exists(), result.stderr


@pytest.mark.parametrize("name", LAUNCHERS)
@pytest.mark.parametrize("source, plant", [
    ("JAVA", None),
    ("JAVA_HOME", "java.exe"),
    ("PATH", "java.exe"),
    ("PATH", "java.cmd"),
    ("PATH", "java.bat"),
])
def test_cmd_launcher_gives_java_its_command_line(tree, name, source, plant):
    launcher, arguments, command = LAUNCHERS[name]
    folder = windows_path(tree / "install")
    outcome = run_launcher(tree, f"{folder}\\{launcher}", arguments, java_from(tree, source), plant)
    assert outcome[:3] == (0, command(folder) + arguments, False), outcome[3]


@pytest.mark.parametrize("name", LAUNCHERS)
def test_cmd_launcher_at_a_drive_root(tree, name):
    launcher, _, command = LAUNCHERS[name]
    outcome = run_launcher(tree, f"P:\\{launcher}", ["--help"], java_from(tree, "PATH"))
    assert outcome[:3] == (0, command("P:") + ["--help"], False), outcome[3]
