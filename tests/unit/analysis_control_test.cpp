// The analysis with a control file: the user's names, comments and formats
// in the annotated listing, which still reads back to the bytes; the result
// written back as a control file, which reads back to the same listing and
// makes d48 list code where the analysis found code.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "control_support.h"
#include "listing_reader.h"
#include "test_support.h"

namespace {

std::vector<std::uint8_t> Blinker() {
  const std::string text = FileText(QUOLVERT_EXAMPLES "/blinker.bin");
  return {text.begin(), text.end()};
}

Analysis AnalyzeWith(const std::vector<std::uint8_t>& bytes,
                     std::uint32_t origin, const quolvert_control* control,
                     int chip = QUOLVERT_CHIP_8048) {
  quolvert_analysis* result = nullptr;
  EXPECT_EQ(quolvert_analyze_control(static_cast<quolvert_chip>(chip),
                                     bytes.data(), bytes.size(), origin,
                                     nullptr, control, &result),
            0);
  return Analysis(result);
}

// The analysis's warnings, each its line and code, fetched 8 a call.
Warned AnalysisWarnings(const quolvert_analysis* a) {
  Warned all;
  quolvert_warning out[8];
  for (std::size_t first = 0;; first += 8) {
    const std::ptrdiff_t left = quolvert_analysis_warnings(a, first, out, 8);
    if (left <= 0) return all;
    for (std::ptrdiff_t i = 0; i < left && i < 8; ++i)
      all.emplace_back(out[i].line, out[i].code);
  }
}

// What quolvert_write_control writes, call after call into room characters.
std::string ControlOf(const quolvert_analysis* a, std::size_t room = 1 << 16) {
  std::string text;
  std::vector<char> buffer(room);
  std::size_t cursor = 0;
  for (;;) {
    const std::ptrdiff_t n =
        quolvert_write_control(a, &cursor, buffer.data(), buffer.size());
    if (n == 0) return text;
    if (n < 0) return text + "<error " + std::to_string(n) + ">";
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// The annotated listing of bytes with the control that an analysis wrote
// read back; where it does not read, the fault and the control.
std::string ListingWithWritten(const std::vector<std::uint8_t>& bytes,
                               const std::string& written,
                               int chip = QUOLVERT_CHIP_8048) {
  const Parsed again = ParseControl(written);
  if (again.code != 0)
    return "<error " + std::to_string(again.code) + " at line " +
           std::to_string(again.line) + " of\n" + written + ">";
  return Annotated(AnalyzeWith(bytes, 0, again.control.get(), chip).get());
}

// blinker.bin's names, comments and data, as a user writes them for d48.
constexpr const char* BlinkerControl =
    "; blinker: the keypad and the display\n"
    "Label 0x0043 scan_keys\n"
    "l 0056 show_digit\n"
    "# 0043 Scan the four rows of the keypad: A is the key's bits, 0 for none.\n"
    "# 0043\n"
    "! 0045 four rows to scan\n"
    "! 002B no key\n"
    "l 0089 segments\n"
    "B 0089-00A7\n"
    "t 00B8-00BB\n"
    "w 00C0-00C7\n";

TEST(AnalysisControl, NamesCommentsAndFormatsShowInTheListing) {
  const Parsed control = ParseControl(BlinkerControl);
  ASSERT_EQ(control.code, 0) << "line " << control.line;
  const std::vector<std::uint8_t> bytes = Blinker();
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  for (const char* expected : {
           "\nL0029:  call scan_keys       ; 0029  14 43   jumped to from",
           "\n        jz   L0030           ; 002B  C6 30   no key\n",
           "\n        call show_digit      ; 002E  14 56\n",
           "\n; Scan the four rows of the keypad: A is the key's bits, 0 for "
           "none.\n;\nscan_keys: mov  r3,#$4       ; 0043  BB 04   "
           "called from $0029\n",
           "\n        mov  r4,#$FE         ; 0045  BC FE   four rows to scan\n",
           "\nshow_digit: mov  r6,a        ; 0056  AE      called from "
           "$002E\n",
           "\nsegments: .db $FA,$E3,$AA,$FA,$A3,$B3,$3F ; 0089\n",
           "\n        .db $49,$41,$D3,$55  ; 00B8   \"IA\\xD3U\"\n",
           "\n        .dw $9AF0,$880F,$8A0F,$6B10 ; 00C0\n",
       })
    EXPECT_NE(text.find(expected), std::string::npos)
        << "no " << expected << " in\n"
        << text;
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == bytes);

  // The rows say where the names and remarks stand.
  quolvert_row row;
  ASSERT_EQ(quolvert_rows(a.get(), quolvert_row_of(a.get(), 0x43), &row, 1), 1);
  ASSERT_GT(row.span_count, 0);
  EXPECT_EQ(row.spans[0].kind, QUOLVERT_SPAN_LABEL);
  EXPECT_EQ(std::string(row.text + row.spans[0].start, row.spans[0].length),
            "scan_keys");
  const std::ptrdiff_t comment = quolvert_row_of(a.get(), 0x43) - 2;
  ASSERT_EQ(quolvert_rows(a.get(), std::size_t(comment), &row, 1), 1);
  EXPECT_EQ(row.kind, QUOLVERT_ROW_COMMENT);
  ASSERT_EQ(row.span_count, 2);
  EXPECT_EQ(row.spans[1].kind, QUOLVERT_SPAN_REMARK);
  ASSERT_EQ(quolvert_rows(a.get(), quolvert_row_of(a.get(), 0xC0), &row, 1), 1);
  EXPECT_EQ(row.format, QUOLVERT_FORMAT_WORDS);
}

TEST(AnalysisControl, AddressWordsAreLabelsAndEntriesAreTraced) {
  // A table of two addresses at $0010, the first of them code that only
  // an entry reaches, the second a place the table alone names.
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        ret\n"
                                      "        .org $0010\n"
                                      "        .dw $0020,$0030\n"
                                      "        .org $0020\n"
                                      "        clr  a\n"
                                      "        ret\n"
                                      "        .org $0030\n"
                                      "        .db $42\n",
                                      0x01);
  ASSERT_EQ(source.error, "");
  const Parsed control = ParseControl("c 0020\na 0010-0013\nl 0020 clear\n");
  ASSERT_EQ(control.code, 0);
  const Analysis a = AnalyzeWith(source.bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  EXPECT_NE(text.find("\n        .dw clear,L0030      ; 0010\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nclear:  clr  a               ; 0020  27      entry\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nL0030:  .db $42              ; 0030\n"), std::string::npos)
      << text;
  EXPECT_EQ(quolvert_analysis_kind(a.get(), 0x20), QUOLVERT_BYTE_CODE);
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == source.bytes);
}

TEST(AnalysisControl, WhatItWritesReadsBackToTheSameListing) {
  const Parsed control = ParseControl(BlinkerControl);
  ASSERT_EQ(control.code, 0);
  const std::vector<std::uint8_t> bytes = Blinker();
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string written = ControlOf(a.get());
  // The user's own lines first, exactly as given, then what was found.
  const std::string found = "; found by quolvert, not given\n";
  ASSERT_EQ(written.substr(0, std::strlen(BlinkerControl) + found.size()),
            BlinkerControl + found)
      << written;
  EXPECT_TRUE(written.ends_with("\n; end of what quolvert found\n")) << written;
  for (const char* expected :
       {"\nc 0000-0001\n", "\nb 0002-0002\n", "\nc 0010-0088\n",
        "\nb 0089-00B7\n", "\nt 00B8-00BB\n", "\nw 00C0-00C7\n",
        "\nt 00C8-00CB\n", "\nl 0029 L0029\n"})
    EXPECT_NE(written.find(expected, std::strlen(BlinkerControl)),
              std::string::npos)
        << "no " << expected << " in\n"
        << written;
  // The names given are not found again.
  EXPECT_EQ(written.find("l 0043 "), std::string::npos) << written;
  EXPECT_EQ(ListingWithWritten(bytes, written), Annotated(a.get()));
  const Parsed back = ParseControl(written);
  ASSERT_EQ(back.code, 0);
  EXPECT_EQ(WarningsOf(*back.control), Warned{});
  // In small rooms too, a line at a time, a line of the user's in pieces
  // where the room is smaller still.
  EXPECT_EQ(ControlOf(a.get(), 140), written);
  std::size_t cursor = 0;
  char small[4];
  EXPECT_EQ(quolvert_write_control(a.get(), &cursor, small, sizeof small), 4);
  EXPECT_EQ(std::string(small, 4), "; bl");
  const Analysis bare = AnalyzeWith(bytes, 0, nullptr);
  cursor = 0;
  EXPECT_EQ(quolvert_write_control(bare.get(), &cursor, small, sizeof small),
            QUOLVERT_E_SPACE);
  EXPECT_EQ(quolvert_write_control(nullptr, &cursor, small, sizeof small),
            QUOLVERT_E_NULL);
}

// The control as the user wrote it: one written by the analysis, read
// back, with one more line at its end, lists as the user's own control
// with that line, whatever the trace had found and written before.
TEST(AnalysisControl, ALineAddedToAWrittenControlActsAsOnTheUsersOwn) {
  // A loop at reset that calls $0010; a routine at $0020 that nothing
  // calls, which the trace leaves as data; four bytes of a table at $0030.
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        call $0010\n"
                                      "        jmp  $0000\n"
                                      "        .org $0010\n"
                                      "        mov  r0,#$20\n"
                                      "        ret\n"
                                      "        .org $0020\n"
                                      "        mov  a,@r0\n"
                                      "        inc  a\n"
                                      "        mov  @r0,a\n"
                                      "        ret\n"
                                      "        .org $0030\n"
                                      "        .db $27,$97,$A7,$83\n",
                                      0x00);
  ASSERT_EQ(source.error, "");
  const std::string own = "; the counter\nl 0010 point\n! 0012 r0 at the count\n";
  for (const std::string line : {"c 0020\n", "c 0020-0025\n", "i 0030-0033\n",
                                 "b 0010-0011\n", "l 0020 bump\n"}) {
    SCOPED_TRACE(line);
    const Parsed given = ParseControl(own);
    ASSERT_EQ(given.code, 0);
    const std::string written =
        ControlOf(AnalyzeWith(source.bytes, 0, given.control.get()).get());
    const Parsed users = ParseControl(own + line);
    ASSERT_EQ(users.code, 0);
    const std::string expected =
        Annotated(AnalyzeWith(source.bytes, 0, users.control.get()).get());
    EXPECT_EQ(ListingWithWritten(source.bytes, written + line), expected);
    // And the control written from that keeps the line with the user's.
    const Parsed added = ParseControl(written + line);
    const std::string again =
        ControlOf(AnalyzeWith(source.bytes, 0, added.control.get()).get());
    EXPECT_TRUE(again.starts_with(own + line + "; found by quolvert")) << again;
  }
  // The routine given as code lists as code.
  const Parsed withCode = ParseControl(own + "c 0020\n");
  const Analysis a = AnalyzeWith(source.bytes, 0, withCode.control.get());
  EXPECT_EQ(quolvert_analysis_kind(a.get(), 0x20), QUOLVERT_BYTE_CODE);
  const Parsed without = ParseControl(own);
  const Analysis b = AnalyzeWith(source.bytes, 0, without.control.get());
  EXPECT_EQ(quolvert_analysis_kind(b.get(), 0x20), QUOLVERT_BYTE_DATA);
}

