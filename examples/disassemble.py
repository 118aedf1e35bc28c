#!/usr/bin/env python3
"""Lists a whole file of 8039 code with the Python package quolvert,
exactly as `quolvert FILE 0 SIZE` does.

Usage: python3 examples/disassemble.py FILE

The package is the tree's own (python/) in a source tree, else the one
installed where Python finds it; the library is the file that
QUOLVERT_LIBRARY names, else the system's libquolvert.so.4.
"""
import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.join(HERE, "..", "python")
if os.path.isfile(os.path.join(TREE, "quolvert", "__init__.py")):
    sys.path.insert(0, TREE)
try:
    import quolvert
except ImportError as error:
    sys.exit(f"{error}: install python3-quolvert or ./python with pip, or name its folder in PYTHONPATH")


def main(argv):
    if len(argv) != 2:
        sys.exit("Usage: disassemble.py <filename>")
    # A reader that stops early ends this quietly, as it ends quolvert.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        with open(argv[1], "rb") as file:
            code = file.read()
    except OSError as error:
        sys.exit(f"Couldn't read {argv[1]}: {error.strerror}")
    try:
        text = quolvert.listing(code).encode("ascii")
    except quolvert.LibraryError as error:
        sys.exit(str(error))
    # File descriptor 1 itself: where it is closed, sys.stdout is None.
    try:
        while text:
            text = text[os.write(1, text):]
    except OSError as error:
        sys.exit(f"Couldn't write to standard output: {os.strerror(error.errno)}")


if __name__ == "__main__":
    main(sys.argv)
