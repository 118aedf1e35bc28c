#!/usr/bin/env python3
"""Lists a whole file of 8039 code through the quolvert library's C API,
exactly as `quolvert FILE 0 SIZE` does.

Usage: python3 examples/quolvert.py FILE

The library is the file QUOLVERT_LIBRARY names where that is set, else the
system's libquolvert.so.3. At its edges it behaves as the program: a reader
that stops early, such as `head`, ends it by SIGPIPE with no message, and a
write that fails otherwise (standard output closed, a full disk) prints
`Couldn't write to standard output: REASON` and exits with status 1.
"""
import ctypes
import os
import signal
import sys

LIBRARY = "libquolvert.so.3"


def load():
    """The library with the calls' types declared; OSError where there is
    none to load, AttributeError where what loads lacks the calls."""
    library = ctypes.CDLL(os.environ.get("QUOLVERT_LIBRARY") or LIBRARY)
    library.quolvert_list.argtypes = [
        ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t),
        ctypes.c_char_p, ctypes.c_size_t]
    library.quolvert_list.restype = ctypes.c_ssize_t
    library.quolvert_strerror.argtypes = [ctypes.c_int]
    library.quolvert_strerror.restype = ctypes.c_char_p
    return library


def write_all(data):
    """Writes all of data to file descriptor 1, as the program does with
    write(2): sys.stdout is None where the descriptor was closed, and its
    buffer would only copy the text again."""
    while data:
        data = data[os.write(1, data):]


def main(argv):
    # Python ignores SIGPIPE from the start, whatever it inherited, so the
    # default that the program meets, which ends the run quietly where the
    # reader has gone, is put back. (Where the program inherits SIGPIPE
    # ignored, it reports the failed write; this cannot tell that case.)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    if len(argv) != 2:
        sys.exit("Usage: quolvert.py <filename>")
    try:
        library = load()
    except (OSError, AttributeError) as error:
        if os.environ.get("QUOLVERT_LIBRARY"):
            sys.exit("Couldn't load the quolvert library that "
                     f"QUOLVERT_LIBRARY names: {error}")
        sys.exit(f"Couldn't load the quolvert library: {error} "
                 "(set QUOLVERT_LIBRARY to the path of libquolvert.so.3)")
    try:
        with open(argv[1], "rb") as file:
            code = file.read()
    except OSError as error:
        sys.exit(f"Couldn't read {argv[1]}: {error.strerror}")

    # Lines go out a buffer at a time; pc is all that carries between calls.
    buffer = bytearray(1 << 20)
    text = (ctypes.c_char * len(buffer)).from_buffer(buffer)
    pc = ctypes.c_size_t(0)
    try:
        while pc.value < len(code):
            size = library.quolvert_list(code, len(code), ctypes.byref(pc),
                                         text, len(buffer))
            if size < 0:
                reason = library.quolvert_strerror(size).decode()
                sys.exit(f"Couldn't disassemble: {reason}")
            write_all(memoryview(buffer)[:size])
    except OSError as error:
        sys.exit(f"Couldn't write to standard output: {error.strerror}")


if __name__ == "__main__":
    main(sys.argv)
