#pragma once

#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Each chip's opcode map, written by hand from its instruction summary and
// never read from the core's lists, so that a row lost, moved or given the
// wrong cycles in a list fails against it. One character per first byte,
// a row of the map per high nibble:
//
//   .  begins no instruction: prints as .db
//   1  one byte, one cycle           2  one byte, two cycles
//   i  two bytes, two cycles, no change of flow (immediate data, port mask)
//   J  jmp    C  call    B  conditional jump     (two bytes, two cycles)
//   R  ret    I  retr, reti    P  jmpp @a         (one byte, two cycles)
//   m  movp a,@a    3  movp3 a,@a  (one byte, two cycles; read a page)
//   k  sel mb0      K  sel mb1     (one byte, one cycle; select a bank)

struct ChipSummary {
  quolvert_chip chip;
  const char* name;
  // Whether sel mb0/sel mb1 choose bit 11 of jmp and call.
  bool banked;
  const char* map[16];
};

// On the 8048 family one-byte instructions take one cycle, except in,
// outl, ins, movd, anld, orld, movx, movp, movp3, jmpp, ret and retr.
// The UPI-41 swaps the external bus and data memory for the data bus
// buffer: in a,dbb, out dbb,a, mov sts,a, en dma and en flags take one
// cycle; jobf and jnibf are conditional jumps. The 8021 has no
// interrupts, flags, bit tests, register or memory banks, external bus or
// data memory, and adds port 0 (in a,p0, outl p0,a, two cycles as in and
// outl). The 8022 adds back the interrupt controls and the T0 jumps, and
// its A/D converter: rad (two cycles, as in), sel an0/an1 (one), and reti.
// clang-format off
inline const ChipSummary ChipSummaries[] = {
    {QUOLVERT_CHIP_8048, "8048", true, {
        //0123456789ABCDEF
        "1.2iJ1.1222.2222",  // 0_
        "11BiC1B111111111",  // 1_
        "11.iJ1B111111111",  // 2_
        "11B.C1B1.22.2222",  // 3_
        "111iJ1B111111111",  // 4_
        "11BiC1B111111111",  // 5_
        "111.J1.111111111",  // 6_
        "11B.C1B111111111",  // 7_
        "22.RJ1B.iii.2222",  // 8_
        "22BIC1B1iii.2222",  // 9_
        "11.mJ1.111111111",  // A_
        "iiBPC1B.iiiiiiii",  // B_
        "....J1B111111111",  // C_
        "11BiC1.111111111",  // D_
        "...3JkB1BBBBBBBB",  // E_
        "11B.CKB111111111",  // F_
    }},
    {QUOLVERT_CHIP_UPI41, "upi41", false, {
        //0123456789ABCDEF
        "1.1iJ1.1.22.2222",  // 0_  out dbb,a; no ins
        "11BiC1B111111111",  // 1_
        "111iJ1B111111111",  // 2_  in a,dbb
        "11B.C1B1.22.2222",  // 3_
        "111iJ1B111111111",  // 4_
        "11BiC1B111111111",  // 5_
        "111.J1.111111111",  // 6_
        "11B.C.B111111111",  // 7_  no ent0 clk
        "...RJ1B..ii.2222",  // 8_  no movx, orl bus; jobf
        "1.BIC1B1.ii.2222",  // 9_  mov sts,a; no movx, anl bus
        "11.mJ1.111111111",  // A_
        "iiBPC1B.iiiiiiii",  // B_
        "....J1B111111111",  // C_
        "11BiC1B111111111",  // D_  jnibf
        "...3J1B1BBBBBBBB",  // E_  en dma
        "11B.C1B111111111",  // F_  en flags
    }},
    {QUOLVERT_CHIP_8021, "8021", false, {
        //0123456789ABCDEF
        "1..iJ..1222.2222",  // 0_
        "11.iC.B111111111",  // 1_
        "11.iJ..111111111",  // 2_
        "11..C..1.22.2222",  // 3_
        "111iJ1B111111111",  // 4_
        "11.iC1B111111111",  // 5_
        "111.J1.111111111",  // 6_
        "11..C..111111111",  // 7_
        "...RJ.......2222",  // 8_
        "2...C.B1....2222",  // 9_
        "11.mJ..111111111",  // A_
        "ii.PC...iiiiiiii",  // B_
        "....J.B.........",  // C_
        "11.iC...11111111",  // D_
        "....J.B1BBBBBBBB",  // E_
        "11..C.B111111111",  // F_
    }},
    {QUOLVERT_CHIP_8022, "8022", false, {
        //0123456789ABCDEF
        "1..iJ1.1222.2222",  // 0_
        "11.iC1B111111111",  // 1_
        "11.iJ1B111111111",  // 2_
        "11..C1B1.22.2222",  // 3_
        "111iJ1B111111111",  // 4_
        "11.iC1B111111111",  // 5_
        "111.J1.111111111",  // 6_
        "11..C..111111111",  // 7_
        "2..RJ1......2222",  // 8_  rad, sel an0
        "2..IC1B1....2222",  // 9_  reti, sel an1
        "11.mJ..111111111",  // A_
        "ii.PC...iiiiiiii",  // B_
        "....J.B.........",  // C_
        "11.iC...11111111",  // D_
        "....J.B1BBBBBBBB",  // E_
        "11..C.B111111111",  // F_
    }},
};
// clang-format on

