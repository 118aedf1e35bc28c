"""Finds and loads libquolvert.so.4 and declares the C API's functions.

The library is loaded at the first call that needs it, not at import, so
that ``import quolvert`` and ``python3 -m quolvert --help`` work without it.
The analysis functions are looked up at their own first use: a library
without them still lists and decodes.
"""

from __future__ import annotations

import contextlib
import ctypes
import functools
import os
import threading
from types import TracebackType
from typing import Any, Callable, Iterator, Optional, Type, TypeVar

from ._layout import Enums, Layout

SONAME = "libquolvert.so.4"
ENVIRONMENT = "QUOLVERT_LIBRARY"



class LibraryError(OSError):
    """The quolvert library could not be loaded, or lacks a function."""


class Held:
    """A handle of the library's that any number of threads may use at
    once: ctypes lets go of the GIL in a call, so close() in another thread
    must not free it under the calls in flight."""

    def __init__(self, handle: int, what: str) -> None:
        self._calls = 0
        self._idle = threading.Condition(threading.Lock())
        self._handle: Optional[int] = handle
        self._what = what

    @property
    def closed(self) -> bool:
        return self._handle is None

    def close(self) -> Optional[int]:
        """Refuses new calls, waits for those in flight, and returns the
        handle to free, or None where it was closed before."""
        with self._idle:
            handle, self._handle = self._handle, None
            self._idle.wait_for(lambda: self._calls == 0)
        return handle

    @contextlib.contextmanager
    def open(self) -> Iterator[int]:
        """The handle, kept from being freed until the block ends; a
        ValueError once closed."""
        with self._idle:
            if self._handle is None:
                raise ValueError(f"the {self._what} is closed")
            handle = self._handle
            self._calls += 1
        try:
            yield handle
        finally:
            with self._idle:
                self._calls -= 1
                if self._calls == 0:
                    self._idle.notify_all()


_Holder = TypeVar("_Holder", bound="Holder")


class Holder:
    """An object over a handle of the library's, kept in a Held (_held):
    close() frees it, and so do the end of a with block and the object's
    end."""

    _held: Held

    def _free(self, handle: int) -> None:
        """Frees handle, with the call of the object's kind."""
        raise NotImplementedError

    def close(self) -> None:
        """Frees the library's object once the calls in flight are done;
        calls after this raise ValueError. Closing twice is fine."""
        handle = self._held.close()
        if handle is not None:
            self._free(handle)

    def __enter__(self: _Holder) -> _Holder:
        return self

    def __exit__(self, kind: Optional[Type[BaseException]],
                 value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def __del__(self) -> None:
        if hasattr(self, "_held") and not self._held.closed:
            self.close()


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
    "quolvert_enums": (_text, []),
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
    "quolvert_analysis_label_name": (ctypes.c_ssize_t,
                                     [_analysis, _size, ctypes.c_void_p, _size]),
    "quolvert_analysis_find_label": (ctypes.c_ssize_t, [_analysis, ctypes.c_char_p, _size]),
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
    """The listing, records, chips and error functions, declared; the held
    enums checked against the library's values."""
    library, path = _loaded()
    declared = _declare(library, CORE, path)
    _check_held(Enums(declared["quolvert_enums"]().decode("ascii")), path)
    return declared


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


@functools.cache
def enums() -> Enums:
    """The C API's enums' values, as the library gives them."""
    return Enums(core()["quolvert_enums"]().decode("ascii"))


def value(name: str) -> int:
    """The value of one of the C API's names, "QUOLVERT_FLOW_JUMP"."""
    return enums().values[name]


# The Python enums of the C API's values, which a front end defines before
# the library loads (import loads none), each with its prefix: held to the
# library's values as it loads.
_HELD: list[tuple[Any, str]] = []
_Enum = TypeVar("_Enum")


def hold(prefix: str) -> Callable[[_Enum], _Enum]:
    """A decorator that registers an enum class whose members are the
    library's values of prefix, to be checked against them as it loads."""
    def held(members: _Enum) -> _Enum:
        _HELD.append((members, prefix))
        return members
    return held


def _check_held(values: Enums, path: str) -> None:
    """LibraryError where a held enum's member has another value than the
    library's, or names none of its values."""
    for members, prefix in _HELD:
        for member in members:
            # A Python name cannot start with a digit: I8048 is 8048.
            name = member.name[1:] if member.name[1:2].isdigit() else member.name
            if values.values.get(prefix + name) != member.value:
                raise LibraryError(
                    f"{path} gives {prefix}{member.name} another value than"
                    f" this package's {member.value}")


def __getattr__(name: str) -> int:
    # The QUOLVERT_E_ codes, as E_NULL and so on, from the library.
    if name.startswith("E_"):
        try:
            return value("QUOLVERT_" + name)
        except KeyError:
            pass
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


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
