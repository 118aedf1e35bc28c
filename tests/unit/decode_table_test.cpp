#include "api/build_table.h"
#include "isa/chips.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "test_support.h"

namespace {

using namespace quolvert::detail;

OpEntry Compile(const char* parseString) {
  const OpDef defs[] = {{parseString, "x"}, {nullptr, nullptr}};
  OpEntry table[1];
  EXPECT_EQ(BuildTable(defs, table), 1u);
  return table[0];
}

std::vector<int> MatchingBytes(const OpEntry& entry) {
  std::vector<int> bytes;
  for (int b = 0; b < 256; ++b)
    if ((b & entry.mask) == entry.value) bytes.push_back(b);
  return bytes;
}

TEST(BuildTable, CompilesParseStringsToMaskAndValue) {
  const struct {
    const char* parseString;
    std::uint8_t mask, value;
    bool twoByte;
  } cases[] = {
      {"0110000r", 0xFE, 0x60, false},
      {"aaa10100aaaaaaaa", 0x1F, 0x14, true},
      {"0001 0110aaaaaaaa", 0xFF, 0x16, true},
      {"0100 1rrr", 0xF8, 0x48, false},
      {"0100 1rrr  \t ", 0xF8, 0x48, false},
      {"00000011 \n dddddddd", 0xFF, 0x03, true},
      {"bbb10010aaaaaaaa", 0x1F, 0x12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parseString);
    const OpEntry entry = Compile(c.parseString);
    EXPECT_EQ(entry.mask, c.mask);
    EXPECT_EQ(entry.value, c.value);
    EXPECT_EQ(entry.twoByte != 0, c.twoByte);
    EXPECT_STREQ(entry.parseString, c.parseString);
  }
}

TEST(BuildTable, TwoByteHoldsTheFirstCharacterAfterTheFirstByte) {
  EXPECT_EQ(Compile("aaa10100aaaaaaaa").twoByte, 'a');
  EXPECT_EQ(Compile("00000011 \t dddddddd").twoByte, 'd');
  EXPECT_EQ(Compile("0100 1rrr").twoByte, 0);
}

TEST(BuildTable, MatchesEveryByteItsFixedBitsAllow) {
  EXPECT_THAT(MatchingBytes(Compile("0110000r")),
              testing::ElementsAre(0x60, 0x61));
  EXPECT_THAT(
      MatchingBytes(Compile("aaa10100aaaaaaaa")),
      testing::ElementsAre(0x14, 0x34, 0x54, 0x74, 0x94, 0xB4, 0xD4, 0xF4));
}

TEST(BuildTable, SharesTheListsTextsAndStopsAtTheEndMarker) {
  const OpDef defs[] = {
      {"00000000", "nop"}, {"0110000r", "add  a,@%R"}, {nullptr, "after"}};
  OpEntry table[2];
  EXPECT_EQ(BuildTable(defs, table), 2u);
  EXPECT_EQ(table[1].parseString, defs[1].parseString);
  EXPECT_EQ(table[1].format, defs[1].format);
}

TEST(BuildTable, EmptyListGivesEmptyTable) {
  const OpDef defs[] = {{nullptr, nullptr}};
  EXPECT_EQ(BuildTable(defs, nullptr), 0u);
}

TEST(InitDasm8039, BuildsTheBuiltInListOnceAndAgainTheSame) {
  OpInizialized = 0;
  InitDasm8039();
  EXPECT_EQ(OpInizialized, 1);
  OpEntry first[OpCount];
  std::copy(std::begin(Op), std::end(Op), first);
  InitDasm8039();
  for (std::size_t i = 0; i < OpCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Op[i].mask, first[i].mask);
    EXPECT_EQ(Op[i].value, first[i].value);
    EXPECT_EQ(Op[i].twoByte, first[i].twoByte);
    EXPECT_EQ(Op[i].parseString, OpDefs[i].parseString);
    EXPECT_EQ(Op[i].format, OpDefs[i].format);
  }
}

TEST(InitDasm8039, BuiltInListHas70OneByteAnd30TwoByteEntries) {
  InitDasm8039();
  const auto twoByte =
      std::count_if(std::begin(Op), std::end(Op),
                    [](const OpEntry& e) { return e.twoByte != 0; });
  EXPECT_EQ(OpCount, 100u);
  EXPECT_EQ(twoByte, 30);
}

