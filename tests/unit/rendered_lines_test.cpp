// The lines are copied from tables rendered at build time from the printer;
// these tests hold them to the plain lookup, byte for byte, and every
// chip's tables to the printer they were rendered by.
#include "print/rendered_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/chip_lines.h"
#include "isa/program_list.h"
#include "print/listing.h"
#include "plain_lookup.h"

namespace {

using namespace quolvert::detail;

// The start and end of every page of the first 4 KiB, and past 64 KiB.
std::vector<std::size_t> PageEdges() {
  std::vector<std::size_t> positions = {0x10FFF, 0x11000};
  for (std::size_t page = 0; page < 16; ++page)
    for (std::size_t offset : {0x00, 0xFF})
      positions.push_back(page * 0x100 + offset);
  return positions;
}

// Every first and second byte at every page edge, copied from tables, as
// the plain lookup with the list defs prints them.
void ExpectLinesMatchPlainLookup(const LineTables& tables,
                                 std::span<const OpDef> defs) {
  std::vector<std::uint8_t> bytes(0x11002);
  for (const std::size_t pc : PageEdges()) {
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        bytes[pc] = std::uint8_t(first);
        bytes[pc + 1] = std::uint8_t(second);
        char copied[SlotSize], plain[PlainLineSize];
        const std::size_t size =
            CopyLineAt(tables, bytes.data(), bytes.size(), pc, 0, copied);
        const unsigned length =
            DisassembleWith(defs, bytes.data(), bytes.size(), pc, plain);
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

TEST(RenderedLines, TheProgramsTablesMatchThePlainLookup) {
  ExpectLinesMatchPlainLookup(Lines8048(), OpDefs);
}

TEST(RenderedLines, EveryChipsTablesCopyWhatThePrinterPrints) {
  const std::uint32_t origins[] = {0, 0x40, 0x7C1, 0x800, 0xFFFF};
  for (int number = 0; number < QUOLVERT_CHIP_COUNT; ++number) {
    const Chip& chip = *ChipOf(number);
    SCOPED_TRACE(chip.name);
    for (const std::uint32_t origin : origins)
      for (const std::size_t pc : {0x00, 0xFF, 0x1FF, 0x7FF})
        for (unsigned first = 0; first < 256; ++first)
          for (unsigned second = 0; second < 256; ++second) {
            const std::uint8_t bytes[2] = {std::uint8_t(first),
                                           std::uint8_t(second)};
            const auto address = static_cast<std::uint16_t>(origin + pc);
            char copied[SlotSize];
            const std::size_t size = CopyLine(copied, LinesOf(chip), bytes[0],
                                              bytes[1], PageDigit(address));
            char printed[64];
            char* end =
                Print(Decode(chip.list, bytes[0], bytes[1], address), printed);
            *end++ = '\n';
            ASSERT_EQ(std::string(copied, size), std::string(printed, end))
                << "at " << address << " bytes " << first << " " << second;
          }
  }
}

TEST(RenderedLines, LikeOperandsShareTheirEnds) {
  // Beside a line for each first byte, the ends of two kinds of operand,
  // "#$%X" and a jump's last two digits, and a few of lines that show no
  // second byte: a few KiB, not the hundreds that a line for each second
  // byte took.
  const LineTables& tables = Lines8048();
  std::size_t ends = 0;
  for (unsigned op = 0; op < 256; ++op)
    ends = std::max(ends, std::size_t{tables.lines[op].end} +
                              tables.lines[op].secondMask + 1u);
  EXPECT_GE(ends, 2u * 256u);
  EXPECT_LE(ends, 2u * 256u + 16u);
}

// Shapes that no chip's list has, rendered as the build renders a list;
// those that a copy cannot print fail the build.
// clang-format off
constexpr OpRow ShapeRows[] = {
    // Blanks among the second byte's bits.
    {{"0000 0011 dddd dddd", "x %X"},            2, Flow::Next,   C48, OnA::Other, OnRegisters::Untouched},
    // Fixed bits in the second byte.
    {{"00000100dddd0000",    "%X"},              2, Flow::Next,   C48, OnA::Other, OnRegisters::Untouched},
    // One byte, page bits only.
    {{"rr001010",            "%J"},              1, Flow::Branch, C48, OnA::Other, OnRegisters::Untouched},
    // Second byte not printed.
    {{"aaa01011dddddddd",    "%A"},              2, Flow::Jump,   C48, OnA::Other, OnRegisters::Untouched},
    // A long one-byte line.
    {{"00001101",            "%X%X%X%X%X%X%X"},  1, Flow::Next,   C48, OnA::Other, OnRegisters::Untouched},
    // Page digit before the operand.
    {{"aaa10000dddddddd",    "%J,%X"},           2, Flow::Branch, C48, OnA::Other, OnRegisters::Untouched},
    // 11-bit hexadecimal: the first byte's bits change how many digits the
    // second byte's take, so its first bytes share no row of ends.
    {{"ddd10001dddddddd",    "%X"},              2, Flow::Next,   C48, OnA::Other, OnRegisters::Untouched},
};
// clang-format on
constexpr auto ShapeEntries = CompileRows(ShapeRows);
constexpr auto ShapeFirstBytes =
    FirstBytesOf(ShapeRows, ShapeEntries.data(), C48, false);
constexpr auto ShapeRowLines = render::RenderRows(ShapeRows, ShapeEntries);
constexpr auto ShapeLines = RenderLines<16 * 256>(
    {ShapeFirstBytes.data(), ShapeRows, ShapeEntries.data()},
    ShapeRowLines.data());

TEST(RenderedLines, ShapesNoChipHasMatchThePlainLookup) {
  std::vector<OpDef> defs;
  for (const OpRow& row : ShapeRows) defs.push_back(row.def);
  ExpectLinesMatchPlainLookup(ShapeLines.View(ShapeFirstBytes.data()), defs);
}

}  // namespace
