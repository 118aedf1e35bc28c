/*
 * Checks the text, lengths and error codes that quolvert's C calls give back, using hand-written
 * bytes for single lines and random bytes for whole listings. The Disassemble tests decode one
 * instruction at a chosen position and compare the line left in the caller's buffer, two of them
 * also the return value, which is a length or an error code. The CApi tests cover empty and null
 * input, the code and version strings, and parallel listings. The tests share no state, and only
 * the last depends on an order: its threads are joined before their results are compared.
 */
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

TEST(Disassemble, LinesAndLengthsAtAnyPosition) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::size_t pc;
    const char* text;
    // The instruction's full length, even when the bytes run out: the last row has only 0x23 left
    // at pc 1, yet the result is 2 and the absent operand prints as #$0.
    int length;
  } cases[] = {
      {{0x04, 0x23}, 0, "jmp  $0023", 2},
      {{0x00, 0x96, 0x40}, 1, "jnz  $0040", 2},
      {{0x01}, 0, ".db   0x01", 1},
      {{0x88, 0x10}, 0, "orl  bus,#$10", 2},
      // Cut off: the second byte was not loaded.
      {{0x00, 0x23}, 1, "mov  a,#$0", 2},
  };
  for (const auto& c : cases) {
    char line[QUOLVERT_LINE_SIZE];
    EXPECT_EQ(quolvert_disassemble(c.bytes.data(), c.bytes.size(), c.pc, line,
                                   sizeof line),
              c.length)
        << c.text;
    EXPECT_STREQ(line, c.text);
  }
}

TEST(Disassemble, JumpsAndTheWrapCountFromTheFirstByte) {
  // All 64 KiB are loaded, so the operand of the instruction at 0xFFFF comes from bytes[0], 0x11.
  // The jump at 0x123 lies in page 0x100, so its operand 0x40 prints as $0140.
  std::vector<std::uint8_t> bytes(0x10000);
  bytes[0] = 0x11;
  bytes[0x123] = 0x96;
  bytes[0x124] = 0x40;
  bytes[0xFFFF] = 0x23;
  char line[QUOLVERT_LINE_SIZE];
  quolvert_disassemble(bytes.data(), bytes.size(), 0x123, line, sizeof line);
  EXPECT_STREQ(line, "jnz  $0140");
  quolvert_disassemble(bytes.data(), bytes.size(), 0xFFFF, line, sizeof line);
  EXPECT_STREQ(line, "mov  a,#$11");
}

TEST(Disassemble, CodesWriteNothingPastTheLine) {
  const std::uint8_t bytes[] = {0x88, 0x10};  // "orl  bus,#$10", 13 characters
  const struct {
    const std::uint8_t* bytes;
    std::size_t pc;
    // The 13 characters need a 14th byte for the terminator, so 14 is the smallest size that
    // succeeds.
    std::size_t lineSize;
    int result;
    const char* text;
  } cases[] = {
      {nullptr, 0, 14, QUOLVERT_E_NULL, ""},
      {bytes, 2, 14, QUOLVERT_E_RANGE, ""},
      {bytes, 99, 14, QUOLVERT_E_RANGE, ""},
      {bytes, 0, 13, QUOLVERT_E_SPACE, ""},
      {bytes, 0, 1, QUOLVERT_E_SPACE, ""},
      {bytes, 0, 14, 2, "orl  bus,#$10"},
  };
  for (const auto& c : cases) {
    char line[32];
    std::memset(line, '#', sizeof line);
    // The size passed is 2 in each row, so the null row pairs a null pointer with a nonzero size,
    // and pc 2 is the first position out of range.
    EXPECT_EQ(
        quolvert_disassemble(c.bytes, sizeof bytes, c.pc, line, c.lineSize),
        c.result)
        << c.lineSize;
    // A failed call with room for at least one byte must still leave an empty string, not the old
    // '#' fill.
    EXPECT_STREQ(line, c.text);
    for (std::size_t i = c.lineSize; i < sizeof line; ++i)
      ASSERT_EQ(line[i], '#') << "written at " << i;
  }
  // With a size of 0 not even the terminator may be written.
  char untouched = '#';
  EXPECT_EQ(quolvert_disassemble(bytes, sizeof bytes, 0, &untouched, 0),
            QUOLVERT_E_SPACE);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(quolvert_disassemble(bytes, sizeof bytes, 0, nullptr, 14),
            QUOLVERT_E_NULL);
}

