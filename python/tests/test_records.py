"""quolvert.disasm: one record per line of the listing, and the fields that
the chip's instruction summary gives."""

import pytest

import quolvert
from quolvert import Chip, Flow


def test_one_record_per_line_in_order(blinker, random_bytes):
    for data in (blinker, random_bytes, random_bytes[:4097], b""):
        records = list(quolvert.disasm(data))
        assert [record.text for record in records] == quolvert.listing(data).splitlines()
        pc = 0
        for record in records:
            assert record.pc == pc and record.address == pc % 65536
            second = data[pc + 1:pc + 2] or (data[0:1] if len(data) == 65536 else b"\0")
            assert record.bytes == (data[pc:pc + 1] + second)[:record.size]
            assert record.text.startswith(record.mnemonic)
            assert record.text.endswith(record.operands)
            pc += record.size
        assert pc >= len(data) and pc - len(data) <= 1


def test_stretches_of_records_join_up(random_bytes):
    # More than one batch of 4096 records, at an origin.
    records = list(quolvert.disasm(random_bytes, origin=0x1234))
    assert len(records) > 3 * 4096
    assert [r.address for r in records] == [(0x1234 + r.pc) % 65536 for r in records]


# Written from the 8048 family's instruction summary: bytes, address, then
# size, cycles, mnemonic, operands, text, flow, target, banked, reads_page, bank.
CASES_8048 = [
    (b"\x04\x10", 0x000, 2, 2, "jmp", "$0010", "jmp  $0010", Flow.JUMP, 0x010, True, False, None),
    (b"\x34\x56", 0x100, 2, 2, "call", "$0156", "call $0156", Flow.CALL, 0x156, True, False, None),
    (b"\x96\x40", 0x1FF, 2, 2, "jnz", "$0140", "jnz  $0140", Flow.BRANCH, 0x240, False, False, None),
    (b"\xc6\x07", 0x234, 2, 2, "jz", "$0207", "jz   $0207", Flow.BRANCH, 0x207, False, False, None),
    (b"\x83", 0x000, 1, 2, "ret", "", "ret", Flow.RETURN, None, False, False, None),
    (b"\x93", 0x000, 1, 2, "retr", "", "retr", Flow.RETURN_INTERRUPT, None, False, False, None),
    (b"\xb3", 0x2FF, 1, 2, "jmpp", "@a", "jmpp @a", Flow.INDIRECT, 0x300, False, False, None),
    (b"\xa3", 0x123, 1, 2, "movp", "a,@a", "movp a,@a", Flow.NEXT, 0x100, False, True, None),
    (b"\xe3", 0x123, 1, 2, "movp3", "a,@a", "movp3 a,@a", Flow.NEXT, 0x300, False, True, None),
    (b"\xe5", 0x000, 1, 1, "sel", "mb0", "sel  mb0", Flow.NEXT, None, False, False, 0),
    (b"\xf5", 0x000, 1, 1, "sel", "mb1", "sel  mb1", Flow.NEXT, None, False, False, 1),
    (b"\x23\x3f", 0x000, 2, 2, "mov", "a,#$3F", "mov  a,#$3F", Flow.NEXT, None, False, False, None),
    (b"\xf8", 0x000, 1, 1, "mov", "a,r0", "mov  a,r0", Flow.NEXT, None, False, False, None),
    (b"\x06", 0x000, 1, 1, ".db", "0x06", ".db   0x06", Flow.DATA, None, False, False, None),
]


@pytest.mark.parametrize("case", CASES_8048, ids=lambda case: case[6])
def test_8048_records(case):
    code, where, *fields = case
    record = next(quolvert.disasm(code, origin=where))
    assert (record.address, record.bytes) == (where, code)
    assert [record.size, record.cycles, record.mnemonic, record.operands, record.text,
            record.flow, record.target, record.banked, record.reads_page,
            record.bank] == fields


def test_upi41_has_no_memory_banks():
    # The UPI-41 has no sel mb0/mb1: jmp takes the field as it is.
    record = next(quolvert.disasm(b"\x04\x10", chip=Chip.UPI41))
    assert (record.flow, record.target, record.banked) == (Flow.JUMP, 0x010, False)


def test_flow_is_the_c_enum():
    assert [(flow.name, flow.value) for flow in Flow] == [
        ("NEXT", 0), ("JUMP", 1), ("BRANCH", 2), ("CALL", 3), ("RETURN", 4),
        ("RETURN_INTERRUPT", 5), ("INDIRECT", 6), ("DATA", 7)]
