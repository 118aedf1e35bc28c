// The block listing must print exactly what walking the lengths that
// Dasm8039 returns prints: the same lines, at the same positions, in order.
#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decode_table.h"
#include "rendered_lines.h"
#include "start_finder.h"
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

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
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

// The starts that walking a block's two-byte mask from the carried state
// meets, one position at a time.
std::uint64_t StartsByWalking(std::uint64_t twoByte, bool& inSecond) {
  std::uint64_t starts = 0;
  unsigned i = inSecond ? 1 : 0;
  for (; i < 64; i += (twoByte >> i & 1) != 0 ? 2 : 1) starts |= 1ull << i;
  inSecond = i == 65;
  return starts;
}

TEST(StartFinder, StartsMatchAWalkOverEveryKindOfMask) {
  std::vector<std::uint64_t> masks = {
      0,          ~0ull, 0x5555555555555555, 0xAAAAAAAAAAAAAAAA,
      1ull << 63, 1,     0x8000000000000001, 0x7FFFFFFFFFFFFFFF};
  std::mt19937_64 random(64);
  for (int i = 0; i < 20000; ++i) {
    // Sparse, dense and even masks, as random bytes give all three.
    const std::uint64_t a = random(), b = random();
    masks.insert(masks.end(), {a, a & b, a | b, a & (a >> 1)});
  }
  for (const std::uint64_t mask : masks) {
    for (const bool carried : {false, true}) {
      bool fast = carried, walked = carried;
      ASSERT_EQ(StartsOf(mask, fast), StartsByWalking(mask, walked))
          << std::hex << mask << " carried " << carried;
      ASSERT_EQ(fast, walked) << std::hex << mask << " carried " << carried;
    }
  }
}

TEST(StartFinder, TwoByteMaskIsTheSameBothWays) {
  InitDasm8039();
#if defined(__x86_64__)
  if (!HasAvx2()) GTEST_SKIP() << "this CPU has no AVX2";
  std::vector<std::vector<std::uint8_t>> blocks;
  for (unsigned b = 0; b < 256; ++b) {
    // Every byte value in every lane position.
    std::vector<std::uint8_t> block(64);
    for (unsigned i = 0; i < 64; ++i) block[i] = std::uint8_t(b + i * 97);
    blocks.push_back(block);
  }
  for (unsigned seed = 0; seed < 1000; ++seed)
    blocks.push_back(RandomBytes(64, seed));
  for (const auto& block : blocks)
    ASSERT_EQ(TwoByteMaskAvx2(block.data()), TwoByteMaskPlain(block.data()));
#else
  GTEST_SKIP() << "no AVX2 path on this CPU family";
#endif
}

TEST(StartFinder, PlainMaskMarksEveryTwoByteFirstByte) {
  InitDasm8039();
  for (unsigned b = 0; b < 256; ++b) {
    const std::vector<std::uint8_t> block(64, std::uint8_t(b));
    const std::uint64_t want = Lines[b].length == 2 ? ~0ull : 0;
    EXPECT_EQ(TwoByteMaskPlain(block.data()), want) << b;
    EXPECT_EQ(TwoByteMask(block.data()), want) << b;
  }
}

}  // namespace
