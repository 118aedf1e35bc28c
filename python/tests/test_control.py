"""Control files and Intel HEX through the package and python3 -m quolvert:
names, comments and formats in the annotated listing, the control written
back, and every bad file's one line."""

import os
import subprocess
import sys
import threading
import time

import pytest

import quolvert
from conftest import EXAMPLES, PACKAGE, needs_analysis

pytestmark = needs_analysis

BLINKER_CONTROL = (
    "Label 0x0043 scan_keys\n"
    "# 0043 Scan the keypad.\n"
    "! 0045 four rows\n"
    "l 0089 segments\n"
    "b 0089-00A7\n"
    "t 00B8-00BB\n")


def intel_hex(data, origin, per_line=16):
    """Intel HEX of data from origin, written here from the format."""
    lines = []
    for at in range(0, len(data), per_line):
        chunk = data[at:at + per_line]
        address = origin + at
        record = bytes([len(chunk), address >> 8, address & 0xFF, 0]) + chunk
        lines.append(":" + record.hex().upper() + f"{-sum(record) & 0xFF:02X}")
    lines.append(":00000001FF")
    return "\r\n".join(lines) + "\r\n"


def run(*arguments, **kwargs):
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE))
    return subprocess.run([sys.executable, "-m", "quolvert", *arguments],
                          capture_output=True, env=environment, **kwargs)


def test_a_control_names_comments_and_formats_the_listing(blinker):
    with quolvert.analyze(blinker, control=BLINKER_CONTROL) as found:
        text = found.text()
    assert "\nL0029:  call scan_keys       ; 0029  14 43" in text
    assert "\n; Scan the keypad.\nscan_keys: mov  r3,#$4" in text
    assert "; 0045  BC FE   four rows\n" in text
    assert "\nsegments: .db $FA,$E3" in text
    assert '; 00B8   "IA\\xD3U"\n' in text
    # A Control made once serves more than one analysis.
    with quolvert.Control(BLINKER_CONTROL) as control:
        for origin in (0, 0):
            with quolvert.analyze(blinker, control=control, origin=origin) as found:
                assert found.text() == text
                row = next(found.rows(found.row_of(0x43), 1))
                assert row.text[row.spans[0].start:row.spans[0].end] == "scan_keys"


def test_rows_carry_the_controls_comments_and_formats(blinker):
    control = BLINKER_CONTROL + "# 0010 d\u00e9part\n! 0012 \u2192 the port\n"
    with quolvert.analyze(blinker, control=control) as found:
        rows, text = list(found.rows()), found.text()
    assert [row.text + "\n" for row in rows] == text.splitlines(keepends=True)
    remarks = [row.text[span.start:span.end] for row in rows for span in row.spans
               if span.kind == quolvert.SpanKind.REMARK]
    assert "d\u00e9part" in remarks and "\u2192 the port" in remarks
    lines = [row for row in rows if row.kind == quolvert.RowKind.COMMENT]
    assert "; d\u00e9part" in [row.text for row in lines]
    formats = {row.address: row.format for row in rows if row.kind == quolvert.RowKind.DATA}
    assert formats[0x00B8] == quolvert.Format.TEXT
    assert formats[0x0089] == quolvert.Format.BYTES


def test_the_control_written_back_gives_the_same_listing(blinker):
    with quolvert.analyze(blinker, control=BLINKER_CONTROL) as found:
        written, text = found.control(), found.text()
    # The user's own lines first, as given, then what the trace found.
    assert written.startswith(BLINKER_CONTROL + "; found by quolvert, not given\n")
    assert written.endswith("\n; end of what quolvert found\n")
    with quolvert.analyze(blinker, control=written) as again:
        assert again.text() == text


def test_a_control_gives_back_its_directives():
    control = quolvert.Control("! 20 ends here\nl 43 Scan_Keys\nw 30\n# 20 caf\u00e9\nc 43\n")
    with control:
        assert control.directives() == [
            ("c", 0x43, 0x43, ""), ("w", 0x30, 0x31, ""), ("l", 0x43, 0x43, "Scan_Keys"),
            ("#", 0x20, 0x20, "caf\u00e9"), ("!", 0x20, 0x20, "ends here")]
        assert isinstance(control.directives()[0], quolvert.Directive)


@pytest.mark.parametrize("text, line, fault", [
    ("c 0010\nq 0010\x01\n", 2, "control character"),
    ("# 0010 " + "t" * 129 + "\n", 1, "a comment over 128"),
    ("c 0010\n;" + " " * 1024 + "\n", 2, "over 1024 characters"),
])
def test_a_faulty_control_names_its_line(blinker, text, line, fault):
    with pytest.raises(quolvert.FileError) as raised:
        quolvert.analyze(blinker, control=text)
    assert raised.value.line == line
    assert str(raised.value).startswith(f"line {line}: ")
    assert fault in str(raised.value)