TEST(CApi, AnEmptyStretchMayHaveNoBytes) {
  // An empty std::vector's data() is null.
  const std::vector<std::uint8_t> empty;
  char text[64] = "#";
  std::size_t pc = 0;
  EXPECT_EQ(quolvert_list(empty.data(), 0, &pc, text, sizeof text), 0);
  EXPECT_EQ(pc, 0u);
  // No position lies inside an empty stretch, so pc 0 is a range error here, not a null error.
  EXPECT_EQ(quolvert_disassemble(empty.data(), 0, 0, text, sizeof text),
            QUOLVERT_E_RANGE);
  // With bytes to list, null bytes are still an error, and pc stays.
  pc = 1;
  EXPECT_EQ(quolvert_list(nullptr, 5, &pc, text, sizeof text),
            QUOLVERT_E_NULL);
  EXPECT_EQ(pc, 1u);
}

TEST(CApi, NamesItsCodesAndVersion) {
  const int codes[] = {QUOLVERT_E_NULL, QUOLVERT_E_RANGE, QUOLVERT_E_SPACE};
  for (const int a : codes)
    for (const int b : codes)
      if (a != b) {
        EXPECT_STRNE(quolvert_strerror(a), quolvert_strerror(b));
      }
  EXPECT_STREQ(quolvert_strerror(-99), "unknown error code");
  EXPECT_EQ(std::string(quolvert_version()),
            std::to_string(QUOLVERT_VERSION_MAJOR) + "." +
                std::to_string(QUOLVERT_VERSION_MINOR) + "." +
                std::to_string(QUOLVERT_VERSION_PATCH));
}

TEST(CApi, ThreadsAtOnceOnSharedAndOwnBuffersListAsOneDoes) {
  // No set-up call, and these are the process's first listings: the text
  // to compare with is made once the threads are done.
  constexpr std::size_t Threads = 12, Rounds = 3;
  const std::vector<std::uint8_t> shared = RandomBytes(0x12345, 1);
  std::vector<std::vector<std::uint8_t>> own;
  for (std::size_t i = 0; i < Threads; ++i)
    own.push_back(RandomBytes(0x4000 + i * 777, unsigned(i) + 2));
  const auto bytesOf =
      [&](std::size_t thread,
          std::size_t round) -> const std::vector<std::uint8_t>& {
    // Rounds 0 and 2 read the shared bytes and round 1 the thread's own, so a thread switches
    // input both ways.
    return round == 1 ? own[thread] : shared;
  };
  // Sized before the threads start: each thread assigns only to its own row, so no lock is needed.
  std::vector<std::vector<std::string>> got(Threads,
                                            std::vector<std::string>(Rounds));
  std::vector<std::thread> threads;
  // All wait at the gate, so that the listings overlap rather than each
  // thread finishing before the next has started.
  std::latch gate(Threads);
  for (std::size_t i = 0; i < Threads; ++i) {
    // i is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      gate.arrive_and_wait();
      for (std::size_t round = 0; round < Rounds; ++round) {
        const std::vector<std::uint8_t>& bytes = bytesOf(i, round);
        // Odd threads list a line at a time, even ones a buffer at a time.
        got[i][round] =
            i % 2 != 0 ? ListByWalking(bytes.data(), bytes.size())
                       : ListAll(bytes.data(), bytes.size(), 1000 + i * 100);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < Threads; ++i) {
    for (std::size_t round = 0; round < Rounds; ++round) {
      const std::vector<std::uint8_t>& bytes = bytesOf(i, round);
      EXPECT_EQ(
          FirstDifference(got[i][round], ListAll(bytes.data(), bytes.size())),
          "")
          << "thread " << i << ", round " << round;
    }
  }
}

}  // namespace
