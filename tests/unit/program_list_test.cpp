// The program's instruction list, its 100 pairs of parse string and format
// written out here in their order, so that a row of the instruction set
// lost, moved or changed in what the program prints fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "isa/program_list.h"

namespace {

using namespace quolvert::detail;

// Compares OpDefs row by row with the copy below, so an intended change to the list has to be made
// in both. Order counts because a table built from a list lets the last matching entry win and
// names entries by position. The sizes are asserted before the loop, since one index walks both
// arrays and a shorter one would be read past its end.
TEST(ProgramList, HoldsTheProgramsHundredPairsInOrder) {
  // clang-format off
  const struct {
    // Bits from highest to lowest: 0 and 1 are fixed, a letter adds its bit to the field of that
    // letter, and a space takes no bit. For "aaa10100aaaaaaaa" the bytes 0x54, 0x34 give 010 and
    // 00110100, joined to 0x234, so the line is "call $0234". The spaces are compared too,
    // although they do not change what is decoded.
    const char* parseString;
    // Text copied as it stands, apart from the % escapes. "djnz %R,%J" with the bytes 0xEB, 0x10
    // at 0x300 prints "djnz r3,$0310": the low three bits of 0xEB are the register and the page
    // comes from the address.
    const char* format;
  } pairs[] = {
      {"00000011dddddddd", "add  a,#$%X"},
      {"01101rrr", "add  a,%R"},
      {"0110000r", "add  a,@%R"},
      {"00010011dddddddd", "addc a,#$%X"},
      {"01111rrr", "addc a,%R"},
      {"0111000r", "addc a,@%R"},
      {"01010011dddddddd", "anl  a,#$%X"},
      {"01011rrr", "anl  a,%R"},
      {"0101000r", "anl  a,@%R"},
      {"10011000dddddddd", "anl  bus,#$%X"},
      {"10011001dddddddd", "anl  p1,#$%X"},
      {"10011010dddddddd", "anl  p2,#$%X"},
      {"100111pp", "anld %P,a"},
      {"aaa10100aaaaaaaa", "call %A"},
      {"00100111", "clr  a"},
      {"10010111", "clr  c"},
      {"10100101", "clr  f1"},
      {"10000101", "clr  f0"},
      {"00110111", "cpl  a"},
      {"10100111", "cpl  c"},
      {"10010101", "cpl  f0"},
      {"10110101", "cpl  f1"},
      {"01010111", "da   a"},
      {"00000111", "dec  a"},
      {"11001rrr", "dec  %R"},
      {"00010101", "dis  i"},
      {"00110101", "dis  tcnti"},
      {"11101rrraaaaaaaa", "djnz %R,%J"},
      {"00000101", "en   i"},
      {"00100101", "en   tcnti"},
      {"01110101", "ent0 clk"},
      {"00001001", "in   a,p1"},
      {"00001010", "in   a,p2"},
      {"00010111", "inc  a"},
      {"00011rrr", "inc  %R"},
      {"0001000r", "inc  @%R"},
      {"00001000", "ins  a,bus"},
      {"0001 0110aaaaaaaa", "jtf  %J"},
      {"0010 0110aaaaaaaa", "jnt0 %J"},
      {"0011 0110aaaaaaaa", "jt0  %J"},
      {"0100 0110aaaaaaaa", "jnt1 %J"},
      {"0101 0110aaaaaaaa", "jt1  %J"},
      {"0111 0110aaaaaaaa", "jf1  %J"},
      {"1000 0110aaaaaaaa", "jni  %J"},
      {"1001 0110aaaaaaaa", "jnz  %J"},
      {"1011 0110aaaaaaaa", "jf0  %J"},
      {"1100 0110aaaaaaaa", "jz   %J"},
      {"1110 0110aaaaaaaa", "jnc  %J"},
      {"1111 0110aaaaaaaa", "jc   %J"},
      {"bbb10010aaaaaaaa", "jb%B  %J"},
      {"aaa00100aaaaaaaa", "jmp  %A"},
      {"10110011", "jmpp @a"},
      {"00100011dddddddd", "mov  a,#$%X"},
      {"11111rrr", "mov  a,%R"},
      {"1111000r", "mov  a,@%R"},
      {"11000111", "mov  a,psw"},
      {"10111rrrdddddddd", "mov  %R,#$%X"},
      {"10101rrr", "mov  %R,a"},
      {"1010000r", "mov  @%R,a"},
      {"1011000rdddddddd", "mov  @%R,#$%X"},
      {"11010111", "mov  psw,a"},
      {"000011pp", "movd a,%P"},
      {"001111pp", "movd %P,a"},
      {"01000010", "mov  a,t"},
      {"01100010", "mov  t,a"},
      {"11100011", "movp3 a,@a"},
      {"10100011", "movp a,@a"},
      {"1000000r", "movx a,@%R"},
      {"1001000r", "movx @%R,a"},
      {"0100 1rrr", "orl  a,%R"},
      {"0100 000r", "orl  a,@%R"},
      {"0100 0011dddddddd", "orl  a,#$%X"},
      {"1000 1000dddddddd", "orl  bus,#$%X"},
      {"1000 1001dddddddd", "orl  p1,#$%X"},
      {"1000 1010dddddddd", "orl  p2,#$%X"},
      {"1000 11pp", "orld %P,a"},
      {"00000010", "outl bus,a"},
      {"00111001", "outl p1,a"},
      {"00111010", "outl p2,a"},
      {"10000011", "ret"},
      {"10010011", "retr"},
      {"11100111", "rl   a"},
      {"11110111", "rlc  a"},
      {"01110111", "rr   a"},
      {"01100111", "rrc  a"},
      {"11100101", "sel  mb0"},
      {"11110101", "sel  mb1"},
      {"11000101", "sel  rb0"},
      {"11010101", "sel  rb1"},
      {"01100101", "stop tcnt"},
      {"01000101", "strt cnt"},
      {"01010101", "strt t"},
      {"01000111", "swap a"},
      {"00101rrr", "xch  a,%R"},
      {"0010000r", "xch  a,@%R"},
      {"0011000r", "xchd a,@%R"},
      {"1101 0011dddddddd", "xrl  a,#$%X"},
      {"1101 1rrr", "xrl  a,%R"},
      {"1101 000r", "xrl  a,@%R"},
      {"00000000", "nop"},
  };
  // clang-format on
  ASSERT_EQ(OpCount, std::size(pairs));
  for (std::size_t i = 0; i < OpCount; ++i) {
    // A failed EXPECT lets the loop go on, so the index, counted from 0, tells which rows differ;
    // two swapped rows show up as two.
    SCOPED_TRACE(i);
    // Making one side a std::string compares characters; two plain pointers would be compared by
    // address.
    EXPECT_EQ(std::string(OpDefs[i].parseString), pairs[i].parseString);
    EXPECT_EQ(std::string(OpDefs[i].format), pairs[i].format);
  }
  // BuildTable is handed no count, so the list needs this null entry after its last row to mark
  // the end.
  EXPECT_EQ(OpDefs[OpCount].parseString, nullptr);
}

}  // namespace
