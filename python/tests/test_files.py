"""python3 -m quolvert and its files: a written control never destroys a
file, whatever stops the write; an output that names an input is refused;
every file it reads is refused at once where it is a pipe, a device or too
large; SIGINT ends it with status 130 and one line."""

import errno
import os
import signal
import subprocess
import sys

import pytest

import quolvert
from quolvert import __main__ as command, _files
from conftest import EXAMPLES, PACKAGE, needs_analysis

pytestmark = needs_analysis

BLINKER = str(EXAMPLES / "blinker.bin")
PREFIX = "python3 -m quolvert: "
OLD_CONTROL = "; kept by hand\nl 0043 scan_keys\n" + "# 0043 a note of the user's\n" * 2000


def run(*arguments, **options):
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE))
    return subprocess.run([sys.executable, "-m", "quolvert", *arguments], env=environment,
                          capture_output=True, **options)


class _StillRunning(BaseException):
    pass


def in_process(capsys, *arguments, seconds=1.0):
    """The command's status and standard error, run in this process, and
    stopped where it still runs after seconds."""
    def late(number, frame):
        raise _StillRunning(f"{arguments} still runs after {seconds} s")
    previous = signal.signal(signal.SIGALRM, late)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        status = command.main(list(arguments))
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    return status, capsys.readouterr().err


def folder_state(folder):
    return {path.name: path.read_bytes() for path in folder.iterdir() if path.is_file()}


@pytest.fixture
def random_rom(tmp_path, random_bytes):
    path = tmp_path / "random.bin"
    path.write_bytes(random_bytes[:20_000])
    return path


def test_a_written_control_replaces_the_old_one_whole_with_its_mode(tmp_path, random_rom):
    out = tmp_path / "out.ctl"
    out.write_text(OLD_CONTROL)
    out.chmod(0o640)
    link = tmp_path / "link.ctl"
    link.symlink_to(out.name)
    result = run(str(random_rom), "--write-control", str(link))
    assert (result.returncode, result.stderr) == (0, b"")
    with quolvert.analyze(random_rom.read_bytes()) as found:
        assert out.read_text() == found.control()
    assert link.is_symlink() and (out.stat().st_mode & 0o777) == 0o640
    assert sorted(path.name for path in tmp_path.iterdir()) == ["link.ctl", "out.ctl",
                                                               "random.bin"]


@pytest.mark.parametrize("fault", [errno.ENOSPC, errno.EIO])
def test_a_failed_write_leaves_the_old_file_and_no_other(tmp_path, random_rom, capsys,
                                                          monkeypatch, fault):
    out = tmp_path / "out.ctl"
    out.write_text(OLD_CONTROL)
    before = folder_state(tmp_path)
    real_write = os.write
    written = []

    def failing(file, data):
        # The first piece goes to the disk, the second finds it full.
        if file > 2 and written:
            raise OSError(fault, os.strerror(fault))
        written.append(len(data))
        return real_write(file, data[:4096] if file > 2 else data)

    monkeypatch.setattr(_files.os, "write", failing)
    status, err = in_process(capsys, str(random_rom), "--write-control", str(out))
    assert (status, err) == (1, f"{PREFIX}Couldn't write the control file {out}:"
                                f" {os.strerror(fault)}; {out} is left as it was\n")
    assert folder_state(tmp_path) == before


def test_a_full_disk_leaves_the_old_file_and_no_other(tmp_path, random_rom):
    disk = tmp_path / "disk"
    disk.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(disk)],
                             capture_output=True)
    if mounted.returncode != 0:
        pytest.skip("no tmpfs can be mounted here: the injected faults above stand for it")
    try:
        out = disk / "out.ctl"
        out.write_text("l 0043 scan_keys\n")
        # A page of room is left: the new control takes two.
        room = os.statvfs(disk)
        (disk / "filler").write_bytes(b"\0" * ((room.f_bavail - 1) * room.f_frsize))
        before = folder_state(disk)
        result = run(str(random_rom), "--write-control", str(out))
        assert (result.returncode, result.stdout, result.stderr.decode()) == (
            1, b"", f"{PREFIX}Couldn't write the control file {out}:"
                    f" No space left on device; {out} is left as it was\n")
        assert folder_state(disk) == before
    finally:
        subprocess.run(["umount", str(disk)], check=True)


def test_an_interrupted_write_leaves_the_old_file_and_no_other(tmp_path, random_rom):
    out = tmp_path / "out.ctl"
    out.write_text(OLD_CONTROL)
    before = folder_state(tmp_path)
    # SIGINT arrives once the first piece of the new control is written.
    driver = ("import os, signal, sys, quolvert.__main__ as command\n"
              "real = os.write\n"
              "def write(file, data):\n"
              "    done = real(file, data[:4096])\n"
              "    if file > 2: os.kill(os.getpid(), signal.SIGINT)\n"
              "    return done\n"
              "command._files.os.write = write\n"
              "sys.exit(command.main(sys.argv[1:]))\n")
    result = subprocess.run([sys.executable, "-c", driver, str(random_rom),
                             "--write-control", str(out)], capture_output=True,
                            env=dict(os.environ, PYTHONPATH=str(PACKAGE)))
    assert (result.returncode, result.stdout, result.stderr.decode()) == (
        130, b"", f"{PREFIX}interrupted before the control file {out} was written;"
                  f" {out} is left as it was\n")
    assert folder_state(tmp_path) == before


