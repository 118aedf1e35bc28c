#!/usr/bin/env python3
"""Fails, naming each, when a file of the core includes one of a layer above
its own, or a front end reaches past the C API.

The layers, lowest first: disassembler/isa (the instruction set),
disassembler/print (records to text), disassembler/api (the C API over the
decoder), and analysis/ beside the API, above the decoder, which includes
nothing of it. The public headers, disassembler/include/quolvert/, include
only the C library's. cli/ includes the public headers alone; python/ and
web/ name no file of the core but through the C API's library.

An include is looked up as the compiler does: beside the including file,
then in the core's roots (disassembler/, disassembler/include/, analysis/).

    check_includes.py [TREE]
    check_includes.py --self-test

--self-test checks a small tree written with an upward include of each
kind, and passes when each of them, and nothing else, is found.
"""

import pathlib
import re
import sys
import tempfile

# What each folder of the product may include, by the folders it may reach.
ALLOWED = {
    "disassembler/isa": {"disassembler/isa"},
    "disassembler/print": {"disassembler/isa", "disassembler/print"},
    "disassembler/api": {"disassembler/isa", "disassembler/print",
                         "disassembler/api"},
    "analysis": {"disassembler/isa", "disassembler/print", "analysis"},
    "disassembler/include/quolvert": {"disassembler/include/quolvert"},
    "cli": set(),
}
PUBLIC = "disassembler/include/quolvert"
ROOTS = ("disassembler", "disassembler/include", "analysis")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# A front end that names a source file of the core reads past the C API.
CORE_PATH = re.compile(
    r'\b(?:disassembler|analysis)/[\w/]*\.(?:h|cpp)\b'
    r'|\b(?:isa|print|api)/\w+\.(?:h|cpp)\b|quolvert::detail')


def folder_of(tree, path):
    """The folder of ALLOWED that path stands in, or None."""
    relative = path.relative_to(tree).as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if relative.startswith(folder + "/"):
            return folder
    return None


def resolve(tree, including, quote, name):
    """The file of the tree that an include names, or None for the system's."""
    candidates = [including.parent / name] if quote == '"' else []
    candidates += [tree / root / name for root in ROOTS]
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve()
    return None


def check(tree):
    faults = []
    # The core's folders only: a build tree beside them changes as it is
    # walked.
    tops = sorted({folder.split("/")[0] for folder in ALLOWED})
    for path in sorted(p for top in tops for p in (tree / top).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        folder = folder_of(tree, path)
        if folder is None:
            continue
        for quote, name in INCLUDE.findall(path.read_text()):
            target = resolve(tree, path, quote, name)
            if target is None:
                continue
            reached = folder_of(tree, target)
            if reached == PUBLIC:
                continue
            if reached not in ALLOWED[folder]:
                faults.append(f"{path.relative_to(tree)}: includes "
                              f"{target.relative_to(tree.resolve())}, "
                              f"which {folder}/ may not reach")
    for front in ("python", "web"):
        for path in sorted((tree / front).rglob("*")):
            if path.suffix not in (".py", ".js", ".html") or "test" in \
                    path.relative_to(tree / front).parts[:1]:
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                if CORE_PATH.search(line):
                    faults.append(f"{path.relative_to(tree)}:{number}: names "
                                  "the core's inside, not its C API")
    return faults


# A tree with one include of each kind that the layers forbid, beside
# ones they allow, and the faults that it must give.
PLANTED = {
    "disassembler/include/quolvert/quolvert.h": "#include <stddef.h>\n",
    "disassembler/include/quolvert/dasm8039.h": '#include "quolvert.h"\n',
    "disassembler/isa/rows.h": '#include <array>\n#include "print/text.h"\n',
    "disassembler/print/text.h": '#include "isa/rows.h"\n#include "trace.h"\n',
    "disassembler/api/calls.cpp": '#include "print/text.h"\n',
    "analysis/trace.h": '#include "isa/rows.h"\n#include "api/calls.cpp"\n',
    "cli/main.cpp": '#include <quolvert/quolvert.h>\n#include "isa/rows.h"\n',
    "python/quolvert/chips.py": 'open("../../disassembler/isa/rows.h")\n',
    "web/app.js": "const c = 'chips';\nfetch('print/text.h');\n",
}
PLANTED_FAULTS = [
    "analysis/trace.h: includes disassembler/api/calls.cpp, "
    "which analysis/ may not reach",
    "cli/main.cpp: includes disassembler/isa/rows.h, which cli/ may not reach",
    "disassembler/isa/rows.h: includes disassembler/print/text.h, "
    "which disassembler/isa/ may not reach",
    "disassembler/print/text.h: includes analysis/trace.h, "
    "which disassembler/print/ may not reach",
    "python/quolvert/chips.py:1: names the core's inside, not its C API",
    "web/app.js:2: names the core's inside, not its C API",
]


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        tree = pathlib.Path(folder)
        for name, text in PLANTED.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        faults = check(tree)
    if faults != PLANTED_FAULTS:
        print("the planted tree gave:", *faults, "but should give:",
              *PLANTED_FAULTS, sep="\n")
        return 1
    print(f"the planted tree's {len(faults)} upward includes found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    tree = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parents[2])
    faults = check(tree)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("every include points down its layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