// Hints the caller gave are written as the user's own lines: an entry
// inside a data range too, whose byte is code in both.
TEST(AnalysisControl, HintsAreWrittenAsGivenAndReadBackTheSame) {
  const std::vector<std::uint8_t> bytes = Blinker();
  const std::uint32_t entries[] = {0x0089, 0x00B9};
  const std::uint32_t data[][2] = {{0x00B8, 0x00BB}, {0x0040, 0x0041}};
  const quolvert_hints hints = {entries, 2, data, 2};
  quolvert_analysis* result = nullptr;
  ASSERT_EQ(quolvert_analyze(QUOLVERT_CHIP_8048, bytes.data(), bytes.size(), 0,
                             &hints, &result),
            0);
  const Analysis a(result);
  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with(
      "c 0089\nc 00B9\nb 0040-0041\nb 00B8-00BB\n; found by quolvert"))
      << written;
  EXPECT_EQ(quolvert_analysis_kind(a.get(), 0xB9), QUOLVERT_BYTE_CODE);
  EXPECT_EQ(ListingWithWritten(bytes, written), Annotated(a.get()));
}

// What names no address of the bytes warns, stays and is written back:
// lines of the file, past a part that quolvert found too, and hints.
TEST(AnalysisControl, WhatIsOutsideTheBytesWarnsAndIsWrittenBack) {
  const std::vector<std::uint8_t> bytes = Blinker();  // 208 bytes at 0
  const std::string own =
      "c 1000\nl 2000 far_away\n# 3000 a note\nb 00C0-1000\ns 41 val\n"
      "l 0043 scan_keys\n! ffff end\n";
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  const std::uint32_t entries[] = {0x5000, 0x0010};
  const quolvert_hints hints = {entries, 2, nullptr, 0};
  quolvert_analysis* result = nullptr;
  ASSERT_EQ(quolvert_analyze_control(QUOLVERT_CHIP_8048, bytes.data(),
                                     bytes.size(), 0, &hints,
                                     control.control.get(), &result),
            0);
  const Analysis a(result);
  const int Outside = QUOLVERT_W_OUTSIDE;
  EXPECT_EQ(AnalysisWarnings(a.get()),
            (Warned{{1, Outside}, {2, Outside}, {3, Outside}, {7, Outside},
                    {8, Outside}}));
  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with(own + "c 5000\nc 0010\n; found by")) << written;
  // Read back with a line added past the found part: its line is the
  // file's.
  const std::string more = written + "c 7000\n";
  const Parsed back = ParseControl(more);
  ASSERT_EQ(back.code, 0);
  const Analysis again = AnalyzeWith(bytes, 0, back.control.get());
  const std::size_t lines =
      static_cast<std::size_t>(std::count(more.begin(), more.end(), '\n'));
  EXPECT_EQ(AnalysisWarnings(again.get()),
            (Warned{{1, Outside}, {2, Outside}, {3, Outside}, {7, Outside},
                    {8, Outside}, {lines, Outside}}));
  EXPECT_EQ(quolvert_analysis_warnings(again.get(), 6, nullptr, 0), 0);
  EXPECT_EQ(quolvert_analysis_warnings(nullptr, 0, nullptr, 0), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_warnings(again.get(), 0, nullptr, 1), QUOLVERT_E_NULL);
}

