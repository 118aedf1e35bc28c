#include "start_finder.h"

#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rendered_lines.h"
#include "test_support.h"

namespace {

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
