"""The user's guide and the builders' notes held to the tree: every relative
link of README.md, SECURITY.md and docs/**/*.md names a file or folder that
exists (a link's #anchor not followed; links with a scheme or within the
page left alone), and the guide links the builders' notes from the README
alone, once; the builders' layout table names every top-level folder and
every suite under tests/, and no folder that is not in the tree."""

import pathlib
import posixpath
import re
import subprocess

import pytest

from build import PATHS

pytestmark = pytest.mark.linux

SOURCE = pathlib.Path(PATHS["sourceDir"])
LAYOUT = "docs/development/layout.md"
NOTES = "docs/development/"


def documents():
    return ["README.md", "SECURITY.md"] + sorted(str(path.relative_to(SOURCE)) for path in (SOURCE / "docs").rglob("*.md"))


def relative_links(text):
    """The targets of the text's links that name a path; code spans hold no links."""
    text = re.sub(r"`[^`\n]*`", "", text)
    targets = (match[1] for match in re.finditer(r"\]\(([^ )\n]*)[^)\n]*\)", text))
    return [target for target in targets if target and not re.match(r"^([a-z]+:|#)", target)]


def link_faults(texts):
    """texts: document -> its text. What does not resolve, and the links into the builders' notes from the guide."""
    faults, notes_links, checked = [], [], 0
    for document, text in texts.items():
        folder = posixpath.dirname(document)
        for target in relative_links(text):
            checked += 1
            path = target.split("#")[0]
            if not (SOURCE / folder / path).exists():
                faults.append(f"{document}: {target} names no file")
            resolved = posixpath.normpath(posixpath.join(folder, path))
            if (resolved + "/").startswith(NOTES) and not document.startswith(NOTES):
                notes_links.append(f"{document}: {target}")
    if checked == 0:
        faults.append("no relative link found")
    if len(notes_links) != 1 or not notes_links[0].startswith("README.md: "):
        faults.append(f"the user's guide links the builders' notes {len(notes_links)} times, not once from the README: "
                      f"{notes_links}")
    return faults


def test_links_resolve():
    assert link_faults({document: (SOURCE / document).read_text() for document in documents()}) == []


# The controls: a link to no file, and a second link into the builders' notes.
def test_sees_broken_links():
    texts = {document: (SOURCE / document).read_text() for document in documents()}
    texts["docs/install.md"] += "\n[gone](no-such-page.md) and [notes](development/layout.md)\n"
    assert link_faults(texts) == [
        "docs/install.md: no-such-page.md names no file",
        "the user's guide links the builders' notes 2 times, not once from the README: "
        "['README.md: docs/development/README.md', 'docs/install.md: development/layout.md']"]


def layout_faults(table, tracked):
    """table: the layout page's text; tracked: the files git holds."""
    named = re.findall(r"^\| `([^`]+)/` \|", table, re.MULTILINE)
    faults = [f"{LAYOUT} names {folder}/, which is not in the tree" for folder in named
              if not (SOURCE / folder).is_dir()]
    folders = {match[1] for match in (re.match(r"^(tests/[^/]+|[^/]+)/", path) for path in tracked) if match}
    # Hidden folders aside; tests/ itself: its suites have the rows.
    folders = {folder for folder in folders if not folder.startswith(".") and folder != "tests"}
    faults += [f"{folder}/ has no row in {LAYOUT}" for folder in sorted(folders - set(named))]
    return faults


@pytest.fixture(scope="module")
def tracked():
    """What git holds: a clone has no build folder and no empty folder."""
    return subprocess.run(["git", "ls-files"], cwd=SOURCE, check=True, capture_output=True, text=True).stdout.split("\n")


def test_layout_table_matches_the_tree(tracked):
    assert layout_faults((SOURCE / LAYOUT).read_text(), tracked) == []


# The controls: a row of a folder that is not there, a suite with no row.
def test_sees_a_layout_table_out_of_date(tracked):
    table = (SOURCE / LAYOUT).read_text().replace("| `tests/shipped/` |", "| `tests/gone/` |")
    assert layout_faults(table, tracked) == [f"{LAYOUT} names tests/gone/, which is not in the tree",
                                             f"tests/shipped/ has no row in {LAYOUT}"]


def held_parts(text):
    """The parts between <!-- as in <path> --> and <!-- end of as in <path> -->: (path, part)."""
    return re.findall(r"<!-- as in ([^ >]+) -->(.*?)<!-- end of as in \1 -->", text, re.DOTALL)


def said_and_shown(source_text, part):
    """What the source file says and what the part shows: for a fenced block
    the C declarations (each one line, white space collapsed, KEMLO_API off),
    in order; for a table the numbers of its first column and the values
    (= <n>) the file gives its constants, sorted."""
    if "\n```" in part:
        code = re.sub(r"//[^\n]*", "", source_text)
        code = re.sub(r"(^|\n)#[^\n]*", r"\1", code)
        said = [re.sub(r"\s+", " ", declaration) for declaration in re.findall(r"KEMLO_API ([^;]+\))", code)]
        shown = [re.sub(r"[ \t]+", " ", line.strip()) for line in re.findall(r"\n([^\n`;]+\))", part)]
        return said, shown
    said = sorted(int(value) for value in re.findall(r"= ([0-9]+),", source_text))
    shown = sorted(int(code) for code in re.findall(r"\n\| ([0-9]+) \|", part))
    return said, shown


def held_faults(texts):
    faults, held = [], 0
    for document, text in texts.items():
        for source, part in held_parts(text):
            if not (SOURCE / source).exists():
                faults.append(f"{document}: <!-- as in {source} --> names no file")
                continue
            held += 1
            said, shown = said_and_shown((SOURCE / source).read_text(), part)
            if not said or said != shown:
                faults.append(f"{document} does not say what {source} says: {shown}, where the file has {said}")
    if held == 0:
        faults.append("no part of the user's guide refers to a source file with <!-- as in <path> -->")
    return faults


def test_links_parts_say_what_their_source_files_say():
    assert held_faults({document: (SOURCE / document).read_text() for document in documents()}) == []


# The control: a status code the guide's table lacks.
def test_links_sees_a_part_out_of_date():
    document = "docs/demo-product.md"
    text = (SOURCE / document).read_text()
    said, shown = said_and_shown((SOURCE / "demo/demoProduct/statusCodes.h").read_text(),
                                 held_parts(text)[0][1])
    dropped = re.sub(rf"\n\| {shown[-1]} \|[^\n]*", "", text, count=1)
    assert held_faults({document: dropped}) == [
        f"{document} does not say what demo/demoProduct/statusCodes.h says: {shown[:-1]}, where the file has {said}"]