// Each line warns as it reads alone: a line that another wins over, joins
// or repeats warns too, one that the parse passes over does not, and one
// range that reaches into the bytes names them. The hints' data, as runs,
// are lines after the file's.
TEST(AnalysisControl, EachLineIsOutsideAsItReadsAlone) {
  const std::vector<std::uint8_t> bytes = Blinker();  // 208 bytes at 0
  const struct {
    const char* text;
    bool outside;
  } lines[] = {
      {"c 1000\r\n", true},
      {"c 1000\n", true},  // an entry given twice
      {"b 2000-2010\n", true},
      {"t 2000-2010\n", true},  // wins over the line before
      {"L 2000 far\r\n", true},
      {"l 2000 farther\n", true},  // a second name of the address
      {"l 4000 FAR\n", true},      // a name given twice
      {"l 0043 far\n", false},
      {"! 3000 one\n", true},
      {"! 3000 two\n", true},  // joined to the line before
      {"! 0010 first\n", false},
      {"! 0010 second\n", false},
      {"b 00C8-0100\n", false},  // from the bytes to past them
      {"b FFF0-0010\n", true},   // backwards: FFF0 alone
      {"c 4000-0010\n", true},   // an entry at 4000 alone
      {"x 3000 port_val\n", true},
      {"s 3000 big\n", false},
      {"a 3000-3000\n", false},  // no whole word
      {"m 2 3000\n", false},     // no bank
      {"l 3000\n", false},       // no name
      {"d 3000\n", false},       // passed over
      {"c 12345\n", false},      // past FFFF
      {"w FFFF\n", false},       // a word past FFFF
      {"# 3000\n", true},        // empty
      {"#3000 x\n", false},      // one word: at 0, its missing address
      {"i 3000-3010\n", true},
      {"\n", false},
      {"; 3000\n", false},
  };
  std::string own;
  Warned expected;
  const int Outside = QUOLVERT_W_OUTSIDE;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    own += lines[i].text;
    if (lines[i].outside) expected.emplace_back(i + 1, Outside);
  }
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  EXPECT_EQ(AnalysisWarnings(a.get()), expected);
  const std::uint32_t entries[] = {0x0010};
  const std::uint32_t data[][2] = {
      {0x4008, 0x4020}, {0x0010, 0x0011}, {0x4000, 0x400F}};
  const quolvert_hints hints = {entries, 1, data, 3};
  quolvert_analysis* result = nullptr;
  ASSERT_EQ(
      quolvert_analyze_control(QUOLVERT_CHIP_8048, bytes.data(), bytes.size(),
                               0, &hints, control.control.get(), &result),
      0);
  const Analysis hinted(result);
  // c 0010, b 0010-0011 and b 4000-4020 after the file's lines.
  expected.emplace_back(std::size(lines) + 3, Outside);
  EXPECT_EQ(AnalysisWarnings(hinted.get()), expected);
}

// Names that no assembler takes are kept as given, in the control and a
// comment, while the listing spells each as a label of its own, which
// reassembles.
TEST(AnalysisControl, NamesNoAssemblerTakesAreSpelledAsLabels) {
  const std::vector<std::uint8_t> bytes = Blinker();
  const std::string own =
      "l 0043 scan?keys[0]\nl 0056 mov\nl 0029 L0030\nl 0030 1st\n"
      "l 0089 a_very_long_name_for_the_table_of_the_segments\n"
      "l 0010 scan_keys_0_\n";
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  EXPECT_EQ(WarningsOf(*control.control), Warned{});
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  for (const char* expected :
       {"\nscan_keys_0_: mov  r3,#$4", "named scan?keys[0]; called from",
        "call scan_keys_0_ ", "call mov_2 ", "named mov; called", "\nL0030_2: call",
        "named L0030; jumped", "\n_1st:   jtf", "named 1st; branched",
        "\na_very_long_name_for_the_table_o:",
        "\nscan_keys_0__2: dis  i", "named scan_keys_0_; jumped"})
    EXPECT_NE(text.find(expected), std::string::npos)
        << "no " << expected << " in\n"
        << text;
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == bytes);
  EXPECT_TRUE(ControlOf(a.get()).starts_with(own));
}

