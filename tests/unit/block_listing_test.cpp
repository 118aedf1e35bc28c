// The block listing must print exactly what walking the lengths that
// Dasm8039 returns prints: the same lines, at the same positions, in order.
#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_table.h"
#include "rendered_lines.h"
#include "test_support.h"

namespace {

// jmp, a two-byte first byte, and nop, a one-byte one.
constexpr std::uint8_t Jmp = 0x04, Nop = 0x00;

std::string ListByWalking() {
  std::string text;
  char line[256];
  for (std::uint64_t pc = 0; pc < codelen;) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    text += line;
    text += '\n';
  }
  return text;
}

void ExpectBothWaysAlike(std::vector<std::uint8_t> bytes) {
  Load(std::move(bytes));
  EXPECT_EQ(ListByBlocks(), ListByWalking()) << codelen << " bytes";
}

TEST(BlockListing, RandomStretchesOfEveryLengthUpTo130) {
  for (std::size_t size = 1; size <= 130; ++size)
    for (unsigned seed = 0; seed < 20; ++seed)
      ExpectBothWaysAlike(RandomBytes(size, seed * 131 + unsigned(size)));
}

TEST(BlockListing, RandomStretchesOverEveryPageAndPast64KiB) {
  for (const std::size_t size : {0xFFFFu, 0x30001u})
    ExpectBothWaysAlike(RandomBytes(size, unsigned(size)));
}

TEST(BlockListing, RunsOfTwoByteFirstBytesAcrossBlockEdges) {
  // A run of jmp bytes that ends just before, at or after a block's edge,
  // starting on an even or an odd position, carries a different second
  // byte into the next block.
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t end = 60; end < 70; ++end) {
      std::vector<std::uint8_t> bytes(200, Nop);
      for (std::size_t i = start; i < end; ++i) bytes[i] = Jmp;
      ExpectBothWaysAlike(bytes);
    }
  }
  ExpectBothWaysAlike(std::vector<std::uint8_t>(200, Jmp));
  ExpectBothWaysAlike(std::vector<std::uint8_t>(201, Jmp));
}

TEST(BlockListing, StretchThatEndsInsideAnInstruction) {
  for (const std::size_t size : {1u, 63u, 64u, 65u, 127u, 128u}) {
    std::vector<std::uint8_t> bytes(size, Nop);
    bytes.back() = Jmp;
    Load(bytes);
    const std::string text = ListByBlocks();
    EXPECT_EQ(text, ListByWalking());
    // The missing second byte reads as 0.
    EXPECT_TRUE(text.ends_with("\njmp  $0000\n") || text == "jmp  $0000\n");
  }
}

TEST(BlockListing, SixtyFourKiBLoadedWrapsTheLastSecondByte) {
  // The last jmp's second byte is the wrapped position's: 0 with 64 KiB
  // loaded, 1 with one byte more.
  for (const std::size_t size : {0x10000u, 0x10001u}) {
    std::vector<std::uint8_t> bytes = RandomBytes(size, 8039);
    bytes[0] = 0x23;
    bytes[1] = 0x45;
    bytes[size - 2] = Nop;
    bytes[size - 1] = Jmp;
    Load(bytes);
    const std::string text = ListByBlocks();
    EXPECT_EQ(text, ListByWalking());
    EXPECT_TRUE(
        text.ends_with(size == 0x10000 ? "\njmp  $0023\n" : "\njmp  $0045\n"));
  }
}

TEST(BlockListing, JumpsTakeTheirBlocksPage) {
  std::vector<std::uint8_t> bytes(0x1200, Nop);
  for (std::size_t at : {0x0FEu, 0x100u, 0x7C0u, 0x11FEu}) {
    bytes[at] = 0x96;  // jnz
    bytes[at + 1] = 0x40;
  }
  Load(bytes);
  const std::string text = ListByBlocks();
  EXPECT_EQ(text, ListByWalking());
  for (const char* line :
       {"jnz  $0040\n", "jnz  $0140\n", "jnz  $0740\n", "jnz  $0140\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(BlockListing, PlainFirstBytesPrintAsDasm8039PrintsThem) {
  const OpDef defs[] = {{"0110000r", "first"},
                        {"01100000", "second"},
                        {"00000100dddd0000", "%X"},
                        {nullptr, nullptr}};
  OpEntry table[3];
  RenderLines(std::span(table, BuildTable(defs, table)));
  OpInizialized = 1;  // keeps Dasm8039 from building the built-in table
  ASSERT_TRUE(AnyPlain);
  std::vector<std::uint8_t> bytes = RandomBytes(300, 48);
  for (std::size_t i = 0; i < bytes.size(); i += 7)
    bytes[i] = i % 2 == 0 ? 0x04 : 0x60;
  testing::internal::CaptureStderr();
  ExpectBothWaysAlike(bytes);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  InitDasm8039();
  EXPECT_NE(diagnostics, "");
}

}  // namespace
