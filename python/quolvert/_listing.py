"""The listing as text and the instruction records, a stretch at a time."""

from __future__ import annotations

import ctypes
import dataclasses
import struct
from typing import Any, Iterator, Optional

from . import _library
from ._buffer import Buffer, Bytes
from ._chips import Chip, Flow, address, chip_value

# quolvert_list_chip writes this much a call; 64 KiB or more lists at full
# speed, and 256 KiB stays in a core's L2 cache.
_TEXT_SIZE = 256 * 1024
# Records fetched a call, 188 KiB of them.
_RECORDS = 4096

# struct quolvert_insn as its bytes: address, target, size, bytes, cycles,
# flow, flags, bank, mnemonic, operands, text, and the pad to 46.
_INSN = struct.Struct("=HHB2sBBBb8s12s14sx")
assert _INSN.size == ctypes.sizeof(_library.Insn)
# The flows whose target field means something without a flag.
_TARGETED = frozenset((Flow.JUMP, Flow.BRANCH, Flow.CALL, Flow.INDIRECT))


@dataclasses.dataclass(slots=True)
class Instruction:
    """One instruction, as the library decodes it (struct quolvert_insn).

    >>> first = next(quolvert.disasm(b"\\x04\\x23"))
    >>> first.text, first.flow, hex(first.target), first.cycles
    ('jmp  $0023', <Flow.JUMP: 1>, '0x23', 2)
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
    decode_list = _library.core()["quolvert_decode_list"]
    stretch = Bytes(data)
    return _records(decode_list, chip_number, stretch, origin)


def _records(decode_list: Any, chip: int, stretch: Bytes,
             origin: int) -> Iterator[Instruction]:
    insns = (_library.Insn * _RECORDS)()
    pc = ctypes.c_size_t(0)
    # Mnemonics, operands and lines repeat: each is decoded once a call.
    text = _Texts().__getitem__
    flows, banked, reads_page, banks = _FLOWS, _BANKED, _READS_PAGE, _BANKS
    try:
        while True:
            start = pc.value
            count = decode_list(chip, stretch.address, stretch.size, origin,
                                ctypes.byref(pc), insns, _RECORDS)
            if count == 0:
                return
            _check(count)
            raw = ctypes.string_at(insns, count * _INSN.size)
            for (where, target, size, pair, cycles, flow, flags, bank,
                 mnemonic, operands, line) in _INSN.iter_unpack(raw):
                yield Instruction(
                    start, where, size, pair if size == 2 else pair[:1], cycles,
                    text(mnemonic), text(operands), text(line), flows[flow],
                    target if flow in _TARGETED or flags & _PAGE else None,
                    banked[flags], reads_page[flags], banks[bank])
                start += size
    finally:
        stretch.release()


class _Texts(dict[bytes, str]):
    def __missing__(self, field: bytes) -> str:
        text = self[field] = field.partition(b"\0")[0].decode("ascii")
        return text


# Fields as the record stores them, indexed by their value.
_FLOWS = tuple(Flow)
_BANKED = tuple(bool(flags & 1) for flags in range(256))
_PAGE = 2
_READS_PAGE = tuple(bool(flags & _PAGE) for flags in range(256))
_BANKS = (0, 1) + (None,) * 254  # the int8 bank, unpacked as signed: -1 is the last


def _check(result: int) -> None:
    if result < 0:
        raise ValueError(_library.message(result))