// blinker.bin's control as it grows over years of work, in every form the
// field's files hold, d48's reading of each line in the listing, with the
// warnings expected; written back, d48 reads it without a word.
TEST(AnalysisControl, TheFieldsFormsListAsD48ReadsThem) {
  const std::string own =
      ";blinker.ctl - keypad and display\n"
      "   indented notes are passed over\n"
      "Label 0x43 scan_keys the keypad\n"             // 3: words after the name
      "# 0043: Scan the four rows.\n"                 // 4: a loose address
      "#\n"                                           // 5: no address
      "! 0045 four rows\n"
      "! 0045 to scan\n"
      "L 0056 show_digit\n"
      "l 0089 seg[0..9]\n"
      "b 0089-00A7\n"
      "B 0x00A0 + 0x18\n"                             // 11: over the range before
      "t 00B8+4\n"
      "w 00C0-00C6\n"                                 // 13: an odd w range
      "i 00CC-00CF\n"
      "m 0 0029\n"
      "s 0F low_nibble\n"
      "c 0089-008A\n";                                // an entry in the table
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  EXPECT_EQ(WarningsOf(*control.control),
            (Warned{{3, QUOLVERT_W_EXTRA}, {4, QUOLVERT_W_LOOSE},
                    {5, QUOLVERT_W_NO_ADDRESS}, {11, QUOLVERT_W_OVERLAP},
                    {13, QUOLVERT_W_WORDS}}));
  const std::vector<std::uint8_t> bytes = Blinker();
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  for (const char* expected :
       {"\n; : Scan the four rows.\nscan_keys: mov  r3,#$4",
        "; 0045  BC FE   four rows; to scan\n",
        "\nseg_0__9_: mov  a,r2 ", "; 0089  FA      named seg[0..9]; entry\n",
        "; 008A   a path ends here: given as data\n",
        "\n        .dw $9AF0,$880F,$8A0F,$6B10 ; 00C0\n"})
    EXPECT_NE(text.find(expected), std::string::npos)
        << "no " << expected << " in\n"
        << text;
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == bytes);
  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with(own)) << written;
  EXPECT_EQ(ListingWithWritten(bytes, written), text);

  if (std::system("command -v d48 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "d48 is not installed (Debian's package d52)";
  const std::filesystem::path folder =
      std::filesystem::path(QUOLVERT_SCRATCH) / "d48-reads-the-fields-forms";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "rom.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(folder / "rom.ctl") << written;
  const std::string command = "cd '" + folder.string() + "' && d48 -b rom >d48.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(D48Complaints(FileText((folder / "d48.out").string())), "");
  const std::string listing = FileText((folder / "rom.d48").string());
  for (const char* expected : {"\n; : Scan the four rows.\nscan_keys:\n\tmov\tr3,#4\n",
                               "\tmov\tr4,#0feh\t; four rows\t; to scan\n"})
    EXPECT_NE(listing.find(expected), std::string::npos)
        << "d48 lists no " << expected << " in\n"
        << listing;
}

// s, x and y name immediates, as d48 reads them: an x or y at an
// instruction or at its immediate's byte, else an s of the value; r and
// names that nothing uses change no line. The listing defines every name
// it uses at its end, a label after a .org at its value, and reassembles.
TEST(AnalysisControl, SymbolsNameTheImmediatesOfTheListing) {
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        jmp  $0040\n"
                                      "        .org $0040\n"
                                      "        mov  r0,#$28\n"
                                      "        mov  a,#$3F\n"
                                      "        anl  a,#$3F\n"
                                      "        mov  @r0,a\n"
                                      "        orl  p1,#$3F\n"
                                      "        mov  r1,#$28\n"
                                      "        mov  a,#$40\n"
                                      "        mov  a,r0\n"
                                      "        jmp  $0040\n");
  ASSERT_EQ(source.error, "");
  const std::string own =
      "; the scanner's RAM and masks\n"
      "s 28 state\n"
      "S 0x3F mask\n"
      "x 0043 keys\n"       // d48's: the immediate's own byte
      "Y 0047 p1_bits\n"    // at the instruction's first byte
      "r 0 ptr\n"
      "s 1FF wide\n"        // past a byte: no immediate has it
      "s 08 unused\n"
      "s 40 sixty_four\n";  // an immediate, never the jmp's target
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  EXPECT_EQ(WarningsOf(*control.control), Warned{});
  const Analysis a = AnalyzeWith(source.bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  const std::string lines[] = {
      "L0040:  mov  r0,#state       ; 0040  B8 28   jumped to from $0000, $004E",
      "        mov  a,#keys         ; 0042  23 3F",
      "        anl  a,#mask         ; 0044  53 3F",
      "        mov  @r0,a           ; 0046  A0",
      "        orl  p1,#p1_bits     ; 0047  89 3F",
      "        mov  r1,#state       ; 0049  B9 28",
      "        mov  a,#sixty_four   ; 004B  23 40",
      "        mov  a,r0            ; 004D  F8",
      "        jmp  L0040           ; 004E  04 40",
      "        .org $0028",
      "state:",
      "        .org $003F",
      "mask:",
      "        .org $0040",
      "sixty_four:",
      "        .org $003F",
      "keys:",
      "        .org $003F",
      "p1_bits:",
      "        .end",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  const std::size_t from = text.find("\nL0040:");
  ASSERT_NE(from, std::string::npos) << text;
  EXPECT_EQ(text.substr(from + 1), expected);
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == source.bytes);

  // The rows mark each name, in the operand and where it is defined.
  const std::size_t count = quolvert_row_count(a.get());
  std::vector<quolvert_row> rows(count);
  ASSERT_EQ(quolvert_rows(a.get(), 0, rows.data(), count),
            static_cast<std::ptrdiff_t>(count));
  std::string marked;
  for (const quolvert_row& row : rows)
    for (std::size_t i = 0; i < row.span_count; ++i)
      if (row.spans[i].kind == QUOLVERT_SPAN_SYMBOL)
        marked += std::string(row.text + row.spans[i].start,
                              row.spans[i].length) +
                  (row.kind == QUOLVERT_ROW_SYMBOL ? ": " : " ");
  EXPECT_EQ(marked,
            "state keys mask p1_bits state sixty_four state: mask: "
            "sixty_four: keys: p1_bits: ");
  const quolvert_row& last = rows[count - 2];
  EXPECT_EQ(last.kind, QUOLVERT_ROW_SYMBOL);
  EXPECT_EQ(last.pc, source.bytes.size());
  EXPECT_EQ(last.address, 0x3F);
  EXPECT_EQ(rows[count - 3].kind, QUOLVERT_ROW_ORG);

  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with(own)) << written;
  EXPECT_EQ(ListingWithWritten(source.bytes, written), text);

  if (std::system("command -v d48 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "d48 is not installed (Debian's package d52)";
  const std::filesystem::path folder =
      std::filesystem::path(QUOLVERT_SCRATCH) / "d48-reads-the-symbols";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "rom.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(source.bytes.data()),
             static_cast<std::streamsize>(source.bytes.size()));
  std::ofstream(folder / "rom.ctl") << written;
  const std::string command =
      "cd '" + folder.string() + "' && d48 -b rom >d48.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(D48Complaints(FileText((folder / "d48.out").string())), "");
  const std::string listing = FileText((folder / "rom.d48").string());
  // d48 takes an x or y at the immediate's byte only: there the s.
  for (const char* named : {"\tmov\tr0,#state\n", "\tmov\ta,#keys\n",
                            "\tanl\ta,#mask\n", "\torl\tp1,#mask\n"})
    EXPECT_NE(listing.find(named), std::string::npos)
        << "d48 lists no " << named << " in\n"
        << listing;
}

// A symbol's name that no assembler takes, or that another name has, is
// written back as given, and the listing spells it as a label's, with the
// name as given beside its definition.
TEST(AnalysisControl, SymbolNamesNoAssemblerTakesAreSpelled) {
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        mov  a,#$1\n"
                                      "        mov  r7,#$2\n"
                                      "        mov  r6,#$3\n"
                                      "        add  a,#$4\n"
                                      "        jmp  $0000\n");
  ASSERT_EQ(source.error, "");
  const std::string own =
      "l 0002 count\n"
      "s 01 a?b\n"
      "s 02 mov\n"
      "s 03 L0040\n"
      "s 04 Count\n"  // the label's, in another case: refused
      "s 04 r7\n";
  const Parsed control = ParseControl(own);
  ASSERT_EQ(control.code, 0);
  EXPECT_EQ(WarningsOf(*control.control), (Warned{{5, QUOLVERT_W_TWICE}}));
  const Analysis a = AnalyzeWith(source.bytes, 0, control.control.get());
  const std::string text = Annotated(a.get());
  for (const char* expected :
       {"\nL0000:  mov  a,#a_b          ; 0000  23 01",
        "\ncount:  mov  r7,#mov_2       ; 0002  BF 02",
        "\n        mov  r6,#L0040_2     ; 0004  BE 03",
        "\n        add  a,#r7_2         ; 0006  03 04",
        "\n        .org $0001\na_b:                         ; a?b\n"
        "        .org $0002\nmov_2:                       ; mov\n"
        "        .org $0003\nL0040_2:                     ; L0040\n"
        "        .org $0004\nr7_2:                        ; r7\n"
        "        .end\n"})
    EXPECT_NE(text.find(expected), std::string::npos)
        << "no " << expected << " in\n"
        << text;
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
  ASSERT_EQ(back.error, "") << text;
  EXPECT_TRUE(back.bytes == source.bytes);
  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with(own)) << written;
  EXPECT_EQ(ListingWithWritten(source.bytes, written), text);
}

// m gives the one jmp or call at its address the bank that the code's
// own sel mb0/sel mb1 would: here the reset's jmp, to $0810 or $0010.
TEST(AnalysisControl, AnMLineSetsTheBankOfItsJump) {
  // 01 begins no instruction of the 8048: nothing runs but what is traced.
  std::vector<std::uint8_t> bytes(0x1000, 0x01);
  bytes[0] = 0x04;  // jmp $010, in the bank the path selected
  bytes[1] = 0x10;
  bytes[0x010] = 0x83;  // ret
  bytes[0x810] = 0x83;
  const struct {
    const char* text;
    int at010, at810;
    const char* jump;
  } cases[] = {
      {"", QUOLVERT_BYTE_CODE, QUOLVERT_BYTE_DATA, "jmp  L0010 "},
      {"m 1 0000\n", QUOLVERT_BYTE_DATA, QUOLVERT_BYTE_CODE, "jmp  L0810 "},
      {"m 0 0000\n", QUOLVERT_BYTE_CODE, QUOLVERT_BYTE_DATA, "jmp  L0010 "},
      // One jmp only: a bank for another address changes nothing here.
      {"m 1 0002\n", QUOLVERT_BYTE_CODE, QUOLVERT_BYTE_DATA, "jmp  L0010 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed control = ParseControl(c.text);
    ASSERT_EQ(control.code, 0);
    const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
    EXPECT_EQ(quolvert_analysis_kind(a.get(), 0x010), c.at010);
    EXPECT_EQ(quolvert_analysis_kind(a.get(), 0x810), c.at810);
    const std::string text = Annotated(a.get());
    EXPECT_NE(text.find(c.jump), std::string::npos) << text.substr(0, 200);
    const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.bytes == bytes);
    EXPECT_EQ(ListingWithWritten(bytes, ControlOf(a.get())), text);
  }
}

// A name is only a name: naming every instruction of whole programs, by a
// name of its own, changes no byte that the trace found, nor any table.
TEST(AnalysisControl, NamesChangeNothingTheTraceFinds) {
  const struct {
    const char* file;
    quolvert_chip chip;
  } programs[] = {
      {"keyboard-controller-8041.asm", QUOLVERT_CHIP_UPI41},
      {"sound-board-8039.asm", QUOLVERT_CHIP_8048},
      {"handheld-game-8049.asm", QUOLVERT_CHIP_8048},
      {"vending-controller-8048.asm", QUOLVERT_CHIP_8048},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.file);
    const ReadBack source = ReadListing(
        program.chip, FileText(std::string(QUOLVERT_FIRMWARE "/") + program.file), 0xFF);
    ASSERT_EQ(source.error, "");
    const Analysis plain = AnalyzeWith(source.bytes, 0, nullptr, program.chip);
    std::string names;
    for (std::size_t pc = 0; pc < source.bytes.size(); ++pc) {
      if (quolvert_analysis_kind(plain.get(), pc) != QUOLVERT_BYTE_CODE) continue;
      char line[48];
      std::snprintf(line, sizeof line, "l %04X at_%04X\n", unsigned(pc), unsigned(pc));
      names += line;
    }
    const Parsed control = ParseControl(names);
    ASSERT_EQ(control.code, 0);
    EXPECT_EQ(WarningsOf(*control.control), Warned{});
    const Analysis named =
        AnalyzeWith(source.bytes, 0, control.control.get(), program.chip);
    for (std::size_t pc = 0; pc < source.bytes.size(); ++pc)
      ASSERT_EQ(quolvert_analysis_kind(named.get(), pc),
                quolvert_analysis_kind(plain.get(), pc))
          << pc;
    ASSERT_EQ(quolvert_analysis_table_count(named.get()),
              quolvert_analysis_table_count(plain.get()));
    for (std::size_t i = 0; i < quolvert_analysis_table_count(plain.get()); ++i) {
      quolvert_table x, y;
      ASSERT_EQ(quolvert_analysis_table(plain.get(), i, &x), 0);
      ASSERT_EQ(quolvert_analysis_table(named.get(), i, &y), 0);
      EXPECT_EQ(x.pc, y.pc);
      EXPECT_EQ(x.kind, y.kind);
    }
  }
}

