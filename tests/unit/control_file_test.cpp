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

// Every fault, each with the line it is on: d48 reads most of these
// lines in some way, often by passing over part of them, and quolvert
// refuses them rather than guess.
TEST(ControlFile, RefusesEachFaultWithItsLine) {
  const struct {
    std::string text;
    int code;
    std::size_t line;
  } cases[] = {
      // d48 passes over a directive that does not start the line.
      {" c 10\n", QUOLVERT_E_CONTROL, 1},
      {"c 1\n\tb 2-5\n", QUOLVERT_E_CONTROL, 2},
      // A field missing, or more than the directive takes: d48 reads 0
      // for a missing address, and passes over the rest.
      {"c\n", QUOLVERT_E_CONTROL, 1},
      {"c ;10\n", QUOLVERT_E_CONTROL, 1},
      {"c 10 20\n", QUOLVERT_E_CONTROL, 1},
      {"b2-5\n", QUOLVERT_E_CONTROL, 1},
      {"b 2-\n", QUOLVERT_E_CONTROL, 1},
      {"b 2 5\n", QUOLVERT_E_CONTROL, 1},
      {"b 2-5 7-9\n", QUOLVERT_E_CONTROL, 1},
      {"l 10\n", QUOLVERT_E_CONTROL, 1},
      {"l 10 ;x\n", QUOLVERT_E_CONTROL, 1},
      {"l 10 two words\n", QUOLVERT_E_CONTROL, 1},
      {"#\n", QUOLVERT_E_CONTROL, 1},
      {"#10 text\n", QUOLVERT_E_CONTROL, 1},
      // Letters that d48 does not know, and those it knows that quolvert
      // does not honour; c with a range is d48's code range.
      {"e 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"Q 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"$ 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"0 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"\x01 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"\xC3\xA4 10\n", QUOLVERT_E_CONTROL_UNKNOWN, 1},
      {"d 10\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"i 2-5\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"M 2-5\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"n 10\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"o 100\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"p 10 nop\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"r 5 count\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"s 41 sym\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"x 10 val\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"Y 10 val\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"z cycles\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      {"c 2-5\n", QUOLVERT_E_CONTROL_UNSUPPORTED, 1},
      // d48 reads a number up to its first character that is no digit
      // (10h as 10, 2,5 as 2-5) and anything else as 0; past FFFF it
      // says so and passes over the line.
      {"c 10h\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"c zz\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"c 0x\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"c -3\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"c 10000\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"b 2,5\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"b 2g-5\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"b 2-5x\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"b 2-10005\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"l 10x name\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      {"# 10; text\n", QUOLVERT_E_CONTROL_NUMBER, 1},
      // d48 passes over a range backwards.
      {"b 5-2\n", QUOLVERT_E_CONTROL_RANGE, 1},
      // d48 makes w 2-4 a word more and a 2-4 a byte less.
      {"w 2-4\n", QUOLVERT_E_CONTROL_WORDS, 1},
      {"a 2-4\n", QUOLVERT_E_CONTROL_WORDS, 1},
      {"a 3-3\n", QUOLVERT_E_CONTROL_WORDS, 1},
      {"w ffff\n", QUOLVERT_E_CONTROL_WORDS, 1},
      // Where ranges overlap, d48 gives each byte its last directive's
      // form, but a word takes its second byte whatever that says.
      {"b 2-5\nt 4-6\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      {"t 4-6\nb 2-4\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      {"w 0-ffff\nb 8000\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      {"c 3\nb 0-4\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      {"b 0-4\nc 4\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      // d48 takes any name at all.
      {"l 10 1abc\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 st$art\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 a.b\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 .db\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 x;y\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 Z\xC3\xA4hler\n", QUOLVERT_E_CONTROL_NAME, 1},
      {"l 10 " + std::string(33, 'n') + "\n", QUOLVERT_E_CONTROL_NAME, 1},
      // Names that are the chips' words, in any case: the 8048's, the
      // UPI-41's (dbb), the 8021's (p0) and the 8022's (rad, an1); the
      // assemblers' directives; another address's own label.
      {"l 10 mov\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 MOVP3\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 jb3\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 a\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 R7\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 psw\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 p4\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 tcnti\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 dbb\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 p0\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 rad\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 an1\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 org\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 EQU\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 L0020\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      {"l 10 X0011\n", QUOLVERT_E_CONTROL_RESERVED, 1},
      // d48 complains of a second name for an address, and of a name for
      // a second address in any case, and then lists neither name. It
      // takes two ! for one address as one line's two comments.
      {"l 10 x1\nl 10 x2\n", QUOLVERT_E_CONTROL_TWICE, 2},
      {"l 10 start\nl 20 START\n", QUOLVERT_E_CONTROL_TWICE, 2},
      {"! 10 one\n! 10 two\n", QUOLVERT_E_CONTROL_TWICE, 2},
      {"c 10\nc 10\n", QUOLVERT_E_CONTROL_TWICE, 2},
      {"# 10 " + std::string(129, 't') + "\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"! 10 a\x01z\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"# 10 a\x7F\n", QUOLVERT_E_CONTROL_TEXT, 1},
      {"# 10 a\rz\n", QUOLVERT_E_CONTROL_TEXT, 1},
      // The first fault is the one found, whatever follows.
      {"c 10\nq\nc zz\n", QUOLVERT_E_CONTROL_UNKNOWN, 2},
      {"l 10 x\nb 5-2\nl 20 x\n", QUOLVERT_E_CONTROL_RANGE, 2},
      {"b 0-1\nc 1\nq\n", QUOLVERT_E_CONTROL_OVERLAP, 2},
      // Lines count from 1, blank ones and comments too; CR LF is one end.
      {"\n\n; x\n  \nq\n", QUOLVERT_E_CONTROL_UNKNOWN, 5},
      {"c 1\r\nq\r\n", QUOLVERT_E_CONTROL_UNKNOWN, 2},
      {"c 1\n\rc 2\n", QUOLVERT_E_CONTROL_UNKNOWN, 2},
      {"c 1\nq", QUOLVERT_E_CONTROL_UNKNOWN, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed parsed = ParseControl(c.text);
    EXPECT_EQ(parsed.code, c.code) << quolvert_strerror(parsed.code);
    EXPECT_EQ(parsed.line, c.line);
    EXPECT_EQ(parsed.control, nullptr);
  }
}

TEST(ControlFile, EveryFaultOfALineIsInTheirRangeAndHasItsText) {
  for (int code = QUOLVERT_E_CONTROL; code >= QUOLVERT_E_HEX_END; --code) {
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
  EXPECT_EQ(quolvert_control_parse("q", 1, &control, nullptr),
            QUOLVERT_E_CONTROL_UNKNOWN);
  EXPECT_EQ(control, nullptr);
  // The size ends the text, not a NUL.
  ASSERT_EQ(quolvert_control_parse("c 1\0q", 3, &control, &line), 0);
  EXPECT_EQ(Written(*control), "c 0001\n");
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
  const std::string out{std::istreambuf_iterator<char>(said), {}};
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, '\r');) {
      if (part.empty()) continue;
      bool progress = false;
      for (const char* known :
           {"D48 8048", "Copyright", "Released under", "Initializing",
            "reading rom.bin", "Highest location", "Reading control file",
            "Pass ", "Done"})
        progress = progress || part.starts_with(known);
      EXPECT_TRUE(progress) << "d48 says: " << part;
    }
  }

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
