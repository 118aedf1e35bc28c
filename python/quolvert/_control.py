"""Control files, the field's way of keeping a user's names, comments and
data ranges beside a ROM (d48's .ctl), and Intel HEX, read by the library."""

from __future__ import annotations

import contextlib
import ctypes
from typing import Callable, NamedTuple, Optional, Union

from . import _library

#: What a control may be given as: its text, or a parsed Control.
ControlText = Union[str, bytes, "Control"]


class FileError(ValueError):
    """A line of a control file or of Intel HEX that the library refuses:
    line is its number from 1, code the library's QUOLVERT_E_ code, and
    the text says what is wrong."""

    def __init__(self, line: int, code: int) -> None:
        super().__init__(f"line {line}: {_library.message(code)}" if line
                         else _library.message(code))
        self.line = line
        self.code = code


class FileWarning(NamedTuple):
    """A line of a control file or of Intel HEX that the library read in a
    way its writer may not have meant, as d48 reads it: line is its number
    from 1, code the library's QUOLVERT_W_ code, and text says what was
    done."""

    line: int
    code: int
    text: str


def _warning(line: int, code: int) -> FileWarning:
    return FileWarning(line, code, _library.message(code))


def _warnings(read: Callable[..., int], handle: int) -> list[FileWarning]:
    """The warnings that read (quolvert_control_warnings or
    quolvert_analysis_warnings) gives of handle, a call for their count and
    one for them all."""
    record = _library.layout()["quolvert_warning"]
    count = read(handle, 0, None, 0)
    if count < 0:
        raise ValueError(_library.message(count))
    out = ctypes.create_string_buffer(max(count, 1) * record.size)
    read(handle, 0, out, count)
    unpack = record.format(("line", "code")).iter_unpack
    return [_warning(line, code) for line, code in unpack(out.raw[:count * record.size])]


class Directive(NamedTuple):
    """One directive of a control, as the library holds it."""

    #: "c", "b", "t", "w", "a", "i", "m", "l", "s", "r", "x", "y", "#"
    #: or "!".
    letter: str
    #: Its address, a range's first byte, or s, r, x and y's value.
    first: int
    #: A range's last byte, included; first for the rest.
    last: int
    #: l, s, r, x, y: the name as given; # and !: the comment; m: the
    #: bank, "0" or "1"; the rest: "".
    text: str


# Directives fetched a call.
_DIRECTIVES = 64


class Control(_library.Holder):
    """A control file as the library reads it (quolvert_control_parse), as
    d48 reads it: c, b, t, w, a, i, m, l, s, r, x, y, # and ! directives,
    one a line, with warnings where it guesses (warnings()). Only what is
    no text raises FileError. Hold it as long as analyses are made with
    it; close() frees it, as does the end of a with block or of the
    object. Any number of threads may use it at once; close() waits for
    the calls in flight, and refuses new ones.

    >>> control = quolvert.Control("l 0043 scan_keys\\n# 0043 the keypad\\n")
    """

    def __init__(self, text: Union[str, bytes]) -> None:
        raw = _raw(text, "a control")
        functions = _library.files()
        handle = ctypes.c_void_p()
        line = ctypes.c_size_t(0)
        code = functions["quolvert_control_parse"](raw, len(raw), ctypes.byref(handle),
                                                   ctypes.byref(line))
        if code == _library.E_MEMORY:
            raise MemoryError(_library.message(code))
        if code < 0:
            raise FileError(line.value, code)
        self._held = _library.Held(handle.value or 0, "control")
        self._free_control = functions["quolvert_control_free"]

    def _free(self, handle: int) -> None:
        self._free_control(handle)

    @property
    def handle(self) -> int:
        """The library's quolvert_control*, for a call that takes it; one
        in another thread may close it under the call (held() may not)."""
        with self._held.open() as handle:
            return handle

    def held(self) -> contextlib.AbstractContextManager[int]:
        """The library's quolvert_control*, kept from being freed until the
        with block ends."""
        return self._held.open()

    def directives(self) -> list[Directive]:
        """What the control holds, as the library gives it back
        (quolvert_control_directives): the entries, the data ranges, the
        names, the comment lines and the end comments, each kind by
        address; a lone address of a range is a byte, or a word for w and a.

        >>> quolvert.Control("l 43 scan_keys\n").directives()
        [Directive(letter='l', first=67, last=67, text='scan_keys')]
        """
        record = _library.layout()["quolvert_directive"]
        unpack = record.format(("first", "last", "letter", "length", "text")).iter_unpack
        out = ctypes.create_string_buffer(_DIRECTIVES * record.size)
        cursor = ctypes.c_size_t(0)
        read = _library.files()["quolvert_control_directives"]
        directives = []
        while True:
            # Held for the call alone: a caller may close between batches.
            with self._held.open() as handle:
                count = read(handle, ctypes.byref(cursor), out, _DIRECTIVES)
            if count <= 0:
                break
            directives.extend(
                Directive(letter.decode("ascii"), first, last,
                          text[:length].decode("utf-8", "surrogateescape"))
                for first, last, letter, length, text in unpack(out.raw[:count * record.size]))
        if count < 0:
            raise ValueError(_library.message(count))
        return directives

    def warnings(self) -> list[FileWarning]:
        """What the library warned of as it read the control, in the order
        of the lines (quolvert_control_warnings)."""
        with self.held() as handle:
            return _warnings(_library.files()["quolvert_control_warnings"], handle)