// What d48 lists at each position of bytes: 'C' a byte of an instruction,
// '.' data or nothing, from its listing's org, db, dw and instruction lines
// (an instruction's size is the chip's for the byte where it stands).
std::string D48Map(const std::string& listing,
                   const std::vector<std::uint8_t>& bytes, quolvert_chip chip) {
  std::string map(bytes.size(), '.');
  std::stringstream lines(listing);
  std::size_t at = 0;
  const auto number = [](std::string word) -> std::size_t {
    const bool hex = !word.empty() && (word.back() == 'h' || word.back() == 'H');
    if (hex) word.pop_back();
    return std::strtoul(word.c_str(), nullptr, hex ? 16 : 10);
  };
  for (std::string line; std::getline(lines, line);) {
    // The comment starts at the first ';' outside a quoted text.
    bool inText = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\'') inText = !inText;
      if (line[i] == ';' && !inText) {
        line.resize(i);
        break;
      }
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string rest = line.substr(tab + 1);
    const std::string word = rest.substr(0, rest.find('\t'));
    const std::string operands =
        rest.find('\t') == std::string::npos ? "" : rest.substr(rest.find('\t') + 1);
    if (word == "org") {
      at = number(operands);
    } else if (word == "db" || word == "dw") {
      std::size_t count = 0;
      bool quoted = false;
      for (std::size_t i = 0, item = 0; i <= operands.size(); ++i) {
        const char c = i < operands.size() ? operands[i] : ',';
        if (c == '\'') quoted = !quoted;
        if (quoted && c != '\'') ++count;
        if (!quoted && c == ',') {
          if (i > item && operands[item] != '\'') count += word == "dw" ? 2 : 1;
          item = i + 1;
        }
      }
      at += count;
    } else if (word == "end" || word == "equ" || word.empty()) {
    } else if (at < bytes.size()) {
      quolvert_insn insn;
      const int size = quolvert_decode(chip, bytes.data(),
                                       bytes.size(), at, 0, &insn);
      for (int i = 0; i < size && at + i < bytes.size(); ++i) map[at + i] = 'C';
      at += static_cast<std::size_t>(size);
    }
  }
  return map;
}