def test_sigint_is_status_130_and_one_line(tmp_path, random_bytes):
    path = tmp_path / "big.bin"
    path.write_bytes(random_bytes * 20)
    with subprocess.Popen([sys.executable, "-m", "quolvert", str(path)],
                          env=dict(os.environ, PYTHONPATH=str(PACKAGE)),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE) as child:
        # Once it writes, the pipe that nobody reads holds it in a write.
        child.stdout.read(100)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=30)
    assert (child.returncode, err) == (130, f"{PREFIX}interrupted\n".encode())


def test_an_output_that_names_an_input_is_refused_before_any_write(tmp_path):
    rom = tmp_path / "rom.bin"
    rom.write_bytes((EXAMPLES / "blinker.bin").read_bytes())
    (tmp_path / "rom.hex").write_text(":0400000004100004E4\n:00000001FF\n")
    (tmp_path / "rom.ctl").write_text("l 0043 scan_keys\n")
    os.link(rom, tmp_path / "hard.bin")
    (tmp_path / "soft.ctl").symlink_to("rom.ctl")
    before = folder_state(tmp_path)
    for arguments, out, what, given in [
            (["rom.bin"], "rom.bin", "the input FILE", "rom.bin"),
            (["rom.bin"], "hard.bin", "the input FILE", "rom.bin"),
            (["rom.hex"], "rom.hex", "the input FILE", "rom.hex"),
            (["rom.bin", "--control", "rom.ctl"], "soft.ctl", "the control file", "rom.ctl"),
            (["rom.hex", "--control", "soft.ctl"], "./rom.ctl", "the control file", "soft.ctl"),
    ]:
        result = run(*arguments, "--write-control", out, cwd=tmp_path)
        assert (result.returncode, result.stdout, result.stderr.decode()) == (
            1, b"", f"{PREFIX}--write-control {out} is {what} {given}: it writes over no input\n")
    assert folder_state(tmp_path) == before


def readers(place):
    """Every file the command reads, or writes over, given place."""
    return [
        (["--traced", place + ".hex"], f"Couldn't read the Intel HEX file {place}.hex"),
        ([BLINKER, "--control", place], f"Couldn't read the control file {place}"),
        ([BLINKER, "--write-control", place], f"Couldn't write the control file {place}"),
    ]


def test_a_pipe_or_a_device_is_refused_at_once_everywhere(tmp_path, capsys, monkeypatch):
    monkeypatch.chdir(tmp_path)
    os.mkfifo("fifo")
    os.symlink("fifo", "fifo.hex")
    os.symlink("/dev/zero", "zero")
    os.symlink("/dev/zero", "zero.hex")
    os.mkdir("folder")
    os.mkdir("folder.hex")
    for place, reason in [("fifo", "not a regular file"), ("zero", "not a regular file"),
                          ("folder", "Is a directory")]:
        for arguments, message in readers(place):
            assert in_process(capsys, *arguments) == (1, f"{PREFIX}{message}: {reason}\n")
    # The raw FILE is the program's, and fails as it does: at once.
    assert in_process(capsys, "fifo") == (1, f"Couldn't seek to 0 in fifo: {os.strerror(errno.ESPIPE)}\n")
    assert in_process(capsys, "zero") == (1, f"{PREFIX}zero has no size to read up to: give --length\n")


@pytest.mark.parametrize("name, option, most, what", [
    ("big.hex", None, 16, "Intel HEX file"), ("big.ctl", "--control", 64, "control file")])
def test_a_file_over_its_limit_is_refused_before_it_is_read(tmp_path, capsys, name, option,
                                                            most, what):
    path = tmp_path / name
    with open(path, "wb") as file:
        file.truncate((most << 20) + 1)
    arguments = [str(path)] if option is None else [BLINKER, option, str(path)]
    assert in_process(capsys, *arguments) == (
        1, f"{PREFIX}Couldn't read the {what} {path}: over the limit of {most} MiB\n")
    # At the limit, it is read: as a control, NULs are no directive.
    with open(path, "wb") as file:
        file.truncate(most << 20)
    status, err = in_process(capsys, *arguments, seconds=60)
    assert status == 1 and err.startswith(f"{PREFIX}{path}, line 1: "), err


def test_a_trace_that_finds_no_code_says_why(tmp_path, blinker):
    high = tmp_path / "high.hex"
    high.write_text(":0408000004100004DC\n:00000001FF\n")
    result = run(str(high))
    assert result.returncode == 0
    result = run(str(high), "--traced")
    assert (result.returncode, result.stderr.decode()) == (
        0, f"{PREFIX}The trace found no code: it starts from the reset vector at $0000,"
           " outside the image, $0800-$0803. Give --origin the address of the file's first"
           " byte, or the code's entry points with --entry.\n")
    assert result.stdout.startswith(b"        .org $0800\n")
    covered = run(BLINKER, "--data", "0-$CF")
    assert (covered.returncode, covered.stderr.decode()) == (
        0, f"{PREFIX}The trace found no code: the data ranges cover where it starts."
           " Narrow them, or give the code's entry points with --entry.\n")
    # Code found from an entry or the control's, or at the vectors: no note.
    for arguments in (["--entry", "$0800"], ["--origin", "0"]):
        assert run(str(high), *arguments).stderr == b""
    control = tmp_path / "entry.ctl"
    control.write_text("c 0800\n")
    assert run(str(high), "--control", str(control)).stderr == b""
    assert run(BLINKER, "--traced").stderr == b""
    # An empty file has no code to find.
    empty = tmp_path / "empty.bin"
    empty.write_bytes(b"")
    assert run(str(empty), "--traced").stderr == b""
