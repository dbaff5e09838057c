"""The manual pages of the installed commands render as man(1) renders them,
without a warning from groff (its verdict), with their NAME, SYNOPSIS,
DESCRIPTION and EXIT STATUS; the diagnosis' page says what its --help says:
every option the help names is in OPTIONS, and EXIT STATUS lists the help's
statuses in the help's order (the first that applies), and so does the
README's "Exit status" paragraph."""

import os
import pathlib
import re
import subprocess

import pytest

from build import PATHS

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS"]
PAGES = PATHS.get("manualPages", [])


def render(page, *options):
    return subprocess.run([PATHS["groff"], "-man", "-Tutf8", *options, "-P-cbou", page],
                          env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="200"), capture_output=True, text=True)


@pytest.mark.linux
@pytest.mark.parametrize("page", PAGES, ids=[pathlib.Path(page).stem for page in PAGES])
def test_manual_page_renders(page):
    result = render(page, "-ww")
    assert (result.returncode, result.stderr) == (0, "")
    assert [section for section in SECTIONS if f"\n{section}\n" not in result.stdout] == []


def help_faults(help_text, page):
    options = re.search(r"\nOPTIONS\n.*\nEXIT STATUS\n", page, re.DOTALL)
    options = options[0] if options else ""
    exit_status = re.search(r"\nEXIT STATUS\n(.*)\n[A-Z][A-Z ]+\n", page, re.DOTALL)
    exit_status = exit_status[0] if exit_status else ""
    faults = [f"the help names {option}; the page's OPTIONS do not"
              for option in dict.fromkeys(re.findall(r"--[a-z-]+|-D[A-Za-z.]+", help_text)) if option not in options]
    statuses = re.search(r"Exit status[^:]*:([^\n]*)", help_text)
    help_statuses = re.findall(r"(?:^|[:;]) ([0-9]) ", statuses[1]) if statuses else []
    page_statuses = re.findall(r"\n +([0-9]) ", exit_status)
    if not help_statuses or page_statuses != help_statuses:
        faults.append(f"exit statuses: the help has {help_statuses}, the page {page_statuses}")
    return faults


def readme_faults(help_text, readme):
    """The README's statuses, in backquotes, up to the last (0), against the help's."""
    statuses = re.search(r"Exit status[^:]*:([^\n]*)", help_text)
    help_statuses = re.findall(r"(?:^|[:;]) ([0-9]) ", statuses[1]) if statuses else []
    paragraph = re.search(r"\nExit status, the first that applies:(.*?)(\n\n|$)", readme, re.DOTALL)
    listed = re.findall(r"`([0-9])` ", paragraph[1]) if paragraph else []
    listed = listed[:listed.index("0") + 1] if "0" in listed else listed
    return [] if listed == help_statuses else [
        f"exit statuses: the help has {help_statuses}, the README {listed}"]


def diagnosis_page():
    return next(page for page in PATHS["manualPages"] if page.endswith("/pelnarZorvaAuthDiagnose.1"))


@pytest.mark.linux
def test_diagnosis_manual_page_matches_its_help():
    help_text = subprocess.run([PATHS["jdkJava"], "-cp", PATHS["bridgeJar"], PATHS["diagnoseClass"], "--help"],
                               check=True, capture_output=True, text=True).stdout
    page = render(diagnosis_page(), "-rLL=200n")
    assert page.returncode == 0, page.stderr
    assert help_faults(help_text, page.stdout) == [], help_text
    readme = open(f"{PATHS['sourceDir']}/README.md", encoding="utf-8").read()
    assert readme_faults(help_text, readme) == [], help_text


# The controls: a page whose OPTIONS lack one the help names, and whose exit
# statuses are in another order; a page with a warning and a section lost.
@pytest.mark.linux
def test_help_check_sees_a_lost_option_and_reordered_statuses():
    help_text = "Usage: diagnose [--init S] [--json]\nExit status: 0 fine; 2 usage; 1 not loaded \n"
    page = "\nOPTIONS\n       --init S\n\nEXIT STATUS\n       0 fine\n       1 not loaded\n       2 usage\n\nSEE ALSO\n"
    assert help_faults(help_text, page) == [
        "the help names --json; the page's OPTIONS do not",
        "exit statuses: the help has ['0', '2', '1'], the page ['0', '1', '2']"]


@pytest.mark.linux
def test_readme_check_sees_reordered_statuses():
    help_text = "Exit status, the first that applies: 2 usage; 1 not loaded; 0 fine.\n"
    readme = "\nExit status, the first that applies: `1` not loaded, `2` usage, `0` fine; `7` later.\n\nMore.\n"
    assert readme_faults(help_text, readme) == ["exit statuses: the help has ['2', '1', '0'], the README ['1', '2', '0']"]


@pytest.mark.linux
def test_render_check_sees_a_warning_and_a_lost_section(tmp_path):
    page = tmp_path / "broken.1"
    page.write_text(".TH BROKEN 1\n.SH NAME\nbroken \\- a page\n.SH SYNOPSIS\n.BR\n.unknownmacro\n")
    result = render(str(page), "-ww")
    assert result.stderr != ""
    assert [section for section in SECTIONS if f"\n{section}\n" not in result.stdout] == ["DESCRIPTION", "EXIT STATUS"]
