"""quolvert.analyze against the C API's own answers on the same bytes.
Skipped while the library has no analysis."""

import ctypes
import gc
import threading

import pytest

import quolvert
from conftest import c_api, needs_analysis

pytestmark = needs_analysis


class CLabel(ctypes.Structure):
    _fields_ = [("pc", ctypes.c_size_t), ("address", ctypes.c_uint16),
                ("kinds", ctypes.c_uint16), ("ref_count", ctypes.c_uint32)]


class CTable(ctypes.Structure):
    _fields_ = [("pc", ctypes.c_size_t), ("page", ctypes.c_uint16), ("kind", ctypes.c_uint16)]


class CHints(ctypes.Structure):
    _fields_ = [("entries", ctypes.POINTER(ctypes.c_uint32)), ("entry_count", ctypes.c_size_t),
                ("data", ctypes.POINTER(ctypes.c_uint32 * 2)), ("data_count", ctypes.c_size_t)]


def c_analysis(code, chip, origin, entries, data):
    """Everything the C API tells of one analysis, read with its own calls."""
    c = c_api
    for name, result in [("quolvert_analysis_size", ctypes.c_size_t),
                         ("quolvert_analysis_label_count", ctypes.c_size_t),
                         ("quolvert_analysis_table_count", ctypes.c_size_t),
                         ("quolvert_analysis_refs", ctypes.c_ssize_t),
                         ("quolvert_annotate", ctypes.c_ssize_t)]:
        getattr(c, name).restype = result
    c.quolvert_analyze.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t,
                                   ctypes.c_uint32, ctypes.POINTER(CHints),
                                   ctypes.POINTER(ctypes.c_void_p)]
    for name in ("quolvert_analysis_size", "quolvert_analysis_label_count",
                 "quolvert_analysis_table_count", "quolvert_analysis_free"):
        getattr(c, name).argtypes = [ctypes.c_void_p]
    for name in ("quolvert_analysis_kind", "quolvert_analysis_banks"):
        getattr(c, name).argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    c.quolvert_analysis_label.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(CLabel)]
    c.quolvert_analysis_table.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(CTable)]
    c.quolvert_analysis_refs.argtypes = [ctypes.c_void_p, ctypes.c_size_t,
                                         ctypes.POINTER(ctypes.c_size_t), ctypes.c_size_t]
    c.quolvert_annotate.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t),
                                    ctypes.c_char_p, ctypes.c_size_t]
    entry_array = (ctypes.c_uint32 * max(len(entries), 1))(*entries)
    data_array = ((ctypes.c_uint32 * 2) * max(len(data), 1))(*data)
    hints = CHints(entry_array, len(entries), data_array, len(data))
    handle = ctypes.c_void_p()
    assert c.quolvert_analyze(chip, code, len(code), origin, ctypes.byref(hints),
                              ctypes.byref(handle)) == 0
    try:
        size = c.quolvert_analysis_size(handle)
        labels = []
        for index in range(c.quolvert_analysis_label_count(handle)):
            label = CLabel()
            assert c.quolvert_analysis_label(handle, index, ctypes.byref(label)) == 0
            refs = (ctypes.c_size_t * (label.ref_count + 1))()
            assert c.quolvert_analysis_refs(handle, index, refs, label.ref_count + 1) == label.ref_count
            labels.append((label.pc, label.address, label.kinds, tuple(refs[:label.ref_count])))
        tables = []
        for index in range(c.quolvert_analysis_table_count(handle)):
            table = CTable()
            assert c.quolvert_analysis_table(handle, index, ctypes.byref(table)) == 0
            tables.append((table.pc, table.page, table.kind))
        text, cursor, buffer = b"", ctypes.c_size_t(0), ctypes.create_string_buffer(256)
        while (written := c.quolvert_annotate(handle, ctypes.byref(cursor), buffer, 256)) > 0:
            text += buffer.raw[:written]
        assert written == 0
        return {"size": size,
                "kinds": [c.quolvert_analysis_kind(handle, pc) for pc in range(size)],
                "banks": [c.quolvert_analysis_banks(handle, pc) for pc in range(size)],
                "labels": labels, "tables": tables, "text": text.decode("ascii")}
    finally:
        c.quolvert_analysis_free(handle)


def package_analysis(found):
    return {"size": found.size,
            "kinds": [int(found.kind(pc)) for pc in range(found.size)],
            "banks": [sum(1 << bank for bank in found.banks(pc)) for pc in range(found.size)],
            "labels": [(label.pc, label.address, int(label.kinds), label.refs)
                       for label in found.labels],
            "tables": [(table.pc, table.page, int(table.kind)) for table in found.tables],
            "text": found.text()}


def cases(blinker, random_bytes):
    yield blinker, quolvert.Chip.I8048, 0, [], []
    yield blinker, quolvert.Chip.I8048, 0x400, [0x410, 0x4A0], [(0x420, 0x42F)]
    yield random_bytes[:8192], quolvert.Chip.I8048, 0, [0x100, 0x1000], [(0x200, 0x2FF)]
    for chip in quolvert.Chip:
        yield random_bytes[:3000], chip, 0x800, [0x900], []
    yield b"", quolvert.Chip.I8048, 0, [], []


