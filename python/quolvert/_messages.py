"""The quolvert program's messages for a file, a stretch and the output,
which python3 -m quolvert gives in the same words."""

from __future__ import annotations

import enum


class Message(enum.IntEnum):
    """What failed, as the program reports it: the C API's
    QUOLVERT_MESSAGE_ values."""

    OPEN = 1    #: the file could not be opened
    SEEK = 2    #: the seek to the offset failed
    MALLOC = 3  #: the stretch did not fit in memory
    READ = 4    #: fewer bytes than the length could be read
    WRITE = 5   #: the output could not be written


_FORMATS = {
    Message.OPEN: "Couldn't open {path}: {reason}",
    Message.SEEK: "Couldn't seek to {number} in {path}: {reason}",
    Message.MALLOC: "Couldn't malloc {number} bytes: {reason}",
    Message.READ: "Couldn't read {number} bytes from {path}: {reason}",
    Message.WRITE: "Couldn't write to standard output: {reason}",
}


def program_message(kind: Message, reason: str, path: str = "", number: int = 0) -> str:
    """The program's line for kind, without its newline: number (an offset
    or a length) as the program prints it, an unsigned 32-bit value."""
    return _FORMATS[kind].format(path=path, number=number & 0xFFFFFFFF, reason=reason)
