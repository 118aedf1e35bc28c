"""python3 -m quolvert: the listing, the records or the annotated listing
of a file, beside the quolvert program.

Without options it prints exactly what ``quolvert FILE 0 SIZE`` prints.
Messages are one line on standard error, with exit status 1; warnings of a
control file's or Intel HEX file's lines, FILE:LINE: warning: TEXT, one a
line there too, with status 0; an interrupt (SIGINT) is one line too, with
status 130. A reader that stops early (``| head``) ends it by SIGPIPE,
quietly, as it ends quolvert.
"""

from __future__ import annotations

import argparse
import errno
import mmap
import os
import signal
import stat
import sys
from typing import Callable, Iterable, NoReturn, Optional, Sequence

from . import _files, _library, _listing
from ._analysis import Analysis, ByteKind, analyze
from ._control import Control, FileError, FileWarning, read_ihex_warned
from ._buffer import Buffer
from ._chips import Chip
from ._library import SONAME, LibraryError
from ._messages import Message, program_message

PROGRAM = "python3 -m quolvert"


class _Failure(Exception):
    """A message for standard error, and exit status 1."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        # One line, as every message of the command; argparse would add
        # the usage and exit with 2.
        raise _Failure(f"{self.prog}: {message}")


def _value(text: str) -> Optional[int]:
    """Decimal, 0x hex or $ hex, as the library reads a number; None for
    anything else, and a number past every bound for one past 64 bits."""
    try:
        return _library.parse_number(text)
    except _library.NumberError as error:
        return 1 << 64 if error.code == _library.E_OVERFLOW else None


def _bounded(what: str, most: int, shown: str) -> Callable[[str], int]:
    def parse(text: str) -> int:
        value = _value(text)
        if value is None:
            raise argparse.ArgumentTypeError(f"not a number: {text!r}")
        if value > most:
            raise argparse.ArgumentTypeError(f"not {what} from 0 to {shown}: {text!r}")
        return value
    return parse


# The program's bounds: it seeks to a signed 32-bit offset, and reads an
# unsigned 32-bit length.
OFFSET_MOST = 0x7FFFFFFF
LENGTH_MOST = 0xFFFFFFFF
offset = _bounded("an offset", OFFSET_MOST, str(OFFSET_MOST))
length = _bounded("a length", LENGTH_MOST, str(LENGTH_MOST))
address = _bounded("an address", 0xFFFF, "$FFFF")


def address_range(text: str) -> tuple[int, int]:
    """START-END: two addresses, both included."""
    first, dash, last = text.partition("-")
    if not dash:
        raise argparse.ArgumentTypeError(f"not a range START-END: {text!r}")
    start, end = address(first), address(last)
    if end < start:
        raise argparse.ArgumentTypeError(f"the range ends before it begins: {text!r}")
    return start, end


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
        f" {SONAME} through the loader. Messages are one line on"
        " standard error, with status 1.")
    parse.add_argument("file", metavar="FILE",
                       help="raw program bytes, such as a ROM image; Intel HEX where its"
                       " name ends in .hex or .ihx")
    parse.add_argument("--offset", type=offset, default=0, metavar="N",
                       help="where the stretch starts in FILE (default 0)")
    parse.add_argument("--length", type=length, metavar="N",
                       help="how many bytes to take (default: the rest of FILE)")
    parse.add_argument("--chip", type=chip, default=Chip.I8048, metavar="NAME",
                       help="8048 (default, the 8039's family), upi41, 8021 or 8022")
    parse.add_argument("--origin", type=address, metavar="ADDR",
                       help="the address of the stretch's first byte (default 0, or the"
                       " lowest address of an Intel HEX FILE)")
    parse.add_argument("--entry", type=address, action="append", default=[],
                       metavar="ADDR", help="code starts here too (implies --traced)")
    parse.add_argument("--data", type=address_range, action="append", default=[],
                       metavar="START-END",
                       help="these addresses hold data (implies --traced)")
    parse.add_argument("--control", metavar="CTL",
                       help="a control file (d48's .ctl): its entries, data, names,"
                       " comments and formats (implies --traced)")
    parse.add_argument("--write-control", metavar="OUT",
                       help="write what the trace found as a control file to OUT"
                       " (implies --traced)")
    shown = parse.add_mutually_exclusive_group()
    shown.add_argument("--traced", action="store_true",
                       help="trace the code from the chip's vectors and print the"
                       " annotated listing: labels, code, data and comments")
    shown.add_argument("--records", action="store_true",
                       help="print each instruction's address, bytes, cycles and text")
    return parse


def _reason(error: OSError) -> str:
    # A refusal of our own says why in its own words.
    if error.strerror and error.errno in (errno.EINVAL, errno.EFBIG):
        return error.strerror
    return os.strerror(error.errno or 0)


def read_stretch(path: str, start: int, size: Optional[int]) -> Buffer:
    """The stretch's bytes, read as the program reads them, or a _Failure
    with the program's message. Without a size, the rest of the file from
    start; a file with no size to ask (a device) needs one."""
    try:
        # Without blocking, so that a named pipe with no writer fails its
        # seek at once, as the program's does, instead of waiting in open.
        file = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as error:
        raise _Failure(program_message(Message.OPEN, _reason(error), path)) from None
    try:
        os.set_blocking(file, True)
        try:
            os.lseek(file, start, os.SEEK_SET)
        except OSError as error:
            raise _Failure(program_message(Message.SEEK, _reason(error), path, start)) from None
        if size is None:
            size = _rest(file, path, start)
        return _read(file, path, size)
    finally:
        os.close(file)


def _rest(file: int, path: str, start: int) -> int:
    """The length from start to the end, as the program takes the length
    SIZE - OFFSET: past the end, that is negative, read as unsigned."""
    status = os.fstat(file)
    if not (stat.S_ISREG(status.st_mode) or stat.S_ISDIR(status.st_mode)):
        raise _Failure(f"{PROGRAM}: {path} has no size to read up to: give --length")
    rest = status.st_size - start
    if rest > LENGTH_MOST:
        raise _Failure(f"{PROGRAM}: {path} has more than {LENGTH_MOST} bytes"
                       f" from offset {start}: give --length")
    return rest & LENGTH_MOST


def _read(file: int, path: str, size: int) -> Buffer:
    if size == 0:
        return b""
    # Anonymous memory, as malloc takes it for a large block: refused up
    # front where it does not fit, and filled only as far as the file goes.
    try:
        stretch = mmap.mmap(-1, size)
    except (OSError, MemoryError, OverflowError) as error:
        code = error.errno if isinstance(error, OSError) and error.errno else errno.ENOMEM
        raise _Failure(program_message(Message.MALLOC, os.strerror(code), number=size)) from None
    done = 0
    with memoryview(stretch) as view:
        while done < size:
            try:
                got = os.readv(file, [view[done:]])
            except OSError as error:
                raise _Failure(program_message(Message.READ, _reason(error), path, size)) from None
            if not got:
                raise _Failure(program_message(Message.READ, "unexpected end of file", path, size))
            done += got
    return stretch


def record_lines(code: Buffer, chip: Chip, origin: int) -> Iterable[bytes]:
    """One line per record: address, bytes, cycles and text."""
    lines = []
    for record in _listing.disasm(code, chip=chip, origin=origin):
        lines.append(f"{_library.where(record.address, record.bytes):<11}"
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
                raise _Failure(program_message(Message.WRITE, _reason(error))) from None
            view = view[written:]


def is_hex(path: str) -> bool:
    """Whether FILE's name says it is Intel HEX."""
    return path.lower().endswith((".hex", ".ihx"))


