#pragma once

#include <quolvert/quolvert.h>

#include <cstdint>

#include "notation.h"

// The instruction set of the MCS-48 family as data: one row per instruction
// form, with its bits, the text it prints as, the facts of the chips'
// instruction summaries, the chips that have it, and what it does to A and
// the registers, which the trace follows to find tables. Every chip's list is
// these rows filtered by chip, and the program's list is the 8048's rows in
// the order they stand here. Everything the core prints or traces for an
// instruction comes from this table; no other file of the core names one.
//
// To change it, edit its rows and run the dev workflow. The build checks
// the rest: a bad parse string or format, a first byte that two rows of a
// chip match, or a fact that does not fit its row (a flow for a format
// without its target, one-byte cycles for a two-byte row) fails the
// compile. What holds the table to the chips has to follow by hand, on
// purpose: the unit tests' maps written from each chip's summary, the
// program's list written out in tests/unit/program_list_test.cpp, and the
// golden outputs with examples/blinker.lst.
//
// Choices where public sources differ:
// - UPI-41: jnibf is printed with one blank, as movp3 is, so that its
//   operand starts in the seventh column rather than running into the
//   mnemonic. in a,dbb, out dbb,a, mov sts,a, en dma and en flags take one
//   cycle, as Intel's UPI-41A summary gives them; the 8042's in a,p1 and
//   outl p1,a keep the 8048's two.
// - 8022: rad, which reads the converter's result, takes two cycles, as in
//   moves data over the port bus; reti, its return from an interrupt, takes
//   two, as retr does.

