"""The bytes of any object that exports them, without a copy.

``bytes``, ``bytearray``, ``memoryview``, ``mmap``, ``array`` and any other
object with the buffer protocol are read in place, through CPython's
PyObject_GetBuffer: the object stays exported, and so cannot be resized or
closed, while the library reads it. Only a memoryview whose bytes are not
contiguous is copied first.
"""

from __future__ import annotations

import ctypes
from types import TracebackType
from typing import Optional, Type, Union

# What the functions take as data.
Buffer = Union[bytes, bytearray, memoryview, "mmap.mmap"]  # noqa: F821


class _PyBuffer(ctypes.Structure):
    # Py_buffer, which is part of the stable ABI.
    _fields_ = [
        ("buf", ctypes.c_void_p),
        ("obj", ctypes.c_void_p),
        ("len", ctypes.c_ssize_t),
        ("itemsize", ctypes.c_ssize_t),
        ("readonly", ctypes.c_int),
        ("ndim", ctypes.c_int),
        ("format", ctypes.c_void_p),
        ("shape", ctypes.c_void_p),
        ("strides", ctypes.c_void_p),
        ("suboffsets", ctypes.c_void_p),
        ("internal", ctypes.c_void_p),
    ]


_get = ctypes.pythonapi.PyObject_GetBuffer
_get.argtypes = [ctypes.py_object, ctypes.POINTER(_PyBuffer), ctypes.c_int]
_get.restype = ctypes.c_int
_release = ctypes.pythonapi.PyBuffer_Release
_release.argtypes = [ctypes.POINTER(_PyBuffer)]
_release.restype = None
_SIMPLE = 0  # PyBUF_SIMPLE: contiguous bytes, read-only is fine


class Bytes:
    """The bytes of data as an address and a size, for a with block."""

    address: Optional[int]
    size: int

    def __init__(self, data: object) -> None:
        self._view = _PyBuffer()
        self._held = False
        try:
            _get(data, ctypes.byref(self._view), _SIMPLE)
        except TypeError:
            raise TypeError(
                "data must be bytes, bytearray, memoryview, mmap or another"
                f" object with the buffer protocol, not {type(data).__name__}"
            ) from None
        except BufferError:
            # Not contiguous: the only case that needs a copy.
            data = memoryview(data).tobytes()  # type: ignore[arg-type]
            _get(data, ctypes.byref(self._view), _SIMPLE)
        self._held = True
        self.address = self._view.buf
        self.size = self._view.len

    def release(self) -> None:
        """Gives the buffer back; the address is void from then on."""
        if self._held:
            self._held = False
            self.address = None
            _release(ctypes.byref(self._view))

    def __enter__(self) -> "Bytes":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]],
                 value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.release()

    def __del__(self) -> None:
        self.release()

