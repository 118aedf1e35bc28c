"""The code-flow analysis: what each byte is, the labels with their
cross-references, the pages that code jumps through or reads, and the
annotated listing."""

from __future__ import annotations

import contextlib
import ctypes
import dataclasses
import enum
import functools
from typing import Any, Callable, Iterable, Iterator, Optional

from . import _library
from ._buffer import Buffer, Bytes
from ._chips import Chip, address, chip_value
from ._control import ControlText, FileWarning, _warnings, as_control
from ._listing import Instruction, instruction

# quolvert_annotate writes this much a call; a row always fits.
_TEXT_SIZE = 64 * 1024
# A label's name and its NUL always fit (QUOLVERT_CONTROL_NAME_MAX is 32).
_NAME_SIZE = 64


@_library.hold("QUOLVERT_BYTE_")
class ByteKind(enum.IntEnum):
    """What a byte is, as the trace found it (QUOLVERT_BYTE_)."""

    DATA = 0      #: not reached as code
    CODE = 1      #: the first byte of a reached instruction
    OPERAND = 2   #: the second byte of one
    CONFLICT = 3  #: both: instructions that overlap


@_library.hold("QUOLVERT_LABEL_")
class LabelKind(enum.IntFlag):
    """How a label's address is reached (QUOLVERT_LABEL_ bits)."""

    RESET = 1      #: the reset vector, 0
    INTERRUPT = 2  #: the external (or input buffer) interrupt's, 3
    TIMER = 4      #: the timer's, 7
    CALL = 8       #: the target of a call
    JUMP = 16      #: the target of a jmp
    BRANCH = 32    #: the target of a conditional jump
    HINT = 64      #: an entry that the caller gave
    NAMED = 128    #: a name that a control file gave
    WORD = 256     #: the value of a word that a control file gave as an address
    #: the first byte of a table that the trace found, or an entry that a
    #: state kept in RAM picks
    TABLE = 512
    INDIRECT = 1024  #: the target of a jump table's entry


@_library.hold("QUOLVERT_TABLE_")
class TableKind(enum.IntFlag):
    """How the code uses a page (QUOLVERT_TABLE_)."""

    JUMP = 1   #: jmpp @a jumps through it: its targets unknown, unless FOUND
    READ = 2   #: movp/movp3 reads it: a likely table
    FOUND = 4  #: the trace found the table's bytes: at a TABLE label


@_library.hold("QUOLVERT_ROW_")
class RowKind(enum.IntEnum):
    """What a row of the annotated listing is (QUOLVERT_ROW_)."""

    ORG = 0   #: .org: the first row, and where the addresses wrap
    CODE = 1  #: a listed instruction
    DATA = 2  #: bytes that no listed instruction holds
    NOTE = 3  #: a comment on what begins inside the instruction above
    COMMENT = 4  #: a comment line that a control file gave, before its row
    END = 5  #: .end: the last row
    SYMBOL = 6  #: name:, a control's name for a value, after the bytes


@_library.hold("QUOLVERT_FORMAT_")
class Format(enum.IntEnum):
    """How a data row writes its bytes (QUOLVERT_FORMAT_)."""

    BYTES = 0      #: .db, a number a byte
    TEXT = 1       #: .db, with the text shown in the comment
    WORDS = 2      #: .dw, a word of two bytes, low first
    ADDRESSES = 3  #: .dw, each word an address, as its label
    ENTRIES = 4    #: .db, a jump table's entries, each its target's label & $FF


@_library.hold("QUOLVERT_SPAN_")
class SpanKind(enum.IntEnum):
    """What a span of a row's text is (QUOLVERT_SPAN_)."""

    LABEL = 1    #: the label the row defines; pc is the row's
    TARGET = 2   #: the operand that names where it goes; pc is there
    COMMENT = 3  #: the comment, from its ';' to the end
    WHERE = 4    #: in the comment, the row's address and bytes
    REF = 5      #: in the comment, a place it names; pc is there
    REMARK = 6   #: a comment's text that a control file gave
    SYMBOL = 7   #: a control's name for a value (s, x, y), in an operand or defined


# The spans that name a position.
_NAMING = frozenset((SpanKind.LABEL, SpanKind.TARGET, SpanKind.REF))


