// Dasm8039 copies lines rendered when the table is built; these tests hold
// them to the plain lookup, byte for byte.
#include "rendered_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>

#include <string>
#include <vector>

#include "decode_table.h"
#include "plain_lookup.h"
#include "test_support.h"

namespace {

struct Both {
  std::string fast, plain;
  unsigned fastLength, plainLength;
};

Both DisassembleBothWays(std::span<const OpEntry> table, std::int32_t pc) {
  char fast[256], plain[256];
  const unsigned fastLength = Dasm8039(fast, pc);
  const unsigned plainLength = DisassembleWith(table, plain, pc);
  return {fast, plain, fastLength, plainLength};
}

// Every first and second byte, at the start and end of every page
// of the first 4 KiB and past 64 KiB.
void ExpectLinesMatchPlainLookup(std::span<const OpEntry> table) {
  std::vector<std::uint8_t> image(0x11002);
  Load(image);
  auto* bytes = const_cast<std::uint8_t*>(codebuf);
  std::vector<std::int32_t> positions = {0x10FFF, 0x11000};
  for (std::int32_t page = 0; page < 16; ++page)
    for (std::int32_t offset : {0x00, 0xFF})
      positions.push_back(page * 0x100 + offset);
  for (const std::int32_t pc : positions) {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        bytes[pc] = std::uint8_t(first);
        bytes[pc + 1] = std::uint8_t(second);
        const Both both = DisassembleBothWays(table, pc);
        if (both.fast != both.plain || both.fastLength != both.plainLength) {
          ADD_FAILURE() << "at " << pc << " bytes " << first << " " << second
                        << ": \"" << both.fast << "\" (" << both.fastLength
                        << ") but \"" << both.plain << "\" ("
                        << both.plainLength << ")";
          return;
        }
      }
    }
  }
}

class RenderedLines : public testing::Test {
 protected:
  void TearDown() override { InitDasm8039(); }

  std::span<const OpEntry> Use(const std::vector<OpDef>& defs) {
    table_.resize(defs.size());
    table_.resize(BuildTable(defs.data(), table_.data()));
    RenderLines(table_);
    OpInizialized = 1;  // keeps Dasm8039 from building the built-in table
    return table_;
  }

 private:
  std::vector<OpEntry> table_;
};

TEST_F(RenderedLines, MatchesThePlainLookupForTheBuiltInList) {
  InitDasm8039();
  ExpectLinesMatchPlainLookup(std::span(Op));
}

// A plain first byte would still print right, only slowly.
TEST_F(RenderedLines, CopiesEveryFirstByteOfTheBuiltInList) {
  InitDasm8039();
  EXPECT_FALSE(AnyPlain);
  int shown = 0;
  for (const FirstByteLines& lines : Lines) shown += lines.secondMask != 0;
  EXPECT_EQ(shown, 66);
}

TEST_F(RenderedLines, MatchesThePlainLookupForShapesTheBuiltInListLacks) {
  const auto table = Use({
      {"00000001dddddddd", "%X,%D"},     // one field printed twice
      {"00000010ddddaaaa", "%D %A"},     // second byte split in two
      {"0000 0011 dddd dddd", "x %X!"},  // text after the operand
      {"00000100dddd0000", "%X"},        // fixed bits in the second byte
      {"rrr00101aaaaaaaa", "%J r%R"},    // page jump before a fixed one
      {"ddd00110dddddddd", "%D"},        // 11-bit decimal
      {"ppp00111pppppppp", "out %P"},
      {"bbb01000bbbbbbbb", "b%B"},
      {"rrr01001rrrrrrrr", "%R"},
      {"rr001010", "%J"},          // one byte, page bits only
      {"aaa01110aaaaaaaa", "%J"},  // jump with address bits in both bytes
      {"aaa01011dddddddd", "%A"},  // second byte not printed
      {"00001100dddddddd", "a very long text %X"},
      {"00001101", "%X%X%X%X%X%X%X"},
      {"00010010dddddddd", "d=%D"},             // three widths
      {"aaa10000dddddddd", "%J,%X"},            // page digit before the operand
      {"ddd10001dddddddd", "%X"},               // 11-bit hexadecimal
      {"00011110dddddddd", "a very long: %X"},  // too long past 0xF
      {nullptr, nullptr},
  });
  ExpectLinesMatchPlainLookup(table);
}

TEST_F(RenderedLines, RebuildingForgetsLinesRenderedFromTheLastTable) {
  Use({{"00000011dddddddd", "other %X"}, {nullptr, nullptr}});
  EXPECT_EQ(DisassembleAt({0x03, 0x3F}, 0x100), "other 3F");
  InitDasm8039();
  EXPECT_EQ(DisassembleAt({0x03, 0x3F}, 0x100), "add  a,#$3F");
}

TEST_F(RenderedLines, DuplicatesAreReportedEachTimeAsByThePlainLookup) {
  Use({{"0110000r", "first"}, {"01100000", "second"}, {nullptr, nullptr}});
  Load({0x60, 0x60, 0x61});
  char line[256];
  testing::internal::CaptureStderr();
  for (std::int32_t pc = 0; pc < 3; ++pc) Dasm8039(line, pc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: opcode 60 matches 1 (second) and 0 (first)\n"
            "Error: opcode 60 matches 1 (second) and 0 (first)\n");
  EXPECT_STREQ(line, "first");
}

TEST_F(RenderedLines,
       FaultyEntriesFailOnlyWhenDisassembledAfterTheLinesBefore) {
  const struct {
    OpDef def;
    const char* message;
  } cases[] = {
      {{"00000011dddd", "x"},
       "premature end of parse string, opcode 3ab, bit = 3\n"},
      {{"00000011", "x %x"}, "illegal escape character in format 'x %x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(
        {
          StdoutToStderr();
          Use({{"00000000", "nop"}, c.def, {nullptr, nullptr}});
          Load({0x00, 0x00, 0x03, 0xAB});
          char line[256];
          for (std::int32_t pc = 0; pc < 4;) {
            pc += std::int32_t(Dasm8039(line, pc));
            std::printf("%s\n", line);
          }
        },
        testing::ExitedWithCode(1),
        testing::StrEq(std::string("nop\nnop\n") + c.message));
  }
}

}  // namespace