def read_text(path: str, what: str, most: int) -> bytes:
    """A control file's or Intel HEX file's text, or a _Failure that names
    the file: a pipe, a device and a file of more than most bytes are
    refused before they are read."""
    try:
        return _files.read_bounded(path, most)
    except OSError as error:
        raise _Failure(f"{PROGRAM}: Couldn't read {what} {path}: {_reason(error)}") from None


def warn(path: str, warnings: Iterable[FileWarning]) -> None:
    """Each warning as a line on standard error, FILE:LINE: warning: TEXT;
    the command goes on."""
    for warning in warnings:
        print(f"{PROGRAM}: {path}:{warning.line}: warning: {warning.text}", file=sys.stderr)


def warn_outside(path: Optional[str], lines: int, warnings: Iterable[FileWarning]) -> None:
    """The analysis's warnings: a line of the control file, which has
    lines lines, or past them an --entry or --data."""
    for warning in warnings:
        if warning.line <= lines:
            warn(str(path), [warning])
        else:
            print(f"{PROGRAM}: warning: an --entry or --data: {warning.text}", file=sys.stderr)


def read_hex(path: str) -> tuple[bytes, int]:
    """The bytes and lowest address of an Intel HEX file."""
    try:
        code, lowest, warnings = read_ihex_warned(read_text(path, "the Intel HEX file", _files.HEX_MOST))
    except FileError as error:
        raise _Failure(f"{PROGRAM}: {path}, {error}") from None
    warn(path, warnings)
    return code, lowest


def read_control(path: str) -> tuple[Control, int]:
    """A control file and the count of its lines, or a _Failure that names
    it, its line and fault; its warnings go to standard error."""
    text = read_text(path, "the control file", _files.CONTROL_MOST)
    try:
        control = Control(text)
    except FileError as error:
        raise _Failure(f"{PROGRAM}: {path}, {error}") from None
    warn(path, control.warnings())
    return control, text.count(b"\n") + (not text.endswith(b"\n") and len(text) > 0)


