"""The listing as text and the instruction records, a stretch at a time."""

from __future__ import annotations

import ctypes
import gc
from typing import Any, Iterator, NamedTuple, Optional

from . import _library
from ._buffer import Buffer, Bytes
from ._chips import Chip, Flow, address, chip_value

# quolvert_list_chip writes this much a call; 64 KiB or more lists at full
# speed, and 256 KiB stays in a core's L2 cache.
_TEXT_SIZE = 256 * 1024
# Records fetched a call.
_RECORDS = 4096
# The flows whose target field means something without a flag.
_TARGETED = frozenset((Flow.JUMP, Flow.BRANCH, Flow.CALL, Flow.INDIRECT))


class Instruction(NamedTuple):
    """One instruction, as the library decodes it (struct quolvert_insn):
    a named tuple, immutable, made at C speed.

    >>> first = next(quolvert.disasm(b"\\x04\\x10"))
    >>> first.text, first.flow, hex(first.target), first.cycles
    ('jmp  $0010', <Flow.JUMP: 1>, '0x10', 2)
    """

    #: Its position in the bytes.
    pc: int
    #: origin + pc, modulo 64 KiB.
    address: int
    #: 1 or 2.
    size: int
    #: Its bytes, size of them; a second byte past the end of the data
    #: reads as the listing reads it.
    bytes: bytes
    #: Machine cycles, as the chip's instruction summary gives them.
    cycles: int
    #: Such as "jmp", "jb3" or ".db".
    mnemonic: str
    #: Such as "a,#$3F", or "" where there are none.
    operands: str
    #: The whole line, as the listing prints it at this address.
    text: str
    #: What it does to the flow of control.
    flow: Flow
    #: JUMP and CALL: the address it goes to in the bank of its own
    #: address, unless a sel mb selected the other (see banked); BRANCH:
    #: the full address it jumps to, in the page of the byte after it;
    #: INDIRECT: the page it jumps through; movp/movp3: the page it reads
    #: (reads_page). None where there is none.
    target: Optional[int]
    #: jmp/call on a chip with memory banks, whose bit 11 the path tells.
    banked: bool
    #: movp/movp3: target is the page whose byte at A it reads.
    reads_page: bool
    #: 0 or 1 for sel mb0/sel mb1, else None.
    bank: Optional[int]
    #: Where the target's operand ("$0123") stands in text, as (start,
    #: end), or None where the text shows no target.
    target_span: Optional[tuple[int, int]]


def listing(data: Buffer, *, chip: Chip = Chip.I8048, origin: int = 0) -> str:
    """The listing of data as text, one line per instruction, each with its
    newline. For the defaults it is exactly what ``quolvert FILE OFFSET
    LEN`` prints for those bytes.

    >>> quolvert.listing(b"\\x04\\x23\\x96\\x40")
    'jmp  $0023\\njnz  $0040\\n'
    >>> quolvert.listing(b"\\x04\\x23", origin=0x800)
    'jmp  $0823\\n'
    """
    return b"".join(text_chunks(data, chip=chip, origin=origin)).decode("ascii")


def text_chunks(data: Buffer, *, chip: Chip = Chip.I8048,
                origin: int = 0) -> Iterator[bytes]:
    """The listing of data as it comes from the library: whole lines, up to
    256 KiB a piece."""
    chip_number = chip_value(chip)
    origin = address(origin, "origin")
    list_chip = _library.core()["quolvert_list_chip"]
    text = ctypes.create_string_buffer(_TEXT_SIZE)
    pc = ctypes.c_size_t(0)
    with Bytes(data) as stretch:
        while True:
            size = list_chip(chip_number, stretch.address, stretch.size, origin,
                             ctypes.byref(pc), text, _TEXT_SIZE)
            if size == 0:
                return
            _check(size)
            yield text.raw[:size] if size < _TEXT_SIZE else text.raw


