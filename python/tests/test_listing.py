"""quolvert.listing against the program, for every kind of buffer."""

import array
import mmap
import random
import subprocess

import pytest

import quolvert
from conftest import EXAMPLES, PROGRAM


def program_text(path, offset, length):
    return subprocess.run([PROGRAM, str(path), str(offset), str(length)], check=True,
                          capture_output=True).stdout.decode("ascii")


def test_blinker_is_the_program_listing(blinker):
    assert quolvert.listing(blinker) == (EXAMPLES / "blinker.lst").read_text()


@pytest.mark.parametrize("size", [0, 1, 2, 255, 256, 65535, 65536, 65537, 300_000])
def test_random_files_list_as_the_program(tmp_path, size):
    data = random.Random(size).randbytes(size)
    path = tmp_path / "random.bin"
    path.write_bytes(data)
    assert quolvert.listing(data) == program_text(path, 0, size)


def test_random_stretches_list_as_the_program(tmp_path, random_bytes):
    path = tmp_path / "random.bin"
    path.write_bytes(random_bytes)
    choose = random.Random(48)
    for _ in range(40):
        offset = choose.randrange(len(random_bytes))
        length = choose.randrange(min(70_000, len(random_bytes) - offset) + 1)
        assert quolvert.listing(random_bytes[offset:offset + length]) == \
            program_text(path, offset, length), (offset, length)


def test_blinker_stretches_list_as_the_program(blinker):
    path = EXAMPLES / "blinker.bin"
    for offset in range(0, len(blinker), 7):
        for length in {1, 2, 3, 17, len(blinker) - offset} & set(range(len(blinker) - offset + 1)):
            assert quolvert.listing(blinker[offset:offset + length]) == \
                program_text(path, offset, length), (offset, length)


def test_every_buffer_reads_the_same(tmp_path, blinker):
    want = quolvert.listing(blinker)
    path = tmp_path / "blinker.bin"
    path.write_bytes(blinker)
    with open(path, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        assert quolvert.listing(mapped) == want
        assert quolvert.listing(memoryview(mapped)[1:]) == quolvert.listing(blinker[1:])
    buffers = [bytearray(blinker), memoryview(blinker), memoryview(bytearray(blinker)),
               array.array("B", blinker), memoryview(blinker).cast("B", (2, len(blinker) // 2))]
    for buffer in buffers:
        assert quolvert.listing(buffer) == want, type(buffer)
    # Not contiguous: copied, and listed as the bytes it shows.
    assert quolvert.listing(memoryview(blinker)[::2]) == quolvert.listing(blinker[::2])


def test_a_bytearray_is_read_in_place_and_released():
    data = bytearray(b"\x04\x10")
    records = quolvert.disasm(data)
    with pytest.raises(BufferError):
        data.append(0)  # exported while the iterator may still read it
    assert [record.text for record in records] == ["jmp  $0010"]
    data.append(0)
    assert quolvert.listing(data) == "jmp  $0010\nnop\n"


def test_chips_and_origin_list_as_their_records(random_bytes):
    stretch = random_bytes[:5000]
    for chip in quolvert.Chip:
        for origin in (0, 0x7FF, 0x800, 0xFFF0):
            text = quolvert.listing(stretch, chip=chip, origin=origin)
            assert text == "".join(record.text + "\n" for record in
                                   quolvert.disasm(stretch, chip=chip, origin=origin))


def test_origin_moves_the_addresses():
    # A jump keeps its 11-bit field; a conditional jump takes its page.
    assert quolvert.listing(b"\x04\x10\x96\x40", origin=0x300) == "jmp  $0010\njnz  $0340\n"


def test_chips_are_the_c_enum_with_the_library_names():
    # From quolvert.h: the values, the short names, and the entry points.
    table = [(quolvert.Chip.I8048, 0, "8048", (0, 3, 7)),
             (quolvert.Chip.UPI41, 1, "upi41", (0, 3, 7)),
             (quolvert.Chip.I8021, 2, "8021", (0,)),
             (quolvert.Chip.I8022, 3, "8022", (0, 3, 7))]
    assert len(quolvert.Chip) == len(table)
    for chip, value, name, entries in table:
        assert (chip.value, chip.short_name, chip.entries) == (value, name, entries)
        assert quolvert.Chip.from_name(name) is chip
        assert quolvert.Chip.from_name(chip.name.lower()) is chip


def test_version_is_the_library_version():
    from conftest import c_api
    import ctypes
    c_api.quolvert_version.restype = ctypes.c_char_p
    assert quolvert.__version__ == c_api.quolvert_version().decode()