// On whole programs, whose tables and states in RAM the trace finds from
// the code alone, the written control gives the same listing.
TEST(AnalysisControl, WhatItWritesOfWholeProgramsReadsBack) {
  const struct {
    const char* file;
    quolvert_chip chip;
  } programs[] = {
      {"keyboard-controller-8041.asm", QUOLVERT_CHIP_UPI41},
      {"sound-board-8039.asm", QUOLVERT_CHIP_8048},
      {"handheld-game-8049.asm", QUOLVERT_CHIP_8048},
      {"vending-controller-8048.asm", QUOLVERT_CHIP_8048},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.file);
    const ReadBack source = ReadListing(
        program.chip, FileText(std::string(QUOLVERT_FIRMWARE "/") + program.file), 0xFF);
    ASSERT_EQ(source.error, "");
    const Analysis a = AnalyzeWith(source.bytes, 0, nullptr, program.chip);
    const std::string written = ControlOf(a.get());
    EXPECT_EQ(ListingWithWritten(source.bytes, written, program.chip), Annotated(a.get()));
  }
}

TEST(AnalysisControl, D48ListsCodeWhereTheAnalysisFoundCode) {
  if (std::system("command -v d48 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "d48 is not installed (Debian's package d52)";
  const std::filesystem::path folder =
      std::filesystem::path(QUOLVERT_SCRATCH) / "d48-lists-the-analysis";
  struct Image {
    std::vector<std::uint8_t> bytes;
    quolvert_chip chip = QUOLVERT_CHIP_8048;
    bool wholeAgrees = true;
  };
  std::vector<Image> images = {
      {Blinker()}, {RandomBytes(0x1000, 48)}, {RandomBytes(0x800, 39)}};
  const struct {
    const char* file;
    quolvert_chip chip;
    bool wholeAgrees;
  } programs[] = {
      // d48 lists the jump tables' entries as bytes, where the listing
      // has them as entries: 57 of this program's 1024 bytes, so d48
      // agrees on 94.43%.
      {"keyboard-controller-8041.asm", QUOLVERT_CHIP_UPI41, false},
      {"sound-board-8039.asm", QUOLVERT_CHIP_8048, true},
      {"handheld-game-8049.asm", QUOLVERT_CHIP_8048, true},
      {"vending-controller-8048.asm", QUOLVERT_CHIP_8048, true},
  };
  for (const auto& program : programs) {
    const ReadBack source = ReadListing(
        program.chip, FileText(std::string(QUOLVERT_FIRMWARE "/") + program.file), 0xFF);
    ASSERT_EQ(source.error, "") << program.file;
    images.push_back({source.bytes, program.chip, program.wholeAgrees});
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const std::vector<std::uint8_t>& bytes = images[i].bytes;
    const quolvert_chip chip = images[i].chip;
    // With the user's blinker control where the image is blinker.bin.
    const Parsed given = ParseControl(i == 0 ? BlinkerControl : "");
    const Analysis a = AnalyzeWith(bytes, 0, given.control.get(), chip);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "rom.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::ofstream(folder / "rom.ctl") << ControlOf(a.get());
    const std::string command =
        "cd '" + folder.string() + "' && d48 -b" +
        (chip == QUOLVERT_CHIP_UPI41 ? " -1" : "") + " rom >d48.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(D48Complaints(FileText((folder / "d48.out").string())), "");
    const std::string listing = FileText((folder / "rom.d48").string());
    const std::string theirs = D48Map(listing, bytes, chip);
    // Ours: the bytes of the listing's instructions; 'J' a jump table's.
    std::string ours(bytes.size(), '.');
    std::vector<quolvert_row> rows(quolvert_row_count(a.get()));
    ASSERT_EQ(quolvert_rows(a.get(), 0, rows.data(), rows.size()),
              std::ptrdiff_t(rows.size()));
    for (const quolvert_row& row : rows) {
      const bool entries =
          row.kind == QUOLVERT_ROW_DATA && row.format == QUOLVERT_FORMAT_ENTRIES;
      if (row.kind == QUOLVERT_ROW_CODE || entries)
        for (std::size_t at = row.pc; at < row.pc + row.size; ++at)
          ours[at] = entries ? 'J' : 'C';
    }
    std::size_t same = 0, outside = 0, sameOutside = 0;
    for (std::size_t pc = 0; pc < bytes.size(); ++pc) {
      same += ours[pc] == theirs[pc];
      outside += ours[pc] != 'J';
      sameOutside += ours[pc] != 'J' && ours[pc] == theirs[pc];
    }
    const double agreed = double(same) / double(bytes.size());
    const double agreedOutside = double(sameOutside) / double(outside);
    std::printf("d48 agrees with the analysis on %.2f%% of image %zu's %zu bytes, "
                "%.2f%% outside its jump tables\n",
                100 * agreed, i, bytes.size(), 100 * agreedOutside);
    if (images[i].wholeAgrees) {
      EXPECT_GE(agreed, 0.99);
    }
    EXPECT_GE(agreedOutside, 0.99);
  }
}

}  // namespace

namespace {

// A jump table that the trace finds after its jmpp, and a target that no
// table gives.
constexpr const char* TableSource =
    "        .org $0000\n"
    "        jmp  L0010\n"
    "        .org $0010\n"
    "L0010:  mov  a,r2\n"
    "        add  a,#$14\n"
    "        jmpp @a\n"
    "        .db $18,$1A\n"
    "        .db $01,$01\n"
    "L0018:  inc  r3\n"
    "        ret\n"
    "L001A:  dec  r3\n"
    "        ret\n"
    "L001C:  ret\n";

// The listing without its comments: where a path ended at a byte that
// begins nothing, a written control gives that byte as data, and the
// comment says so instead.
std::string Uncommented(const std::string& text) {
  std::string out;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find(';'));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  }
  return out;
}

TEST(AnalysisControl, OverridesATableThatTheTraceFound) {
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048, TableSource, 0x01);
  ASSERT_EQ(source.error, "");
  const struct {
    const char* control;
    const char* table;  // the row at $0014
    const char* at18;   // KindMap from $0018, 5 bytes
  } cases[] = {
      {"", "L0014:  .db L0018 & $FF,L001A & $FF ; 0014   jump table, 2 entries; used by $0013",
       "CCCC."},
      // b over the table: plain bytes, and no target traced from it.
      {"b 0014-0015\n", "        .db $18,$1A,$01,$01  ; 0014", "....."},
      // c for a target that the table does not give.
      {"c 001C\n", "L0014:  .db L0018 & $FF,L001A & $FF ; 0014   jump table, 2 entries; used by $0013",
       "CCCCC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Parsed control = ParseControl(c.control);
    ASSERT_EQ(control.code, 0);
    const Analysis a = AnalyzeWith(source.bytes, 0, control.control.get());
    const std::string text = Annotated(a.get());
    EXPECT_NE(text.find(std::string("\n") + c.table + "\n"), std::string::npos) << text;
    EXPECT_EQ(KindMap(a.get(), 0x18, 5), c.at18);
    const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, text);
    ASSERT_EQ(back.error, "") << text;
    EXPECT_TRUE(back.bytes == source.bytes);
    // What it writes leaves the table out, and reads back to the same listing.
    const std::string written = ControlOf(a.get());
    EXPECT_EQ(Uncommented(ListingWithWritten(source.bytes, written)), Uncommented(text))
        << written;
  }
}

