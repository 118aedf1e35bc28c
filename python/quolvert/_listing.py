"""The listing as text and the instruction records, a stretch at a time."""

from __future__ import annotations

import ctypes
import struct
from typing import Any, Iterator, NamedTuple, Optional

from . import _library
from ._buffer import Buffer, Bytes
from ._chips import Chip, Flow, address, chip_value

# quolvert_list_chip writes this much a call; 64 KiB or more lists at full
# speed, and 256 KiB stays in a core's L2 cache.
_TEXT_SIZE = 256 * 1024
# Records fetched a call, 188 KiB of them.
_RECORDS = 4096

# struct quolvert_insn as its bytes: address, target, size, bytes, then as
# one field what the first byte alone decides (cycles, flow, flags, bank,
# mnemonic), the operands, and the text and the pad to 46, which come from
# the listing instead: one call splits a batch's lines.
_INSN = struct.Struct("=HHB2s12s12s15x")
assert _INSN.size == ctypes.sizeof(_library.Insn)
_BANKED = 1
_READS_PAGE = 2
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
    #: JUMP and CALL: the 11-bit field (bit 11 comes from the bank, see
    #: banked); BRANCH: the full address it jumps to, in the page of the
    #: byte after it; INDIRECT: the page it jumps through; movp/movp3: the
    #: page it reads (reads_page). None where there is none.
    target: Optional[int]
    #: jmp/call on a chip with memory banks, whose bit 11 the path tells.
    banked: bool
    #: movp/movp3: target is the page whose byte at A it reads.
    reads_page: bool
    #: 0 or 1 for sel mb0/sel mb1, else None.
    bank: Optional[int]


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
    functions = _library.core()
    stretch = Bytes(data)
    return _records(functions["quolvert_decode_list"], functions["quolvert_list_chip"],
                    chip_number, stretch, origin)


def _records(decode_list: Any, list_chip: Any, chip: int, stretch: Bytes,
             origin: int) -> Iterator[Instruction]:
    insns = (_library.Insn * _RECORDS)()
    text = ctypes.create_string_buffer(_RECORDS * _library.LINE_SIZE)
    pc, line_pc = ctypes.c_size_t(0), ctypes.c_size_t(0)
    # What repeats is decoded once a call: the facts of a first byte, and
    # the operands.
    facts, operands = _Facts().__getitem__, _Texts().__getitem__
    make = tuple.__new__
    try:
        while True:
            start = line_pc.value = pc.value
            count = decode_list(chip, stretch.address, stretch.size, origin,
                                ctypes.byref(pc), insns, _RECORDS)
            if count == 0:
                return
            _check(count)
            # The same lines as the records' texts, and at least as many.
            size = list_chip(chip, stretch.address, stretch.size, origin,
                             ctypes.byref(line_pc), text, len(text))
            _check(size)
            lines = text.raw[:size].decode("ascii").split("\n", count)
            raw = ctypes.string_at(insns, count * _INSN.size)
            for (where, target, length, pair, fixed, shown), line in zip(
                    _INSN.iter_unpack(raw), lines):
                cycles, flow, banked, reads_page, bank, mnemonic, targeted = facts(fixed)
                yield make(Instruction, (
                    start, where, length, pair if length == 2 else pair[:1], cycles,
                    mnemonic, operands(shown), line, flow,
                    target if targeted else None, banked, reads_page, bank))
                start += length
    finally:
        stretch.release()


class _Texts(dict[bytes, str]):
    def __missing__(self, field: bytes) -> str:
        text = self[field] = field.partition(b"\0")[0].decode("ascii")
        return text


_Facts_value = tuple[int, Flow, bool, bool, Optional[int], str, bool]


class _Facts(dict[bytes, _Facts_value]):
    # cycles, flow, flags, bank and the mnemonic, as the record holds them.
    def __missing__(self, field: bytes) -> _Facts_value:
        cycles, flow, flags, bank = struct.unpack_from("=BBBb", field)
        reads_page = bool(flags & _READS_PAGE)
        facts = self[field] = (
            cycles, Flow(flow), bool(flags & _BANKED), reads_page,
            None if bank < 0 else bank, field[4:].partition(b"\0")[0].decode("ascii"),
            reads_page or flow in _TARGETED)
        return facts


def _check(result: int) -> None:
    if result < 0:
        raise ValueError(_library.message(result))