def test_the_package_tells_what_the_c_api_tells(blinker, random_bytes):
    for code, chip, origin, entries, data in cases(blinker, random_bytes):
        with quolvert.analyze(code, chip=chip, origin=origin, entries=entries,
                              data=data) as found:
            assert package_analysis(found) == c_analysis(code, chip, origin, entries, data)


def test_blinker_is_traced_from_its_vectors(blinker):
    found = quolvert.analyze(blinker)
    assert found.kind(0) == quolvert.ByteKind.CODE
    assert found.kind(1) == quolvert.ByteKind.OPERAND
    assert found.labels[0].pc == 0 and quolvert.LabelKind.RESET in found.labels[0].kinds
    assert found.text().endswith("\n")


def test_every_buffer_and_the_copy_the_analysis_keeps(blinker):
    data = bytearray(blinker)
    found = quolvert.analyze(memoryview(data))
    data[:] = bytes(len(data))  # not exported any more, and not read again
    assert found.text() == quolvert.analyze(blinker).text()


def test_the_analysis_is_freed(monkeypatch, blinker):
    freed = []
    found = quolvert.analyze(blinker)
    free = found._c["quolvert_analysis_free"]
    monkeypatch.setitem(found._c, "quolvert_analysis_free",
                        lambda handle: (freed.append(handle), free(handle)))
    with found._open() as handle:
        pass
    del found
    gc.collect()
    assert freed == [handle]


def test_rows_are_the_annotated_listing_and_say_where_their_parts_stand(blinker, random_bytes):
    for code in (blinker, random_bytes[:5000]):
        with quolvert.analyze(code, origin=0x7C1) as found:
            rows = list(found.rows())
            assert len(rows) == found.row_count()
            assert "".join(row.text + "\n" for row in rows) == found.text()
            for index, row in enumerate(rows):
                if row.kind in (quolvert.RowKind.CODE, quolvert.RowKind.DATA):
                    assert all(found.row_of(pc) == index for pc in range(row.pc, row.pc + row.size))
                for span in row.spans:
                    part = row.text[span.start:span.end]
                    if span.kind == quolvert.SpanKind.LABEL:
                        assert row.text.startswith(part + ":") and span.pc == row.pc
                    elif span.kind == quolvert.SpanKind.COMMENT:
                        assert part.startswith("; ") and span.end == len(row.text)
                    elif span.kind == quolvert.SpanKind.TARGET:
                        assert rows[found.row_of(span.pc)].pc == span.pc
                assert (row.instruction is not None) == (row.kind == quolvert.RowKind.CODE)
            assert list(found.rows(5, 3)) == rows[5:8]


def test_a_code_rows_instruction_goes_where_the_trace_found_it(blinker):
    with quolvert.analyze(blinker) as found:
        row = next(found.rows(found.row_of(0x29), 1))
        assert row.text.startswith("L0029:  call L0043")
        assert (row.instruction.text, row.instruction.target) == ("call $0043", 0x43)
        target = next(span for span in row.spans if span.kind == quolvert.SpanKind.TARGET)
        assert (row.text[target.start:target.end], target.pc) == ("L0043", 0x43)
        assert row.banks == frozenset({0})


def test_close_waits_for_a_call_in_flight(monkeypatch, blinker):
    # A call that stays inside the library until told to go on, as a long
    # one does; ctypes lets go of the GIL there, so close() runs meanwhile.
    found = quolvert.analyze(blinker)
    events, inside, go_on = [], threading.Event(), threading.Event()
    annotate, free = found._c["quolvert_annotate"], found._c["quolvert_analysis_free"]

    def long_annotate(handle, *arguments):
        inside.set()
        go_on.wait(30)
        if "freed" in events:
            events.append("read after free")
            return 0
        events.append("call done")
        return annotate(handle, *arguments)

    monkeypatch.setitem(found._c, "quolvert_annotate", long_annotate)
    monkeypatch.setitem(found._c, "quolvert_analysis_free",
                        lambda handle: (events.append("freed"), free(handle)))
    outcome = []

    def read():
        try:
            outcome.append(found.text())
        except ValueError as error:
            outcome.append(error)

    reader = threading.Thread(target=read)
    reader.start()
    assert inside.wait(30)
    closer = threading.Thread(target=found.close)
    closer.start()
    closer.join(0.5)
    # close() waits for the call, and a call that starts now is refused.
    assert closer.is_alive() and events == []
    with pytest.raises(ValueError, match="the analysis is closed"):
        found.kind(0)
    go_on.set()
    reader.join(30)
    closer.join(30)
    assert events == ["call done", "freed"]
    # The listing's next piece came after the close.
    assert len(outcome) == 1 and str(outcome[0]) == "the analysis is closed"


def test_labels_are_named_as_their_rows_show_and_found_by_name(blinker):
    with quolvert.analyze(blinker, control="l 0043 scan_keys\n") as found:
        labels = found.labels
        shown = {}
        for row in found.rows():
            for span in row.spans:
                if span.kind == quolvert.SpanKind.LABEL:
                    shown[span.pc] = row.text[span.start:span.end]
        assert shown and all(label.name == shown[label.pc]
                             for label in labels if label.pc in shown)
        assert found.find_label("SCAN_KEYS").address == 0x43
        assert found.find_label("l0029").name == "L0029"
        assert found.find_label("L0043") is None
        assert found.find_label("nothing") is None