@dataclasses.dataclass(frozen=True)
class Span:
    """A part of a row's text: text[start:end]."""

    kind: SpanKind
    start: int
    end: int
    #: The position it names, for LABEL, TARGET and REF; else None.
    pc: Optional[int]


@dataclasses.dataclass(frozen=True)
class Row:
    """One line of the annotated listing, and where its parts stand."""

    kind: RowKind
    #: The position of its first byte (for .org and notes, of what follows).
    pc: int
    #: The bytes it lists: 0 for .org and notes.
    size: int
    #: origin + pc, modulo 64 KiB.
    address: int
    #: The line, without its newline.
    text: str
    #: Its parts, in the order they start.
    spans: tuple[Span, ...]
    #: CODE: the instruction, its target where the trace found it going.
    instruction: Optional[Instruction]
    #: CODE: the memory banks it was reached with.
    banks: frozenset[int]
    #: DATA: how it writes its bytes.
    format: Format = Format.BYTES


@dataclasses.dataclass(frozen=True)
class Label:
    """A reached address inside the bytes, and what reaches it."""

    #: Its position in the bytes.
    pc: int
    #: origin + pc, modulo 64 KiB.
    address: int
    #: How it is reached.
    kinds: LabelKind
    #: The positions of the instructions that reach it, in order.
    refs: tuple[int, ...]
    #: Its name, as the annotated listing writes it: a control file's, or
    #: its own, L and its address in four hexadecimal digits.
    name: str = ""


@dataclasses.dataclass(frozen=True)
class Table:
    """A page that a reached jmpp, movp or movp3 uses."""

    #: The position of the jmpp, movp or movp3.
    pc: int
    #: The address of the page's first byte.
    page: int
    #: Jumped through or read.
    kind: TableKind


