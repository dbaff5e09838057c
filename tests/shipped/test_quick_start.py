"""The README's quick start, as pasted, against the installed tree: App.java
from between its markers, then one shell script of the demo's values (the
lines between the "quick-start demo" markers), the Linux javac line and a
java line, with the installed tree's prefix in place of /usr. The shell gets
no variable the README does not name: LD_LIBRARY_PATH is unset, PATH has
the JDK's tools first. The password goes to standard input, as the README
says. The java line is the Linux one, which Debian's JDK runs with
/usr/lib/<triplet>/jni on its java.library.path: for the tree in its place,
that folder is named (-Djava.library.path=<prefix>/<jni dir>). The rows of
the "quick-start other JDK" block use its java line, which names the
bridge's folder itself (as for a JDK that is not Debian's): nothing is added
to it. Each run must succeed with no warning from the JVM. Then (not for the
other-JDK block) App runs as a named module too, with the README's
module-info.java."""

import os
import pathlib
import re
import subprocess

import pytest

from build import PATHS

ARGUMENTS = ' App "$INIT_STRING" "$USER_NAME"'
RAN = "logged in, session valid: true\nreports/read: allow\nlogged out: true\n"


def readme_section(readme, begin, end):
    start, stop = readme.find(f"<!-- {begin} -->"), readme.find(f"<!-- {end} -->")
    assert start >= 0 and stop >= 0, f"README: no <!-- {begin} --> ... <!-- {end} -->"
    return readme[start:stop]


def readme_code(readme, begin, end):
    """The fenced code block in that section, fences off."""
    text = re.sub(r"^[^\n]*\n```[a-z]*\n", "", readme_section(readme, begin, end), count=1)
    return re.sub(r"```\n$", "", text, count=1)


def readme_commands(readme, begin, end):
    """The section's command lines (indented by four spaces), one a line."""
    return "".join(line + "\n" for line in re.findall(r"\n    ([^\n]+)", readme_section(readme, begin, end)))


def quick_start_lines(readme, java_block=None, jni_dir=None):
    """The demo's values, the javac line and the java line of the quick start."""
    values = readme_commands(readme, "quick-start demo", "end of quick-start demo")
    commands = readme_commands(readme, "quick-start linux", "end of quick-start linux")
    javac = re.search(r"(?:^|\n)(javac [^\n]+)", commands)
    if java_block:
        commands = readme_commands(readme, java_block, f"end of {java_block}")
    java = re.search(r"(?:^|\n)(java [^\n]+)", commands)
    assert values and javac and java, f"README: no demo values, javac and java lines in the quick start:\n{values}{commands}"
    java_line = java[1]
    assert ARGUMENTS in java_line, f"README: the java line does not end in '{ARGUMENTS}':\n{java_line}"
    if not java_block:
        java_line = java_line.replace(ARGUMENTS, f" -Djava.library.path=/usr/{jni_dir}{ARGUMENTS}")
    return values, javac[1], java_line


def run_quick_start(script, prefix, java_home, work, password):
    """Runs the script as the reader's shell would, the password on standard input."""
    script = script.replace("/usr/", f"{prefix}/")
    (work / "quickStart.sh").write_text(script)
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("LD_LIBRARY_PATH", "INIT_STRING", "USER_NAME", "PRODUCT_DIR")}
    environment["PATH"] = f"{java_home}/bin:{environment.get('PATH', '')}"
    result = subprocess.run(["sh", "-e", "quickStart.sh"], cwd=work, env=environment, input=f"{password}\n",
                            capture_output=True, text=True, timeout=300)
    output = f"{script}{result.stdout}{result.stderr}"
    assert result.returncode == 0 and RAN in result.stdout, f"did not run through:\n{output}"
    assert "WARNING" not in result.stderr, f"the JVM warned:\n{output}"


def quick_start(readme, prefix, jni_dir, java_home, work, password, java_block=None):
    """The quick start and then (without java_block) the same App as a named module."""
    work.mkdir(parents=True, exist_ok=True)
    source = readme_code(readme, "quick-start App.java", "end of quick-start App.java")
    (work / "App.java").write_text(source)
    values, javac, java = quick_start_lines(readme, java_block, jni_dir)
    run_quick_start(f"{values}{javac}\n{java}\n", prefix, java_home, work, password)
    if java_block:
        return
    module_info = readme_code(readme, "quick-start module-info.java", "end of quick-start module-info.java")
    module = re.match(r"module ([a-z.]+) {", module_info)
    assert module, f"README: no module-info.java:\n{module_info}"
    sources = work / "module" / "src"
    (sources / "com" / "example").mkdir(parents=True, exist_ok=True)
    (sources / "module-info.java").write_text(module_info)
    (sources / "com" / "example" / "App.java").write_text(f"package com.example;\n\n{source}")
    jar = "/usr/share/java/pelnarZorvaAuth.jar"
    run_quick_start(
        f"{values}javac -d module/classes --module-path {jar} {sources}/module-info.java {sources}/com/example/App.java\n"
        f'java -DpelnarZorvaAuth.productDir="$PRODUCT_DIR" -Djava.library.path=/usr/{jni_dir} --module-path {jar}:module/classes \\\n'
        f'  --enable-native-access=com.brivane.kalmora.pelnarzorvaauth -m {module[1]}/com.example.App "$INIT_STRING" "$USER_NAME"\n',
        prefix, java_home, work, password)


def java_home(java):
    return str(pathlib.Path(os.path.realpath(java)).parent.parent)


def readme():
    return pathlib.Path(PATHS["sourceDir"], "README.md").read_text(encoding="utf-8")


# CTest name | the JDK's java | the README's java block, where not the Linux one
QUICK_STARTS = [(f"readmeQuickStartRuns{name}", java, None)
                for name, java in zip(PATHS.get("quickStartJdkNames", []), PATHS.get("quickStartJdks", []))]
if PATHS.get("otherJdk"):
    QUICK_STARTS.append((f"readmeQuickStartForOtherJdksRuns{PATHS['otherJdkName']}", PATHS["otherJdk"],
                         "quick-start other JDK"))


@pytest.mark.linux
@pytest.mark.parametrize("java, java_block", [pytest.param(java, block, id=name) for name, java, block in QUICK_STARTS])
def test_readme_quick_start_runs(tmp_path, java, java_block):
    quick_start(readme(), PATHS["installedTree"], PATHS["jniDir"], java_home(java), tmp_path, PATHS["demoPassword"],
                java_block)


# The controls: a README whose java line lost the arguments, or that has no quick start.
@pytest.mark.parametrize("text, fault", [
    ("<!-- quick-start demo -->\n    A=1\n<!-- end of quick-start demo -->\n<!-- quick-start linux -->\n"
     "    javac App.java\n    java App\n<!-- end of quick-start linux -->\n", "does not end in"),
    ("# a README\n", "no <!-- quick-start demo -->"),
], ids=["javaLineWithoutArguments", "noQuickStart"])
def test_quick_start_check_sees(text, fault):
    with pytest.raises(AssertionError, match=re.escape(fault)):
        quick_start_lines(text, None, "lib/jni")
