"""python3 -m quolvert end to end: its text, its messages, its status."""

import os
import random
import resource
import signal
import subprocess
import sys

import pytest

import quolvert
from conftest import EXAMPLES, PACKAGE, PROGRAM, needs_analysis

BLINKER = str(EXAMPLES / "blinker.bin")


def run(*arguments, **options):
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE))
    return subprocess.run([sys.executable, "-m", "quolvert", *arguments], env=environment,
                          capture_output=True, **options)


def program(*arguments):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, check=True).stdout


def test_without_options_it_prints_the_program_text(tmp_path):
    assert run(BLINKER).stdout == (EXAMPLES / "blinker.lst").read_bytes()
    for size in (0, 1, 70_000):
        path = tmp_path / f"random-{size}.bin"
        path.write_bytes(random.Random(size).randbytes(size))
        result = run(str(path))
        assert (result.returncode, result.stderr) == (0, b"")
        assert result.stdout == program(str(path), "0", str(size))


@pytest.mark.parametrize("offset, length, given", [
    (0, 208, ["--length", "208"]), (16, 100, ["--offset", "16", "--length", "100"]),
    (16, 100, ["--offset", "0x10", "--length", "$64"]), (207, 1, ["--offset", "$CF"]),
    (208, 0, ["--offset", "208"]), (5, 0, ["--offset", "5", "--length", "0"]),
])
def test_offset_and_length_take_the_program_stretch(offset, length, given):
    result = run(BLINKER, *given)
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout == program(BLINKER, str(offset), str(length))


def test_chip_and_origin():
    code = (EXAMPLES / "blinker.bin").read_bytes()
    for name in ("upi41", "8021", "8022", "8048"):
        result = run(BLINKER, "--chip", name, "--origin", "$0800")
        assert result.stdout.decode() == quolvert.listing(
            code, chip=quolvert.Chip.from_name(name), origin=0x800)


def test_records():
    lines = run(BLINKER, "--records", "--origin", "0x400").stdout.decode().splitlines()
    assert lines[:3] == ["0400  04 10  2  jmp  $0010", "0402  00     1  nop",
                         "0403  04 6B  2  jmp  $006B"]
    code = (EXAMPLES / "blinker.bin").read_bytes()
    assert [line[16:] for line in lines] == quolvert.listing(code, origin=0x400).splitlines()


@needs_analysis
def test_traced_prints_the_annotated_listing():
    code = (EXAMPLES / "blinker.bin").read_bytes()
    result = run(BLINKER, "--traced")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == quolvert.analyze(code).text()
    hinted = run(BLINKER, "--entry", "0x10", "--entry", "$20", "--data", "0x30-$3F")
    assert hinted.stdout.decode() == quolvert.analyze(
        code, entries=[0x10, 0x20], data=[(0x30, 0x3F)]).text()


PREFIX = "python3 -m quolvert: "
MESSAGES = [
    ([], PREFIX + "the following arguments are required: FILE"),
    ([BLINKER, "--offset", "12abc"], PREFIX + "argument --offset: not a number: '12abc'"),
    ([BLINKER, "--offset", "-1"], PREFIX + "argument --offset: not a number: '-1'"),
    ([BLINKER, "--length", "0x"], PREFIX + "argument --length: not a number: '0x'"),
    ([BLINKER, "--length", "$g"], PREFIX + "argument --length: not a number: '$g'"),
    ([BLINKER, "--origin", "0x10000"],
     PREFIX + "argument --origin: not an address from 0 to $FFFF: '0x10000'"),
    ([BLINKER, "--data", "5"], PREFIX + "argument --data: not a range START-END: '5'"),
    ([BLINKER, "--chip", "8049"],
     PREFIX + "argument --chip: no chip is named '8049': the chips are 8048, upi41, 8021, 8022"),
    ([BLINKER, "--traced", "--records"],
     PREFIX + "argument --records: not allowed with argument --traced"),
    ([BLINKER, "--records", "--entry", "0"],
     PREFIX + "--records lists without tracing:"
     " it takes no --entry, --data, --control or --write-control"),
    ([BLINKER, "--bogus"], PREFIX + "unrecognized arguments: --bogus"),
    ([BLINKER, "--data", "0x49-0x40"],
     PREFIX + "argument --data: the range ends before it begins: '0x49-0x40'"),
    # Numbers past what the program takes, in every syntax, however long.
    ([BLINKER, "--length", "99999999999999999999999"],
     PREFIX + "argument --length: not a length from 0 to 4294967295: '99999999999999999999999'"),
    ([BLINKER, "--length", "0x7fffffffffffffff"],
     PREFIX + "argument --length: not a length from 0 to 4294967295: '0x7fffffffffffffff'"),
    ([BLINKER, "--length", "0x7ffffffffff"],
     PREFIX + "argument --length: not a length from 0 to 4294967295: '0x7ffffffffff'"),
    ([BLINKER, "--length", "4294967296"],
     PREFIX + "argument --length: not a length from 0 to 4294967295: '4294967296'"),
    ([BLINKER, "--length", "$" + "F" * 5000],
     PREFIX + f"argument --length: not a length from 0 to 4294967295: '${'F' * 5000}'"),
    ([BLINKER, "--offset", "99999999999999999999999"],
     PREFIX + "argument --offset: not an offset from 0 to 2147483647: '99999999999999999999999'"),
    ([BLINKER, "--offset", "$80000000"],
     PREFIX + "argument --offset: not an offset from 0 to 2147483647: '$80000000'"),
    # A device has no end to read up to: it takes only what --length asks.
    (["/dev/zero"], PREFIX + "/dev/zero has no size to read up to: give --length"),
]


