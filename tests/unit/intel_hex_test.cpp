/*
 * Checks the library's Intel HEX reader through its C calls, from text to bytes, origin, error
 * code and line number. Each table of cases holds text written out by hand or built by HexRecord,
 * and ReadHex takes it through quolvert_ihex_parse into a Read that the test compares field by
 * field. Where the warning for a missing end record matters, quolvert_ihex_read is called directly
 * and its answer set against the stricter call's. The bytes a call hands out belong to the caller,
 * who gives them back with quolvert_free.
 */
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intel_hex_support.h"

namespace {

// The outcome of one parse, with the bytes copied into a vector so that a test can return early
// without freeing anything.
struct Read {
  int code;
  std::size_t line;
  std::vector<std::uint8_t> bytes;
  std::uint32_t origin;
};

// The HEX in text, from a heap block of exactly its size.
Read ReadHex(std::string_view text) {
  // The block has no terminating zero, so the reader has to go by the size alone. Empty text is
  // passed as a null pointer with size 0, which must read as a file without records and not as a
  // missing argument.
  const std::unique_ptr<char[]> copy(new char[text.size()]);
  text.copy(copy.get(), text.size());
  std::uint8_t* bytes = nullptr;
  // The outputs start at 7 so that one the call leaves unset shows up where a test expects 0.
  std::size_t count = 7, line = 7;
  std::uint32_t origin = 7;
  // Braces evaluate their items from left to right, so the call has filled line and origin before
  // they are copied. With parentheses that order would not be guaranteed.
  Read read{quolvert_ihex_parse(text.empty() ? nullptr : copy.get(),
                                text.size(), &bytes, &count, &origin, &line),
            line,
            {},
            origin};
  if (bytes != nullptr) read.bytes.assign(bytes, bytes + count);
  // Null bytes and a count of 0 must come together, after a fault as well as for a file without
  // data.
  EXPECT_EQ(bytes == nullptr, count == 0);
  quolvert_free(bytes);
  return read;
}

using Bytes = std::vector<std::uint8_t>;
// Count, address 0000, type 01, checksum FF: 01 + FF is 100, whose low byte is 0 as in every valid
// record.
const std::string End = ":00000001FF\n";

// The origin is the lowest address that holds data, or 0 without data. With AA BB at $100 and CC
// at $104, addresses $102 and $103 are filled with FF, which makes five bytes. A segment base of
// $0040 gives $400, so a record at $10 lands at $410.
TEST(IntelHex, BytesRunFromTheLowestAddressGivenWithGapsErased) {
  const struct {
    const char* what;
    std::string text;
    Bytes bytes;
    std::uint32_t origin;
  } cases[] = {
      {"one byte, written by hand", ":0100000023DC\n:00000001FF\n", {0x23}, 0},
      {"no data", End, {}, 0},
      {"lower-case digits, CR LF, no last newline",
       ":0100000023dc\r\n:00000001ff",
       {0x23},
       0},
      {"blank lines anywhere",
       "\n  \n" + HexRecord(0, 0x10, {1, 2}) + "\t\n" + End + "\n\n",
       {1, 2},
       0x10},
      {"a gap reads $FF",
       HexRecord(0, 0x100, {0xAA, 0xBB}) + HexRecord(0, 0x104, {0xCC}) + End,
       {0xAA, 0xBB, 0xFF, 0xFF, 0xCC},
       0x100},
      {"records in any order",
       HexRecord(0, 0x402, {2}) + HexRecord(0, 0x400, {0, 1}) + End,
       {0, 1, 2},
       0x400},
      {"a byte twice with the same value",
       HexRecord(0, 0, {1, 2, 3}) + HexRecord(0, 1, {2}) + End,
       {1, 2, 3},
       0},
      {"an empty data record gives no byte",
       HexRecord(0, 0x8000, {}) + HexRecord(0, 5, {9}) + End,
       {9},
       5},
      {"up to the last address",
       HexRecord(0, 0xFFFE, {0xE, 0xF}) + End,
       {0xE, 0xF},
       0xFFFE},
      {"a segment base, times 16",
       HexRecord(2, 0, {0x00, 0x40}) + HexRecord(0, 0x10, {7}) + End,
       {7},
       0x410},
      {"a linear base of 0",
       HexRecord(4, 0, {0, 0}) + HexRecord(0, 0x20, {1}) + End,
       {1},
       0x20},
      {"a segment base replaces a linear one",
       HexRecord(4, 0, {0, 1}) + HexRecord(2, 0, {0x0F, 0xFF}) +
           HexRecord(0, 0, {2}) + End,
       {2},
       0xFFF0},
      {"the end record's address is no byte", ":00FFFF0101\n", {}, 0},
      // As asmx and the 8086's tools write them: nothing here starts there.
      {"start addresses passed over",
       HexRecord(3, 0, {0x12, 0x34, 0x00, 0x10}) + HexRecord(0, 0x10, {5}) +
           HexRecord(5, 0, {0, 0, 0, 0x10}) + End,
       {5},
       0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadHex(c.text);
    ASSERT_EQ(read.code, 0)
        << quolvert_strerror(read.code) << " at line " << read.line;
    EXPECT_EQ(read.line, 0u);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.origin, c.origin);
  }
}

// Addresses must stay within 64 KiB: segment $0FFF is $FFF0, and a record at $10 beyond it would
// start at $10000. The text with a zero character is given its length, 15, since a plain literal
// would end at the zero.
TEST(IntelHex, RefusesEachFaultWithItsLine) {
  const std::string one = ":0100000023DC\n";
  const struct {
    std::string text;
    int code;
    std::size_t line;
  } cases[] = {
      {"0100000023DC\n" + End, QUOLVERT_E_HEX_CHARACTER, 1},
      {" " + one + End, QUOLVERT_E_HEX_CHARACTER, 1},
      {":0100000023DC \n" + End, QUOLVERT_E_HEX_CHARACTER, 1},
      {one + ":01000000G3DC\n" + End, QUOLVERT_E_HEX_CHARACTER, 2},
      {":01000000 23DC\n" + End, QUOLVERT_E_HEX_CHARACTER, 1},
      {std::string(":0100000023DC\0\n", 15) + End, QUOLVERT_E_HEX_CHARACTER, 1},
      {":\n" + End, QUOLVERT_E_HEX_LENGTH, 1},
      {":01000000DC\n" + End, QUOLVERT_E_HEX_LENGTH, 1},
      {":010000002300DC\n" + End, QUOLVERT_E_HEX_LENGTH, 1},
      {":010000002DC\n" + End, QUOLVERT_E_HEX_LENGTH, 1},
      {":0200000023DB\n" + End, QUOLVERT_E_HEX_LENGTH, 1},
      {HexRecord(1, 0, {0}), QUOLVERT_E_HEX_LENGTH, 1},
      {HexRecord(2, 0, {0}) + End, QUOLVERT_E_HEX_LENGTH, 1},
      {HexRecord(4, 0, {0, 0, 0}) + End, QUOLVERT_E_HEX_LENGTH, 1},
      {":0100000023DD\n" + End, QUOLVERT_E_HEX_CHECKSUM, 1},
      {one + ":00000001FE\n", QUOLVERT_E_HEX_CHECKSUM, 2},
      // The start addresses hold four bytes.
      {HexRecord(3, 0, {0, 0}) + End, QUOLVERT_E_HEX_LENGTH, 1},
      {HexRecord(5, 0, {0, 0, 0, 0, 0}) + End, QUOLVERT_E_HEX_LENGTH, 1},
      {HexRecord(6, 0, {}) + End, QUOLVERT_E_HEX_TYPE, 1},
      {HexRecord(0, 0xFFFF, {1, 2}) + End, QUOLVERT_E_HEX_ADDRESS, 1},
      {HexRecord(4, 0, {0, 1}) + HexRecord(0, 0, {1}) + End,
       QUOLVERT_E_HEX_ADDRESS, 2},
      {HexRecord(2, 0, {0x10, 0}) + HexRecord(0, 0, {1}) + End,
       QUOLVERT_E_HEX_ADDRESS, 2},
      {HexRecord(2, 0, {0x0F, 0xFF}) + HexRecord(0, 0x10, {1}) + End,
       QUOLVERT_E_HEX_ADDRESS, 2},
      {one + HexRecord(0, 0, {0x24}) + End, QUOLVERT_E_HEX_TWICE, 2},
      {End + one, QUOLVERT_E_HEX_END, 2},
      {End + End, QUOLVERT_E_HEX_END, 2},
      // No end record: the line after the last is at fault.
      {one, QUOLVERT_E_HEX_END, 2},
      {":0100000023DC", QUOLVERT_E_HEX_END, 2},
      {"", QUOLVERT_E_HEX_END, 1},
      {"\n\n", QUOLVERT_E_HEX_END, 3},
      // The first fault is the one found.
      {":0100000023DD\n:0100000023DC x\n", QUOLVERT_E_HEX_CHECKSUM, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Read read = ReadHex(c.text);
    EXPECT_EQ(read.code, c.code) << quolvert_strerror(read.code);
    EXPECT_EQ(read.line, c.line);
    // A fault gives no bytes and no origin, even if the lines before it were good.
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(read.origin, 0u);
  }
}

// A file as asmx writes it unless the source's END has an address: read to
// its end, with a warning for the line after the last, by the call that
// has room for one; the call without keeps refusing it.
TEST(IntelHex, ReadsAFileWithNoEndRecordToItsEndAndWarns) {
  const struct {
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::size_t warnedAt;  // 0: no warning
  } cases[] = {
      {":0200100023DCEF\n", {0x23, 0xDC}, 2},
      {":0100000023DC", {0x23}, 2},
      {"", {}, 1},
      {"\n\n", {}, 3},
      {":0100000023DC\n" + End, {0x23}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The spare character keeps the block from being empty; the size passed on leaves it out.
    const std::unique_ptr<char[]> copy(new char[c.text.size() + 1]);
    c.text.copy(copy.get(), c.text.size());
    std::uint8_t* bytes = nullptr;
    std::size_t count = 7, line = 7, warnedAt = 7;
    std::uint32_t origin = 7;
    int warning = 7;
    ASSERT_EQ(quolvert_ihex_read(copy.get(), c.text.size(), &bytes, &count,
                                 &origin, &line, &warning, &warnedAt),
              0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + count), c.bytes);
    quolvert_free(bytes);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(warnedAt, c.warnedAt);
    EXPECT_EQ(warning, c.warnedAt == 0 ? 0 : QUOLVERT_W_HEX_END);
    const Read strict = ReadHex(c.text);
    // The same line number serves both calls: a warning from one, an error from the other.
    EXPECT_EQ(strict.code, c.warnedAt == 0 ? 0 : QUOLVERT_E_HEX_END);
    EXPECT_EQ(strict.line, c.warnedAt);
  }
  // The warning's fields may be left out; a fault is a fault.
  std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  std::uint32_t origin = 0;
  // Three characters break off after the count, which stays an error although a missing end record
  // is now forgiven.
  EXPECT_EQ(quolvert_ihex_read(":00", 3, &bytes, &count, &origin, nullptr,
                               nullptr, nullptr),
            QUOLVERT_E_HEX_LENGTH);
  EXPECT_EQ(quolvert_ihex_read(":0100000023DC", 13, &bytes, &count, &origin,
                               nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(count, 1u);
  quolvert_free(bytes);
}

TEST(IntelHex, BlinkerReadsBackAtAnyOrigin) {
  std::ifstream file(QUOLVERT_EXAMPLES "/blinker.bin", std::ios::binary);
  const Bytes blinker{std::istreambuf_iterator<char>(file), {}};
  // Stops here if the file could not be opened, as it would then read as empty.
  ASSERT_EQ(blinker.size(), 208u);
  // At $FF30 the 208 bytes, $D0, end exactly at $FFFF, the last address allowed.
  for (const std::uint32_t origin : {0x0000u, 0x0400u, 0xFF30u}) {
    SCOPED_TRACE(origin);
    const Read read = ReadHex(HexOf(blinker, origin));
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(read.bytes, blinker);
    EXPECT_EQ(read.origin, origin);
  }
}

TEST(IntelHex, TheCallChecksItsArguments) {
  std::uint8_t* bytes = nullptr;
  std::size_t count = 0, line = 7;
  std::uint32_t origin = 0;
  EXPECT_EQ(quolvert_ihex_parse(End.data(), End.size(), nullptr, &count,
                                &origin, &line),
            QUOLVERT_E_NULL);
  // Refusing an argument still resets the line, as no line of text is to blame.
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(quolvert_ihex_parse(End.data(), End.size(), &bytes, nullptr,
                                &origin, &line),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_ihex_parse(End.data(), End.size(), &bytes, &count, nullptr,
                                &line),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_ihex_parse(nullptr, 1, &bytes, &count, &origin, &line),
            QUOLVERT_E_NULL);
  // The line may be left out; the size ends the text.
  const std::string text = ":0100000023DC\n" + End + "junk";
  // Taking 4 off the size leaves "junk" outside the text, though it lies right behind the end
  // record in memory.
  EXPECT_EQ(quolvert_ihex_parse(text.data(), text.size() - 4, &bytes, &count,
                                &origin, nullptr),
            0);
  EXPECT_EQ(count, 1u);
  quolvert_free(bytes);
  quolvert_free(nullptr);
}

}  // namespace
