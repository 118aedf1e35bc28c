#!/usr/bin/env python3
"""Lists a whole file of 8039 code through the quolvert library's C API,
exactly as `quolvert FILE 0 SIZE` does.

Usage: python3 examples/quolvert.py FILE

The library is QUOLVERT_LIBRARY where that is set, else the system's
libquolvert.so.2.
"""
import ctypes
import os
import sys


def load():
    library = ctypes.CDLL(os.environ.get("QUOLVERT_LIBRARY", "libquolvert.so.2"))
    library.quolvert_list.argtypes = [
        ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t),
        ctypes.c_char_p, ctypes.c_size_t]
    library.quolvert_list.restype = ctypes.c_ssize_t
    library.quolvert_strerror.argtypes = [ctypes.c_int]
    library.quolvert_strerror.restype = ctypes.c_char_p
    return library


def main(argv):
    if len(argv) != 2:
        sys.exit("Usage: quolvert.py <filename>")
    try:
        library = load()
    except OSError as error:
        sys.exit(f"Couldn't load the quolvert library: {error}")
    try:
        with open(argv[1], "rb") as file:
            code = file.read()
    except OSError as error:
        sys.exit(f"Couldn't read {argv[1]}: {error.strerror}")

    # Lines go out a buffer at a time; pc is all that carries between calls.
    text = ctypes.create_string_buffer(1 << 20)
    pc = ctypes.c_size_t(0)
    try:
        while pc.value < len(code):
            size = library.quolvert_list(code, len(code), ctypes.byref(pc),
                                         text, len(text))
            if size < 0:
                reason = library.quolvert_strerror(size).decode()
                sys.exit(f"Couldn't disassemble: {reason}")
            sys.stdout.buffer.write(ctypes.string_at(text, size))
        sys.stdout.buffer.flush()
    except OSError as error:
        sys.exit(f"Couldn't write to standard output: {error.strerror}")


if __name__ == "__main__":
    main(sys.argv)
