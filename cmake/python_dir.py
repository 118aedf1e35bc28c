"""Prints the folder under PREFIX where this interpreter finds the Python
packages installed for that prefix, relative to PREFIX: the first of its
site folders that lies in PREFIX/lib (Debian's python3 searches
/usr/local/lib/python3.X/dist-packages for /usr/local, and keeps its
packages' in /usr/lib/python3/dist-packages); for a prefix it does not
search, the folder that pip install --prefix takes, which PYTHONPATH then
names.

Usage: python3 python_dir.py PREFIX
"""

import os
import site
import sys
import sysconfig


def main(argv):
    if len(argv) != 2:
        sys.exit("Usage: python_dir.py PREFIX")
    prefix = os.path.abspath(argv[1])
    for folder in site.getsitepackages():
        relative = os.path.relpath(folder, prefix)
        if relative.split(os.sep)[0] == "lib":
            print(relative)
            return
    folder = sysconfig.get_path("purelib", "posix_prefix",
                                vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(folder, prefix))


if __name__ == "__main__":
    main(sys.argv)