inline const ChipSummary& SummaryOf(quolvert_chip chip) {
  for (const ChipSummary& summary : ChipSummaries)
    if (summary.chip == chip) return summary;
  std::abort();
}

inline char KindOf(const ChipSummary& summary, std::uint8_t first) {
  return summary.map[first >> 4][first & 0xF];
}

// The address that the chip's program counter reaches n bytes on from
// address: it counts in its low 11 bits, so the byte after $07FF is $0000
// of the same bank; the bits above are the origin's.
inline std::uint16_t AddressAfter(std::uint16_t address, unsigned n) {
  return static_cast<std::uint16_t>((address & 0xF800) |
                                    ((address + n) & 0x07FF));
}

// What a record of first (and second) at address holds beside its text.
struct ExpectedRecord {
  unsigned size, cycles, flow, flags;
  int bank;
  unsigned target;
};

inline ExpectedRecord ExpectedOf(const ChipSummary& summary,
                                 std::uint8_t first, std::uint8_t second,
                                 std::uint16_t address) {
  // A one-byte, one-cycle instruction that falls through. Data differs in
  // its flow; the summary gives it no cycles, so its cycles are not held.
  ExpectedRecord want{1, 1, QUOLVERT_FLOW_NEXT, 0, -1, 0};
  const unsigned field = (first & 0xE0u) << 3 | second;
  // The page where the program counter stands after the instruction.
  const unsigned pageAfter1 = AddressAfter(address, 1) & 0xFF00u;
  const unsigned pageAfter2 = AddressAfter(address, 2) & 0xFF00u;
  switch (KindOf(summary, first)) {
    case '.':
      want.flow = QUOLVERT_FLOW_DATA;
      break;
    case '1':
      break;
    case '2':
      want.cycles = 2;
      break;
    case 'i':
      want = {2, 2, QUOLVERT_FLOW_NEXT, 0, -1, 0};
      break;
    case 'J':
    case 'C':
      // To its own bank, bit 11 of its address, unless a sel mb selected
      // the other; bits 12-15 stay the address's.
      want = {2, 2,
              KindOf(summary, first) == 'J' ? unsigned{QUOLVERT_FLOW_JUMP}
                                            : unsigned{QUOLVERT_FLOW_CALL},
              summary.banked ? unsigned{QUOLVERT_INSN_BANKED} : 0u, -1,
              (address & 0xF800u) | field};
      break;
    case 'B':
      want = {2, 2, QUOLVERT_FLOW_BRANCH, 0, -1, pageAfter2 | second};
      break;
    case 'R':
      want = {1, 2, QUOLVERT_FLOW_RETURN, 0, -1, 0};
      break;
    case 'I':
      want = {1, 2, QUOLVERT_FLOW_RETURN_INTERRUPT, 0, -1, 0};
      break;
    case 'P':
      want = {1, 2, QUOLVERT_FLOW_INDIRECT, 0, -1, pageAfter1};
      break;
    case 'm':
      want = {1, 2, QUOLVERT_FLOW_NEXT, QUOLVERT_INSN_READS_PAGE, -1,
              pageAfter1};
      break;
    case '3':
      // Page 3 of the chip's 4 KiB: bits 8-11 of the counter become 0011.
      want = {1, 2, QUOLVERT_FLOW_NEXT, QUOLVERT_INSN_READS_PAGE, -1,
              (address & 0xF000u) | 0x0300u};
      break;
    case 'k':
    case 'K':
      want.bank = KindOf(summary, first) == 'K';
      break;
    default:
      std::abort();
  }
  return want;
}

