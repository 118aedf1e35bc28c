// The records of a stretch, however they are fetched, and the listing of
// it for any chip and origin, say the same; and what the calls refuse.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "test_support.h"

namespace {

// An unknown chip is a value that a C++ caller may pass, as a C one may,
// and that the library may read: with no fixed type the enum's values would
// be 0-3 alone, and any other undefined behaviour (clang's UBSan stops on it
// in the library, where the fuzzer passes them).
static_assert(std::is_same_v<std::underlying_type_t<quolvert_chip>, int>);

const quolvert_chip AllChips[] = {QUOLVERT_CHIP_8048, QUOLVERT_CHIP_UPI41,
                                  QUOLVERT_CHIP_8021, QUOLVERT_CHIP_8022};

TEST(Records, AStretchDecodedAnyWayIsItsListing) {
  // Page and bank edges off the block grid, past 64 KiB, and the sizes that
  // end a stretch just before, at and after a block's edge and at the wrap.
  // Short stretches in every count of records and room of text a call, the
  // long ones in calls that hold many.
  const std::uint32_t origins[] = {0, 0x800, 0x7C1, 0xFFC0, 0x12345};
  const std::size_t sizes[] = {1, 2, 63, 64, 65, 129, 5000, 0x10000, 0x10001};
  const std::vector<std::size_t> counts = {1, 2, 3, 64, 1000, 70000},
                                 rooms = {QUOLVERT_LINE_SIZE, 15, 100, 1023,
                                          1 << 16},
                                 fewCounts = {1000, 70000},
                                 fewRooms = {1023, 1 << 16};
  for (const quolvert_chip chip : AllChips) {
    for (const std::uint32_t origin : origins) {
      for (const std::size_t size : sizes) {
        SCOPED_TRACE(std::string(quolvert_chip_name(chip)) + ", origin " +
                     std::to_string(origin) + ", " + std::to_string(size) +
                     " bytes");
        const bool few = size > 0x1000;
        const std::vector<std::uint8_t> bytes =
            RandomBytes(size, unsigned(size) * 7 + origin + unsigned(chip));
        const std::vector<quolvert_insn> walked =
            DecodeByWalking(chip, bytes.data(), size, origin);
        ASSERT_FALSE(walked.empty());
        // Addresses run on from the origin with the positions.
        std::size_t pc = 0;
        for (const quolvert_insn& insn : walked) {
          ASSERT_EQ(insn.address, std::uint16_t(origin + pc));
          pc += insn.size;
        }
        for (const std::size_t count : few ? fewCounts : counts)
          ASSERT_EQ(
              FirstDifference(
                  DecodeAll(chip, bytes.data(), size, origin, count), walked),
              "")
              << count << " records a call";
        const std::string text = TextOf(walked);
        for (const std::size_t room : few ? fewRooms : rooms)
          ASSERT_EQ(
              FirstDifference(
                  ListChipAll(chip, bytes.data(), size, origin, room), text),
              "")
              << "room " << room;
      }
    }
  }
}

TEST(Records, ResumeFromAnyPositionAsTheyBeganThere) {
  // From an instruction's first byte or its second, block-aligned or not:
  // the position is all that carries over.
  const std::vector<std::uint8_t> bytes = RandomBytes(3000, 18);
  for (const quolvert_chip chip : AllChips)
    for (const std::size_t pc : {1u, 2u, 63u, 64u, 65u, 127u, 1001u, 2999u}) {
      SCOPED_TRACE(std::string(quolvert_chip_name(chip)) + " from " +
                   std::to_string(pc));
      const std::vector<quolvert_insn> walked =
          DecodeByWalking(chip, bytes.data(), bytes.size(), 0x400, pc);
      ASSERT_FALSE(walked.empty());
      EXPECT_EQ(FirstDifference(
                    DecodeAll(chip, bytes.data(), bytes.size(), 0x400, 5, pc),
                    walked),
                "");
      EXPECT_EQ(FirstDifference(ListChipAll(chip, bytes.data(), bytes.size(),
                                            0x400, 1 << 16, pc),
                                TextOf(walked)),
                "");
    }
}

TEST(Records, The8048AtOriginZeroListsAsTheProgram) {
  // Call for call: the same characters, count and next position.
  for (const std::size_t size : {1u, 64u, 65u, 4097u, 0x10000u, 0x10001u}) {
    const std::vector<std::uint8_t> bytes = RandomBytes(size, unsigned(size));
    for (const std::size_t room : {14u, 99u, 4096u, 1u << 16}) {
      std::vector<char> got(room), want(room);
      for (std::size_t pc = 0, wantPc = 0; pc < size;) {
        const std::ptrdiff_t n = quolvert_list_chip(
            QUOLVERT_CHIP_8048, bytes.data(), size, 0, &pc, got.data(), room);
        const std::ptrdiff_t wantN =
            quolvert_list(bytes.data(), size, &wantPc, want.data(), room);
        ASSERT_EQ(n, wantN) << size << " bytes, room " << room;
        ASSERT_GT(n, 0);
        ASSERT_EQ(pc, wantPc);
        ASSERT_EQ(std::memcmp(got.data(), want.data(), std::size_t(n)), 0);
      }
    }
  }
}

TEST(Records, TheRecordKeepsItsLayout) {
  // The layout is part of the ABI: a program built against the header
  // reads these offsets.
  const struct {
    std::size_t offset, want;
    const char* field;
  } fields[] = {
      {offsetof(quolvert_insn, address), 0, "address"},
      {offsetof(quolvert_insn, target), 2, "target"},
      {offsetof(quolvert_insn, size), 4, "size"},
      {offsetof(quolvert_insn, bytes), 5, "bytes"},
      {offsetof(quolvert_insn, cycles), 7, "cycles"},
      {offsetof(quolvert_insn, flow), 8, "flow"},
      {offsetof(quolvert_insn, flags), 9, "flags"},
      {offsetof(quolvert_insn, bank), 10, "bank"},
      {offsetof(quolvert_insn, mnemonic_length), 11, "mnemonic_length"},
      {offsetof(quolvert_insn, operands_at), 12, "operands_at"},
      {offsetof(quolvert_insn, target_at), 13, "target_at"},
      {offsetof(quolvert_insn, target_length), 14, "target_length"},
      {offsetof(quolvert_insn, length), 15, "length"},
      {offsetof(quolvert_insn, text), 16, "text"},
      {sizeof(quolvert_insn), 32, "the whole"},
  };
  for (const auto& f : fields) EXPECT_EQ(f.offset, f.want) << f.field;
}

TEST(Records, CodesLeaveThePositionAndTheRecordAsTheyWere) {
  const std::uint8_t bytes[] = {0x04, 0x23, 0x00};
  constexpr std::size_t Size = sizeof bytes;
  constexpr std::size_t Kept = 1;
  const auto unknown = [](int value) {
    return static_cast<quolvert_chip>(value);
  };
  quolvert_insn insns[4];
  char text[64];
  const struct {
    quolvert_chip chip;
    const std::uint8_t* bytes;
    std::size_t size;
    bool noPc;
    bool noOut;
    std::size_t count;  // records, or the listing's characters
    int result;
  } cases[] = {
      {unknown(-1), bytes, Size, false, false, 4, QUOLVERT_E_CHIP},
      {unknown(QUOLVERT_CHIP_COUNT), bytes, Size, false, false, 4,
       QUOLVERT_E_CHIP},
      {unknown(INT_MAX), bytes, Size, false, false, 4, QUOLVERT_E_CHIP},
      {unknown(INT_MIN), nullptr, 0, false, false, 4, QUOLVERT_E_CHIP},
      {QUOLVERT_CHIP_8021, nullptr, Size, false, false, 4, QUOLVERT_E_NULL},
      {QUOLVERT_CHIP_8021, bytes, Size, true, false, 4, QUOLVERT_E_NULL},
      {QUOLVERT_CHIP_8021, bytes, Size, false, true, 4, QUOLVERT_E_NULL},
      // Nothing fits: no record, and not the 14-character line.
      {QUOLVERT_CHIP_UPI41, bytes, Size, false, false, 0, QUOLVERT_E_SPACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.chip)) + ", " + std::to_string(c.result));
    std::size_t pc = Kept;
    std::size_t* const at = c.noPc ? nullptr : &pc;
    EXPECT_EQ(quolvert_decode_list(c.chip, c.bytes, c.size, 0, at,
                                   c.noOut ? nullptr : insns, c.count),
              c.result);
    EXPECT_EQ(pc, Kept);
    EXPECT_EQ(quolvert_list_chip(c.chip, c.bytes, c.size, 0, at,
                                 c.noOut ? nullptr : text, c.count),
              c.result);
    EXPECT_EQ(pc, Kept);
  }
  // A line that does not fit the room is no space either.
  std::size_t pc = 0;
  EXPECT_EQ(
      quolvert_list_chip(QUOLVERT_CHIP_8048, bytes, Size, 0, &pc, text, 10),
      QUOLVERT_E_SPACE);
  EXPECT_EQ(pc, 0u);

  // One record: a position past the end is out of range whatever the
  // bytes; the record stays as it was.
  const struct {
    quolvert_chip chip;
    const std::uint8_t* bytes;
    std::size_t size, pc;
    bool noInsn;
    int result;
  } one[] = {
      {unknown(4), bytes, Size, 0, false, QUOLVERT_E_CHIP},
      {unknown(-100), nullptr, 0, 0, false, QUOLVERT_E_CHIP},
      {QUOLVERT_CHIP_8022, bytes, Size, 0, true, QUOLVERT_E_NULL},
      {QUOLVERT_CHIP_8022, bytes, Size, Size, false, QUOLVERT_E_RANGE},
      {QUOLVERT_CHIP_8022, bytes, Size, SIZE_MAX, false, QUOLVERT_E_RANGE},
      {QUOLVERT_CHIP_8022, nullptr, 0, 0, false, QUOLVERT_E_RANGE},
      {QUOLVERT_CHIP_8022, nullptr, Size, 0, false, QUOLVERT_E_NULL},
  };
  for (const auto& c : one) {
    SCOPED_TRACE(std::to_string(int(c.chip)) + ", " + std::to_string(c.result));
    quolvert_insn insn;
    std::memset(&insn, 0x5C, sizeof insn);
    EXPECT_EQ(quolvert_decode(c.chip, c.bytes, c.size, c.pc, 0,
                              c.noInsn ? nullptr : &insn),
              c.result);
    for (std::size_t i = 0; i < sizeof insn; ++i)
      ASSERT_EQ(reinterpret_cast<const unsigned char*>(&insn)[i], 0x5C) << i;
  }
}

