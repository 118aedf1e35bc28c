"""The command's own files: a control file's or Intel HEX file's text read
within a limit and never waiting on a pipe or a device, and a file written
beside its target and renamed over it only once it is whole on the disk."""

from __future__ import annotations

import errno
import os
import secrets
import stat
from typing import Iterable, Optional

#: The most bytes a control file may have: a 64 KiB image with a name and
#: a comment of the longest for every byte takes less than half of it.
CONTROL_MOST = 64 << 20
#: The most bytes an Intel HEX file may have: a 64 KiB image in records of
#: one byte each, with a comment line beside each, takes less than a tenth.
HEX_MOST = 16 << 20


def read_bounded(path: str, most: int) -> bytes:
    """The whole text of the regular file at path, or an OSError whose
    strerror says why not: a pipe, a device or a socket is refused before
    it is read, as is a file of more than most bytes."""
    # Without blocking, so that a named pipe with no writer is refused
    # instead of waiting in open for one.
    file = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        status = os.fstat(file)
        if stat.S_ISDIR(status.st_mode):
            raise OSError(errno.EISDIR, os.strerror(errno.EISDIR))
        if not stat.S_ISREG(status.st_mode):
            raise OSError(errno.EINVAL, "not a regular file")
        if status.st_size > most:
            raise OSError(errno.EFBIG, f"over the limit of {most >> 20} MiB")
        os.set_blocking(file, True)
        pieces, got = [], 0
        # A file that grows while it is read is held to the same limit.
        while piece := os.read(file, min(most + 1 - got, 1 << 20)):
            pieces.append(piece)
            got += len(piece)
            if got > most:
                raise OSError(errno.EFBIG, f"over the limit of {most >> 20} MiB")
        return b"".join(pieces)
    finally:
        os.close(file)


def same_file(first: str, second: str) -> bool:
    """Whether both paths name one file (its device and inode), where both
    are there."""
    try:
        one, other = os.stat(first), os.stat(second)
    except OSError:
        return False
    return (one.st_dev, one.st_ino) == (other.st_dev, other.st_ino)


def target_status(path: str) -> Optional[os.stat_result]:
    """What is at path, None for nothing, or an OSError for what no file
    may be written over: a folder, a pipe, a device."""
    try:
        status = os.stat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISDIR(status.st_mode):
        raise OSError(errno.EISDIR, os.strerror(errno.EISDIR))
    if not stat.S_ISREG(status.st_mode):
        raise OSError(errno.EINVAL, "not a regular file")
    return status


def write_beside(path: str, chunks: Iterable[bytes]) -> None:
    """Writes chunks to a new file in path's folder, flushes it to the disk
    and renames it over path: until then the old file stays as it was, and
    a failure, an exception or an interrupt on the way removes the new one
    and goes on up. A link is followed: the file it names is replaced, with
    the mode that it had."""
    target = os.path.realpath(path)
    status = target_status(target)
    folder, name = os.path.split(target)
    temporary = os.path.join(folder, f".{name}.{secrets.token_hex(4)}.tmp")
    # Made new, never a file already there; the umask gives a new file's mode.
    file = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o666)
    try:
        if status is not None:
            os.fchmod(file, stat.S_IMODE(status.st_mode))
        for chunk in chunks:
            view = memoryview(chunk)
            while view:
                view = view[os.write(file, view):]
        os.fsync(file)
        os.close(file)
        file = -1
        os.replace(temporary, target)
    except BaseException:
        if file >= 0:
            os.close(file)
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    # The rename on the disk too; a folder that cannot be opened or
    # flushed leaves the file written all the same.
    try:
        directory = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(directory)
        finally:
            os.close(directory)
    except OSError:
        pass