// The lines of each chip that differ from the 8048's for the same bytes at
// $0300, as the chip's summary names them: a chip's own instruction, or
// nullptr where the chip has none and the byte prints as .db. %02X stands
// for the second byte.
struct LineChange {
  std::uint8_t first;
  const char* text;
};

// clang-format off
inline const LineChange Upi41Changes[] = {
    {0x02, "out  dbb,a"}, {0x22, "in   a,dbb"}, {0x90, "mov  sts,a"},
    {0x86, "jobf $03%02X"}, {0xD6, "jnibf $03%02X"},
    {0xE5, "en   dma"}, {0xF5, "en   flags"},
    {0x08, nullptr}, {0x75, nullptr}, {0x80, nullptr}, {0x81, nullptr},
    {0x91, nullptr}, {0x88, nullptr}, {0x98, nullptr},
};

// What the 8021 and the 8022 both lack.
inline const LineChange I8021And8022Lack[] = {
    {0x75, nullptr},
    {0xA5, nullptr}, {0xB5, nullptr}, {0xB6, nullptr}, {0x76, nullptr},
    {0x12, nullptr}, {0x32, nullptr}, {0x52, nullptr}, {0x72, nullptr},
    {0x92, nullptr}, {0xB2, nullptr}, {0xD2, nullptr}, {0xF2, nullptr},
    {0xC8, nullptr}, {0xC9, nullptr}, {0xCA, nullptr}, {0xCB, nullptr},
    {0xCC, nullptr}, {0xCD, nullptr}, {0xCE, nullptr}, {0xCF, nullptr},
    {0xC7, nullptr}, {0xD7, nullptr},
    {0xC5, nullptr}, {0xD5, nullptr}, {0xE5, nullptr}, {0xF5, nullptr},
    {0xE3, nullptr}, {0x81, nullptr}, {0x91, nullptr},
    {0x02, nullptr}, {0x88, nullptr}, {0x98, nullptr},
    {0x89, nullptr}, {0x8A, nullptr}, {0x99, nullptr}, {0x9A, nullptr},
    {0x86, nullptr},
};

inline const LineChange I8021Changes[] = {
    {0x08, "in   a,p0"}, {0x90, "outl p0,a"},
    {0x05, nullptr}, {0x15, nullptr}, {0x25, nullptr}, {0x35, nullptr},
    {0x93, nullptr}, {0x26, nullptr}, {0x36, nullptr},
    {0x85, nullptr}, {0x95, nullptr}, {0x80, nullptr},
};

inline const LineChange I8022Changes[] = {
    {0x08, "in   a,p0"}, {0x90, "outl p0,a"},
    {0x80, "rad"}, {0x93, "reti"}, {0x85, "sel  an0"}, {0x95, "sel  an1"},
};
// clang-format on

// The chip's line for first and second at $0300 where it differs from the
// 8048's, or "" where it does not.
inline std::string ChangedLine(quolvert_chip chip, std::uint8_t first,
                               std::uint8_t second) {
  const auto find = [&](const auto& changes) -> std::string {
    for (const LineChange& change : changes) {
      if (change.first != first) continue;
      char line[32];
      if (change.text == nullptr)
        std::snprintf(line, sizeof line, ".db   0x%02x", first);
      else
        std::snprintf(line, sizeof line, change.text, second);
      return line;
    }
    return "";
  };
  switch (chip) {
    case QUOLVERT_CHIP_UPI41:
      return find(Upi41Changes);
    case QUOLVERT_CHIP_8021:
      return find(I8021Changes) + find(I8021And8022Lack);
    case QUOLVERT_CHIP_8022:
      return find(I8022Changes) + find(I8021And8022Lack);
    default:
      return "";
  }
}
