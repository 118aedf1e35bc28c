"""The chips whose instruction lists the library decodes, and what an
instruction does to the flow of control: enums with the C API's values."""

from __future__ import annotations

import ctypes
import enum
import operator

from . import _library


@_library.hold("QUOLVERT_CHIP_")
class Chip(enum.IntEnum):
    """The chip whose instruction list decodes the bytes (quolvert_chip).

    >>> quolvert.Chip.UPI41.short_name
    'upi41'
    >>> quolvert.Chip.from_name("8022")
    <Chip.I8022: 3>
    >>> quolvert.Chip.I8048.entries
    (0, 3, 7)
    """

    #: The 8048 family, 8035 to 8050 and 8748/8749: the program's list,
    #: with the memory banks of sel mb0/sel mb1.
    I8048 = 0
    #: The UPI-41A/42 peripheral controllers, 8041A, 8042, 8741A, 8742:
    #: the data bus buffer, no external memory, no memory banks.
    UPI41 = 1
    #: The 8021: 1 KiB, port 0, no interrupts, banks, flags or bit tests.
    I8021 = 2
    #: The 8022: the 8021 with interrupts, the timer's jumps and its A/D
    #: converter.
    I8022 = 3

    @property
    def short_name(self) -> str:
        """The library's name for the chip: "8048", "upi41", "8021" or
        "8022", as ``python3 -m quolvert --chip`` takes it."""
        name = _library.core()["quolvert_chip_name"](self.value)
        return str(name.decode())

    @property
    def entries(self) -> tuple[int, ...]:
        """The chip's entry points: 0 (reset), then 3 (interrupt, or input
        buffer full) and 7 (timer) where it has them."""
        count = _library.core()["quolvert_chip_entries"](self.value, None, 0)
        entries = (ctypes.c_uint16 * max(count, 1))()
        _library.core()["quolvert_chip_entries"](self.value, entries, count)
        return tuple(entries[:count])

    @classmethod
    def from_name(cls, name: str) -> "Chip":
        """The chip of a short name ("upi41") or member name ("UPI41"), in
        any case; ValueError for any other."""
        for chip in cls:
            if name.lower() in (chip.short_name, chip.name.lower()):
                return chip
        names = ", ".join(chip.short_name for chip in cls)
        raise ValueError(f"no chip is named {name!r}: the chips are {names}")


@_library.hold("QUOLVERT_FLOW_")
class Flow(enum.IntEnum):
    """What an instruction does to the flow of control (QUOLVERT_FLOW_)."""

    NEXT = 0              #: falls through to the next one
    JUMP = 1              #: jmp: always goes to target
    BRANCH = 2            #: conditional jump: target or the next one
    CALL = 3              #: call: target, then the next one
    RETURN = 4            #: ret
    RETURN_INTERRUPT = 5  #: retr, reti
    INDIRECT = 6          #: jmpp @a: through the page target
    DATA = 7              #: .db: a byte that begins nothing


def chip_value(chip: object) -> int:
    """A chip argument as the C enum's value: TypeError for what is no
    integer, ValueError with the library's message for one that names no
    chip."""
    if isinstance(chip, bool) or not isinstance(chip, int):
        raise TypeError(f"chip must be a quolvert.Chip, not {type(chip).__name__}")
    value = operator.index(chip)
    # The library names every chip it knows, and no other value.
    if not -(1 << 31) <= value < (1 << 31) or \
            _library.core()["quolvert_chip_name"](value) is None:
        raise ValueError(_library.message(_library.E_CHIP))
    return value


def address(value: object, what: str, top: int = 0xFFFF) -> int:
    """An address argument, checked: an integer from 0 to top."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value <= top:
        raise ValueError(f"{what} must be from 0 to 0x{top:X}, not {value}")
    return int(value)