def test_intel_hex_reads_back_to_its_bytes(blinker):
    assert quolvert.read_ihex(intel_hex(blinker, 0x0400)) == (blinker, 0x0400)
    # A gap reads as an erased EPROM does.
    gapped = intel_hex(b"\x01\x02", 0x10) + intel_hex(b"\x03", 0x14)
    assert quolvert.read_ihex(gapped.replace(":00000001FF\r\n", "", 1)) == (
        b"\x01\x02\xff\xff\x03", 0x10)
    with pytest.raises(quolvert.FileError) as raised:
        quolvert.read_ihex(":0100000004FA\n:00000001FF\n")
    assert raised.value.line == 1 and "checksum" in str(raised.value)


def test_the_command_takes_control_files_and_intel_hex(tmp_path, blinker):
    control = tmp_path / "blinker.ctl"
    control.write_text(BLINKER_CONTROL)
    out = tmp_path / "out.ctl"
    listed = run(str(EXAMPLES / "blinker.bin"), "--control", str(control),
                 "--write-control", str(out))
    assert listed.returncode == 0 and listed.stderr == b""
    assert b"\nL0029:  call scan_keys" in listed.stdout
    assert out.read_text().startswith(BLINKER_CONTROL)

    for name in ("blinker.hex", "BLINKER.IHX"):
        path = tmp_path / name
        path.write_text(intel_hex(blinker, 0))
        assert run(str(path)).stdout == (EXAMPLES / "blinker.lst").read_bytes()
    at_0400 = tmp_path / "high.hex"
    at_0400.write_text(intel_hex(blinker, 0x0400))
    traced = run(str(at_0400), "--traced")
    assert traced.stdout.startswith(b"        .org $0400\n")
    assert run(str(at_0400), "--traced", "--origin", "0").stdout.startswith(
        b"        .org $0000\n")


def test_the_command_lists_a_controls_symbols_and_defines_them(tmp_path):
    control = tmp_path / "blinker.ctl"
    own = ("s 3F display\n"
           "S 0x0F low_nibble\n"
           "x 0066 led_on\n"     # the immediate's own byte, as d48 reads it
           "y 0068 led_off\n"    # the instruction's first byte
           "r 4 row_bit\n")
    control.write_text(own)
    out = tmp_path / "out.ctl"
    listed = run(str(EXAMPLES / "blinker.bin"), "--traced", "--control", str(control),
                 "--write-control", str(out))
    assert listed.returncode == 0 and listed.stderr == b""
    text = listed.stdout.decode()
    for line in ("        mov  r0,#display     ; 0019  B8 3F\n",
                 "        anl  a,#low_nibble   ; 003A  53 0F\n",
                 "        mov  r4,#$FE         ; 0045  BC FE\n",
                 "        orl  p1,#led_on      ; 0065  89 80\n",
                 "L0068:  anl  p1,#led_off     ; 0068  99 7F   branched to from $0063\n"):
        assert line in text
    assert text.endswith("        .org $000F\nlow_nibble:\n"
                         "        .org $003F\ndisplay:\n"
                         "        .org $0080\nled_on:\n"
                         "        .org $007F\nled_off:\n"
                         "        .end\n")
    assert out.read_text().startswith(own)
    with quolvert.analyze((EXAMPLES / "blinker.bin").read_bytes(), control=own) as found:
        rows = list(found.rows())
    named = [row.text[span.start:span.end] for row in rows for span in row.spans
             if span.kind == quolvert.SpanKind.SYMBOL]
    assert named.count("low_nibble") == 5 and named[-4:] == [
        "low_nibble", "display", "led_on", "led_off"]
    assert [row.kind for row in rows[-3:]] == [
        quolvert.RowKind.ORG, quolvert.RowKind.SYMBOL, quolvert.RowKind.END]


def test_a_control_warns_where_it_reads_as_d48_guesses():
    with quolvert.Control("c 10\nq 5\n! die\nb 2-5\nt 4-6\n") as control:
        assert [(w.line, w.code) for w in control.warnings()] == [(2, 1), (3, 4), (5, 9)]
        assert control.warnings()[0].text.startswith("no directive has that letter")
        assert isinstance(control.warnings()[0], quolvert.FileWarning)
    with quolvert.Control("c 10\n") as control:
        assert control.warnings() == []