def disasm(data: Buffer, *, chip: Chip = Chip.I8048,
           origin: int = 0) -> Iterator[Instruction]:
    """The instructions of data, one record for each line of the listing,
    fetched from the library 4096 at a time. The arguments are checked at
    the call; data stays exported (a bytearray cannot be resized, an mmap
    not closed) until the iterator is done or closed.

    >>> [(i.address, i.text) for i in quolvert.disasm(b"\\x23\\x3f\\x93")]
    [(0, 'mov  a,#$3F'), (2, 'retr')]
    """
    chip_number = chip_value(chip)
    origin = address(origin, "origin")
    decode_list = _library.core()["quolvert_decode_list"]
    record = _library.layout()["quolvert_insn"]
    stretch = Bytes(data)
    return _records(decode_list, record, chip_number, stretch, origin)


def _records(decode_list: Any, record: Any, chip: int, stretch: Bytes,
             origin: int) -> Iterator[Instruction]:
    size = record.size
    insns = ctypes.create_string_buffer(_RECORDS * size)
    pc = ctypes.c_size_t(0)
    made = _Made(record)
    try:
        while True:
            start = pc.value
            count = decode_list(chip, stretch.address, stretch.size, origin,
                                ctypes.byref(pc), insns, _RECORDS)
            if count == 0:
                return
            _check(count)
            yield from made(insns.raw[:count * size], start)
    finally:
        stretch.release()


class _Made:
    """Instructions made from records. Beside the address and the target,
    a record's fields follow from its bytes from size on, which repeat: each
    is decoded once, into the parts of an Instruction that it gives."""

    def __init__(self, record: Any) -> None:
        self._unpack = record.format(("address", "target", ("size", "text"))).iter_unpack
        self._fields = record.format(
            ("size", "bytes", "cycles", "flow", "flags", "bank", "mnemonic_length",
             "operands_at", "target_at", "target_length", "length", "text"),
            "size", "text").unpack
        self._known: dict[bytes, _Parts] = {}

    def _decode(self, key: bytes) -> _Parts:
        (size, pair, cycles, flow, flags, bank, mnemonic_length, operands_at, target_at,
         target_length, length, raw) = self._fields(key)
        text = raw[:length].decode("ascii")
        kind = Flow(flow)
        reads_page = bool(flags & _library.value("QUOLVERT_INSN_READS_PAGE"))
        parts = self._known[key] = (
            (size, pair if size == 2 else pair[:1], cycles, text[:mnemonic_length],
             text[operands_at:], text, kind),
            reads_page or kind in _TARGETED,
            (bool(flags & _library.value("QUOLVERT_INSN_BANKED")), reads_page, None if bank < 0 else bank,
             (target_at, target_at + target_length) if target_length else None))
        return parts

    def __call__(self, raw: bytes, pc: int) -> list[Instruction]:
        # A batch makes thousands of tuples that the collector tracks and
        # that hold no cycle; collecting every 700 of them, as it would,
        # costs a third of the time of making them.
        collecting = gc.isenabled()
        gc.disable()
        try:
            return self._make(raw, pc)
        finally:
            if collecting:
                gc.enable()

    def _make(self, raw: bytes, pc: int) -> list[Instruction]:
        known, decode, make = self._known.get, self._decode, tuple.__new__
        made = []
        for where, target, key in self._unpack(raw):
            head, targeted, tail = known(key) or decode(key)
            made.append(make(Instruction, (pc, where) + head +
                             ((target,) if targeted else _NO_TARGET) + tail))
            pc += head[0]
        return made


# The parts of an Instruction that a record's bytes from size on give:
# those before the target, whether it has one, and those after it.
_Parts = tuple[tuple[Any, ...], bool, tuple[Any, ...]]
_NO_TARGET = (None,)


def instruction(record: Any, raw: bytes, pc: int) -> Instruction:
    """The Instruction of one quolvert_insn's bytes, at position pc."""
    return _Made(record)(raw, pc)[0]


def _check(result: int) -> None:
    if result < 0:
        raise ValueError(_library.message(result))