TEST(Records, NoRecordPastThoseReturnedIsTouched) {
  // Stretches that end before the room does, at every chip and a few
  // origins: the records after the count returned keep every byte.
  const std::vector<std::uint8_t> bytes = RandomBytes(70, 3);
  for (const quolvert_chip chip : AllChips)
    for (const std::size_t size : {1u, 2u, 3u, 63u, 64u, 65u, 70u})
      for (const std::uint32_t origin : {0u, 0x7FFu, 0xFFu}) {
        SCOPED_TRACE(std::to_string(size) + " bytes at " +
                     std::to_string(origin));
        std::vector<quolvert_insn> out(size + 4);
        std::memset(out.data(), 0xAB, out.size() * sizeof out[0]);
        std::size_t pc = 0;
        const std::ptrdiff_t n = quolvert_decode_list(
            chip, bytes.data(), size, origin, &pc, out.data(), out.size());
        ASSERT_GT(n, 0);
        for (std::size_t i = static_cast<std::size_t>(n); i < out.size(); ++i) {
          const auto* raw = reinterpret_cast<const unsigned char*>(&out[i]);
          for (std::size_t b = 0; b < sizeof out[i]; ++b)
            ASSERT_EQ(raw[b], 0xAB) << "record " << i << " byte " << b;
        }
      }
}

