// quolvert_list must print exactly what walking the lengths that
// quolvert_disassemble returns prints, however its buffer cuts the stretch.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// jmp, a two-byte first byte, and nop, a one-byte one.
constexpr std::uint8_t Jmp = 0x04, Nop = 0x00;

void ExpectBothWaysAlike(const std::vector<std::uint8_t>& bytes,
                         std::size_t room = 1 << 16) {
  EXPECT_EQ(FirstDifference(ListAll(bytes.data(), bytes.size(), room),
                            ListByWalking(bytes.data(), bytes.size())),
            "")
      << bytes.size() << " bytes, room " << room;
}

TEST(List, RandomStretchesOfEveryLengthUpTo130) {
  for (std::size_t size = 1; size <= 130; ++size)
    for (unsigned seed = 0; seed < 20; ++seed)
      ExpectBothWaysAlike(RandomBytes(size, seed * 131 + unsigned(size)));
}

TEST(List, RandomStretchesOverEveryPageAndPast64KiB) {
  for (const std::size_t size : {0xFFFFu, 0x30001u})
    ExpectBothWaysAlike(RandomBytes(size, unsigned(size)));
}

TEST(List, RunsOfTwoByteFirstBytesAcrossBlockEdges) {
  // A run of jmp bytes that ends just before, at or after a block's edge,
  // starting on an even or an odd position, leaves the next block to begin
  // on its first or its second byte.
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

TEST(List, EveryBufferSizeResumesWhereTheLastCallStopped) {
  // From a buffer that holds one line to one that holds several blocks:
  // each call stops on a whole line, the next goes on from there.
  const std::vector<std::uint8_t> bytes = RandomBytes(5000, 7);
  for (std::size_t room = QUOLVERT_LINE_SIZE; room < 200; ++room)
    ExpectBothWaysAlike(bytes, room);
  for (const std::size_t room : {1023u, 1024u, 1025u, 2047u, 3000u})
    ExpectBothWaysAlike(bytes, room);
}

TEST(List, ResumesFromAnyPosition) {
  // The position is the only state between calls, and may be any
  // instruction's, block-aligned or not.
  const std::vector<std::uint8_t> bytes = RandomBytes(700, 11);
  std::vector<std::size_t> starts;
  for (std::size_t pc = 0; pc < bytes.size();) {
    starts.push_back(pc);
    char line[QUOLVERT_LINE_SIZE];
    pc += std::size_t(quolvert_disassemble(bytes.data(), bytes.size(), pc, line,
                                           sizeof line));
  }
  const std::string whole = ListAll(bytes.data(), bytes.size());
  std::vector<char> buffer(1 << 16);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t pc = starts[i];
    const std::ptrdiff_t n = quolvert_list(bytes.data(), bytes.size(), &pc,
                                           buffer.data(), buffer.size());
    ASSERT_GT(n, 0);
    EXPECT_GE(pc, bytes.size());
    // The rest of the whole listing, from line i on.
    std::size_t at = 0;
    for (std::size_t line = 0; line < i; ++line) at = whole.find('\n', at) + 1;
    EXPECT_EQ(FirstDifference(std::string(buffer.data(), std::size_t(n)),
                              whole.substr(at)),
              "")
        << "from " << starts[i];
  }
}

TEST(List, StretchThatEndsInsideAnInstruction) {
  for (const std::size_t size : {1u, 63u, 64u, 65u, 127u, 128u}) {
    std::vector<std::uint8_t> bytes(size, Nop);
    bytes.back() = Jmp;
    const std::string text = ListAll(bytes.data(), bytes.size());
    EXPECT_EQ(FirstDifference(text, ListByWalking(bytes.data(), size)), "");
    // The missing second byte reads as 0.
    EXPECT_TRUE(text.ends_with("\njmp  $0000\n") || text == "jmp  $0000\n");
    // And the position passes the size by one.
    std::size_t pc = size - 1;
    char line[QUOLVERT_LINE_SIZE];
    EXPECT_EQ(quolvert_list(bytes.data(), size, &pc, line, sizeof line), 11);
    EXPECT_EQ(pc, size + 1);
  }
}

TEST(List, SixtyFourKiBLoadedWrapsTheLastSecondByte) {
  // The last jmp's second byte is the wrapped position's: 0 with 64 KiB
  // loaded, 1 with one byte more.
  for (const std::size_t size : {0x10000u, 0x10001u}) {
    std::vector<std::uint8_t> bytes = RandomBytes(size, 8039);
    bytes[0] = 0x23;
    bytes[1] = 0x45;
    bytes[size - 2] = Nop;
    bytes[size - 1] = Jmp;
    const std::string text = ListAll(bytes.data(), size);
    EXPECT_EQ(FirstDifference(text, ListByWalking(bytes.data(), size)), "");
    EXPECT_TRUE(
        text.ends_with(size == 0x10000 ? "\njmp  $0023\n" : "\njmp  $0045\n"));
  }
}

TEST(List, JumpsTakeTheirBlocksPage) {
  std::vector<std::uint8_t> bytes(0x1200, Nop);
  for (std::size_t at : {0x0FEu, 0x100u, 0x7C0u, 0x11FEu}) {
    bytes[at] = 0x96;  // jnz
    bytes[at + 1] = 0x40;
  }
  const std::string text = ListAll(bytes.data(), bytes.size());
  EXPECT_EQ(FirstDifference(text, ListByWalking(bytes.data(), bytes.size())),
            "");
  for (const char* line :
       {"jnz  $0040\n", "jnz  $0140\n", "jnz  $0740\n", "jnz  $0140\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(List, CodesForWhatCannotBeListed) {
  const std::uint8_t bytes[] = {0x04, 0x23, 0x00};
  char text[64];
  std::size_t pc = 0;
  const struct {
    const std::uint8_t* bytes;
    std::size_t* pc;
    char* text;
    std::size_t room;
    std::ptrdiff_t result;
  } cases[] = {
      {nullptr, &pc, text, sizeof text, QUOLVERT_E_NULL},
      {bytes, nullptr, text, sizeof text, QUOLVERT_E_NULL},
      {bytes, &pc, nullptr, sizeof text, QUOLVERT_E_NULL},
      // "jmp  $0023\n" is 11 characters.
      {bytes, &pc, text, 10, QUOLVERT_E_SPACE},
      {bytes, &pc, text, 0, QUOLVERT_E_SPACE},
      {bytes, &pc, text, 11, 11},
  };
  for (const auto& c : cases) {
    pc = 0;
    EXPECT_EQ(quolvert_list(c.bytes, sizeof bytes, c.pc, c.text, c.room),
              c.result)
        << c.room;
  }
  EXPECT_EQ(pc, 2u);
  // Done: nothing left to list, so nothing to fail on.
  pc = sizeof bytes;
  EXPECT_EQ(quolvert_list(bytes, sizeof bytes, &pc, text, 0), 0);
  EXPECT_EQ(pc, sizeof bytes);
  pc = 0;
  EXPECT_EQ(quolvert_list(bytes, 0, &pc, text, sizeof text), 0);
}

}  // namespace