TEST(InitDasm8039, SpotChecksOfTheBuiltInTable) {
  InitDasm8039();
  const struct {
    std::size_t index;
    std::uint8_t mask, value;
    const char* format;
  } cases[] = {
      {0, 0xFF, 0x03, "add  a,#$%X"}, {13, 0x1F, 0x14, "call %A"},
      {16, 0xFF, 0xA5, "clr  f1"},    {49, 0x1F, 0x12, "jb%B  %J"},
      {65, 0xFF, 0xE3, "movp3 a,@a"}, {75, 0xFC, 0x8C, "orld %P,a"},
      {99, 0xFF, 0x00, "nop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Op[c.index].mask, c.mask);
    EXPECT_EQ(Op[c.index].value, c.value);
    EXPECT_STREQ(Op[c.index].format, c.format);
  }
}

TEST(BuildTableDeathTest, FaultyEncodingsStopTheRun) {
  const struct {
    const char* parseString;
    const char* message;
  } cases[] = {
      {"0110000", "not enough bits in encoding '0110000 x' 0\n"},
      {"01 100", "not enough bits in encoding '01 100 x' 2\n"},
      {"", "not enough bits in encoding ' x' 7\n"},
      {"0110\t000r", "Invalid instruction encoding '0110\t000r x'\n"},
      {"0110x00r", "Invalid instruction encoding '0110x00r x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parseString);
    const OpDef defs[] = {
        {"00000000", "nop"}, {c.parseString, "x"}, {nullptr, nullptr}};
    OpEntry table[2];
    EXPECT_EXIT(
        {
          StdoutToStderr();
          BuildTable(defs, table);
        },
        testing::ExitedWithCode(1), testing::StrEq(c.message));
  }
}

}  // namespace

namespace {

// What each first byte of the 8048 does to A and to r0-r7, written by hand
// from its instruction summary, one character a byte, a row a high nibble.
// A: . kept, # mov a,#d, r mov a,rN, x xch a,rN, 0 clr a, + add a,#d,
// & anl a,#d, | orl a,#d, ^ xrl a,#d, i inc a, d dec a, m mov a,@rN (the
// RAM byte that r0/r1 points to), o from elsewhere or computed (a port,
// memory with arithmetic, C, a rotation, the timer, the PSW).
// Registers: . untouched, # mov rN,#d, a mov rN,a, x xch a,rN, i inc rN,
// d dec rN and djnz, @ written through @r0/@r1, k mov @rN,#d and w mov @rN,a
// (written through @r0/@r1 too), b another bank's (sel rb, mov psw,a,
// retr). - begins nothing.
// clang-format off
constexpr const char* EffectsOnA8048[16] = {
    //0123456789ABCDEF
    ".-.+..-dooo-oooo",  // 0_
    "...o...i........",  // 1_
    "oo-#...0xxxxxxxx",  // 2_
    "oo.-...o-..-....",  // 3_
    "ooo|...ooooooooo",  // 4_
    "oo.&...ooooooooo",  // 5_
    "oo.-..-ooooooooo",  // 6_
    "oo.-...ooooooooo",  // 7_
    "oo-....-...-....",  // 8_
    "...........-....",  // 9_
    "..-o..-.........",  // A_
    ".......-........",  // B_
    "----...o........",  // C_
    "oo.^..-.oooooooo",  // D_
    "---o...o........",  // E_
    "mm.-...orrrrrrrr",  // F_
};
constexpr const char* EffectsOnRegisters8048[16] = {
    //0123456789ABCDEF
    ".-....-....-....",  // 0_
    "@@......iiiiiiii",  // 1_
    "@@-.....xxxxxxxx",  // 2_
    "@@.-....-..-....",  // 3_
    "................",  // 4_
    "................",  // 5_
    "...-..-.........",  // 6_
    "...-............",  // 7_
    "..-....-...-....",  // 8_
    "...b.......-....",  // 9_
    "ww-...-.aaaaaaaa",  // A_
    "kk.....-########",  // B_
    "----.b..dddddddd",  // C_
    ".....b-b........",  // D_
    "---.....dddddddd",  // E_
    "...-............",  // F_
};
// clang-format on

TEST(InstructionSet, EffectsOnAAndTheRegistersAreTheSummarys) {
  static constexpr char OnAs[] = ".#rx0+&|^idmo";
  static constexpr char OnRegisterss[] = ".#axid@kwb";
  const FirstByte* firsts = ChipOf(QUOLVERT_CHIP_8048)->list.firstBytes;
  for (unsigned op = 0; op < 256; ++op) {
    SCOPED_TRACE(testing::Message() << "first byte $" << std::hex << op);
    const char a = EffectsOnA8048[op >> 4][op & 15];
    const char registers = EffectsOnRegisters8048[op >> 4][op & 15];
    const FirstByte& first = firsts[op];
    ASSERT_EQ(a == '-', first.flow == QUOLVERT_FLOW_DATA);
    ASSERT_EQ(registers == '-', a == '-');
    if (a == '-') continue;
    EXPECT_EQ(OnAs[static_cast<int>(first.a)], a);
    EXPECT_EQ(OnRegisterss[static_cast<int>(first.registers)], registers);
    const bool namesRegister = std::strchr("rx", a) != nullptr ||
                               std::strchr("#axid", registers) != nullptr;
    if (namesRegister) {
      EXPECT_EQ(first.reg, static_cast<int>(op & 7));
    }
    if (a == 'm' || std::strchr("@kw", registers) != nullptr) {
      EXPECT_EQ(first.reg, static_cast<int>(op & 1));
    }
  }
  // The carry tests that bound an index after add a,#d.
  EXPECT_EQ(firsts[0xF6].effect, Effect::IfCarry);    // jc
  EXPECT_EQ(firsts[0xE6].effect, Effect::IfNoCarry);  // jnc
  for (unsigned op = 0; op < 256; ++op) {
    if (op == 0xF6 || op == 0xE6) continue;
    EXPECT_TRUE(firsts[op].effect != Effect::IfCarry &&
                firsts[op].effect != Effect::IfNoCarry)
        << op;
  }
}

}  // namespace