// Words that labels cut leave bytes that make no whole word: written back
// as b, they are rows of bytes with the bytes beside them, as before.
TEST(AnalysisControl, BytesOfWordsCutByLabelsReadBackAlike) {
  const std::vector<std::uint8_t> bytes = Blinker();
  for (const char* text : {"w 0000-0009\n", "w 0004-0009\nl 0006 six\n",
                           "a 0000-0005\nl 0003 odd\n"}) {
    SCOPED_TRACE(text);
    const Parsed control = ParseControl(text);
    ASSERT_EQ(control.code, 0);
    const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
    const std::string written = ControlOf(a.get());
    EXPECT_EQ(Uncommented(ListingWithWritten(bytes, written)), Uncommented(Annotated(a.get())))
        << written;
  }
}

// A name on a byte inside an instruction has no line of its own to label:
// a note says it, and the written control keeps it.
TEST(AnalysisControl, ANameInsideAnInstructionIsNotedAndKept) {
  // outl bus,a; nop; nop; in a,p1; nop; orl p1,#$00 at $0005; movx @r0,a
  const std::vector<std::uint8_t> bytes = {0x02, 0x00, 0x00, 0x09, 0x00,
                                           0x89, 0x00, 0x90, 0x83};
  const Parsed control = ParseControl("l 0006 inside\n");
  ASSERT_EQ(control.code, 0);
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string listing = Annotated(a.get());
  EXPECT_NE(listing.find("        orl  p1,#$0          ; 0005  89 00\n"
                         "        ; 0006  inside\n"),
            std::string::npos)
      << listing;
  const std::string written = ControlOf(a.get());
  EXPECT_NE(written.find("l 0006 inside\n"), std::string::npos) << written;
  EXPECT_EQ(ListingWithWritten(bytes, written), listing);
}

