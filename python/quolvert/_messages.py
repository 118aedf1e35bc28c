"""The quolvert program's messages for a file, a stretch and the output,
which python3 -m quolvert gives in the same words, from the library
(quolvert_message)."""

from __future__ import annotations

import ctypes
import enum

from . import _library


@_library.hold("QUOLVERT_MESSAGE_")
class Message(enum.IntEnum):
    """What failed, as the program reports it: the C API's
    QUOLVERT_MESSAGE_ values."""

    OPEN = 1    #: the file could not be opened
    SEEK = 2    #: the seek to the offset failed
    MALLOC = 3  #: the stretch did not fit in memory
    READ = 4    #: fewer bytes than the length could be read
    WRITE = 5   #: the output could not be written


def program_message(kind: Message, reason: str, path: str = "", number: int = 0) -> str:
    """The program's line for kind, without its newline: number (an offset
    or a length) as the program prints it, an unsigned 32-bit value."""
    write = _library.core()["quolvert_message"]
    name = path.encode("utf-8", "surrogateescape")
    why = reason.encode("utf-8", "surrogateescape")
    size = write(int(kind), name, number & 0xFFFFFFFF, why, None, 0)
    if size < 0:
        raise ValueError(_library.message(size))
    text = ctypes.create_string_buffer(size + 1)
    write(int(kind), name, number & 0xFFFFFFFF, why, text, size + 1)
    return text.raw[:size].decode("utf-8", "surrogateescape").rstrip("\n")