@pytest.mark.parametrize("arguments, message", MESSAGES, ids=lambda value: str(value)[:40])
def test_messages_are_one_line_and_status_1(arguments, message):
    result = run(*arguments)
    assert (result.returncode, result.stdout, result.stderr.decode()) == (1, b"", message + "\n")


def program_run(*arguments, **options):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, **options)


def same(ours, theirs):
    assert (ours.returncode, ours.stdout, ours.stderr.decode()) == (
        theirs.returncode, theirs.stdout, theirs.stderr.decode())


# Where the command takes a file, an offset and a length, it fails as the
# program does, with its text. Without --length it takes SIZE - OFFSET.
AS_THE_PROGRAM = [
    (["/nonexistent"], ["/nonexistent", "0", "1"]),
    ([BLINKER, "--length", "209"], [BLINKER, "0", "209"]),
    ([BLINKER, "--offset", "300"], [BLINKER, "300", str(208 - 300)]),
    ([BLINKER, "--offset", "300", "--length", "1"], [BLINKER, "300", "1"]),
    ([BLINKER, "--offset", "300", "--length", "0"], [BLINKER, "300", "0"]),
    ([BLINKER, "--offset", "0x7FFFFFFF", "--length", "1"], [BLINKER, "2147483647", "1"]),
    ([BLINKER, "--length", "0xFFFFFFFF"], [BLINKER, "0", "4294967295"]),
    ([str(EXAMPLES)], [str(EXAMPLES), "0", str(EXAMPLES.stat().st_size)]),
    (["/dev/zero", "--length", "16"], ["/dev/zero", "0", "16"]),
]


@pytest.mark.parametrize("ours, theirs", AS_THE_PROGRAM, ids=lambda value: " ".join(value)[-40:])
def test_files_fail_as_the_program_does(ours, theirs):
    same(run(*ours), program_run(*theirs))


def test_a_fifo_without_a_writer_fails_at_once(tmp_path):
    os.mkfifo(tmp_path / "fifo")
    same(run("fifo", cwd=tmp_path, timeout=30), program_run("fifo", "0", "3", cwd=tmp_path, timeout=30))


@pytest.mark.skipif("LD_PRELOAD" in os.environ,
                    reason="a sanitizer's runtime reserves more address space than the limit")
def test_a_stretch_that_does_not_fit_in_memory():
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    ours = run("/dev/zero", "--length", "0xFFFFFFFF", preexec_fn=limited)
    same(ours, program_run("/dev/zero", "0", "4294967295", preexec_fn=limited))
    assert ours.stderr == b"Couldn't malloc 4294967295 bytes: Cannot allocate memory\n"


def test_a_library_that_does_not_load_is_one_line():
    result = subprocess.run([sys.executable, "-m", "quolvert", BLINKER], capture_output=True,
                            env=dict(os.environ, PYTHONPATH=str(PACKAGE),
                                     QUOLVERT_LIBRARY="/nonexistent.so"))
    assert result.returncode == 1 and result.stdout == b""
    assert result.stderr.decode().startswith("Couldn't load QUOLVERT_LIBRARY=/nonexistent.so: ")
    assert result.stderr.decode().count("\n") == 1


def test_a_pipe_closed_early_ends_it_quietly(tmp_path):
    path = tmp_path / "big.bin"
    path.write_bytes(random.Random(1).randbytes(3_000_000))
    with subprocess.Popen([sys.executable, "-m", "quolvert", str(path)],
                          env=dict(os.environ, PYTHONPATH=str(PACKAGE)),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE) as child:
        child.stdout.read(100)
        child.stdout.close()
        assert child.stderr.read() == b""
    assert child.returncode == -signal.SIGPIPE


@pytest.mark.parametrize("redirect, reason", [
    ("exec >&-", "Bad file descriptor"), ("exec >/dev/full", "No space left on device")])
def test_a_lost_output_is_reported(redirect, reason):
    script = f'{redirect}; "$0" -m quolvert "$1"; echo "status $?" >&2'
    result = subprocess.run(["sh", "-c", script, sys.executable, BLINKER], capture_output=True,
                            env=dict(os.environ, PYTHONPATH=str(PACKAGE)))
    assert result.stderr.decode() == f"Couldn't write to standard output: {reason}\nstatus 1\n"


def test_help():
    result = run("--help")
    assert result.returncode == 0 and result.stderr == b""
    text = result.stdout.decode()
    assert text.startswith("usage: python3 -m quolvert [-h] [--offset N] [--length N]")
    names = ", ".join(chip.short_name for chip in quolvert.Chip)
    assert "8048 (default, the 8039's family), upi41, 8021 or 8022" in text
    assert names == "8048, upi41, 8021, 8022"