class Analysis(_library.Holder):
    """The result of quolvert.analyze: holds the library's analysis, which
    has its own copy of the bytes, until close() (or the end of a with
    block, or the object's end). Any number of threads may call it at
    once; close() waits for the calls in flight, and refuses new ones.

    >>> with quolvert.analyze(rom) as found:
    ...     found.kind(0), found.labels[0].address, found.text()[:20]
    """

    def __init__(self, handle: int, functions: dict[str, Any]) -> None:
        # Only analyze() makes one.
        self._held = _library.Held(handle, "analysis")
        self._c = functions

    def _free(self, handle: int) -> None:
        self._c["quolvert_analysis_free"](handle)

    def _open(self) -> contextlib.AbstractContextManager[int]:
        """The handle, kept from being freed until the block ends."""
        return self._held.open()

    @property
    def size(self) -> int:
        """How many bytes were analysed."""
        with self._open() as handle:
            return int(self._c["quolvert_analysis_size"](handle))

    def kind(self, pc: int) -> ByteKind:
        """What the byte at position pc is."""
        return ByteKind(self._checked("quolvert_analysis_kind", _position(pc)))

    def banks(self, pc: int) -> frozenset[int]:
        """The memory banks (0, 1) with which the instruction at position
        pc was reached: empty where no reached instruction starts there."""
        bits = self._checked("quolvert_analysis_banks", _position(pc))
        return frozenset(bank for bank in (0, 1) if bits & (1 << bank))

    @functools.cached_property
    def labels(self) -> tuple[Label, ...]:
        """The labels in the order of their positions, each with the
        positions of the instructions that reach it."""
        with self._open() as handle:
            return tuple(self._label(handle, index)
                         for index in range(self._c["quolvert_analysis_label_count"](handle)))

    def find_label(self, name: str) -> Optional[Label]:
        """The label named name, in any case, as a control file's names are
        the same in any case; None where no label has it."""
        raw = name.encode("utf-8", "surrogateescape")
        with self._open() as handle:
            index = self._c["quolvert_analysis_find_label"](handle, raw, len(raw))
            if index == _library.E_RANGE:
                return None
            _check(index)
            return self._label(handle, index)

    def _label(self, handle: Any, index: int) -> Label:
        label = _library.structure("quolvert_label")()
        _check(self._c["quolvert_analysis_label"](handle, index, ctypes.byref(label)))
        refs = (ctypes.c_size_t * max(label.ref_count, 1))()
        count = self._c["quolvert_analysis_refs"](handle, index, refs, label.ref_count)
        _check(count)
        name = ctypes.create_string_buffer(_NAME_SIZE)
        length = self._c["quolvert_analysis_label_name"](handle, index, name, _NAME_SIZE)
        _check(length)
        return Label(label.pc, label.address, LabelKind(label.kinds),
                     tuple(refs[:min(count, label.ref_count)]),
                     name.raw[:length].decode("utf-8", "surrogateescape"))

    @functools.cached_property
    def tables(self) -> tuple[Table, ...]:
        """The pages that reached jmpp (indirect jumps), movp and movp3
        instructions use, in the order of those instructions."""
        tables = []
        table = _library.structure("quolvert_table")()
        with self._open() as handle:
            for index in range(self._c["quolvert_analysis_table_count"](handle)):
                _check(self._c["quolvert_analysis_table"](handle, index, ctypes.byref(table)))
                tables.append(Table(table.pc, table.page, TableKind(table.kind)))
        return tuple(tables)

    def row_count(self) -> int:
        """How many rows the annotated listing has."""
        with self._open() as handle:
            return int(self._c["quolvert_row_count"](handle))

    def row_of(self, pc: int) -> int:
        """The index of the row that lists the byte at position pc."""
        return self._checked("quolvert_row_of", _position(pc))

    def rows(self, first: int = 0, count: Optional[int] = None) -> Iterator[Row]:
        """The annotated listing's rows from index first on, count of them
        or all: each line's text, what it is, and where its parts stand.
        Their texts, each with a newline, are text()."""
        if isinstance(first, bool) or not isinstance(first, int) or first < 0:
            raise ValueError("first must be a row index, 0 or more")
        layout = _library.layout()
        row, span, insn = layout["quolvert_row"], layout["quolvert_span"], layout["quolvert_insn"]
        head = row.format(("pc", "size", "address", "kind", "banks", "format", "length",
                           "span_count"))
        spans_at, insn_at, text_at = row.offset("spans"), row.offset("insn"), row.offset("text")
        one_span = span.format(("pc", "start", "length", "kind"))
        batch = 256
        rows = ctypes.create_string_buffer(batch * row.size)
        fetch = self._c["quolvert_rows"]
        left = self.row_count() - first if count is None else count
        while left > 0:
            # Held for the call alone: a caller may close between batches.
            with self._open() as handle:
                got = fetch(handle, first, rows, min(batch, left))
            _check(got)
            if got == 0:
                return
            raw = rows.raw[:got * row.size]
            for at in range(0, len(raw), row.size):
                (pc, size, where, kind, banks, data_format, length,
                 span_count) = head.unpack_from(raw, at)
                encoded = raw[at + text_at:at + text_at + length]
                text = encoded.decode("utf-8", "surrogateescape")
                # A control's comment may hold more than ASCII: spans count
                # bytes, and the text's characters.
                place = (lambda offset: offset) if len(text) == length else (
                    lambda offset: len(encoded[:offset].decode("utf-8", "surrogateescape")))
                parts = []
                for i in range(span_count):
                    named, start, span_length, span_kind = one_span.unpack_from(
                        raw, at + spans_at + i * span.size)
                    parts.append(Span(SpanKind(span_kind), place(start),
                                      place(start + span_length),
                                      named if span_kind in _NAMING else None))
                code = kind == RowKind.CODE
                yield Row(RowKind(kind), pc, size, where, text, tuple(parts),
                          instruction(insn, raw[at + insn_at:at + insn_at + insn.size], pc)
                          if code else None,
                          frozenset(bank for bank in (0, 1) if banks & (1 << bank)),
                          Format(data_format))
            first += got
            left -= got

    def text(self) -> str:
        """The annotated listing, which reassembles to the bytes: labels,
        instructions, data as .db rows, and comments."""
        return b"".join(self.text_chunks()).decode("utf-8", "surrogateescape")

    def text_chunks(self) -> Iterable[bytes]:
        """The annotated listing as it comes from the library, whole lines
        up to 64 KiB a piece."""
        return self._chunks(self._c["quolvert_annotate"])

    def control(self) -> str:
        """The analysis as a control file that d48 reads
        (quolvert_write_control): the user's own lines, exactly as given,
        then, between two comment lines, what the trace found, which
        quolvert passes over when it reads the file back."""
        return b"".join(self.control_chunks()).decode("utf-8", "surrogateescape")

    def warnings(self) -> list[FileWarning]:
        """The lines of what was given that name no address of the bytes,
        which the analysis keeps and writes back all the same
        (quolvert_analysis_warnings): lines count as in the control, then
        one for each entry, then one for each run of data of the hints."""
        with self._open() as handle:
            return _warnings(_library.files()["quolvert_analysis_warnings"], handle)

    def control_chunks(self) -> Iterable[bytes]:
        """The control file as it comes from the library, whole lines up to
        64 KiB a piece."""
        return self._chunks(_library.files()["quolvert_write_control"])

    def _chunks(self, write: Callable[..., int]) -> Iterator[bytes]:
        """What a call that writes whole lines with a cursor writes of the
        analysis, a piece a call."""
        buffer = ctypes.create_string_buffer(_TEXT_SIZE)
        cursor = ctypes.c_size_t(0)
        while True:
            # Held for the call alone: a caller may close between pieces.
            with self._open() as handle:
                size = write(handle, ctypes.byref(cursor), buffer, _TEXT_SIZE)
            if size == 0:
                return
            _check(size)
            yield buffer.raw[:size]

    def _checked(self, name: str, pc: int) -> int:
        with self._open() as handle:
            result = int(self._c[name](handle, pc))
        _check(result)
        return result


