#include "straight_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isa/chips.h"

// What a straight line of 8048 instructions leaves in A or a register, as
// the chip's instruction summary gives it: each case's bytes run through the
// machine in order, and the value left is base + i for i from 0 to span.

namespace {

using quolvert::detail::Chip8048;
using quolvert::detail::FirstByte;
using quolvert::detail::analysis::Machine;
using quolvert::detail::analysis::Value;

Machine RunBytes(const std::vector<std::uint8_t>& bytes) {
  Machine m;
  for (std::size_t at = 0; at < bytes.size();) {
    const FirstByte& facts = Chip8048().list.firstBytes[bytes[at]];
    m.Step(facts, facts.size == 2 ? bytes[at + 1] : 0);
    at += facts.size;
  }
  return m;
}

// Where a value is read: A, or rN for 0 to 7.
constexpr int InA = -1;

struct Case {
  const char* line;
  std::vector<std::uint8_t> bytes;
  int where;
  bool known;
  std::uint8_t base;
  std::uint8_t span;
};

const Case Cases[] = {
    // Constants into A and through the arithmetic on it.
    {"mov a,#$12; add a,#$30", {0x23, 0x12, 0x03, 0x30}, InA, true, 0x42, 0},
    {"mov a,#$F0; add a,#$20 (wraps)",
     {0x23, 0xF0, 0x03, 0x20},
     InA,
     true,
     0x10,
     0},
    {"clr a; inc a", {0x27, 0x17}, InA, true, 0x01, 0},
    {"clr a; dec a", {0x27, 0x07}, InA, true, 0xFF, 0},
    {"mov a,#$F0; orl a,#$0F", {0x23, 0xF0, 0x43, 0x0F}, InA, true, 0xFF, 0},
    {"mov a,#$5A; xrl a,#$FF", {0x23, 0x5A, 0xD3, 0xFF}, InA, true, 0xA5, 0},
    {"mov a,#$5A; anl a,#$0F", {0x23, 0x5A, 0x53, 0x0F}, InA, true, 0x0A, 0},
    // A that the line does not know, bounded by a mask.
    {"anl a,#$03", {0x53, 0x03}, InA, true, 0x00, 3},
    {"anl a,#$03; add a,#$10", {0x53, 0x03, 0x03, 0x10}, InA, true, 0x10, 3},
    {"orl a,#$01", {0x43, 0x01}, InA, false, 0, 255},
    // jnc not taken: the add carried, so A was 2 or 3 and is now 0 or 1.
    {"anl a,#$03; add a,#$FE; jnc",
     {0x53, 0x03, 0x03, 0xFE, 0xE6, 0x00},
     InA,
     true,
     0x00,
     1},
    // jc not taken: the add did not carry, so A was 0 or 1.
    {"anl a,#$03; add a,#$FE; jc",
     {0x53, 0x03, 0x03, 0xFE, 0xF6, 0x00},
     InA,
     true,
     0xFE,
     1},
    // Registers into A and A into registers.
    {"mov r2,#3; mov a,r2", {0xBA, 0x03, 0xFA}, InA, true, 0x03, 0},
    {"mov a,#5; mov r3,a", {0x23, 0x05, 0xAB}, 3, true, 0x05, 0},
    {"mov a,#7; xch a,r4", {0x23, 0x07, 0x2C}, 4, true, 0x07, 0},
    {"mov a,#7; xch a,r4 (A)", {0x23, 0x07, 0x2C}, InA, false, 0, 255},
    {"mov r6,#9; inc r6", {0xBE, 0x09, 0x1E}, 6, true, 0x0A, 0},
    {"mov r5,#3; djnz r5 (falls through at 0)",
     {0xBD, 0x03, 0xED, 0x00},
     5,
     true,
     0x00,
     0},
    // What the line cannot tell.
    {"mov r1,#$20; mov a,@r1", {0xB9, 0x20, 0xF1}, InA, false, 0, 255},
    {"mov r2,#3; sel rb1", {0xBA, 0x03, 0xD5}, 2, false, 0, 255},
};

TEST(StraightLine, ValuesAsTheInstructionSummaryGivesThem) {
  for (const Case& c : Cases) {
    const Machine m = RunBytes(c.bytes);
    const Value& v = c.where == InA ? m.a : m.r[c.where];
    EXPECT_EQ(v.known, c.known) << c.line;
    if (!c.known || !v.known) continue;
    EXPECT_EQ(v.base, c.base) << c.line;
    EXPECT_EQ(v.span, c.span) << c.line;
  }
}

// A read through @r1 names the RAM cell it reads, which the line's
// constant in r1 gives, and a mask keeps it with the bits it keeps.
TEST(StraightLine, AReadThroughAPointerNamesItsCell) {
  Machine m = RunBytes({0xB9, 0x20, 0xF1, 0x53, 0x07});
  EXPECT_EQ(m.a.cell, 0x20);
  EXPECT_EQ(m.a.mask, 0x07);
  EXPECT_EQ(m.a.span, 7);
}

}  // namespace
