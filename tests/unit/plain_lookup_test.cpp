/*
 * Checks the reference lookup itself on small hand-made lists, so that what it says of the real
 * list can be relied on. Each test passes its entries and bytes through one helper, which
 * disassembles at position 0 and hands back the text. Faulty entries end the process, so they run
 * in a child process.
 */
#include "plain_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace quolvert::detail;

// Disassembles bytes at position 0 with the list defs.
std::string DisassembleWithList(const std::vector<OpDef>& defs,
                                const std::vector<std::uint8_t>& bytes,
                                unsigned* length = nullptr) {
  char line[PlainLineSize];
  const unsigned n =
      DisassembleWith(defs, bytes.data(), bytes.size(), 0, line);
  if (length != nullptr) *length = n;
  return line;
}

TEST(DisassembleWith, FieldsGatherBitsInStringOrderAcrossBothBytes) {
  unsigned length = 0;
  // The d bits are 1 from 0xEA and 0101 from 0x5F, so 10101 is 21. The second byte's low 1111
  // against 0000 does no harm, as fixed bits are tested in the first byte alone.
  EXPECT_EQ(
      DisassembleWithList({{"d1101010 dddd0000", "%D"}, {nullptr, nullptr}},
                          {0xEA, 0x5F}, &length),
      "21");
  EXPECT_EQ(length, 2u);
  // 10 01 110 1 gives p 2, printed with 4 added, then b 1, r 6 and d 1.
  EXPECT_EQ(
      DisassembleWithList({{"ppbbrrrd", "%P %B %R %D"}, {nullptr, nullptr}},
                          {0b10011101}),
      "p6 1 r6 1");
}

TEST(DisassembleWith, LastMatchWinsAndEachDuplicateIsReported) {
  const std::vector<OpDef> defs = {{"0110000r", "first"},
                                   {"00000000", "nop"},
                                   {"01100000", "second"},
                                   {nullptr, nullptr}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(DisassembleWithList(defs, {0x60}), "second");
  // The second call reports again, since no call remembers an earlier report.
  EXPECT_EQ(DisassembleWithList(defs, {0x60}), "second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: opcode 60 matches 2 (second) and 0 (first)\n"
            "Error: opcode 60 matches 2 (second) and 0 (first)\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DisassembleWithList(defs, {0x61}), "first");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DisassembleWithDeathTest, FaultyEntriesStopWhenUsed) {
  // Twelve bit characters use up bits 15 to 4 of the word, leaving bit 3; an x is no field bit and
  // uses none, leaving bit 7.
  const struct {
    OpDef def;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {{"00000011dddd", "x"},
       {0x03, 0xAB},
       "premature end of parse string, opcode 3ab, bit = 3\n"},
      {{"00000011xxxxxxxx", "x"},
       {0x03, 0x01},
       "premature end of parse string, opcode 301, bit = 7\n"},
      {{"00000000", "a %Q"},
       {0x00},
       "illegal escape character in format 'a %Q'\n"},
      {{"00000000", "%a"}, {0x00}, "illegal escape character in format '%a'\n"},
      {{"00000000", "%%"}, {0x00}, "illegal escape character in format '%%'\n"},
      {{"00000000", "nop%"},
       {0x00},
       "illegal escape character in format 'nop%'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The messages go to standard output, but a death test matches standard error.
    EXPECT_EXIT(
        {
          StdoutToStderr();
          DisassembleWithList({c.def, {nullptr, nullptr}}, c.bytes);
        },
        testing::ExitedWithCode(1), testing::StrEq(c.message));
  }
}

}  // namespace