def analyze(code: Buffer, /, *, chip: Chip = Chip.I8048, origin: int = 0,
            entries: Iterable[int] = (),
            data: Iterable[tuple[int, int]] = (),
            control: Optional[ControlText] = None) -> Analysis:
    """Traces the bytes of code from the chip's vectors and the given
    entries (addresses, origin + position), never into the data ranges
    ([first, last] addresses), and returns what it found. code is read as
    listing() reads its data. control, a control file's text or a
    quolvert.Control, adds its entries and data, and gives the listing its
    names, comments and formats; a faulty one raises quolvert.FileError.

    >>> found = quolvert.analyze(rom, entries=[0x100], data=[(0x80, 0x8F)])
    >>> [hex(label.address) for label in found.labels]
    >>> named = quolvert.analyze(rom, control="l 0043 scan_keys\n")
    """
    chip_number = chip_value(chip)
    origin = address(origin, "origin")
    top = 0xFFFFFFFF
    starts = [address(entry, "an entry", top) for entry in _iterable(entries, "entries")]
    ranges = []
    for pair in _iterable(data, "data"):
        if not isinstance(pair, (tuple, list)) or len(pair) != 2:
            raise TypeError("each data range must be a pair (first, last),"
                            f" not {pair!r}")
        ranges.append((address(pair[0], "a data range's first address", top),
                       address(pair[1], "a data range's last address", top)))
    functions = _library.analysis()
    entry_array = (ctypes.c_uint32 * max(len(starts), 1))(*starts)
    range_array = ((ctypes.c_uint32 * 2) * max(len(ranges), 1))(*ranges)
    hints = _library.structure("quolvert_hints")()
    hints.entries, hints.entry_count = ctypes.addressof(entry_array), len(starts)
    hints.data, hints.data_count = ctypes.addressof(range_array), len(ranges)
    handle = ctypes.c_void_p()
    given, made = as_control(control)
    try:
        with Bytes(code) as stretch:
            if given is None:
                result = functions["quolvert_analyze"](
                    chip_number, stretch.address, stretch.size, origin, ctypes.byref(hints),
                    ctypes.byref(handle))
            else:
                # Held for the call: another thread may close the control.
                with given.held() as held:
                    result = _library.files()["quolvert_analyze_control"](
                        chip_number, stretch.address, stretch.size, origin,
                        ctypes.byref(hints), held, ctypes.byref(handle))
    finally:
        if made and given is not None:
            given.close()
    if result == _library.E_MEMORY:
        raise MemoryError(_library.message(result))
    _check(result)
    return Analysis(handle.value or 0, functions)


def _position(pc: object) -> int:
    if isinstance(pc, bool) or not isinstance(pc, int):
        raise TypeError(f"pc must be an int, not {type(pc).__name__}")
    if pc < 0:
        raise ValueError(_library.message(_library.E_RANGE))
    return pc if pc < 1 << 64 else (1 << 64) - 1


def _iterable(values: object, what: str) -> list[Any]:
    try:
        return list(values)  # type: ignore[call-overload]
    except TypeError:
        raise TypeError(f"{what} must be iterable, not {type(values).__name__}") from None


def _check(result: int) -> None:
    if result < 0:
        raise ValueError(_library.message(result))
