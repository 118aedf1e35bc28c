#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control_support.h"

namespace {

std::string Canonical(const std::string& text) {
  const Parsed parsed = ParseControl(text);
  if (parsed.code != 0)
    return "<error " + std::to_string(parsed.code) + " at line " +
           std::to_string(parsed.line) + ">";
  return Written(*parsed.control);
}

// Each directive as d48 reads it, and as the writer writes it back: the
// entries, the ranges, the labels, the comment lines and the end
// comments, each kind by address.
TEST(ControlFile, ReadsEachDirectiveAsD48Does) {
  const std::string name32(32, 'n'), text128(128, 't');
  const struct {
    std::string text, written;
  } cases[] = {
      {"", ""},
      {"c 10\n", "c 0010\n"},
      // Only the first character counts, in either case; 0x in either.
      {"Code 0x0010\n", "c 0010\n"},
      {"C 0XfFfF", "c FFFF\n"},
      {"c 00000010\n", "c 0010\n"},
      {"Label 0x0043 scan_keys\n", "l 0043 scan_keys\n"},
      {"l 43 Scan_Keys_2 ; its name\n", "l 0043 Scan_Keys_2\n"},
      {"l 10 _\n", "l 0010 _\n"},
      {"l 10 " + name32 + "\n", "l 0010 " + name32 + "\n"},
      // The listing's own name and d48's for their own address.
      {"l 43 L0043\nl 44 x0044\n", "l 0043 L0043\nl 0044 x0044\n"},
      // A range, with blanks or not; a lone address is a byte, or a word.
      {"b 2-5\n", "b 0002-0005\n"},
      {"Bytes 0x2 - 0X5 ; a table\n", "b 0002-0005\n"},
      {"t 2-5;x\n", "t 0002-0005\n"},
      {"b 2\n", "b 0002-0002\n"},
      {"w 2\n", "w 0002-0003\n"},
      {"a 0ffe\n", "a 0FFE-0FFF\n"},
      {"w 0-ffff\n", "w 0000-FFFF\n"},
      {"b 0-1\nt 2-3\nw 4-5\na 6-7\n",
       "b 0000-0001\nt 0002-0003\nw 0004-0005\na 0006-0007\n"},
      // The text after the blank that ends the address, trailing blanks
      // dropped; ';' is text there.
      {"# 10 hello world\n", "# 0010 hello world\n"},
      {"#  10   indented  \n", "# 0010   indented\n"},
      {"# 10\n! 11 \n", "# 0010\n! 0011\n"},
      {"! 12 a ; b\n", "! 0012 a ; b\n"},
      {"!\t12\ttab\tinside\n", "! 0012 tab\tinside\n"},
      {"# 10 Z\xC3\xA4hler\n", "# 0010 Z\xC3\xA4hler\n"},
      {"# 10 " + text128 + "\n", "# 0010 " + text128 + "\n"},
      // Several comment lines for one address keep their order.
      {"# 20 b\n# 10 z\n# 20 a\n", "# 0010 z\n# 0020 b\n# 0020 a\n"},
      {"! 1 e\n# 1 h\nl 1 n\nt 2-3\nc 1\nc 0\n",
       "c 0000\nc 0001\nt 0002-0003\nl 0001 n\n# 0001 h\n! 0001 e\n"},
      // Blank lines and the file's own comments; CR LF.
      {"; c 10\n\n   \n\t\n;\n", ""},
      {"c 10\r\nl 10 x\r\n! 10 y \r\n", "c 0010\nl 0010 x\n! 0010 y\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Canonical(c.text), c.written);
    // What the writer writes reads back as the same control.
    EXPECT_EQ(Canonical(c.written), c.written);
  }
}

// The forms that control files for real ROMs hold, as d48 reads them:
// each line taken, what d48 guesses at with a warning of its line.
TEST(ControlFile, ReadsEveryLineAsD48DoesAndWarnsWhereItGuesses) {
  constexpr int Unknown = QUOLVERT_W_UNKNOWN, Passed = QUOLVERT_W_PASSED,
                NoAddress = QUOLVERT_W_NO_ADDRESS, Loose = QUOLVERT_W_LOOSE,
                Extra = QUOLVERT_W_EXTRA, Number = QUOLVERT_W_NUMBER,
                Backwards = QUOLVERT_W_BACKWARDS, Words = QUOLVERT_W_WORDS,
                Overlap = QUOLVERT_W_OVERLAP, Twice = QUOLVERT_W_TWICE,
                Name = QUOLVERT_W_NAME, Bank = QUOLVERT_W_BANK,
                Joined = QUOLVERT_W_JOINED;
  const struct {
    std::string text, written;
    Warned warned;
  } cases[] = {
      // Only the first column counts: a blank, a tab or ';' there passes
      // the line over, as d48 does, with no word.
      {" c 10\n\tb 2-5\n;c 20\n", "", {}},
      // The directives that the trace and the listing take beyond c, b,
      // t, w, a, l, # and !; c with a range is code from its first byte.
      {"i 2-5\nm 1 0\nM 0 0x345\ns 41 state\nr 1 count\nx 23 xval\n"
       "y 41 yval\nc 2-5\nc 40+10\n",
       "c 0002\nc 0040\ni 0002-0005\nm 1 0000\nm 0 0345\nr 0001 count\n"
       "x 0023 xval\ns 0041 state\ny 0041 yval\n",
       {}},
      // Both range forms: START-END and START+COUNT.
      {"t 0x0a+4\nb 20 + 2\nw 30+4\n",
       "t 000A-000D\nb 0020-0021\nw 0030-0033\n", {}},
      // An unknown letter, and d48's own that do nothing here.
      {"q 5\nc 1\n$ 10\n0 10\n\xC3\xA4 10\nd 10\nn 10\no 100\np 10 nop\n"
       "z cycles\n",
       "c 0001\n",
       {{1, Unknown}, {3, Unknown}, {4, Unknown}, {5, Unknown}, {6, Passed},
        {7, Passed}, {8, Passed}, {9, Passed}, {10, Passed}}},
      // The address is the longest run of hexadecimal digits after 0x;
      // the text, or the next field, starts at the character after it; a
      // range's two numbers may have any character between them.
      {"# 069f: text\n! die\nc 10h\nb 2,5\nl 43x name\nt 30:32\nb 20 21\n",
       "c 0010\nb 0002-0005\nb 0020-0020\nt 0030-0032\nl 0043 x\n"
       "# 069F : text\n! 000D ie\n",
       {{1, Loose}, {2, Loose}, {3, Loose}, {3, Extra}, {4, Loose},
        {5, Loose}, {5, Extra}, {6, Loose}, {7, Extra}}},
      // A comment's range is the start of its text.
      {"# 0x40-0x5A the table\n", "# 0040 -0x5A the table\n", {{1, Loose}}},
      // The rest of the first word spells the directive out, so the
      // address after "b2" is missing: 0, as for a bare # and ! .
      {"b2-5\n#\n!\n! \ni\n#10 text\n",
       "b 0000-0000\ni 0000-0000\n# 0000\n# 0000 text\n! 0000\n",
       {{1, NoAddress}, {2, NoAddress}, {3, NoAddress}, {4, NoAddress},
        {5, NoAddress}, {6, NoAddress}}},
      // Words after the last field are passed over; so is a name's.
      {"l 18dc pad display with spaces\nc 10 20\nb 3a 3c\nb 2-5 7-9\n",
       "c 0010\nb 0002-0005\nb 003A-003A\nl 18DC pad\n",
       {{1, Extra}, {2, Extra}, {3, Extra}, {4, Extra}}},
      // Past FFFF d48 says so and passes over the line.
      {"c 10000\nb 2-10005\nb fff0+20\n# 12345 text\n", "",
       {{1, Number}, {2, Number}, {3, Number}, {4, Number}}},
      // A range backwards is its first byte, or word.
      {"b 38-36\nw 8-6\nt 50+0\n", "w 0008-0009\nb 0038-0038\nt 0050-0050\n",
       {{1, Backwards}, {2, Backwards}, {3, Backwards}}},
      // d48 makes w 2-4 a word more and a 2-4 a byte less.
      {"w 2-4\na 10-14\na 21-21\nw ffff\n", "w 0002-0005\na 0010-0013\n",
       {{1, Words}, {2, Words}, {3, Words}, {4, Words}}},
      // A later range wins, byte by byte; a word cut in half is a byte.
      {"b 2-5\nt 4-6\n", "b 0002-0003\nt 0004-0006\n", {{2, Overlap}}},
      {"t 4-6\nb 2-4\n", "b 0002-0004\nt 0005-0006\n", {{2, Overlap}}},
      {"w 0-f\nb 5\n", "w 0000-0003\nb 0004-0005\nw 0006-000F\n",
       {{2, Overlap}}},
      {"b 0-9\nb 3-4\nt 2-7\n", "b 0000-0001\nt 0002-0007\nb 0008-0009\n",
       {{2, Overlap}, {3, Overlap}}},
      // An entry's byte is code, whatever range holds it, as in d48.
      {"c 3\nb 2-5\n", "c 0003\nb 0002-0002\nb 0004-0005\n", {}},
      {"b 0-4\nc 4\nc 4\n", "c 0004\nb 0000-0003\n", {}},
      // A second name for an address, a name for a second address in any
      // case: d48 stops at them; quolvert keeps the first.
      {"l 10 x1\nl 10 x2\nl 20 X1\n", "l 0010 x1\n", {{2, Twice}, {3, Twice}}},
      {"m 1 10\nm 0 10\nm 2 20\n", "m 1 0010\n", {{2, Twice}, {3, Bank}}},
      // A name that no assembler takes as a label is kept as given, for
      // the listing to spell, a symbol's as a label's; a missing one is
      // passed over.
      {"l 10 a?b[c]\nl 11 mov\nl 12 L0020\nl 13 " + std::string(48, 'n') +
           "\nl 14\nl 15 ;x\nl 16 1abc\ns 41 R7\nS 42\ny 43 " +
           std::string(49, 'n') + "\n",
       "l 0010 a?b[c]\nl 0011 mov\nl 0012 L0020\nl 0013 " +
           std::string(48, 'n') + "\nl 0015 ;x\nl 0016 1abc\ns 0041 R7\n",
       {{5, Name}, {9, Name}, {10, Name}}},
      // Several ! at one address are joined, as d48 lists them.
      {"! 12 one\n! 12 two\n! 12\n! 12 three\n", "! 0012 one; two; three\n",
       {}},
      {"! 12 " + std::string(120, 'a') + "\n! 12 bbbbbbbb\n! 12 cccccc\n",
       "! 0012 " + std::string(120, 'a') + "; cccccc\n", {{2, Joined}}},
      // At most two warnings a line, each once.
      {"b 5-2x 7\n", "b 0005-0005\n", {{1, Loose}, {1, Extra}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed parsed = ParseControl(c.text);
    ASSERT_EQ(parsed.code, 0) << quolvert_strerror(parsed.code);
    EXPECT_EQ(Written(*parsed.control), c.written);
    EXPECT_EQ(WarningsOf(*parsed.control), c.warned);
    // What the writer writes reads back as the same control, unwarned.
    const Parsed again = ParseControl(c.written);
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(Written(*again.control), c.written);
    EXPECT_EQ(WarningsOf(*again.control), Warned{});
  }
}

// Only what is no text is refused: a control character, a name or
// comment over its limit, a line or a file over theirs.
TEST(ControlFile, RefusesOnlyWhatIsNoText) {
  const struct {
    std::string text;
    int code;
    std::size_t line;
  } cases[] = {
      {"# 10 " + std::string(129, 't') + "\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"l 10 " + std::string(49, 'n') + "\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"! 10 a\x01z\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"# 10 a\x7F\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"# 10 a\rz\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {std::string("c 10\n; a\0z\n", 11), QUOLVERT_E_CONTROL_TEXT, 2},
      {"\x01 10\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"c 1\n\rc 2\n", QUOLVERT_E_CONTROL_TEXT, 2},
      {"c 1\n;" + std::string(1024, ' ') + "\n", QUOLVERT_E_CONTROL_LINE, 2},
      // The first fault is the one found, whatever follows.
      {"q\nc 10\n\x02\n#\x03\n", QUOLVERT_E_CONTROL_TEXT, 3},
      // Lines count from 1, blank ones and comments too; CR LF is one end.
      {"\n\n; x\n  \n\x04\n", QUOLVERT_E_CONTROL_TEXT, 5},
      {"c 1\r\n\x04\r\n", QUOLVERT_E_CONTROL_TEXT, 2},
      {"c 1\n\x04", QUOLVERT_E_CONTROL_TEXT, 2},
      {std::string(QUOLVERT_CONTROL_SIZE_MAX + 1, '\n'),
       QUOLVERT_E_CONTROL_SIZE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const Parsed parsed = ParseControl(c.text);
    EXPECT_EQ(parsed.code, c.code) << quolvert_strerror(parsed.code);
    EXPECT_EQ(parsed.line, c.line);
    EXPECT_EQ(parsed.control, nullptr);
  }
  // At the limits, a line and a file are read.
  EXPECT_EQ(ParseControl(";" + std::string(1023, ' ') + "\n").code, 0);
  EXPECT_EQ(ParseControl(std::string(QUOLVERT_CONTROL_SIZE_MAX, '\n')).code, 0);
}

TEST(ControlFile, EveryWarningHasItsText) {
  for (int code = QUOLVERT_W_UNKNOWN; code <= QUOLVERT_W_JOINED; ++code) {
    SCOPED_TRACE(code);
    EXPECT_STRNE(quolvert_strerror(code), "unknown warning code");
    for (int other = QUOLVERT_W_UNKNOWN; other < code; ++other)
      EXPECT_STRNE(quolvert_strerror(code), quolvert_strerror(other));
  }
  EXPECT_STREQ(quolvert_strerror(QUOLVERT_W_JOINED + 1), "unknown warning code");
}

TEST(ControlFile, EveryFaultOfALineIsInTheirRangeAndHasItsText) {
  for (int code = QUOLVERT_E_CONTROL; code >= QUOLVERT_E_CONTROL_SIZE; --code) {
    SCOPED_TRACE(code);
    EXPECT_GE(code, QUOLVERT_E_LINE_LAST);
    EXPECT_STRNE(quolvert_strerror(code), "unknown error code");
    for (int other = code + 1; other <= QUOLVERT_E_CONTROL; ++other)
      EXPECT_STRNE(quolvert_strerror(code), quolvert_strerror(other));
  }
}

TEST(ControlFile, TheCallChecksItsArguments) {
  std::size_t line = 7;
  // Anything but null, to see it cleared.
  auto* control = reinterpret_cast<quolvert_control*>(&line);
  EXPECT_EQ(quolvert_control_parse("c 1", 3, nullptr, &line), QUOLVERT_E_NULL);
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(quolvert_control_parse(nullptr, 1, &control, &line),
            QUOLVERT_E_NULL);
  EXPECT_EQ(control, nullptr);
  // No text is an empty control; the line may be left out.
  ASSERT_EQ(quolvert_control_parse(nullptr, 0, &control, nullptr), 0);
  EXPECT_EQ(Written(*control), "");
  quolvert_control_free(control);
  EXPECT_EQ(quolvert_control_parse("\x01", 1, &control, nullptr),
            QUOLVERT_E_CONTROL_TEXT);
  EXPECT_EQ(control, nullptr);
  // The size ends the text, not a NUL.
  ASSERT_EQ(quolvert_control_parse("c 1\0\x01", 3, &control, &line), 0);
  EXPECT_EQ(Written(*control), "c 0001\n");
  quolvert_control_free(control);
  // The warnings: how many from first on, as many as fit written.
  ASSERT_EQ(quolvert_control_parse("q\nc 1x\n\n", 7, &control, &line), 0);
  quolvert_warning warning{};
  EXPECT_EQ(quolvert_control_warnings(control, 0, nullptr, 0), 3);
  EXPECT_EQ(quolvert_control_warnings(control, 1, &warning, 1), 2);
  EXPECT_EQ(warning.line, 2u);
  EXPECT_EQ(warning.code, QUOLVERT_W_LOOSE);
  EXPECT_EQ(quolvert_control_warnings(control, 3, &warning, 1), 0);
  EXPECT_EQ(quolvert_control_warnings(control, 0, nullptr, 1), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_control_warnings(nullptr, 0, &warning, 1), QUOLVERT_E_NULL);
  quolvert_control_free(control);
  quolvert_control_free(nullptr);
}

// The directives as records, a few a call: each kind by address, lone
// addresses as ranges of a byte or a word, names as given, the comment
// lines of an address in the file's order.
TEST(ControlFile, GivesItsDirectivesAsRecords) {
  const Parsed parsed = ParseControl(
      "! 20 ends it\nl 0x43 Scan_Keys\nw 30\n# 20 second\nt 8-b\nc 43\n"
      "# 20 first; not a comment\nb 0C\n# 10\nc 20\n");
  ASSERT_EQ(parsed.code, 0);
  const struct {
    char letter;
    unsigned first, last;
    std::string text;
  } expected[] = {
      {'c', 0x20, 0x20, ""},        {'c', 0x43, 0x43, ""},
      {'t', 0x08, 0x0B, ""},        {'b', 0x0C, 0x0C, ""},
      {'w', 0x30, 0x31, ""},        {'l', 0x43, 0x43, "Scan_Keys"},
      {'#', 0x10, 0x10, ""},        {'#', 0x20, 0x20, "second"},
      {'#', 0x20, 0x20, "first; not a comment"},
      {'!', 0x20, 0x20, "ends it"},
  };
  std::size_t cursor = 0, seen = 0;
  quolvert_directive out[3];
  std::memset(out, 0xAB, sizeof out);
  for (std::ptrdiff_t n; (n = quolvert_control_directives(
                              parsed.control.get(), &cursor, out, 3)) > 0;) {
    ASSERT_LE(n, 3);
    for (std::ptrdiff_t i = 0; i < n; ++i, ++seen) {
      ASSERT_LT(seen, std::size(expected));
      const auto& want = expected[seen];
      const quolvert_directive& got = out[i];
      EXPECT_EQ(got.letter, want.letter) << seen;
      EXPECT_EQ(got.first, want.first) << seen;
      EXPECT_EQ(got.last, want.last) << seen;
      EXPECT_EQ(got.reserved, 0) << seen;
      EXPECT_EQ(std::string(got.text, got.length), want.text) << seen;
      EXPECT_EQ(got.text[got.length], '\0') << seen;
    }
  }
  EXPECT_EQ(seen, std::size(expected));
  EXPECT_EQ(cursor, std::size(expected));
  // Past the end, and room for none, write nothing.
  EXPECT_EQ(quolvert_control_directives(parsed.control.get(), &cursor, out, 3),
            0);
  cursor = 0;
  EXPECT_EQ(
      quolvert_control_directives(parsed.control.get(), &cursor, nullptr, 0),
      0);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(quolvert_control_directives(nullptr, &cursor, out, 3),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_control_directives(parsed.control.get(), nullptr, out, 3),
            QUOLVERT_E_NULL);
  EXPECT_EQ(
      quolvert_control_directives(parsed.control.get(), &cursor, nullptr, 1),
      QUOLVERT_E_NULL);
}

// The parse keeps nothing between calls: the same text read in several
// threads at once gives each the same control.
TEST(ControlFile, ReadsInManyThreadsAtOnce) {
  std::string text;
  for (unsigned a = 0; a < 2000; ++a)
    text += "l " + std::to_string(a) + " name_" + std::to_string(a) + "\n# " +
            std::to_string(a) + " a comment\n";
  const std::string expected = Canonical(text);
  ASSERT_EQ(expected.find("<error"), std::string::npos);
  constexpr std::size_t Threads = 4;
  std::vector<std::string> got(Threads);
  std::vector<std::thread> threads;
  std::latch gate(Threads);
  for (std::size_t i = 0; i < Threads; ++i)
    threads.emplace_back([&, i] {
      gate.arrive_and_wait();
      got[i] = Canonical(text);
    });
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < Threads; ++i)
    EXPECT_TRUE(got[i] == expected) << "thread " << i;
}

TEST(ControlWriter, WritesWholeLinesInAnyRoom) {
  const Parsed parsed = ParseControl(
      "c 10\nb 2-5\nl 10 scan_keys\n# 10 the keys, a column at a time\n"
      "! 12 " +
      std::string(128, 'x') + "\n");
  ASSERT_EQ(parsed.code, 0);
  const std::string whole = Written(*parsed.control);
  for (std::size_t room = 7 + 128 + 1; room < whole.size() + 2; ++room)
    ASSERT_EQ(Written(*parsed.control, room), whole) << room;
  std::size_t cursor = 0;
  char text[7];
  EXPECT_EQ(quolvert::detail::control::Write(*parsed.control, cursor, text,
                                             sizeof text),
            7);
  EXPECT_EQ(quolvert::detail::control::Write(*parsed.control, cursor, text,
                                             sizeof text),
            QUOLVERT_E_SPACE);
  EXPECT_EQ(cursor, 1u);
}

// d48 reads what the writer writes without a word of complaint, and lists
// its data, names and comments as such.
TEST(ControlWriter, D48ReadsWhatItWrites) {
  if (std::system("command -v d48 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "d48 is not installed (Debian's package d52)";
  const std::filesystem::path folder =
      std::filesystem::path(QUOLVERT_SCRATCH) / "d48-reads-the-writer";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // jmp $0010; "ABCD"; four bytes; an address; two words; at $0010
  // mov a,#$41 and ret.
  const std::vector<unsigned char> rom = {
      0x04, 0x10, 0x41, 0x42, 0x43, 0x44, 0x12, 0x34, 0x56, 0x78,
      0x10, 0x10, 0x01, 0x02, 0x03, 0x04, 0x23, 0x41, 0x83};
  std::ofstream(folder / "rom.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(rom.data()),
             static_cast<std::streamsize>(rom.size()));
  const Parsed parsed = ParseControl(
      "c 0\nt 2-5\nb 6-9\na a-b\nw c-f\nl 10 start\n# 10 the start\n"
      "! 12 returns\n");
  ASSERT_EQ(parsed.code, 0);
  std::ofstream(folder / "rom.ctl") << Written(*parsed.control);
  const std::string command =
      "cd '" + folder.string() + "' && d48 -b rom >d48.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // What d48 says, line by line: its progress, and nothing else.
  std::ifstream said(folder / "d48.out");
  EXPECT_EQ(D48Complaints({std::istreambuf_iterator<char>(said), {}}), "");

  std::ifstream listed(folder / "rom.d48");
  const std::string listing{std::istreambuf_iterator<char>(listed), {}};
  for (const char* expected :
       {"\n\tdb\t'ABCD'\n", "\n\tdb\t12h,34h,56h,78h\n", "\n\tdw\tX1010\n",
        "\n\tdw\t102h\n\tdw\t304h\n", "\n; the start\n;\nstart:\tmov\ta,#41h\n",
        "\n\tret\t; returns\n"})
    EXPECT_NE(listing.find(expected), std::string::npos)
        << "d48 lists no " << expected << " in\n"
        << listing;
}

}  // namespace

namespace {

// The directives of a control, fetched five a call.
std::vector<quolvert_directive> DirectivesOf(const quolvert_control& control) {
  std::vector<quolvert_directive> all;
  quolvert_directive out[5];
  std::size_t cursor = 0;
  for (std::ptrdiff_t n;
       (n = quolvert_control_directives(&control, &cursor, out, 5)) > 0;)
    all.insert(all.end(), out, out + n);
  return all;
}

// The records as the C call writes them, call after call into room
// characters; "<error N at I>" where a call fails at record I.
std::string WrittenFrom(const std::vector<quolvert_directive>& directives,
                        std::size_t room = 1 << 16) {
  std::string text;
  std::vector<char> buffer(room);
  std::size_t cursor = 0;
  for (;;) {
    const std::ptrdiff_t n = quolvert_control_write(
        directives.data(), directives.size(), &cursor, buffer.data(),
        buffer.size());
    if (n == 0) return text;
    if (n < 0)
      return text + "<error " + std::to_string(n) + " at " +
             std::to_string(cursor) + ">";
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

quolvert_directive Record(char letter, unsigned first, unsigned last,
                          std::string_view text = "") {
  quolvert_directive d{};
  d.letter = letter;
  d.first = static_cast<std::uint16_t>(first);
  d.last = static_cast<std::uint16_t>(last);
  d.length = static_cast<std::uint16_t>(text.size());
  text.copy(d.text, text.size());
  return d;
}

}  // namespace

// A front end's records come back as they went: a control read in the
// loose forms people write, its records written by the C call, read
// again, give the same records, every kind among them; the text is the
// writer's own.
TEST(ControlWrite, WritesRecordsThatReadBackAsThemselves) {
  const Parsed parsed = ParseControl(
      "; keyboard controller\n"
      "Code 0x10\nc 43\n"
      "Label 0x43 scan_keys\nl 50 what?\nl 52 mov\nl 54 [table]\n"
      "b 100-10f\nt 110 + 4\nw 120-123\naddr 130-131\na 10c-10d\n"
      "i 0100-01FF\nm 1 0123\nm 0 200\n"
      "s 28 KEYS\nr 5 count\nx 400 PORT_A\ny 402 LED\n"
      "# 069f: text\n# 10   indented\n# 10\n# 10 second; not a comment\n"
      "! 43 scans\n! 43 the keys\n!\t50\tjumps\n");
  ASSERT_EQ(parsed.code, 0);
  const std::vector<quolvert_directive> read = DirectivesOf(*parsed.control);
  std::string letters;
  for (const auto& d : read) letters += d.letter;
  EXPECT_EQ(letters, "ccbabtwaimmllllrsxy####!!");

  const std::string text = WrittenFrom(read);
  EXPECT_EQ(text,
            "c 0010\nc 0043\n"
            "b 0100-010B\na 010C-010D\nb 010E-010F\nt 0110-0113\n"
            "w 0120-0123\na 0130-0131\ni 0100-01FF\n"
            "m 1 0123\nm 0 0200\n"
            "l 0043 scan_keys\nl 0050 what?\nl 0052 mov\nl 0054 [table]\n"
            "r 0005 count\ns 0028 KEYS\nx 0400 PORT_A\ny 0402 LED\n"
            "# 0010   indented\n# 0010\n# 0010 second; not a comment\n"
            "# 069F : text\n"
            "! 0043 scans; the keys\n! 0050 jumps\n");
  const Parsed again = ParseControl(text);
  ASSERT_EQ(again.code, 0);
  EXPECT_EQ(WarningsOf(*again.control), Warned{});
  const std::vector<quolvert_directive> back = DirectivesOf(*again.control);
  ASSERT_EQ(back.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(back[i].letter, read[i].letter) << i;
    EXPECT_EQ(back[i].first, read[i].first) << i;
    EXPECT_EQ(back[i].last, read[i].last) << i;
    EXPECT_EQ(std::string(back[i].text, back[i].length),
              std::string(read[i].text, read[i].length))
        << i;
  }
  // In any room that holds the longest line, the same whole lines.
  for (std::size_t room = QUOLVERT_CONTROL_TEXT_MAX + 8; room < 200; ++room)
    ASSERT_EQ(WrittenFrom(read, room), text) << room;
}

// A record that writes no line that reads back as it is refused, where it
// stands, after the lines before it; a comment's trailing blanks go.
TEST(ControlWrite, RefusesARecordThatReadsBackAsAnother) {
  const quolvert_directive entry = Record('c', 0x10, 0x10);
  const struct {
    quolvert_directive record;
    std::string written;
  } cases[] = {
      {Record('#', 0x10, 0x10, "said  \t"), "c 0010\n# 0010 said\n"},
      {Record('!', 0x10, 0x10, "\ta tab"), "c 0010\n! 0010 \ta tab\n"},
      {Record('b', 0x20, 0x20), "c 0010\nb 0020-0020\n"},
      {Record('w', 0x20, 0x21), "c 0010\nw 0020-0021\n"},
      {Record('q', 0x10, 0x10), "c 0010\n<error -7 at 1>"},
      {Record('C', 0x10, 0x10), "c 0010\n<error -7 at 1>"},
      {Record('c', 0x10, 0x11), "c 0010\n<error -7 at 1>"},
      {Record('b', 0x20, 0x1F), "c 0010\n<error -7 at 1>"},
      // For the parser to read as d48 does, with its warning.
      {Record('w', 0x20, 0x22), "c 0010\nw 0020-0022\n"},
      {Record('b', 0x20, 0x21, "x"), "c 0010\n<error -7 at 1>"},
      {Record('m', 0x20, 0x20, "2"), "c 0010\n<error -7 at 1>"},
      {Record('m', 0x20, 0x20), "c 0010\n<error -7 at 1>"},
      {Record('l', 0x20, 0x20, "two words"), "c 0010\nl 0020 two words\n"},
      {Record('s', 0x20, 0x20, std::string(49, 'n')),
       "c 0010\n<error -17 at 1>"},
      {Record('#', 0x20, 0x20, "two\nlines"), "c 0010\n<error -17 at 1>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrittenFrom({entry, c.record}), c.written) << c.record.letter;
  }
  quolvert_directive tooLong = Record('#', 0x20, 0x20, "x");
  tooLong.length = QUOLVERT_CONTROL_TEXT_MAX + 1;
  EXPECT_EQ(WrittenFrom({tooLong}), "<error -17 at 0>");
  quolvert_directive early = Record('!', 0x20, 0x20, "ab");
  early.text[1] = '\0';
  EXPECT_EQ(WrittenFrom({early}), "<error -7 at 0>");

  std::size_t cursor = 0;
  char text[8];
  EXPECT_EQ(quolvert_control_write(nullptr, 0, &cursor, text, sizeof text), 0);
  EXPECT_EQ(quolvert_control_write(nullptr, 1, &cursor, text, sizeof text),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_control_write(&entry, 1, nullptr, text, sizeof text),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_control_write(&entry, 1, &cursor, nullptr, 8),
            QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_control_write(&entry, 1, &cursor, text, 6),
            QUOLVERT_E_SPACE);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(quolvert_control_write(&entry, 1, &cursor, text, 7), 7);
  EXPECT_EQ(std::string(text, 7), "c 0010\n");
  EXPECT_EQ(cursor, 1u);
}