// Data given on an instruction's second byte ends the paths that reach it
// there, so the written control keeps that byte as data too.
TEST(AnalysisControl, DataOnAnInstructionsSecondByteIsKept) {
  // mov a,#$44 at reset; the timer's jmp $0001 lands on its second byte.
  const std::vector<std::uint8_t> bytes = {0x23, 0x44, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0x04, 0x01};
  const Parsed control = ParseControl("b 0001-0003\n");
  ASSERT_EQ(control.code, 0);
  const Analysis a = AnalyzeWith(bytes, 0, control.control.get());
  const std::string listing = Annotated(a.get());
  EXPECT_NE(listing.find("; 0001  jumped to from $0007; a path ends here: given as data"),
            std::string::npos)
      << listing;
  const std::string written = ControlOf(a.get());
  EXPECT_TRUE(written.starts_with("b 0001-0003\n; found by quolvert")) << written;
  EXPECT_EQ(ListingWithWritten(bytes, written), listing);
}

}  // namespace

// A label's name is the one its row shows, and finds the label in any
// case; a control's name replaces the own one, which then finds nothing.
TEST(AnalysisControl, LabelsAreFoundByTheNamesTheirRowsShow) {
  const Parsed control = ParseControl(BlinkerControl);
  ASSERT_EQ(control.code, 0) << "line " << control.line;
  const Analysis a = AnalyzeWith(Blinker(), 0, control.control.get());
  const std::size_t count = quolvert_analysis_label_count(a.get());
  ASSERT_GT(count, 0u);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < count; ++i) {
    quolvert_label label;
    ASSERT_EQ(quolvert_analysis_label(a.get(), i, &label), 0);
    char name[QUOLVERT_CONTROL_NAME_MAX + 1];
    const std::ptrdiff_t length =
        quolvert_analysis_label_name(a.get(), i, name, sizeof name);
    ASSERT_GT(length, 0);
    SCOPED_TRACE(name);
    std::string upper(name), lower(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    for (const std::string& asked : {std::string(name), upper, lower})
      EXPECT_EQ(quolvert_analysis_find_label(a.get(), asked.data(), asked.size()),
                std::ptrdiff_t(i));
    quolvert_row row;
    ASSERT_EQ(quolvert_rows(a.get(), quolvert_row_of(a.get(), label.pc), &row, 1), 1);
    if (row.pc != label.pc || row.span_count == 0 ||
        row.spans[0].kind != QUOLVERT_SPAN_LABEL)
      continue;
    ++shown;
    EXPECT_EQ(std::string(row.text + row.spans[0].start, row.spans[0].length),
              name);
  }
  EXPECT_GT(shown, 0u);

  const struct {
    const char* name;
    std::ptrdiff_t address;  // -1 for none
  } cases[] = {
      {"scan_keys", 0x43}, {"SCAN_KEYS", 0x43}, {"l0029", 0x29},
      {"L0043", -1},  // named scan_keys
      {"scan", -1},        {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::ptrdiff_t index =
        quolvert_analysis_find_label(a.get(), c.name, std::strlen(c.name));
    if (c.address < 0) {
      EXPECT_EQ(index, QUOLVERT_E_RANGE);
      continue;
    }
    quolvert_label label;
    ASSERT_EQ(quolvert_analysis_label(a.get(), std::size_t(index), &label), 0);
    EXPECT_EQ(label.address, c.address);
  }

  char name[6] = "xxxxx";
  const std::ptrdiff_t index = quolvert_analysis_find_label(a.get(), "scan_keys", 9);
  EXPECT_EQ(quolvert_analysis_label_name(a.get(), std::size_t(index), name, 6),
            QUOLVERT_E_SPACE);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(quolvert_analysis_label_name(a.get(), count, name, 6), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_analysis_label_name(nullptr, 0, name, 6), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_label_name(a.get(), 0, nullptr, 6), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_find_label(nullptr, "L0000", 5), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_find_label(a.get(), nullptr, 1), QUOLVERT_E_NULL);
}

TEST(AnalysisControl, AnOwnNameIsLAndFourDigits) {
  const struct {
    std::uint16_t address;
    const char* name;
  } cases[] = {{0x0000, "L0000"}, {0x0043, "L0043"}, {0xBEEF, "LBEEF"}};
  for (const auto& c : cases) {
    char name[6];
    EXPECT_EQ(quolvert_label_own_name(c.address, name, sizeof name), 5);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(quolvert_label_own_name(c.address, name, 5), QUOLVERT_E_SPACE);
    EXPECT_STREQ(name, "");
  }
  EXPECT_EQ(quolvert_label_own_name(0, nullptr, 6), QUOLVERT_E_NULL);
}
