"""Every argument that the functions refuse, and the library's messages."""

import os
import subprocess
import sys

import pytest

import quolvert
from conftest import PACKAGE, library_message, needs_analysis

E_RANGE, E_CHIP, E_HINT = -2, -4, -6
CALLS = [quolvert.listing, lambda data, **options: list(quolvert.disasm(data, **options))]
if quolvert.has_analysis():
    CALLS.append(quolvert.analyze)

TYPE_ERRORS = [
    (("text",), {}, "data must be bytes"),
    ((None,), {}, "not NoneType"),
    (([4, 16],), {}, "not list"),
    ((8039,), {}, "not int"),
    ((b"",), {"chip": "8048"}, "chip must be a quolvert.Chip, not str"),
    ((b"",), {"chip": 1.0}, "not float"),
    ((b"",), {"chip": True}, "not bool"),
    ((b"",), {"origin": "0x800"}, "origin must be an int, not str"),
    ((b"",), {"origin": 2.0}, "not float"),
]
VALUE_ERRORS = [
    ((b"\0",), {"chip": 4}, library_message(E_CHIP)),
    ((b"\0",), {"chip": -1}, library_message(E_CHIP)),
    ((b"\0",), {"chip": 1 << 40}, library_message(E_CHIP)),
    ((b"",), {"origin": -1}, "origin must be from 0 to 0xFFFF, not -1"),
    ((b"",), {"origin": 0x10000}, "origin must be from 0 to 0xFFFF, not 65536"),
]


@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("arguments, options, message", TYPE_ERRORS)
def test_type_errors(call, arguments, options, message):
    with pytest.raises(TypeError, match=message.replace(".", r"\.")):
        call(*arguments, **options)


@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("arguments, options, message", VALUE_ERRORS)
def test_value_errors(call, arguments, options, message):
    with pytest.raises(ValueError) as raised:
        call(*arguments, **options)
    assert str(raised.value) == message


def test_disasm_refuses_at_the_call():
    with pytest.raises(ValueError, match=library_message(E_CHIP)):
        quolvert.disasm(b"\0", chip=9)
    with pytest.raises(ValueError, match="origin must be from 0 to 0xFFFF"):
        quolvert.disasm(b"\0", origin=1 << 16)


def test_chip_names_refused():
    with pytest.raises(ValueError, match="no chip is named '8049': the chips are 8048, upi41, 8021, 8022"):
        quolvert.Chip.from_name("8049")


@needs_analysis
@pytest.mark.parametrize("options, error, message", [
    ({"entries": 5}, TypeError, "entries must be iterable, not int"),
    ({"entries": ["0x10"]}, TypeError, "an entry must be an int, not str"),
    ({"entries": [-1]}, ValueError, "an entry must be from 0 to 0xFFFFFFFF, not -1"),
    ({"data": [5]}, TypeError, "each data range must be a pair"),
    ({"data": [(1, 2, 3)]}, TypeError, "each data range must be a pair"),
    ({"data": [(1, None)]}, TypeError, "a data range's last address must be an int"),
    ({"data": [(0x20, 0x10)]}, ValueError, library_message(E_HINT)),
])
def test_analysis_errors(options, error, message):
    with pytest.raises(error) as raised:
        quolvert.analyze(b"\0" * 64, **options)
    assert str(raised.value).startswith(message)


@needs_analysis
def test_analysis_positions_and_closing():
    found = quolvert.analyze(b"\x04\x10")
    for pc in (2, -1, 1 << 70):
        with pytest.raises(ValueError, match=library_message(E_RANGE)):
            found.kind(pc)
        with pytest.raises(ValueError, match=library_message(E_RANGE)):
            found.banks(pc)
    with pytest.raises(TypeError, match="pc must be an int, not str"):
        found.kind("0")
    found.close()
    found.close()
    for use in (lambda: found.kind(0), lambda: found.text(), lambda: found.size):
        with pytest.raises(ValueError, match="the analysis is closed"):
            use()


def test_analysis_missing_is_a_clear_error():
    if quolvert.has_analysis():
        pytest.skip("the library has the analysis")
    with pytest.raises(quolvert.LibraryError, match="has no quolvert_analyze"):
        quolvert.analyze(b"")


def import_and_list(environment):
    environment["PYTHONPATH"] = str(PACKAGE)
    return subprocess.run(
        [sys.executable, "-c", "import quolvert; print(quolvert.listing(b'\\0'))"],
        env=environment, capture_output=True, text=True)


def test_a_library_that_does_not_load_names_both_ways():
    environment = dict(os.environ, QUOLVERT_LIBRARY="/nonexistent/libquolvert.so.4")
    result = import_and_list(environment)
    assert result.returncode == 1
    last = result.stderr.splitlines()[-1]
    assert "quolvert.LibraryError: Couldn't load QUOLVERT_LIBRARY=/nonexistent/libquolvert.so.4: " in last
    assert "libquolvert.so.4 through the loader" in last


def test_no_library_in_the_loader_names_both_ways():
    environment = {k: v for k, v in os.environ.items() if k != "QUOLVERT_LIBRARY"}
    environment["LD_LIBRARY_PATH"] = "/nonexistent"
    result = import_and_list(environment)
    if result.returncode == 0:
        pytest.skip("libquolvert.so.4 is installed where the loader finds it")
    last = result.stderr.splitlines()[-1]
    assert "Couldn't load libquolvert.so.4 through the loader: " in last
    assert "set QUOLVERT_LIBRARY" in last
