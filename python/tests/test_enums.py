"""The C API's enum values come from the library (quolvert_enums), and the
package's enums are held to them."""

import re

import pytest

import quolvert
from quolvert import _library
from quolvert._layout import Enums

from conftest import ROOT

HEADER = ROOT / "disassembler" / "include" / "quolvert" / "quolvert.h"


def test_the_library_gives_every_value_that_the_header_declares():
    declared = {name: int(value) for name, value in
                re.findall(r"\b(QUOLVERT_[A-Z0-9_]+)\s*=\s*(-?\d+)", HEADER.read_text())}
    assert _library.enums().values == declared


def test_values_read_by_prefix_and_name():
    enums = _library.enums()
    assert enums["QUOLVERT_FLOW_"]["JUMP"] == quolvert.Flow.JUMP == 1
    assert enums["QUOLVERT_SPAN_"]["REF"] == quolvert.SpanKind.REF
    assert enums["QUOLVERT_E_"]["CONTROL_RESERVED"] == _library.E_CONTROL_RESERVED == -15
    assert _library.value("QUOLVERT_CHIP_UPI41") == quolvert.Chip.UPI41
    with pytest.raises(AttributeError):
        _library.E_NOTHING  # noqa: B018


@pytest.mark.parametrize("members, prefix", _library._HELD,
                         ids=[prefix for _, prefix in _library._HELD])
def test_every_member_of_the_package_enums_is_the_librarys(members, prefix):
    names = _library.enums()[prefix]
    assert {member.name.removeprefix("I") if member.name[1:2].isdigit() else member.name:
            member.value for member in members}.items() <= names.items()


def test_a_library_whose_values_differ_is_refused(monkeypatch):
    text = _library.core()["quolvert_enums"]().decode("ascii")
    moved = Enums(text.replace("QUOLVERT_FLOW_JUMP 1\n", "QUOLVERT_FLOW_JUMP 9\n"))
    with pytest.raises(quolvert.LibraryError, match="QUOLVERT_FLOW_JUMP"):
        _library._check_held(moved, "libquolvert.so.4")
    _library._check_held(Enums(text), "libquolvert.so.4")


def test_no_module_restates_a_value_outside_the_held_enums():
    declared = {name.removeprefix("QUOLVERT_") for name in _library.enums().values}
    restated = re.compile(r"^_?(?:[A-Z0-9_]*_)?(" + "|".join(map(re.escape, declared))
                          + r")\s*=\s*-?\d", re.M)
    found = [(path.name, match.group(0)) for path in sorted((ROOT / "python" / "quolvert").glob("*.py"))
             for match in restated.finditer(path.read_text())]
    assert found == []
