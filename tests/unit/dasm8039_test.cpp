/*
 * Checks the text and length that the 8039 disassembler gives for single instructions. Tables of
 * bytes, position and expected line go through ExpectLines to DisassembleAt. Tests that depend on
 * where the loaded bytes end call Load first and then Dasm8039, because the loaded image and its
 * length are global state shared by the tests. The decoding table and its flag are global too, and
 * the last test clears both to see them rebuilt.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/build_table.h"
#include "test_support.h"

namespace {

using namespace quolvert::detail;

struct Case {
  std::vector<std::uint8_t> bytes;
  std::int32_t pc;
  const char* text;
  unsigned length;
};

void ExpectLines(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at zero, which no expected length equals, so a length that is never stored fails the
    // check.
    unsigned length = 0;
    EXPECT_EQ(DisassembleAt(c.bytes, c.pc, &length), c.text);
    EXPECT_EQ(length, c.length);
  }
}

TEST(Dasm8039, OperandsAndEscapes) {
  ExpectLines({
      {{0x03, 0x3F}, 0, "add  a,#$3F", 2},
      {{0x23, 0x00}, 0, "mov  a,#$0", 2},
      {{0xB0, 0xFF}, 0, "mov  @r0,#$FF", 2},
      {{0xB8, 0x05}, 0, "mov  r0,#$5", 2},
      {{0x88, 0x10}, 0, "orl  bus,#$10", 2},
      {{0x0C}, 0, "movd a,p4", 1},
      {{0x0F}, 0, "movd a,p7", 1},
      {{0x9C}, 0, "anld p4,a", 1},
      {{0x3F}, 0, "movd p7,a", 1},
      {{0xE3}, 0, "movp3 a,@a", 1},
      {{0xA3}, 0, "movp a,@a", 1},
      {{0xF0}, 0, "mov  a,@r0", 1},
      {{0xF1}, 0, "mov  a,@r1", 1},
      {{0x12, 0x34}, 0, "jb0  $0034", 2},
      {{0x00}, 0, "nop", 1},
      {{0x83}, 0, "ret", 1},
      {{0x01}, 0, ".db   0x01", 1},
      {{0xA2}, 0, ".db   0xa2", 1},
      {{0xC0}, 0, ".db   0xc0", 1},
  });
}

// The top three bits of the first byte are address bits 10 to 8: 0xE4 is 111 00100, so 0xE4 0x56
// gives 0x700 + 0x56 = $0756. The second row repeats this at 0x345 to show that the position plays
// no part.
TEST(Dasm8039, AddressFieldsSpanBothBytes) {
  ExpectLines({
      {{0xE4, 0x56}, 0, "jmp  $0756", 2},
      {{0xE4, 0x56}, 0x345, "jmp  $0756", 2},
      {{0x04, 0x23}, 0, "jmp  $0023", 2},
      {{0xF4, 0xFF}, 0x10, "call $07FF", 2},
  });
}

// The target is bits 8 to 11 of the position joined to the second byte: at 0x1234, 0x200 and 0x07
// give $0207. At 0x0FF and 0x7FF the operand byte already lies in the next page, yet the page of
// the first byte counts.
TEST(Dasm8039, JumpStaysInThePageOfItsFirstByte) {
  ExpectLines({
      {{0x96, 0x40}, 0x123, "jnz  $0140", 2},
      {{0x16, 0x80}, 0x0FF, "jtf  $0080", 2},
      {{0xC6, 0x07}, 0x1234, "jz   $0207", 2},
      {{0xE9, 0x10}, 0x205, "djnz r1,$0210", 2},
      {{0xF2, 0x00}, 0x7FF, "jb7  $0700", 2},
  });
}

TEST(Dasm8039, RegisterFormsCoverEightBytes) {
  for (int r = 0; r < 8; ++r) {
    // Appended, not "r" + ...: GCC 12 at -O3 warns falsely (-Wrestrict)
    // on inserting at the front of a string.
    std::string reg = "r";
    reg += std::to_string(r);
    EXPECT_EQ(DisassembleAt({std::uint8_t(0xF8 + r)}, 0), "mov  a," + reg);
    EXPECT_EQ(DisassembleAt({std::uint8_t(0x68 + r)}, 0), "add  a," + reg);
  }
}

TEST(Dasm8039, FirstBytesSplitAsTheListSays) {
  int oneByte = 0, twoByte = 0, db = 0;
  for (int b = 0; b < 256; ++b) {
    unsigned length = 0;
    const std::string text = DisassembleAt({std::uint8_t(b), 0}, 0, &length);
    // An undefined byte also has length 1, so .db has to be told apart by its text before the
    // length decides the counter.
    const bool isDb = text.rfind(".db", 0) == 0;
    EXPECT_EQ(isDb, UndefinedFirstBytes.count(unsigned(b)) == 1) << b;
    EXPECT_LE(text.size(), 13u);
    ++(isDb ? db : length == 1 ? oneByte : twoByte);
  }
  EXPECT_EQ(oneByte, 164);
  EXPECT_EQ(twoByte, 66);
  EXPECT_EQ(db, 26);
}

TEST(Dasm8039, SecondByteNotLoadedReadsAsZero) {
  Load({0x00, 0x23});
  codelen = 1;  // the 0x23 lies past the loaded byte
  char line[256];
  EXPECT_EQ(Dasm8039(line, 0), 1u);
  Load({0x23});
  EXPECT_EQ(Dasm8039(line, 0), 2u);
  EXPECT_STREQ(line, "mov  a,#$0");
}

TEST(Dasm8039, SecondByteWrapsAt64KiBOnlyWhenNotLoadedOtherwise) {
  const struct {
    std::size_t size;
    std::int32_t pc;
    const char* text;
  } cases[] = {
      {0x10000, 0xFFFF, "mov  a,#$11"},  // 0x10000 not loaded: position 0
      {0x10001, 0xFFFF, "mov  a,#$42"},  // 0x10000 loaded: taken as it is
      {0x20000, 0xFFFF, "mov  a,#$42"},
      {0x20000, 0x1FFFF, "mov  a,#$11"},  // 0x20000 not loaded: position 0
      {0x8000, 0x7FFF, "mov  a,#$0"},     // neither loaded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pc);
    std::vector<std::uint8_t> image(c.size);
    image[0] = 0x11;
    // Position 0x10000 exists only in the larger images; its 0x42 differs from the 0x11 at 0, so
    // the operand shows which one was read.
    if (c.size > 0x10000) image[0x10000] = 0x42;
    image[std::size_t(c.pc)] = 0x23;
    Load(image);
    char line[256];
    EXPECT_EQ(Dasm8039(line, c.pc), 2u);
    EXPECT_STREQ(line, c.text);
  }
}

TEST(Dasm8039, PastTheFirst64KiBOperandsComeFromTheirOwnPage) {
  std::vector<std::uint8_t> image(0x12346);
  image[0x12344] = 0xC6;
  image[0x12345] = 0x07;
  // A decoy: 0x2345 is 0x12345 cut to 16 bits, so an operand read from there would show as $0399.
  image[0x2345] = 0x99;
  Load(image);
  char line[256];
  Dasm8039(line, 0x12344);
  EXPECT_STREQ(line, "jz   $0307");
}

TEST(Dasm8039, BuildsTheTableOnFirstUse) {
  const std::string after = DisassembleAt({0x96, 0x40}, 0x123);
  // Clearing the entries as well as the flag keeps old ones from hiding a build that did not
  // happen.
  std::fill(std::begin(Op), std::end(Op), OpEntry{});
  OpInizialized = 0;
  EXPECT_EQ(DisassembleAt({0x96, 0x40}, 0x123), after);
  EXPECT_EQ(OpInizialized, 1);
}

}  // namespace