def test_the_command_prints_warnings_and_goes_on(tmp_path, blinker):
    control = tmp_path / "loose.ctl"
    control.write_text("l 0043 scan_keys the keypad\nq\n")
    listed = run(str(EXAMPLES / "blinker.bin"), "--control", str(control))
    assert listed.returncode == 0
    assert b"\nL0029:  call scan_keys" in listed.stdout
    assert listed.stderr.decode().splitlines() == [
        f"python3 -m quolvert: {control}:1: warning: words follow the directive's last"
        " field: they are passed over",
        f"python3 -m quolvert: {control}:2: warning: no directive has that letter: the"
        " line is passed over"]
    far = tmp_path / "far.ctl"
    far.write_text("l 4000 far_away\n")
    listed = run(str(EXAMPLES / "blinker.bin"), "--control", str(far), "--entry", "0x5000")
    assert listed.returncode == 0
    assert listed.stderr.decode().splitlines() == [
        f"python3 -m quolvert: {far}:1: warning: the address is outside the bytes:"
        " the directive is kept and written back",
        "python3 -m quolvert: warning: an --entry or --data: the address is outside"
        " the bytes: the directive is kept and written back"]
    unended = tmp_path / "asmx.hex"
    unended.write_text(intel_hex(blinker, 0).replace(":00000001FF\r\n", ""))
    listed = run(str(unended))
    assert listed.returncode == 0
    assert listed.stdout == (EXAMPLES / "blinker.lst").read_bytes()
    assert listed.stderr.decode() == (
        f"python3 -m quolvert: {unended}:{len(blinker) // 16 + 1}: warning: the Intel HEX"
        " has no end record: it is read to its end\n")


@pytest.mark.parametrize("contents, option, message", [
    ("l 0043 x\x01\n", "--control", "bad.ctl, line 1: a name is over 48 characters"),
    (":0100000004FA\n:00000001FF\n", None, "bad.hex, line 1: "),
])
def test_a_bad_file_is_one_line_with_status_1(tmp_path, contents, option, message):
    if option is None:
        path = tmp_path / "bad.hex"
        path.write_text(contents)
        result = run(str(path))
    else:
        path = tmp_path / "bad.ctl"
        path.write_text(contents)
        result = run(str(EXAMPLES / "blinker.bin"), option, str(path))
    assert result.returncode == 1 and result.stdout == b""
    lines = result.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith("python3 -m quolvert: ")
    assert message in lines[0], lines[0]
    missing = run(str(EXAMPLES / "blinker.bin"), "--control", str(tmp_path / "none.ctl"))
    assert missing.returncode == 1
    assert missing.stderr.decode() == ("python3 -m quolvert: Couldn't read the control file"
                                       f" {tmp_path / 'none.ctl'}: No such file or directory\n")


def test_wrong_types_and_characters_are_named():
    for call in (quolvert.Control, quolvert.read_ihex):
        for wrong in (12, None, [b"l 0043 x\n"]):
            with pytest.raises(TypeError, match=f"str or bytes, not {type(wrong).__name__}"):
                call(wrong)
    # A character that is no ASCII stands in a record, as a byte would.
    for text in (":00000001FF\n:01000000é0\n", "\u20ac\n:00000001FF\n"):
        line = text.index("\u20ac" if "\u20ac" in text else "é")
        with pytest.raises(quolvert.FileError) as raised:
            quolvert.read_ihex(text)
        assert raised.value.line == text.count("\n", 0, line) + 1
        assert str(raised.value).startswith(f"line {raised.value.line}: ")


def test_closing_a_control_waits_for_the_analyses_in_flight(monkeypatch, random_bytes):
    # Many comments make each analysis long enough to be in flight at the
    # close; under AddressSanitizer a control freed under one is a report.
    text = "".join(f"# {address:04X} a note\n" for address in range(0, 0x10000, 2))
    control = quolvert.Control(text)
    ended, refused, calling = [], [], threading.Event()
    functions = quolvert._library.files()
    call = functions["quolvert_analyze_control"]

    def timed(*arguments):
        result = call(*arguments)
        ended.append(time.monotonic())
        return result

    monkeypatch.setitem(functions, "quolvert_analyze_control", timed)

    def analyses():
        while True:
            calling.set()
            try:
                quolvert.analyze(random_bytes[:60_000], control=control).close()
            except ValueError as error:
                refused.append(str(error))
                return

    worker = threading.Thread(target=analyses)
    worker.start()
    calling.wait()
    time.sleep(0.05)
    control.close()
    closed = time.monotonic()
    worker.join()
    assert ended and all(at <= closed for at in ended)
    assert refused == ["the control is closed"]


def test_comment_lines_past_what_a_row_holds_are_counted(blinker):
    # A two-byte instruction's row takes the lines of both its addresses.
    text = "".join(f"# 0000 line {i}\n" for i in range(65_000)) + "# 0001 and one\n" * 540
    with quolvert.analyze(blinker, control=text) as found:
        lines = found.text().splitlines()
    assert lines[65_536:65_538] == [
        "; and 5 more comment lines, past the 65,535 listed for one row",
        "L0000:  jmp  L0010           ; 0000  04 10   reset"]
    assert lines[65_535] == "; and one" and lines[1] == "; line 0"