TEST(Records, StretchesWithNothingLeftGiveNothing) {
  // An empty stretch may have no bytes; a done one needs no room.
  quolvert_insn insn;
  char text[4];
  const std::uint8_t bytes[] = {0x23, 0x01};
  const struct {
    const std::uint8_t* bytes;
    std::size_t size, pc;
    std::size_t room;
  } cases[] = {
      {nullptr, 0, 0, 1}, {bytes, 0, 0, 1}, {bytes, 2, 2, 0},
      {bytes, 2, 3, 0},   {bytes, 2, 9, 1},
  };
  for (const quolvert_chip chip : AllChips)
    for (const auto& c : cases) {
      std::size_t pc = c.pc;
      EXPECT_EQ(
          quolvert_decode_list(chip, c.bytes, c.size, 0, &pc, &insn, c.room),
          0);
      EXPECT_EQ(pc, c.pc);
      EXPECT_EQ(quolvert_list_chip(chip, c.bytes, c.size, 0, &pc, text, c.room),
                0);
      EXPECT_EQ(pc, c.pc);
    }
}

TEST(Chips, NamesAndEntryPoints) {
  const struct {
    quolvert_chip chip;
    const char* name;
    std::vector<std::uint16_t> entries;
  } chips[] = {
      {QUOLVERT_CHIP_8048, "8048", {0, 3, 7}},
      {QUOLVERT_CHIP_UPI41, "upi41", {0, 3, 7}},
      {QUOLVERT_CHIP_8021, "8021", {0}},
      {QUOLVERT_CHIP_8022, "8022", {0, 3, 7}},
  };
  ASSERT_EQ(std::size(chips), std::size_t{QUOLVERT_CHIP_COUNT});
  for (const auto& c : chips) {
    EXPECT_STREQ(quolvert_chip_name(c.chip), c.name);
    const int count = int(c.entries.size());
    EXPECT_EQ(quolvert_chip_entries(c.chip, nullptr, 0), count);
    // Only the first count are written, and all where there is room.
    for (std::size_t room = 0; room <= 4; ++room) {
      std::vector<std::uint16_t> got(room + 1, 0xBEEF);
      EXPECT_EQ(quolvert_chip_entries(c.chip, got.data(), room), count);
      for (std::size_t i = 0; i <= room; ++i)
        EXPECT_EQ(got[i],
                  i < room && i < c.entries.size() ? c.entries[i] : 0xBEEF)
            << c.name << " room " << room << " entry " << i;
    }
  }
  for (const int bad : {-1, QUOLVERT_CHIP_COUNT, 1000}) {
    EXPECT_EQ(quolvert_chip_name(static_cast<quolvert_chip>(bad)), nullptr);
    std::uint16_t entry = 0xBEEF;
    EXPECT_EQ(quolvert_chip_entries(static_cast<quolvert_chip>(bad), &entry, 1),
              QUOLVERT_E_CHIP);
    EXPECT_EQ(entry, 0xBEEF);
  }
  EXPECT_EQ(quolvert_chip_entries(QUOLVERT_CHIP_8048, nullptr, 1),
            QUOLVERT_E_NULL);
  EXPECT_STRNE(quolvert_strerror(QUOLVERT_E_CHIP), "unknown error code");
}

}  // namespace
