// The lines are copied from tables rendered ahead; these tests hold them to
// the plain lookup, byte for byte, and the tables the build made to the
// rendering they were made by.
#include "rendered_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "built_in_lines.h"
#include "decode_table.h"
#include "listing.h"
#include "plain_lookup.h"

namespace {

using namespace quolvert::detail;

// Every first and second byte that a copy prints, at the start and end of
// every page of the first 4 KiB and past 64 KiB, as the plain lookup with
// table prints them.
void ExpectLinesMatchPlainLookup(const LineTables& tables,
                                 std::span<const OpEntry> table,
                                 const std::vector<std::uint8_t>& uncopyable) {
  std::vector<std::uint8_t> bytes(0x11002);
  std::vector<std::size_t> positions = {0x10FFF, 0x11000};
  for (std::size_t page = 0; page < 16; ++page)
    for (std::size_t offset : {0x00, 0xFF})
      positions.push_back(page * 0x100 + offset);
  for (const std::size_t pc : positions) {
    for (unsigned first = 0; first < 256; ++first) {
      if (std::count(uncopyable.begin(), uncopyable.end(), first) != 0)
        continue;
      for (unsigned second = 0; second < 256; ++second) {
        bytes[pc] = std::uint8_t(first);
        bytes[pc + 1] = std::uint8_t(second);
        char copied[SlotSize], plain[256];
        const std::size_t size =
            CopyLineAt(tables, bytes.data(), bytes.size(), pc, copied);
        const unsigned length =
            DisassembleWith(table, bytes.data(), bytes.size(), pc, plain);
        const std::string got(copied, size), want = std::string(plain) + '\n';
        if (got != want || LengthAt(tables, bytes.data(), pc) != length) {
          ADD_FAILURE() << "at " << pc << " bytes " << first << " " << second
                        << ": \"" << got << "\" but \"" << want << "\" ("
                        << length << ")";
          return;
        }
      }
    }
  }
}

TEST(RenderedLines, BuildsTablesMatchThePlainLookupForTheBuiltInList) {
  ExpectLinesMatchPlainLookup(BuiltInLines(), BuiltInTable, {});
}

TEST(RenderedLines, BuildsTablesAreWhatRenderingGivesAtRunTime) {
  const RenderedLines rendered = RenderLines(BuiltInTable);
  EXPECT_TRUE(rendered.uncopyable.empty());
  const LineTables& built = BuiltInLines();
  std::size_t ends = 0;
  for (unsigned op = 0; op < 256; ++op) {
    const FirstByteLines& a = rendered.lines[op];
    const FirstByteLines& b = built.lines[op];
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << op;
    ends = std::max(ends, std::size_t{a.end} + a.secondMask + 1u);
  }
  ASSERT_EQ(ends, rendered.ends.size());
  EXPECT_EQ(
      std::memcmp(rendered.slots.data(), built.slots, sizeof rendered.slots),
      0);
  EXPECT_EQ(
      std::memcmp(rendered.ends.data(), built.ends, ends * sizeof(LineEnd)), 0);
  EXPECT_EQ(
      std::memcmp(&rendered.twoByte, built.twoByte, sizeof(TwoByteTables)), 0);
  // Beside a line for each first byte, the ends of two kinds of operand,
  // "#$%X" and a jump's last two digits, and a few of lines that show no
  // second byte: a few KiB, not the hundreds that a line for each second
  // byte took.
  EXPECT_GE(ends, 2u * 256u);
  EXPECT_LE(ends, 2u * 256u + 16u);
}

TEST(RenderedLines, MatchesThePlainLookupForShapesTheBuiltInListLacks) {
  const std::vector<OpDef> defs = {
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
      {"0110000r", "first"},                    // two entries match 0x60
      {"01100000", "second"},
      {"0001111100000", "short"},  // too few bits for its second byte
      {"00111111", "x %x"},        // an illegal escape
      {nullptr, nullptr},
  };
  std::vector<OpEntry> table(defs.size());
  table.resize(BuildTable(defs.data(), table.data()));
  const RenderedLines rendered = RenderLines(table);
  // Bytes that match two entries and faulty entries are never copied; a
  // faulty entry stops nothing until the plain lookup meets it. A page
  // digit before the operand and a long one-byte line are copied.
  EXPECT_THAT(rendered.uncopyable, testing::IsSupersetOf({0x1F, 0x3F, 0x60}));
  for (const std::uint8_t copied : {0x0D, 0x10, 0x30, 0xF0})
    EXPECT_THAT(rendered.uncopyable, testing::Not(testing::Contains(copied)));
  testing::internal::CaptureStderr();
  ExpectLinesMatchPlainLookup(rendered.View(), table, rendered.uncopyable);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