def refuse_inputs(path: str, inputs: Iterable[tuple[Optional[str], str]]) -> None:
    """A _Failure where the output path names one of the inputs, given as
    (path or None, what it is)."""
    for given, what in inputs:
        if given is not None and _files.same_file(path, given):
            raise _Failure(f"{PROGRAM}: --write-control {path} is {what} {given}:"
                           " it writes over no input")


def write_control(path: str, found: Analysis) -> None:
    """What the trace found, as a control file at path: written beside it
    and renamed over it once whole, so that a failure or an interrupt
    leaves a file already there as it was."""
    try:
        there = _files.target_status(path) is not None
    except OSError as error:
        raise _Failure(f"{PROGRAM}: Couldn't write the control file {path}:"
                       f" {_reason(error)}") from None
    kept = f"; {path} is left as it was" if there else ""
    try:
        _files.write_beside(path, found.control_chunks())
    except OSError as error:
        raise _Failure(f"{PROGRAM}: Couldn't write the control file {path}:"
                       f" {_reason(error)}{kept}") from None
    except KeyboardInterrupt:
        raise KeyboardInterrupt(f"{PROGRAM}: interrupted before the control file {path}"
                                f" was written{kept}") from None


def no_code_note(found: Analysis, chosen: Chip, origin: int,
                 entries: Sequence[int], control: Optional[Control]) -> Optional[str]:
    """The page's note where the trace found no code, in the command's
    words. Whatever the trace finds, it finds from a place it starts at:
    where none of those is code, it found none."""
    size = found.size
    if size == 0:
        return None
    starts = [*chosen.entries, *entries]
    if control is not None:
        starts += [directive.first for directive in control.directives()
                   if directive.letter == "c"]
    inside = [(start - origin) & 0xFFFF for start in starts
              if ((start - origin) & 0xFFFF) < size]
    if any(found.kind(pc) in (ByteKind.CODE, ByteKind.CONFLICT) for pc in inside):
        return None
    if (-origin) & 0xFFFF >= size:
        image = "the image" if size >= 0x10000 else (
            f"the image, ${origin:04X}-${(origin + size - 1) & 0xFFFF:04X}")
        return (f"{PROGRAM}: The trace found no code: it starts from the reset vector"
                f" at $0000, outside {image}. Give --origin the address of the file's"
                " first byte, or the code's entry points with --entry.")
    return (f"{PROGRAM}: The trace found no code: the data ranges cover where it starts."
            " Narrow them, or give the code's entry points with --entry.")


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs the command; returns its exit status."""
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        arguments = parser().parse_args(argv)
        traced = (arguments.traced or arguments.entry or arguments.data
                  or arguments.control or arguments.write_control)
        if traced and arguments.records:
            raise _Failure(f"{PROGRAM}: --records lists without tracing:"
                           " it takes no --entry, --data, --control or --write-control")
        chosen, origin = arguments.chip, arguments.origin
        if arguments.write_control:
            refuse_inputs(arguments.write_control, [(arguments.file, "the input FILE"),
                                                    (arguments.control, "the control file")])
        if is_hex(arguments.file):
            if arguments.offset or arguments.length is not None:
                raise _Failure(f"{PROGRAM}: an Intel HEX file gives its own stretch:"
                               " it takes no --offset or --length")
            code, lowest = read_hex(arguments.file)
            origin = lowest if origin is None else origin
        else:
            code = read_stretch(arguments.file, arguments.offset, arguments.length)
            origin = 0 if origin is None else origin
        if traced:
            control, lines = read_control(arguments.control) if arguments.control else (None, 0)
            try:
                with analyze(code, chip=chosen, origin=origin, entries=arguments.entry,
                             data=arguments.data, control=control) as found:
                    warn_outside(arguments.control, lines, found.warnings())
                    if arguments.write_control:
                        write_control(arguments.write_control, found)
                    write_all(found.text_chunks())
                    note = no_code_note(found, chosen, origin, arguments.entry, control)
                    if note is not None:
                        print(note, file=sys.stderr)
            finally:
                if control is not None:
                    control.close()
        elif arguments.records:
            write_all(record_lines(code, chosen, origin))
        else:
            write_all(_listing.text_chunks(code, chip=chosen, origin=origin))
    except (_Failure, LibraryError) as error:
        print(error, file=sys.stderr)
        return 1
    except (ValueError, MemoryError) as error:
        # What the library refused, such as an analysis too large for memory.
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt as interrupt:
        # As a shell gives a command that SIGINT ended: 128 + 2.
        print(str(interrupt) or f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
