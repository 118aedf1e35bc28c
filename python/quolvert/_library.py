"""Finds and loads libquolvert.so.4 and declares the C API's functions.

The library is loaded at the first call that needs it, not at import, so
that ``import quolvert`` and ``python3 -m quolvert --help`` work without it.
The analysis functions are looked up at their own first use: a library
without them still lists and decodes.
"""

from __future__ import annotations

import ctypes
import functools
import os
from typing import Any, Callable

from ._layout import Layout

SONAME = "libquolvert.so.4"
ENVIRONMENT = "QUOLVERT_LIBRARY"

# The negative codes that quolvert_strerror names.
E_NULL = -1
E_RANGE = -2
E_SPACE = -3
E_CHIP = -4
E_MEMORY = -5
E_HINT = -6
E_NUMBER = -41
E_OVERFLOW = -42


class LibraryError(OSError):
    """The quolvert library could not be loaded, or lacks a function."""


_size = ctypes.c_size_t
_size_p = ctypes.POINTER(ctypes.c_size_t)
_bytes = ctypes.c_void_p  # const uint8_t*, passed as an address
_text = ctypes.c_char_p
_analysis = ctypes.c_void_p  # quolvert_analysis*
# A struct of the C API's, passed by its address: its layout comes from the
# library (layout()).
_struct = ctypes.c_void_p

# name: (result, arguments)
CORE = {
    "quolvert_list_chip": (ctypes.c_ssize_t,
                           [ctypes.c_int, _bytes, _size, ctypes.c_uint32, _size_p,
                            ctypes.c_void_p, _size]),
    "quolvert_decode_list": (ctypes.c_ssize_t,
                               [ctypes.c_int, _bytes, _size, ctypes.c_uint32, _size_p,
                              _struct, _size]),
    "quolvert_chip_name": (_text, [ctypes.c_int]),
    "quolvert_chip_entries": (ctypes.c_int,
                              [ctypes.c_int, ctypes.POINTER(ctypes.c_uint16), _size]),
    "quolvert_strerror": (_text, [ctypes.c_int]),
    "quolvert_version": (_text, []),
    "quolvert_layout": (_text, []),
    "quolvert_message": (ctypes.c_ssize_t,
                         [ctypes.c_int, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_char_p,
                          ctypes.c_void_p, _size]),
    "quolvert_parse_number": (ctypes.c_int,
                              [ctypes.c_char_p, _size, ctypes.c_uint, ctypes.POINTER(
                                  ctypes.c_uint64)]),
    "quolvert_where": (ctypes.c_ssize_t,
                       [ctypes.c_uint16, ctypes.c_char_p, _size, ctypes.c_void_p, _size]),
}
ANALYSIS = {
    "quolvert_analyze": (ctypes.c_int,
                         [ctypes.c_int, _bytes, _size, ctypes.c_uint32,
                          _struct, ctypes.POINTER(_analysis)]),
    "quolvert_analysis_free": (None, [_analysis]),
    "quolvert_analysis_size": (_size, [_analysis]),
    "quolvert_analysis_kind": (ctypes.c_int, [_analysis, _size]),
    "quolvert_analysis_banks": (ctypes.c_int, [_analysis, _size]),
    "quolvert_analysis_label_count": (_size, [_analysis]),
    "quolvert_analysis_label": (ctypes.c_int, [_analysis, _size, _struct]),
    "quolvert_analysis_refs": (ctypes.c_ssize_t, [_analysis, _size, _size_p, _size]),
    "quolvert_analysis_table_count": (_size, [_analysis]),
    "quolvert_analysis_table": (ctypes.c_int, [_analysis, _size, _struct]),
    "quolvert_annotate": (ctypes.c_ssize_t, [_analysis, _size_p, ctypes.c_void_p, _size]),
    "quolvert_row_count": (_size, [_analysis]),
    "quolvert_rows": (ctypes.c_ssize_t, [_analysis, _size, _struct, _size]),
    "quolvert_row_of": (ctypes.c_ssize_t, [_analysis, _size]),
}


def _declare(library: ctypes.CDLL, functions: dict[str, tuple[Any, list[Any]]],
             path: str) -> dict[str, Callable[..., Any]]:
    declared = {}
    for name, (result, arguments) in functions.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise LibraryError(
                f"{path} has no {name}: it is older than this package needs"
                f" (install a newer libquolvert4)") from None
        function.restype = result
        function.argtypes = arguments
        declared[name] = function
    return declared


