"""The C API's structs as the library describes them (quolvert_layout):
ctypes structures to pass, and the offsets to read arrays of them with;
and its enums' values (quolvert_enums). Nothing here restates the
header's layout or values."""

from __future__ import annotations

import ctypes
import dataclasses
import struct
from typing import Any

_INTEGERS = {
    ("u", 1): ctypes.c_uint8, ("u", 2): ctypes.c_uint16,
    ("u", 4): ctypes.c_uint32, ("u", 8): ctypes.c_uint64,
    ("s", 1): ctypes.c_int8, ("s", 2): ctypes.c_int16,
    ("s", 4): ctypes.c_int32, ("s", 8): ctypes.c_int64,
}
# The struct module's codes for the same, in the host's order.
_CODES = {("u", 1): "B", ("u", 2): "H", ("u", 4): "I", ("u", 8): "Q",
          ("s", 1): "b", ("s", 2): "h", ("s", 4): "i", ("s", 8): "q"}


@dataclasses.dataclass(frozen=True)
class Field:
    name: str
    offset: int
    size: int
    count: int
    kind: str


@dataclasses.dataclass(frozen=True)
class Struct:
    name: str
    size: int
    fields: tuple[Field, ...]

    def offset(self, name: str) -> int:
        for field in self.fields:
            if field.name == name:
                return field.offset
        raise KeyError(f"{self.name} has no field {name}")

    def field(self, name: str) -> Field:
        for field in self.fields:
            if field.name == name:
                return field
        raise KeyError(f"{self.name} has no field {name}")

    def format(self, items: tuple[Any, ...], start: str = "", end: str = "") -> struct.Struct:
        """A struct module format that reads items from the struct, or from
        its part from field start to field end: a name is its field, an
        integer as a number and anything else as bytes; a pair of names is
        the bytes from the first's start to the second's end. What lies
        between them is skipped."""
        base = self.field(start).offset if start else 0
        stop = self.field(end).offset + self.field(end).size * self.field(end).count \
            if end else self.size
        codes, at = ["="], base
        for item in items:
            if isinstance(item, tuple):
                first, last = self.field(item[0]), self.field(item[1])
                offset, code = first.offset, f"{last.offset + last.size * last.count - first.offset}s"
            else:
                field = self.field(item)
                offset = field.offset
                code = _CODES.get((field.kind, field.size)) if field.count == 1 else None
                code = code or f"{field.size * field.count}s"
            if offset < at:
                raise KeyError(f"{self.name}: {item} is not after what comes before it")
            codes.append(f"{offset - at}x{code}")
            at = offset + struct.calcsize("=" + code)
        codes.append(f"{stop - at}x")
        return struct.Struct("".join(codes))


class Layout:
    """Every struct of the C API, from the text of quolvert_layout."""

    def __init__(self, text: str) -> None:
        self.structs: dict[str, Struct] = {}
        name, size, fields = "", 0, []
        for line in text.splitlines():
            words = line.split()
            if words[0] == "struct":
                if name:
                    self.structs[name] = Struct(name, size, tuple(fields))
                name, size, fields = words[1], int(words[2]), []
            else:
                fields.append(Field(words[0], int(words[1]), int(words[2]),
                                    int(words[3]), words[4]))
        if name:
            self.structs[name] = Struct(name, size, tuple(fields))
        self._made: dict[str, Any] = {}

    def __getitem__(self, name: str) -> Struct:
        return self.structs[name]

    def structure(self, name: str) -> Any:
        """A ctypes.Structure with the struct's fields at their offsets."""
        if name in self._made:
            return self._made[name]
        described = self.structs[name]
        fields: list[tuple[str, Any]] = []
        at = 0
        for field in described.fields:
            if field.offset > at:
                fields.append((f"_pad{at}", ctypes.c_uint8 * (field.offset - at)))
            if field.kind == "p":
                element: Any = ctypes.c_void_p
            elif field.kind == "t":
                element = ctypes.c_char
            elif field.kind == "b":
                element = ctypes.c_uint8
            elif (field.kind, field.size) in _INTEGERS:
                element = _INTEGERS[field.kind, field.size]
            else:
                element = self.structure(field.kind)
            fields.append((field.name, element * field.count if field.count > 1 else element))
            at = field.offset + field.size * field.count
        if described.size > at:
            fields.append((f"_pad{at}", ctypes.c_uint8 * (described.size - at)))
        made = type(name, (ctypes.Structure,), {"_pack_": 1, "_fields_": fields})
        if ctypes.sizeof(made) != described.size:
            raise ValueError(f"{name} is {ctypes.sizeof(made)} bytes here,"
                             f" {described.size} in the library")
        self._made[name] = made
        return made


class Enums:
    """Every enum of the C API, from the text of quolvert_enums: by prefix
    ("QUOLVERT_FLOW_"), each name without it and its value."""

    def __init__(self, text: str) -> None:
        self.enums: dict[str, dict[str, int]] = {}
        self.values: dict[str, int] = {}
        names: dict[str, int] = {}
        prefix = ""
        for line in text.splitlines():
            words = line.split()
            if words[0] == "enum":
                prefix, names = words[1], {}
                self.enums[prefix] = names
            else:
                names[words[0][len(prefix):]] = int(words[1])
                self.values[words[0]] = int(words[1])

    def __getitem__(self, prefix: str) -> dict[str, int]:
        return self.enums[prefix]
