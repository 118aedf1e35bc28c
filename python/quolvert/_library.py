"""Finds and loads libquolvert.so.3 and declares the C API's functions.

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

SONAME = "libquolvert.so.3"
ENVIRONMENT = "QUOLVERT_LIBRARY"

# The negative codes that quolvert_strerror names.
E_NULL = -1
E_RANGE = -2
E_SPACE = -3
E_CHIP = -4
E_MEMORY = -5
E_HINT = -6

LINE_SIZE = 14


class LibraryError(OSError):
    """The quolvert library could not be loaded, or lacks a function."""


class Insn(ctypes.Structure):
    """struct quolvert_insn: 46 bytes, aligned as a uint16_t."""

    _fields_ = [
        ("address", ctypes.c_uint16),
        ("target", ctypes.c_uint16),
        ("size", ctypes.c_uint8),
        ("bytes", ctypes.c_uint8 * 2),
        ("cycles", ctypes.c_uint8),
        ("flow", ctypes.c_uint8),
        ("flags", ctypes.c_uint8),
        ("bank", ctypes.c_int8),
        ("mnemonic", ctypes.c_char * 8),
        ("operands", ctypes.c_char * 12),
        ("text", ctypes.c_char * LINE_SIZE),
    ]


assert ctypes.sizeof(Insn) == 46 and ctypes.alignment(Insn) == 2


class Hints(ctypes.Structure):
    """struct quolvert_hints."""

    _fields_ = [
        ("entries", ctypes.POINTER(ctypes.c_uint32)),
        ("entry_count", ctypes.c_size_t),
        ("data", ctypes.POINTER(ctypes.c_uint32 * 2)),
        ("data_count", ctypes.c_size_t),
    ]


class Label(ctypes.Structure):
    """struct quolvert_label."""

    _fields_ = [
        ("pc", ctypes.c_size_t),
        ("address", ctypes.c_uint16),
        ("kinds", ctypes.c_uint16),
        ("ref_count", ctypes.c_uint32),
    ]


class Table(ctypes.Structure):
    """struct quolvert_table."""

    _fields_ = [
        ("pc", ctypes.c_size_t),
        ("page", ctypes.c_uint16),
        ("kind", ctypes.c_uint16),
    ]


_size = ctypes.c_size_t
_size_p = ctypes.POINTER(ctypes.c_size_t)
_bytes = ctypes.c_void_p  # const uint8_t*, passed as an address
_text = ctypes.c_char_p
_analysis = ctypes.c_void_p  # quolvert_analysis*

# name: (result, arguments)
CORE = {
    "quolvert_list_chip": (ctypes.c_ssize_t,
                           [ctypes.c_int, _bytes, _size, ctypes.c_uint32, _size_p,
                            ctypes.c_void_p, _size]),
    "quolvert_decode_list": (ctypes.c_ssize_t,
                             [ctypes.c_int, _bytes, _size, ctypes.c_uint32, _size_p,
                              ctypes.POINTER(Insn), _size]),
    "quolvert_chip_name": (_text, [ctypes.c_int]),
    "quolvert_chip_entries": (ctypes.c_int,
                              [ctypes.c_int, ctypes.POINTER(ctypes.c_uint16), _size]),
    "quolvert_strerror": (_text, [ctypes.c_int]),
    "quolvert_version": (_text, []),
}
ANALYSIS = {
    "quolvert_analyze": (ctypes.c_int,
                         [ctypes.c_int, _bytes, _size, ctypes.c_uint32,
                          ctypes.POINTER(Hints), ctypes.POINTER(_analysis)]),
    "quolvert_analysis_free": (None, [_analysis]),
    "quolvert_analysis_size": (_size, [_analysis]),
    "quolvert_analysis_kind": (ctypes.c_int, [_analysis, _size]),
    "quolvert_analysis_banks": (ctypes.c_int, [_analysis, _size]),
    "quolvert_analysis_label_count": (_size, [_analysis]),
    "quolvert_analysis_label": (ctypes.c_int, [_analysis, _size, ctypes.POINTER(Label)]),
    "quolvert_analysis_refs": (ctypes.c_ssize_t, [_analysis, _size, _size_p, _size]),
    "quolvert_analysis_table_count": (_size, [_analysis]),
    "quolvert_analysis_table": (ctypes.c_int, [_analysis, _size, ctypes.POINTER(Table)]),
    "quolvert_annotate": (ctypes.c_ssize_t, [_analysis, _size_p, ctypes.c_void_p, _size]),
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
                f" (install a newer libquolvert3)") from None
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
            f" (install libquolvert3, or set {ENVIRONMENT} to the library's file)") from None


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


def has_analysis() -> bool:
    """Whether the library that loads has the code-flow analysis."""
    try:
        analysis()
    except LibraryError:
        return False
    return True


def message(code: int) -> str:
    """The library's own text for a negative QUOLVERT_E_ code."""
    return core()["quolvert_strerror"](code).decode()


def version() -> str:
    """The library's version, MAJOR.MINOR.PATCH."""
    return core()["quolvert_version"]().decode()