@functools.cache
def _loaded() -> tuple[ctypes.CDLL, str]:
    path = os.environ.get(ENVIRONMENT)
    if path:
        try:
            return ctypes.CDLL(path), path
        except OSError as error:
            raise LibraryError(
                f"Couldn't load {ENVIRONMENT}={path}: {error}"
                f" (unset it to load {SONAME} through the loader)") from None
    try:
        return ctypes.CDLL(SONAME), SONAME
    except OSError as error:
        raise LibraryError(
            f"Couldn't load {SONAME} through the loader: {error}"
            f" (install libquolvert4, or set {ENVIRONMENT} to the library's file)") from None


@functools.cache
def core() -> dict[str, Callable[..., Any]]:
    """The listing, records, chips and error functions, declared."""
    library, path = _loaded()
    return _declare(library, CORE, path)


@functools.cache
def analysis() -> dict[str, Callable[..., Any]]:
    """The analysis functions, declared; LibraryError where the library
    has none."""
    library, path = _loaded()
    return _declare(library, ANALYSIS, path)


# The calls that read a user's files: control files and Intel HEX.
FILES = {
    "quolvert_control_parse": (ctypes.c_int, [ctypes.c_char_p, _size,
                                              ctypes.POINTER(ctypes.c_void_p), _size_p]),
    "quolvert_control_free": (None, [ctypes.c_void_p]),
    "quolvert_control_directives": (ctypes.c_ssize_t,
                                    [ctypes.c_void_p, _size_p, _struct, _size]),
    "quolvert_control_warnings": (ctypes.c_ssize_t,
                                  [ctypes.c_void_p, _size, _struct, _size]),
    "quolvert_ihex_parse": (ctypes.c_int, [ctypes.c_char_p, _size,
                                           ctypes.POINTER(ctypes.c_void_p), _size_p,
                                           ctypes.POINTER(ctypes.c_uint32), _size_p]),
    "quolvert_ihex_read": (ctypes.c_int, [ctypes.c_char_p, _size,
                                          ctypes.POINTER(ctypes.c_void_p), _size_p,
                                          ctypes.POINTER(ctypes.c_uint32), _size_p,
                                          ctypes.POINTER(ctypes.c_int), _size_p]),
    "quolvert_free": (None, [ctypes.c_void_p]),
    "quolvert_analyze_control": (ctypes.c_int,
                                 [ctypes.c_int, _bytes, _size, ctypes.c_uint32, _struct,
                                  ctypes.c_void_p, ctypes.POINTER(_analysis)]),
    "quolvert_write_control": (ctypes.c_ssize_t,
                               [_analysis, _size_p, ctypes.c_void_p, _size]),
    "quolvert_analysis_warnings": (ctypes.c_ssize_t, [_analysis, _size, _struct, _size]),
}


@functools.cache
def files() -> dict[str, Callable[..., Any]]:
    """The control file and Intel HEX functions, declared; LibraryError
    where the library has none."""
    library, path = _loaded()
    return _declare(library, FILES, path)


@functools.cache
def layout() -> Layout:
    """The C API's structs, as the library describes them."""
    return Layout(core()["quolvert_layout"]().decode("ascii"))


def structure(name: str) -> Any:
    """A ctypes structure for the C API's struct of that name."""
    return layout().structure(name)


def has_analysis() -> bool:
    """Whether the library that loads has the code-flow analysis."""
    try:
        analysis()
    except LibraryError:
        return False
    return True


def parse_number(text: str, radix: int = 10) -> int:
    """A number as quolvert's options read it (quolvert_parse_number):
    decimal, or hexadecimal after 0x or $; ValueError with the library's
    text where it is none, or past 64 bits (then with E_OVERFLOW's)."""
    raw = text.encode("utf-8", "surrogateescape")
    value = ctypes.c_uint64()
    code = core()["quolvert_parse_number"](raw, len(raw), radix, ctypes.byref(value))
    if code < 0:
        raise NumberError(code, message(code))
    return value.value


def where(address: int, data: bytes) -> str:
    """Where data stands at address, as the listings show it: "0010  14 20"."""
    text = ctypes.create_string_buffer(8 + 3 * len(data))
    size = core()["quolvert_where"](address, data, len(data), text, len(text))
    if size < 0:
        raise ValueError(message(size))
    return text.raw[:size].decode("ascii")


class NumberError(ValueError):
    """A text that is no number as quolvert reads one; code says why."""

    def __init__(self, code: int, text: str) -> None:
        super().__init__(text)
        self.code = code


def message(code: int) -> str:
    """The library's own text for a negative QUOLVERT_E_ code, or a
    positive QUOLVERT_W_ warning."""
    return core()["quolvert_strerror"](code).decode()


def version() -> str:
    """The library's version, MAJOR.MINOR.PATCH."""
    return core()["quolvert_version"]().decode()