namespace quolvert::detail {

// What an instruction does to the flow of control: the C API's values.
enum class Flow : std::uint8_t {
  Next = QUOLVERT_FLOW_NEXT,
  Jump = QUOLVERT_FLOW_JUMP,
  Branch = QUOLVERT_FLOW_BRANCH,
  Call = QUOLVERT_FLOW_CALL,
  Return = QUOLVERT_FLOW_RETURN,
  ReturnInterrupt = QUOLVERT_FLOW_RETURN_INTERRUPT,
  Indirect = QUOLVERT_FLOW_INDIRECT,
};

// What an instruction does beyond its flow.
enum class Effect : std::uint8_t {
  None,
  SelectsBank0,       // sel mb0
  SelectsBank1,       // sel mb1
  ReadsPage,          // movp: the page of the byte after it
  ReadsPage3,         // movp3: page 3
  IfCarry,            // a conditional jump taken where C is set: jc
  IfNoCarry,          // and where it is clear: jnc
  SelectsRegisters0,  // sel rb0: r0-r7 are RAM $00-$07
  SelectsRegisters1,  // sel rb1: r0-r7 are RAM $18-$1F
};

// What an instruction does to A, as far as the trace follows it: the
// operand is the immediate byte or the register of the row's field.
enum class OnA : std::uint8_t {
  Kept,           // A stays as it was
  Immediate,      // mov a,#d
  Register,       // mov a,rN
  Exchanged,      // xch a,rN: A and rN swap
  Zero,           // clr a
  PlusImmediate,  // add a,#d, which sets C where it carries
  AndImmediate,   // anl a,#d
  OrImmediate,    // orl a,#d
  XorImmediate,   // xrl a,#d
  PlusOne,        // inc a
  MinusOne,       // dec a
  FromMemory,     // mov a,@rN: the byte of the RAM cell that r0/r1 points to
  Other,          // A from elsewhere or computed: a port, memory, C, a rotation
};

// What an instruction does to the registers r0-r7 of the selected bank.
enum class OnRegisters : std::uint8_t {
  Untouched,
  SetImmediate,     // mov rN,#d
  SetFromA,         // mov rN,a
  SwappedWithA,     // xch a,rN
  Incremented,      // inc rN
  Decremented,      // dec rN, djnz rN
  ByAddress,        // a write through @r0/@r1, which may land on any of them
  StoresImmediate,  // mov @rN,#d: d written through r0/r1, as ByAddress
  StoresA,          // mov @rN,a: A written through r0/r1, as ByAddress
  BankSwitched,     // sel rb0/rb1, mov psw,a, retr: another bank's registers
};

// The chips that have a row, a bit for each C API chip number.
enum ChipSet : std::uint8_t {
  C48 = 1u << QUOLVERT_CHIP_8048,   // the 8048 family: the program's
  C41 = 1u << QUOLVERT_CHIP_UPI41,  // the UPI-41A and 8042
  C21 = 1u << QUOLVERT_CHIP_8021,
  C22 = 1u << QUOLVERT_CHIP_8022,
};
constexpr ChipSet operator|(ChipSet a, ChipSet b) {
  return static_cast<ChipSet>(static_cast<unsigned>(a) | b);
}

// One instruction form: its bits, its text, its machine cycles and flow
// from the chips' summaries, the chips that have it, and what it does to
// A and the registers.
struct OpRow {
  OpDef def;
  std::uint8_t cycles;
  Flow flow;
  ChipSet chips;
  OnA a;
  OnRegisters registers;
  Effect effect = Effect::None;
};

namespace rows {
using enum Flow;
using enum Effect;
using enum OnA;
using enum OnRegisters;
inline constexpr ChipSet All = C48 | C41 | C21 | C22;

// clang-format off
inline constexpr OpRow InstructionSet[] = {
//   pattern                text              cycles flow             chips           a              registers
    {{"00000011dddddddd",  "add  a,#$%X"},   2, Next,            All,                 PlusImmediate, Untouched},
    {{"01101rrr",          "add  a,%R"},     1, Next,            All,                 Other,         Untouched},
    {{"0110000r",          "add  a,@%R"},    1, Next,            All,                 Other,         Untouched},
    {{"00010011dddddddd",  "addc a,#$%X"},   2, Next,            All,                 Other,         Untouched},
    {{"01111rrr",          "addc a,%R"},     1, Next,            All,                 Other,         Untouched},
    {{"0111000r",          "addc a,@%R"},    1, Next,            All,                 Other,         Untouched},
    {{"01010011dddddddd",  "anl  a,#$%X"},   2, Next,            All,                 AndImmediate,  Untouched},
    {{"01011rrr",          "anl  a,%R"},     1, Next,            All,                 Other,         Untouched},
    {{"0101000r",          "anl  a,@%R"},    1, Next,            All,                 Other,         Untouched},
    {{"10011000dddddddd",  "anl  bus,#$%X"}, 2, Next,            C48,                 Kept,          Untouched},
    {{"10011001dddddddd",  "anl  p1,#$%X"},  2, Next,            C48 | C41,           Kept,          Untouched},
    {{"10011010dddddddd",  "anl  p2,#$%X"},  2, Next,            C48 | C41,           Kept,          Untouched},
    {{"100111pp",          "anld %P,a"},     2, Next,            All,                 Kept,          Untouched},
    {{"aaa10100aaaaaaaa",  "call %A"},       2, Call,            All,                 Kept,          Untouched},
    {{"00100111",          "clr  a"},        1, Next,            All,                 Zero,          Untouched},
    {{"10010111",          "clr  c"},        1, Next,            All,                 Kept,          Untouched},
    {{"10100101",          "clr  f1"},       1, Next,            C48 | C41,           Kept,          Untouched},
    {{"10000101",          "clr  f0"},       1, Next,            C48 | C41,           Kept,          Untouched},
    {{"10000101",          "sel  an0"},      1, Next,                        C22,     Kept,          Untouched},
    {{"00110111",          "cpl  a"},        1, Next,            All,                 Other,         Untouched},
    {{"10100111",          "cpl  c"},        1, Next,            All,                 Kept,          Untouched},
    {{"10010101",          "cpl  f0"},       1, Next,            C48 | C41,           Kept,          Untouched},
    {{"10010101",          "sel  an1"},      1, Next,                        C22,     Kept,          Untouched},
    {{"10110101",          "cpl  f1"},       1, Next,            C48 | C41,           Kept,          Untouched},
    {{"01010111",          "da   a"},        1, Next,            All,                 Other,         Untouched},
    {{"00000111",          "dec  a"},        1, Next,            All,                 MinusOne,      Untouched},
    {{"11001rrr",          "dec  %R"},       1, Next,            C48 | C41,           Kept,          Decremented},
    {{"00010101",          "dis  i"},        1, Next,            C48 | C41 | C22,     Kept,          Untouched},
    {{"00110101",          "dis  tcnti"},    1, Next,            C48 | C41 | C22,     Kept,          Untouched},
    {{"11101rrraaaaaaaa",  "djnz %R,%J"},    2, Branch,          All,                 Kept,          Decremented},
    {{"00000101",          "en   i"},        1, Next,            C48 | C41 | C22,     Kept,          Untouched},
    {{"00100101",          "en   tcnti"},    1, Next,            C48 | C41 | C22,     Kept,          Untouched},
    {{"01110101",          "ent0 clk"},      1, Next,            C48,                 Kept,          Untouched},
    {{"00001001",          "in   a,p1"},     2, Next,            All,                 Other,         Untouched},
    {{"00001010",          "in   a,p2"},     2, Next,            All,                 Other,         Untouched},
    {{"00100010",          "in   a,dbb"},    1, Next,                  C41,           Other,         Untouched},
    {{"00010111",          "inc  a"},        1, Next,            All,                 PlusOne,       Untouched},
    {{"00011rrr",          "inc  %R"},       1, Next,            All,                 Kept,          Incremented},
    {{"0001000r",          "inc  @%R"},      1, Next,            All,                 Kept,          ByAddress},
    {{"00001000",          "ins  a,bus"},    2, Next,            C48,                 Other,         Untouched},
    {{"00001000",          "in   a,p0"},     2, Next,                  C21 | C22,     Other,         Untouched},
    {{"0001 0110aaaaaaaa", "jtf  %J"},       2, Branch,          All,                 Kept,          Untouched},
    {{"0010 0110aaaaaaaa", "jnt0 %J"},       2, Branch,          C48 | C41 | C22,     Kept,          Untouched},
    {{"0011 0110aaaaaaaa", "jt0  %J"},       2, Branch,          C48 | C41 | C22,     Kept,          Untouched},
    {{"0100 0110aaaaaaaa", "jnt1 %J"},       2, Branch,          All,                 Kept,          Untouched},
    {{"0101 0110aaaaaaaa", "jt1  %J"},       2, Branch,          All,                 Kept,          Untouched},
    {{"0111 0110aaaaaaaa", "jf1  %J"},       2, Branch,          C48 | C41,           Kept,          Untouched},
    {{"1000 0110aaaaaaaa", "jni  %J"},       2, Branch,          C48,                 Kept,          Untouched},
    {{"1000 0110aaaaaaaa", "jobf %J"},       2, Branch,                C41,           Kept,          Untouched},
    {{"1101 0110aaaaaaaa", "jnibf %J"},      2, Branch,                C41,           Kept,          Untouched},
    {{"1001 0110aaaaaaaa", "jnz  %J"},       2, Branch,          All,                 Kept,          Untouched},
    {{"1011 0110aaaaaaaa", "jf0  %J"},       2, Branch,          C48 | C41,           Kept,          Untouched},
    {{"1100 0110aaaaaaaa", "jz   %J"},       2, Branch,          All,                 Kept,          Untouched},
    {{"1110 0110aaaaaaaa", "jnc  %J"},       2, Branch,          All,                 Kept,          Untouched, IfNoCarry},
    {{"1111 0110aaaaaaaa", "jc   %J"},       2, Branch,          All,                 Kept,          Untouched, IfCarry},
    {{"bbb10010aaaaaaaa",  "jb%B  %J"},      2, Branch,          C48 | C41,           Kept,          Untouched},
    {{"aaa00100aaaaaaaa",  "jmp  %A"},       2, Jump,            All,                 Kept,          Untouched},
    {{"10110011",          "jmpp @a"},       2, Indirect,        All,                 Kept,          Untouched},
    {{"00100011dddddddd",  "mov  a,#$%X"},   2, Next,            All,                 Immediate,     Untouched},
    {{"11111rrr",          "mov  a,%R"},     1, Next,            All,                 Register,      Untouched},
    {{"1111000r",          "mov  a,@%R"},    1, Next,            All,                 FromMemory,    Untouched},
    {{"11000111",          "mov  a,psw"},    1, Next,            C48 | C41,           Other,         Untouched},
    {{"10111rrrdddddddd",  "mov  %R,#$%X"},  2, Next,            All,                 Kept,          SetImmediate},
    {{"10101rrr",          "mov  %R,a"},     1, Next,            All,                 Kept,          SetFromA},
    {{"1010000r",          "mov  @%R,a"},    1, Next,            All,                 Kept,          StoresA},
    {{"1011000rdddddddd",  "mov  @%R,#$%X"}, 2, Next,            All,                 Kept,          StoresImmediate},
    {{"11010111",          "mov  psw,a"},    1, Next,            C48 | C41,           Kept,          BankSwitched},
    {{"000011pp",          "movd a,%P"},     2, Next,            All,                 Other,         Untouched},
    {{"001111pp",          "movd %P,a"},     2, Next,            All,                 Kept,          Untouched},
    {{"01000010",          "mov  a,t"},      1, Next,            All,                 Other,         Untouched},
    {{"01100010",          "mov  t,a"},      1, Next,            All,                 Kept,          Untouched},
    {{"11100011",          "movp3 a,@a"},    2, Next,            C48 | C41,           Other,         Untouched, ReadsPage3},
    {{"10100011",          "movp a,@a"},     2, Next,            All,                 Other,         Untouched, ReadsPage},
    {{"1000000r",          "movx a,@%R"},    2, Next,            C48,                 Other,         Untouched},
    {{"10000000",          "rad"},           2, Next,                        C22,     Other,         Untouched},
    {{"1001000r",          "movx @%R,a"},    2, Next,            C48,                 Kept,          Untouched},
    {{"10010000",          "mov  sts,a"},    1, Next,                  C41,           Kept,          Untouched},
    {{"10010000",          "outl p0,a"},     2, Next,                  C21 | C22,     Kept,          Untouched},
    {{"0100 1rrr",         "orl  a,%R"},     1, Next,            All,                 Other,         Untouched},
    {{"0100 000r",         "orl  a,@%R"},    1, Next,            All,                 Other,         Untouched},
    {{"0100 0011dddddddd", "orl  a,#$%X"},   2, Next,            All,                 OrImmediate,   Untouched},
    {{"1000 1000dddddddd", "orl  bus,#$%X"}, 2, Next,            C48,                 Kept,          Untouched},
    {{"1000 1001dddddddd", "orl  p1,#$%X"},  2, Next,            C48 | C41,           Kept,          Untouched},
    {{"1000 1010dddddddd", "orl  p2,#$%X"},  2, Next,            C48 | C41,           Kept,          Untouched},
    {{"1000 11pp",         "orld %P,a"},     2, Next,            All,                 Kept,          Untouched},
    {{"00000010",          "outl bus,a"},    2, Next,            C48,                 Kept,          Untouched},
    {{"00000010",          "out  dbb,a"},    1, Next,                  C41,           Kept,          Untouched},
    {{"00111001",          "outl p1,a"},     2, Next,            All,                 Kept,          Untouched},
    {{"00111010",          "outl p2,a"},     2, Next,            All,                 Kept,          Untouched},
    {{"10000011",          "ret"},           2, Return,          All,                 Kept,          Untouched},
    {{"10010011",          "retr"},          2, ReturnInterrupt, C48 | C41,           Kept,          BankSwitched},
    {{"10010011",          "reti"},          2, ReturnInterrupt,             C22,     Kept,          BankSwitched},
    {{"11100111",          "rl   a"},        1, Next,            All,                 Other,         Untouched},
    {{"11110111",          "rlc  a"},        1, Next,            All,                 Other,         Untouched},
    {{"01110111",          "rr   a"},        1, Next,            All,                 Other,         Untouched},
    {{"01100111",          "rrc  a"},        1, Next,            All,                 Other,         Untouched},
    {{"11100101",          "sel  mb0"},      1, Next,            C48,                 Kept,          Untouched, SelectsBank0},
    {{"11100101",          "en   dma"},      1, Next,                  C41,           Kept,          Untouched},
    {{"11110101",          "sel  mb1"},      1, Next,            C48,                 Kept,          Untouched, SelectsBank1},
    {{"11110101",          "en   flags"},    1, Next,                  C41,           Kept,          Untouched},
    {{"11000101",          "sel  rb0"},      1, Next,            C48 | C41,           Kept,          BankSwitched, SelectsRegisters0},
    {{"11010101",          "sel  rb1"},      1, Next,            C48 | C41,           Kept,          BankSwitched, SelectsRegisters1},
    {{"01100101",          "stop tcnt"},     1, Next,            All,                 Kept,          Untouched},
    {{"01000101",          "strt cnt"},      1, Next,            All,                 Kept,          Untouched},
    {{"01010101",          "strt t"},        1, Next,            All,                 Kept,          Untouched},
    {{"01000111",          "swap a"},        1, Next,            All,                 Other,         Untouched},
    {{"00101rrr",          "xch  a,%R"},     1, Next,            All,                 Exchanged,     SwappedWithA},
    {{"0010000r",          "xch  a,@%R"},    1, Next,            All,                 Other,         ByAddress},
    {{"0011000r",          "xchd a,@%R"},    1, Next,            All,                 Other,         ByAddress},
    {{"1101 0011dddddddd", "xrl  a,#$%X"},   2, Next,            All,                 XorImmediate,  Untouched},
    {{"1101 1rrr",         "xrl  a,%R"},     1, Next,            All,                 Other,         Untouched},
    {{"1101 000r",         "xrl  a,@%R"},    1, Next,            All,                 Other,         Untouched},
    {{"00000000",          "nop"},           1, Next,            All,                 Kept,          Untouched},
};
// clang-format on
}  // namespace rows

using rows::InstructionSet;

}  // namespace quolvert::detail
