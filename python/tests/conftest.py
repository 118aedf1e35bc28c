"""What the tests run against: the library that QUOLVERT_LIBRARY names and
the program that QUOLVERT_PROGRAM names, as ctest passes them; by default
those of build/dev."""

import ctypes
import os
import pathlib
import random

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
PACKAGE = ROOT / "python"
os.environ.setdefault("QUOLVERT_LIBRARY", str(ROOT / "build" / "dev" / "libquolvert.so.4"))
os.environ.setdefault("QUOLVERT_PROGRAM", str(ROOT / "build" / "dev" / "quolvert"))
LIBRARY = os.environ["QUOLVERT_LIBRARY"]
PROGRAM = os.environ["QUOLVERT_PROGRAM"]

# The library as the tests see it, apart from the package: the package's
# answers are held to these calls.
c_api = ctypes.CDLL(LIBRARY)
c_api.quolvert_strerror.restype = ctypes.c_char_p
c_api.quolvert_strerror.argtypes = [ctypes.c_int]
HAS_ANALYSIS = hasattr(c_api, "quolvert_analyze")

needs_analysis = pytest.mark.skipif(
    not HAS_ANALYSIS, reason=f"{LIBRARY} has no quolvert_analyze yet")


def library_message(code: int) -> str:
    """quolvert_strerror's text for code."""
    return c_api.quolvert_strerror(code).decode()


@pytest.fixture(scope="session")
def blinker() -> bytes:
    return (EXAMPLES / "blinker.bin").read_bytes()


@pytest.fixture(scope="session")
def random_bytes() -> bytes:
    """150,000 random bytes, past the 64 KiB wrap and many record batches."""
    return random.Random(8039).randbytes(150_000)
