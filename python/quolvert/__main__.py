"""python3 -m quolvert: the listing, the records or the annotated listing
of a file, beside the quolvert program.

Without options it prints exactly what ``quolvert FILE 0 SIZE`` prints.
Messages are one line on standard error, with exit status 1. A reader that
stops early (``| head``) ends it by SIGPIPE, quietly, as it ends quolvert.
"""

from __future__ import annotations

import argparse
import os
import signal
import sys
from typing import Iterable, NoReturn, Optional, Sequence

from . import _listing
from ._analysis import analyze
from ._chips import Chip
from ._library import LibraryError

PROGRAM = "python3 -m quolvert"


class _Failure(Exception):
    """A message for standard error, and exit status 1."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        # One line, as every message of the command; argparse would add
        # the usage and exit with 2.
        raise _Failure(f"{self.prog}: {message}")


def number(text: str) -> int:
    """A count or address: decimal, 0x hex or $ hex, and nothing else."""
    digits, base = text, 10
    if text[:2].lower() == "0x":
        digits, base = text[2:], 16
    elif text[:1] == "$":
        digits, base = text[1:], 16
    valid = "0123456789abcdefABCDEF"[:10 if base == 10 else 22]
    if not digits or any(digit not in valid for digit in digits):
        raise argparse.ArgumentTypeError(f"not a number: {text!r}")
    return int(digits, base)


def address(text: str) -> int:
    """An address, 0 to $FFFF."""
    value = number(text)
    if value > 0xFFFF:
        raise argparse.ArgumentTypeError(f"not an address from 0 to $FFFF: {text!r}")
    return value


def address_range(text: str) -> tuple[int, int]:
    """START-END: two addresses, both included."""
    first, dash, last = text.partition("-")
    if not dash:
        raise argparse.ArgumentTypeError(f"not a range START-END: {text!r}")
    return address(first), address(last)


def chip(text: str) -> Chip:
    try:
        return Chip.from_name(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def parser() -> argparse.ArgumentParser:
    """The command's arguments."""
    parse = _Parser(
        prog=PROGRAM,
        description="Lists Intel 8039 / MCS-48 code in FILE: without options"
        " exactly as `quolvert FILE 0 SIZE` does, or for another chip or"
        " origin, as records, or traced and annotated. Numbers are decimal,"
        " 0x or $ hexadecimal.",
        epilog="The library is the file that QUOLVERT_LIBRARY names, else"
        " libquolvert.so.3 through the loader. Messages are one line on"
        " standard error, with status 1.")
    parse.add_argument("file", metavar="FILE", help="raw program bytes, such as a ROM image")
    parse.add_argument("--offset", type=number, default=0, metavar="N",
                       help="where the stretch starts in FILE (default 0)")
    parse.add_argument("--length", type=number, metavar="N",
                       help="how many bytes to take (default: the rest of FILE)")
    parse.add_argument("--chip", type=chip, default=Chip.I8048, metavar="NAME",
                       help="8048 (default, the 8039's family), upi41, 8021 or 8022")
    parse.add_argument("--origin", type=address, default=0, metavar="ADDR",
                       help="the address of the stretch's first byte (default 0)")
    parse.add_argument("--entry", type=address, action="append", default=[],
                       metavar="ADDR", help="code starts here too (implies --traced)")
    parse.add_argument("--data", type=address_range, action="append", default=[],
                       metavar="START-END",
                       help="these addresses hold data (implies --traced)")
    shown = parse.add_mutually_exclusive_group()
    shown.add_argument("--traced", action="store_true",
                       help="trace the code from the chip's vectors and print the"
                       " annotated listing: labels, code, data and comments")
    shown.add_argument("--records", action="store_true",
                       help="print each instruction's address, bytes, cycles and text")
    return parse


def read_stretch(path: str, offset: int, length: Optional[int]) -> bytes:
    """The stretch's bytes, or a _Failure that says, as quolvert does, what
    went wrong."""
    try:
        file = open(path, "rb")
    except OSError as error:
        raise _Failure(f"Couldn't open {path}: {error.strerror}") from None
    with file:
        if offset:
            try:
                file.seek(offset)
            except OSError as error:
                raise _Failure(f"Couldn't seek to {offset} in {path}: {error.strerror}") from None
        try:
            stretch = file.read() if length is None else file.read(length)
        except OSError as error:
            raise _Failure(f"Couldn't read {length if length is not None else 'the'}"
                           f" bytes from {path}: {error.strerror}") from None
    if length is not None and len(stretch) != length:
        raise _Failure(f"Couldn't read {length} bytes from {path}: unexpected end of file")
    return stretch


def record_lines(code: bytes, chip: Chip, origin: int) -> Iterable[bytes]:
    """One line per record: address, bytes, cycles and text."""
    lines = []
    for record in _listing.disasm(code, chip=chip, origin=origin):
        lines.append(f"{record.address:04X}  {record.bytes.hex(' ').upper():<5}"
                     f"  {record.cycles}  {record.text}\n")
        if len(lines) == 4096:
            yield "".join(lines).encode("ascii")
            lines.clear()
    if lines:
        yield "".join(lines).encode("ascii")


def write_all(chunks: Iterable[bytes]) -> None:
    """Writes to file descriptor 1 itself: sys.stdout is None where it is
    closed, and its buffer would hide which write failed."""
    for chunk in chunks:
        view = memoryview(chunk)
        while view:
            try:
                written = os.write(1, view)
            except OSError as error:
                raise _Failure("Couldn't write to standard output:"
                               f" {os.strerror(error.errno or 0)}") from None
            view = view[written:]


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs the command; returns its exit status."""
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        arguments = parser().parse_args(argv)
        code = read_stretch(arguments.file, arguments.offset, arguments.length)
        chosen, origin = arguments.chip, arguments.origin
        if arguments.traced or arguments.entry or arguments.data:
            if arguments.records:
                raise _Failure(f"{PROGRAM}: --records lists without tracing:"
                               " it takes no --entry or --data")
            with analyze(code, chip=chosen, origin=origin, entries=arguments.entry,
                         data=arguments.data) as found:
                write_all(found.text_chunks())
        elif arguments.records:
            write_all(record_lines(code, chosen, origin))
        else:
            write_all(_listing.text_chunks(code, chip=chosen, origin=origin))
    except (_Failure, LibraryError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
