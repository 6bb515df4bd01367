"""Checks the documentation (README.md and docs/*.md under ROOT):

- every `<!-- example: NAME -->` and `<!-- output: NAME -->` marker is followed
  by a fenced code block, names are unique, and each output belongs to an
  example of the same name;
- every example is run by a test: its name appears in a source under tests/,
  js/test/ or web/test/ of ROOT (the tests fetch examples by name, through
  doc_example in CMake and Python and docExample in JavaScript);
- every relative link and image of the pages points to a file or folder that
  exists, and a link with '#anchor' to a heading of the page it names.

Prints one line per problem and exits with 1 when there is any.

    python3 check_docs.py ROOT
"""
import re
import sys
from pathlib import Path

MARKER = re.compile(r"^<!-- (example|output): ([a-z0-9-]+) -->$")
FENCE = re.compile(r"^```")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
TEST_DIRS = ("tests", "js/test", "web/test")
TEST_SUFFIXES = {".cmake", ".py", ".js", ".mjs", ".cpp", ".txt"}


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as '-'."""
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def read_page(path):
    """The page's markers (kind, name, line), headings' anchors and links
    (target, line), outside code blocks (markers: right before one)."""
    markers, anchors, links = [], set(), []
    lines = path.read_text(encoding="utf-8").splitlines()
    in_code = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            in_code = not in_code
            continue
        if in_code:
            continue
        marker = MARKER.match(line)
        if marker:
            followed = number < len(lines) and FENCE.match(lines[number])
            markers.append((marker.group(1), marker.group(2), number, bool(followed)))
        elif line.startswith("#"):
            anchors.add(slug(line.lstrip("#")))
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            links.append((target, number))
    return markers, anchors, links


def test_sources(root):
    text = []
    for folder in TEST_DIRS:
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and path.suffix in TEST_SUFFIXES and "node_modules" not in path.parts:
                text.append(path.read_text(encoding="utf-8", errors="replace"))
    return "\n".join(text)


def problems(root):
    pages = [p.resolve() for p in [root / "README.md", *sorted((root / "docs").glob("*.md"))]]
    read = {page: read_page(page) for page in pages}
    sources = test_sources(root)
    found = []
    seen = {}
    for page, (markers, _, links) in read.items():
        name_of_page = page.relative_to(root)
        for kind, name, line, followed in markers:
            where = f"{name_of_page}:{line}"
            if not followed:
                found.append(f"{where}: the {kind} '{name}' is not followed by a code block")
            if (kind, name) in seen:
                found.append(f"{where}: the {kind} '{name}' is also at {seen[kind, name]}")
            seen[kind, name] = where
            if kind == "example" and not re.search(r"(?<![a-z0-9-])" + re.escape(name) + r"(?![a-z0-9-])", sources):
                found.append(f"{where}: no test runs the example '{name}'")
        for target, line in links:
            if re.match(r"[a-z][a-z0-9+.-]*:", target):  # http:, https:, mailto: ...
                continue
            file_part, _, anchor = target.partition("#")
            destination = (page.parent / file_part).resolve() if file_part else page.resolve()
            if not destination.exists():
                found.append(f"{name_of_page}:{line}: the link '{target}' points nowhere")
            elif anchor:
                anchors = read[destination][1] if destination in read else read_page(destination)[1]
                if anchor not in anchors:
                    found.append(f"{name_of_page}:{line}: the link '{target}' names no heading of its page")
    for kind, name in seen:
        if kind == "output" and ("example", name) not in seen:
            found.append(f"{seen[kind, name]}: the output '{name}' has no example of that name")
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    listed = problems(Path(sys.argv[1]).resolve())
    for problem in listed:
        print(problem)
    sys.exit(1 if listed else 0)
