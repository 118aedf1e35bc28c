#include "print/start_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "print/chip_lines.h"
#include "test_support.h"

namespace {

using namespace quolvert::detail;

// The starts that walking a block's two-byte mask from its first byte
// meets, one position at a time.
std::uint64_t StartsByWalking(std::uint64_t twoByte) {
  std::uint64_t starts = 0;
  for (unsigned i = 0; i < 64; i += (twoByte >> i & 1) != 0 ? 2 : 1)
    starts |= 1ull << i;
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
  for (const std::uint64_t mask : masks)
    ASSERT_EQ(StartsOf(mask), StartsByWalking(mask)) << std::hex << mask;
}

TEST(StartFinder, MasksMarkEveryTwoByteFirstByte) {
  for (int chip = 0; chip < QUOLVERT_CHIP_COUNT; ++chip) {
    const LineTables& tables = LinesOf(*ChipOf(chip));
    for (unsigned b = 0; b < 256; ++b) {
      const std::vector<std::uint8_t> block(64, std::uint8_t(b));
      const std::uint64_t want = tables.lines[b].length == 2 ? ~0ull : 0;
      EXPECT_EQ(TwoByteMask(tables.twoByte, block.data()), want) << b;
    }
  }
}

}  // namespace
