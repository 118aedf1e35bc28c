"""quolvert: the Intel 8039 / MCS-48 disassembler, from Python.

The package calls the quolvert library, libquolvert.so.4, through its C API
with ctypes; there is nothing to compile. It loads the library at the first
call that needs it: the file that the environment variable QUOLVERT_LIBRARY
names, else libquolvert.so.4 through the system's loader (Debian's package
libquolvert4).

>>> import quolvert
>>> rom = open("examples/blinker.bin", "rb").read()
>>> print(quolvert.listing(rom)[:15])
jmp  $0010
nop
>>> first = next(quolvert.disasm(rom))
>>> first.address, first.text, first.flow, first.target
(0, 'jmp  $0010', <Flow.JUMP: 1>, 16)
>>> with quolvert.analyze(rom) as found:
...     [hex(label.address) for label in found.labels][:3]

Data is anything with the buffer protocol (bytes, bytearray, memoryview,
mmap), read in place. Arguments of the wrong type raise TypeError; values
the library refuses raise ValueError with its message. Every call is safe
from any number of threads, and the library runs without the GIL.
"""

from ._analysis import (Analysis, ByteKind, Format, Label, LabelKind, Row, RowKind, Span,
                        SpanKind, Table, TableKind, analyze)
from ._chips import Chip, Flow
from ._control import Control, Directive, FileError, FileWarning, read_ihex, read_ihex_warned
from ._library import LibraryError, has_analysis
from ._listing import Instruction, disasm, listing

__all__ = [
    "Analysis", "ByteKind", "Chip", "Control", "Directive", "FileError", "FileWarning", "Flow",
    "Format", "Instruction", "Label", "LabelKind",
    "LibraryError", "Row", "RowKind", "Span", "SpanKind", "Table", "TableKind", "analyze",
    "disasm", "has_analysis", "listing", "read_ihex", "read_ihex_warned", "__version__",
]

#: The library's version, such as "4.0.0" (quolvert_version); reading it
#: loads the library.
__version__: str


def __getattr__(name: str) -> str:
    if name == "__version__":
        from ._library import version
        return version()
    raise AttributeError(f"module 'quolvert' has no attribute {name!r}")


# Shown as quolvert.Chip, quolvert.LibraryError, ... in messages and help.
for _public in (Analysis, ByteKind, Chip, Control, Directive, FileError, FileWarning, Flow, Format,
                Instruction, Label, LabelKind, LibraryError, Row, RowKind, Span, SpanKind, Table,
                TableKind):
    _public.__module__ = __name__
del _public
