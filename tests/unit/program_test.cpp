// The program's numbers and messages as the core gives them to every front
// end, and the numbers of the front ends' options.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Blanks and a sign may lead, and reading stops at the first character that is no digit, so
// "0x400" is 0. The result keeps the low 32 bits as a signed number: 4294967295 is 0xFFFFFFFF and
// reads as -1, and 4294967296 is 2 to the 32nd and leaves 0.
TEST(ProgramNumber, ReadsAsAtoiThenModulo32Bits) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"208", 208},          {"  +12abc", 12},       {"-1", -1},
      {"0x400", 0},          {"abc", 0},             {"", 0},
      {"4294967296", 0},     {"4294967295", -1},     {"2147483648", INT32_MIN},
      {"99999999999999999999999", -1},  // a long's largest, cut to 32 bits
      {"-99999999999999999999999", 0},  // and its smallest
      {"\t\n 7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quolvert_program_number(c.text), c.value);
  }
  // Null gives the same 0 as text without digits, so the result alone does not tell a caller which
  // it was.
  EXPECT_EQ(quolvert_program_number(nullptr), 0);
}

// Each line is asked for with exact room, with one character too few and with no buffer. All three
// return the length without the NUL, so a caller can ask with null and 0 first, then provide that
// length plus one.
TEST(Message, IsTheProgramsLine) {
  const struct {
    int kind;
    // The name goes in as plain text: the "%s.bin" case would come out changed if it were used as
    // a format.
    const char* name;
    std::uint32_t number;
    // A read may have no reason, and then the line says "unexpected end of file".
    const char* reason;
    const char* line;
  } cases[] = {
      {QUOLVERT_MESSAGE_USAGE, nullptr, 0, nullptr,
       "Usage: quolvert <filename> <offset> <len>\n"},
      {QUOLVERT_MESSAGE_OPEN, "rom.bin", 0, "No such file or directory",
       "Couldn't open rom.bin: No such file or directory\n"},
      {QUOLVERT_MESSAGE_SEEK, "rom.bin", 4294967295u, "Invalid argument",
       "Couldn't seek to 4294967295 in rom.bin: Invalid argument\n"},
      {QUOLVERT_MESSAGE_MALLOC, nullptr, 4294967295u, "Cannot allocate memory",
       "Couldn't malloc 4294967295 bytes: Cannot allocate memory\n"},
      {QUOLVERT_MESSAGE_READ, "rom.bin", 300, nullptr,
       "Couldn't read 300 bytes from rom.bin: unexpected end of file\n"},
      {QUOLVERT_MESSAGE_READ, "%s.bin", 3, "Is a directory",
       "Couldn't read 3 bytes from %s.bin: Is a directory\n"},
      {QUOLVERT_MESSAGE_WRITE, nullptr, 0, "Broken pipe",
       "Couldn't write to standard output: Broken pipe\n"},
      {QUOLVERT_MESSAGE_DISASSEMBLE, nullptr, 0, "out of memory",
       "Couldn't disassemble: out of memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string want = c.line;
    // The x filling shows that the terminating NUL was written by the call.
    std::vector<char> text(want.size() + 1, 'x');
    EXPECT_EQ(quolvert_message(c.kind, c.name, c.number, c.reason, text.data(),
                               text.size()),
              std::ptrdiff_t(want.size()));
    EXPECT_EQ(std::string(text.data()), want);
    // One short of its NUL: nothing of it, and its length to make room.
    text.assign(want.size(), 'x');
    EXPECT_EQ(quolvert_message(c.kind, c.name, c.number, c.reason, text.data(),
                               text.size()),
              std::ptrdiff_t(want.size()));
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(quolvert_message(c.kind, c.name, c.number, c.reason, nullptr, 0),
              std::ptrdiff_t(want.size()));
  }
}

// A kind outside the list is a value error, and a missing text that the line needs is a null
// error. A write needs its reason, unlike a read.
TEST(Message, RefusesWhatItCannotSay) {
  char text[64];
  EXPECT_EQ(quolvert_message(7, "a", 0, "b", text, sizeof text),
            QUOLVERT_E_VALUE);
  EXPECT_EQ(quolvert_message(-1, "a", 0, "b", text, sizeof text),
            QUOLVERT_E_VALUE);
  EXPECT_EQ(quolvert_message(QUOLVERT_MESSAGE_OPEN, nullptr, 0, "b", text,
                             sizeof text),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_message(QUOLVERT_MESSAGE_WRITE, nullptr, 0, nullptr,
                             text, sizeof text),
            QUOLVERT_E_NULL);
  // A null buffer is accepted only with size 0; here the size claims one character.
  EXPECT_EQ(quolvert_message(QUOLVERT_MESSAGE_USAGE, nullptr, 0, nullptr,
                             nullptr, 1),
            QUOLVERT_E_NULL);
}

// The radix applies only to text without a prefix: "100" in radix 16 is 0x100, while "$" and "0x"
// mean hexadecimal in either radix. The whole text must be digits, with no sign, blank or suffix.
// A bad character outranks overflow, so the long number ending in x is QUOLVERT_E_NUMBER, and
// digits past the overflow still have to be checked.
TEST(ParseNumber, TakesDecimalAndHexadecimalAfterAPrefix) {
  const struct {
    const char* text;
    unsigned radix;
    int code;
    std::uint64_t value;
  } cases[] = {
      {"0", 10, 0, 0},
      {"2048", 10, 0, 2048},
      {"0x800", 10, 0, 0x800},
      {"0X7ff", 10, 0, 0x7FF},
      {"$0800", 10, 0, 0x800},
      {"$ffFF", 10, 0, 0xFFFF},
      {"0100", 16, 0, 0x100},
      {"100", 16, 0, 0x100},
      {"$100", 16, 0, 0x100},
      {"0x100", 16, 0, 0x100},
      {"18446744073709551615", 10, 0, UINT64_MAX},
      {"$FFFFFFFFFFFFFFFF", 10, 0, UINT64_MAX},
      {"18446744073709551616", 10, QUOLVERT_E_OVERFLOW, 0},
      {"$10000000000000000", 10, QUOLVERT_E_OVERFLOW, 0},
      {"99999999999999999999999x", 10, QUOLVERT_E_NUMBER, 0},
      {"", 10, QUOLVERT_E_NUMBER, 0},
      {"0x", 10, QUOLVERT_E_NUMBER, 0},
      {"$", 10, QUOLVERT_E_NUMBER, 0},
      {"ff", 10, QUOLVERT_E_NUMBER, 0},
      {"12abc", 10, QUOLVERT_E_NUMBER, 0},
      {"-1", 10, QUOLVERT_E_NUMBER, 0},
      {" 1", 10, QUOLVERT_E_NUMBER, 0},
      {"1 ", 10, QUOLVERT_E_NUMBER, 0},
      {"40h", 16, QUOLVERT_E_NUMBER, 0},
      {"1", 8, QUOLVERT_E_VALUE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in radix " + std::to_string(c.radix));
    // A mark that no case expects, to show that a failed call leaves the caller's value alone.
    std::uint64_t value = 12345;
    EXPECT_EQ(quolvert_parse_number(c.text, std::string(c.text).size(),
                                    c.radix, &value),
              c.code);
    EXPECT_EQ(value, c.code == 0 ? c.value : 12345);
  }
  std::uint64_t value;
  // The length rules, not the NUL: one character of "12" reads as 1.
  EXPECT_EQ(quolvert_parse_number("12", 1, 10, &value), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(quolvert_parse_number(nullptr, 1, 10, &value), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_parse_number("1", 1, 10, nullptr), QUOLVERT_E_NULL);
}

}  // namespace

namespace {

// The address takes four digits, two blanks precede the first byte and one blank each later byte.
// With no bytes nothing trails the address.
TEST(Where, IsTheAddressAndTheBytes) {
  const std::uint8_t bytes[] = {0x14, 0x20, 0xAB};
  const struct {
    std::uint16_t address;
    std::size_t count;
    const char* text;
  } cases[] = {
      {0x0010, 2, "0010  14 20"},
      {0xFFFF, 1, "FFFF  14"},
      {0x0100, 3, "0100  14 20 AB"},
      {0x07C1, 0, "07C1"},
  };
  for (const auto& c : cases) {
    char text[32];
    EXPECT_EQ(quolvert_where(c.address, bytes, c.count, text, sizeof text),
              std::ptrdiff_t(std::string(c.text).size()));
    EXPECT_STREQ(text, c.text);
  }
  // The line has 11 characters and needs 12 with its NUL. Unlike quolvert_message, which returns
  // the length needed, this call returns an error, though it too leaves an empty string.
  char text[11] = "xxxxxxxxxx";
  EXPECT_EQ(quolvert_where(0x10, bytes, 2, text, sizeof text), QUOLVERT_E_SPACE);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(quolvert_where(0x10, nullptr, 2, text, sizeof text), QUOLVERT_E_NULL);
  // Null bytes are accepted when the count is 0, and the 4 is the address alone.
  EXPECT_EQ(quolvert_where(0x10, nullptr, 0, text, sizeof text), 4);
}

}  // namespace