def read_ihex(text: Union[str, bytes]) -> tuple[bytes, int]:
    """The bytes that Intel HEX gives, from its lowest address to its
    highest with $FF where no record gives one, and that lowest address
    (quolvert_ihex_parse). FileError names a faulty line."""
    data, origin, _ = _read_ihex(text, warned=False)
    return data, origin


def _raw(text: object, what: str) -> bytes:
    """The bytes of a text given as str or as bytes."""
    if isinstance(text, str):
        return text.encode("utf-8", "surrogateescape")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise TypeError(f"{what} is its text, str or bytes, not {type(text).__name__}")
def read_ihex_warned(text: Union[str, bytes]) -> tuple[bytes, int, list[FileWarning]]:
    """read_ihex for a file as tools write it (quolvert_ihex_read): one
    with no end record is read to its end, with a warning."""
    return _read_ihex(text, warned=True)


def _read_ihex(text: Union[str, bytes], warned: bool) -> tuple[bytes, int, list[FileWarning]]:
    """Intel HEX through quolvert_ihex_read, which warns, or
    quolvert_ihex_parse, which refuses a file with no end record."""
    # As UTF-8, so that a character that is no ASCII reaches the library,
    # which names its line.
    raw = _raw(text, "Intel HEX")
    functions = _library.files()
    block = ctypes.c_void_p()
    count, origin, line = ctypes.c_size_t(0), ctypes.c_uint32(0), ctypes.c_size_t(0)
    warning, warned_at = ctypes.c_int(0), ctypes.c_size_t(0)
    read = (ctypes.byref(block), ctypes.byref(count), ctypes.byref(origin), ctypes.byref(line))
    if warned:
        code = functions["quolvert_ihex_read"](raw, len(raw), *read, ctypes.byref(warning),
                                               ctypes.byref(warned_at))
    else:
        code = functions["quolvert_ihex_parse"](raw, len(raw), *read)
    if code == _library.E_MEMORY:
        raise MemoryError(_library.message(code))
    if code < 0:
        raise FileError(line.value, code)
    try:
        data = ctypes.string_at(block.value, count.value) if count.value else b""
    finally:
        functions["quolvert_free"](block)
    return data, origin.value, [_warning(warned_at.value, warning.value)] if warning.value else []


def as_control(control: Optional[ControlText]) -> tuple[Optional[Control], bool]:
    """A Control for what analyze() was given, and whether it is one made
    here, to close after the call."""
    if control is None or isinstance(control, Control):
        return control, False
    if isinstance(control, (str, bytes, bytearray, memoryview)):
        return Control(bytes(control) if not isinstance(control, str) else control), True
    raise TypeError("control must be a control file's text or a quolvert.Control,"
                    f" not {type(control).__name__}")
