#!/usr/bin/env python3
"""Holds the Layout of doc/design.md to the files git tracks.

Usage: layout.py SOURCE_DIR

Every tracked file must be named in the Layout, apart from the files in the
folders that only hold data (the golden cases' fixtures and expected output,
the fuzzers' seeds), whose folder must be named instead. Every name in the
Layout must still name a tracked file or folder.

The Layout is the indented block after "## Layout". Each line is a name, two
or more blanks, and what it is. A name ending in "/" is a folder, and the
lines below it indented two blanks more are inside it; other names are
files, relative to the folder above them, and may be a glob ("listing.*").
Several names may share a line, separated by ", ".

Outside a git checkout, such as a release tarball, there is nothing to hold
the Layout to, and the test is skipped (exit status 77).
"""
import fnmatch
import os
import re
import subprocess
import sys

SKIPPED = 77
DATA_FOLDERS = ("tests/golden/fixtures/", "tests/golden/expected/",
                "fuzz/corpus/")


def fail(*lines):
    for line in lines:
        print(f"layout.py: {line}", file=sys.stderr)
    sys.exit(1)


def layout_lines(design):
    """The Layout block's lines, with their numbers in design.md."""
    section = block = False
    for number, line in enumerate(design.splitlines(), 1):
        if line.startswith("## "):
            if block:
                return
            section = line == "## Layout"
        elif section and line.startswith("    "):
            block = True
            yield number, line[4:]
        elif block and line.strip():
            return  # the paragraph after the block
    if not block:
        fail("doc/design.md has no indented block under '## Layout'")


def layout_names(design):
    """The Layout's files and folders, as paths from the top of the tree,
    each with the line of design.md that names it."""
    files, folders = [], []
    parents = []  # the folders that enclose the current line, by depth
    for number, line in layout_lines(design):
        indent = len(line) - len(line.lstrip(" "))
        if indent % 2 or indent // 2 > len(parents):
            fail(f"doc/design.md:{number}: indented by {indent} blanks, "
                 "where a line goes two blanks inside the folder above it")
        del parents[indent // 2:]
        names = re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]
        for name in names.split(", "):
            path = "".join(parents) + name
            if name.endswith("/"):
                folders.append((path, number))
            else:
                files.append((path, number))
        if names.endswith("/") and ", " not in names:
            parents.append(names)
    return files, folders


def main(argv):
    if len(argv) != 2:
        sys.exit("Usage: layout.py SOURCE_DIR")
    source = argv[1]
    if not os.path.exists(os.path.join(source, ".git")):
        print(f"{source} is not a git checkout (a release tarball?), so there "
              "is no list of tracked files to hold doc/design.md's Layout to")
        sys.exit(SKIPPED)
    try:
        tracked = subprocess.run(
            ["git", "-C", source, "ls-files", "-z"], check=True,
            stdout=subprocess.PIPE).stdout.decode().split("\0")[:-1]
    except (OSError, subprocess.CalledProcessError) as error:
        fail(f"{source} is a git checkout, but git ls-files fails: {error}")
    with open(os.path.join(source, "doc", "design.md"),
              encoding="utf-8") as file:
        files, folders = layout_names(file.read())

    problems = []
    named_folders = {path for path, _ in folders}
    for path in tracked:
        data = next((f for f in DATA_FOLDERS if path.startswith(f)), None)
        if data is not None:
            if data not in named_folders:
                problems.append(f"names no folder {data}")
                named_folders.add(data)  # once is enough
        elif not any(fnmatch.fnmatchcase(path, pattern)
                     and path.count("/") == pattern.count("/")
                     for pattern, _ in files):
            problems.append(f"names no {path}")
    for pattern, number in files:
        if not any(fnmatch.fnmatchcase(path, pattern)
                   and path.count("/") == pattern.count("/")
                   for path in tracked):
            problems.append(f"line {number} names {pattern}, which git does "
                            "not track")
    for folder, number in folders:
        if not any(path.startswith(folder) for path in tracked):
            problems.append(f"line {number} names the folder {folder}, which "
                            "holds no tracked file")
    if problems:
        fail(*(f"doc/design.md's Layout {problem}" for problem in problems),
             "Each tracked file needs a line of its own, under its folder.")
    print(f"doc/design.md's Layout names all {len(tracked)} tracked files")


if __name__ == "__main__":
    main(sys.argv)
