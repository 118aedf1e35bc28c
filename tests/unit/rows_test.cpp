// The annotated listing as rows: each row's text and the spans that say
// where its parts stand, the rows joined as the listing's text, the row
// that lists each byte, and the .org where the addresses wrap.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "control_support.h"
#include "listing_reader.h"
#include "test_support.h"

namespace {

// Reads the rows through repeated quolvert_rows calls. With the small default batch, a listing
// usually takes several calls, so rows that stand at a batch's edge get checked too. An error also
// ends the loop, and the caller then sees only the rows read so far.
std::vector<quolvert_row> RowsOf(const quolvert_analysis* a,
                                 std::size_t batch = 7) {
  std::vector<quolvert_row> rows;
  std::vector<quolvert_row> got(batch);
  for (std::size_t first = 0;;) {
    const std::ptrdiff_t n = quolvert_rows(a, first, got.data(), batch);
    if (n <= 0) break;
    rows.insert(rows.end(), got.begin(), got.begin() + n);
    // Goes on by the count returned, not by the batch size, because the last batch may be short:
    // 16 rows in batches of 7 come as 7, 7 and 2, and a fourth call returns 0 and ends the loop.
    first += static_cast<std::size_t>(n);
  }
  return rows;
}

// A row as one line: its kind and text, then each span's kind, its text
// and, where it names one, the position.
std::string Describe(const quolvert_row& row) {
  // Indexed by the row's kind, and the table below by the span's kind, so the order of both must
  // follow the library's constants.
  static constexpr const char* Kinds[] = {"org",  "code",    "data",
                                          "note", "comment", "end"};
  static constexpr const char* Spans[] = {"?",     "label", "target",
                                          "comment", "where", "ref"};
  const std::string text(row.text, row.length);
  std::string line = std::string(Kinds[row.kind]) + " |" + text + "|";
  for (std::size_t i = 0; i < row.span_count; ++i) {
    const quolvert_span& span = row.spans[i];
    line += std::string(" ") + Spans[span.kind] + " '" +
            text.substr(span.start, span.length) + "'";
    // Only these kinds of span name a place in the image. The position printed is an offset into
    // the bytes, not an address: with origin $1000 the label L1004 shows as @4.
    if (span.kind == QUOLVERT_SPAN_LABEL || span.kind == QUOLVERT_SPAN_TARGET ||
        span.kind == QUOLVERT_SPAN_REF) {
      char pc[16];
      std::snprintf(pc, sizeof pc, "@%zX", span.pc);
      line += pc;
    }
  }
  return line;
}

// The gaps between the .org lines read back as $01, the last argument, and no instruction begins
// with that byte. They are therefore listed as data, and the timer's entry at $0007 is a path that
// ends at once. The same call bytes, 14 20, stand at $0010 and at $0015 after sel mb1, so one goes
// to $0020 and the other to $0820. $0820 lies past the end of the image, so that row has neither a
// label nor a target span.
TEST(Rows, EachRowSaysWhereItsPartsStand) {
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        jmp  L0010\n"
                                      "        .db $01\n"
                                      "        jmpp @a\n"
                                      "        .org $0010\n"
                                      "L0010:  call L0020\n"
                                      "        jz   L0010\n"
                                      "        sel  mb1\n"
                                      "        call L0020\n"
                                      "        ret\n"
                                      "        .org $0020\n"
                                      "L0020:  movp a,@a\n"
                                      "        ret\n",
                                      0x01);
  ASSERT_EQ(source.error, "");
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, source.bytes, 0);
  const std::vector<quolvert_row> rows = RowsOf(a.get());
  std::vector<std::string> got;
  for (const quolvert_row& row : rows) got.push_back(Describe(row));
  const std::vector<std::string> want = {
      "org |        .org $0000|",
      "code |L0000:  jmp  L0010           ; 0000  04 10   reset| label "
      "'L0000'@0 target 'L0010'@10 comment '; 0000  04 10   reset' where "
      "'0000  04 10'",
      "data |        .db $01              ; 0002| comment '; 0002' where "
      "'0002'",
      "code |L0003:  jmpp @a              ; 0003  B3      interrupt; jumps "
      "through page $0000: A unknown on the line before it| label "
      "'L0003'@3 comment '; 0003  B3      interrupt; jumps through page "
      "$0000: A unknown on the line before it' where '0003  B3'",
      "data |        .db $01,$01,$01      ; 0004| comment '; 0004' where "
      "'0004'",
      "data |L0007:  .db $01              ; 0007   timer; a path ends here: "
      "no instruction begins with this byte| label 'L0007'@7 comment '; 0007"
      "   timer; a path ends here: no instruction begins with this byte' "
      "where '0007'",
      "data |        .db $01,$01,$01,$01,$01,$01,$01,$01 ; 0008| comment '; "
      "0008' where '0008'",
      "code |L0010:  call L0020           ; 0010  14 20   jumped to from "
      "$0000; branched to from $0012| label 'L0010'@10 target 'L0020'@20 "
      "comment '; 0010  14 20   jumped to from $0000; branched to from "
      "$0012' where '0010  14 20' ref '$0000'@0 ref '$0012'@12",
      "code |        jz   L0010           ; 0012  C6 10| target "
      "'L0010'@10 comment '; 0012  C6 10' where '0012  C6 10'",
      "code |        sel  mb1             ; 0014  F5| comment '; 0014  F5' "
      "where '0014  F5'",
      "code |        call $0820           ; 0015  14 20| comment '; 0015  "
      "14 20' where '0015  14 20'",
      "code |        ret                  ; 0017  83| comment '; 0017  83' "
      "where '0017  83'",
      "data |        .db $01,$01,$01,$01,$01,$01,$01,$01 ; 0018| comment '; "
      "0018' where '0018'",
      "code |L0020:  movp a,@a            ; 0020  A3      called from $0010; "
      "reads page $0000: A unknown: set by the caller at $0010| label 'L0020'@20 "
      "comment '; 0020  A3      called from $0010; reads page $0000: A unknown: "
      "set by the caller at $0010' where '0020  A3' ref '$0010'@10 ref '$0010'@10",
      "code |        ret                  ; 0021  83| comment '; 0021  83' "
      "where '0021  83'",
      "end |        .end|",
  };
  // Runs to the longer of the two lists, with an empty string for a row that one of them lacks, so
  // a missing or extra row is reported without reading past either end.
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i)
    EXPECT_EQ(i < got.size() ? got[i] : "", i < want.size() ? want[i] : "")
        << "row " << i;
  // A code row holds its record: the target where the trace found it going,
  // the text as the flat listing prints it.
  const quolvert_row& inBank1 = rows[quolvert_row_of(a.get(), 0x15)];
  // Bank 1 adds $800 to the $020 that the instruction holds. The row's own text shows $0820, while
  // the record's text below keeps $0020.
  EXPECT_EQ(inBank1.insn.target, 0x0820);
  EXPECT_STREQ(inBank1.insn.text, "call $0020");
  const quolvert_row& inBank0 = rows[quolvert_row_of(a.get(), 0x10)];
  EXPECT_EQ(inBank0.insn.target, 0x0020);
  EXPECT_EQ(inBank0.banks, 1);
  EXPECT_EQ(inBank0.size, 2u);
}

// The jz is at $0043, after the sel mb1 at $0042, and a conditional branch keeps the bank, so the
// jmp at $0050 is reached with bank 1 as well. From there it goes to $0860 instead of $0060. The
// ret placed at $0860 makes that target part of the image, which gives the row a label to name
// after "also".
TEST(Rows, AJumpReachedWithBothBanksNamesTheOther) {
  // The jmp at $0050 is reached by a call in bank 0 and by a branch after
  // sel mb1.
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048,
                                      "        .org $0000\n"
                                      "        jmp  L0040\n"
                                      "        .org $0040\n"
                                      "L0040:  call L0050\n"
                                      "        sel  mb1\n"
                                      "        jz   L0050\n"
                                      "        ret\n"
                                      "        .org $0050\n"
                                      "L0050:  jmp  L0060\n"
                                      "        .org $0060\n"
                                      "L0060:  ret\n"
                                      "        .org $0860\n"
                                      "L0860:  ret\n",
                                      0x01);
  ASSERT_EQ(source.error, "");
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, source.bytes, 0);
  const quolvert_row row = RowsOf(a.get())[quolvert_row_of(a.get(), 0x50)];
  EXPECT_EQ(Describe(row),
            "code |L0050:  jmp  L0060           ; 0050  04 60   called from "
            "$0040; branched to from $0043; also L0860| label 'L0050'@50 "
            "target 'L0060'@60 comment '; 0050  04 60   called from $0040; "
            "branched to from $0043; also L0860' where '0050  04 60' ref "
            "'$0040'@40 ref '$0043'@43 ref 'L0860'@860");
}

TEST(Rows, ARowWhoseNotesPassItsRoomEndsAtAWholeNote) {
  // The call at $0000 has the longest names, a comment at each of its
  // bytes, twelve branches to it and a second target, named too, from a
  // path after sel mb1: more than a row's 511 characters.
  std::vector<std::uint8_t> bytes(0x900, 0x00);
  bytes[0] = 0x14;  // call $010
  bytes[1] = 0x10;
  for (std::size_t i = 0; i < 12; ++i) {
    // The branches stand at $0010, $0012 and so on to $0026. Each falls through to the next, so
    // one path from the call's target reaches them all.
    bytes[0x10 + 2 * i] = 0xF6;  // jc $000
    bytes[0x11 + 2 * i] = 0x00;
  }
  // These follow the twelve branches at $0028. The jc at $0029 takes bank 1 back to $0000, where
  // the call then goes to $0810 as well, and the jmpp ends the path before the zeros that follow.
  const std::uint8_t tail[] = {0xF5, 0xF6, 0x00, 0xB3};  // sel mb1; jc; jmpp
  std::copy(std::begin(tail), std::end(tail), bytes.begin() + 0x28);
  bytes[0x810] = 0x83;  // ret
  // Longer than the 32 characters that a label keeps, so the row must also shorten them.
  const std::string name(48, 'a'), called(48, 'n'), other(48, 'z');
  // An "l" line names an address and a "!" line gives it a comment. The two comments alone come to
  // 256 characters, about half of the row's room.
  const Parsed control =
      ParseControl("l 0000 " + name + "\nl 0010 " + called + "\nl 0810 " +
                   other + "\n! 0000 " + std::string(128, 'x') + "\n! 0001 " +
                   std::string(128, 'y') + "\n");
  ASSERT_EQ(control.code, 0);
  quolvert_analysis* result = nullptr;
  ASSERT_EQ(
      quolvert_analyze_control(QUOLVERT_CHIP_8048, bytes.data(), bytes.size(),
                               0, nullptr, control.control.get(), &result),
      0);
  const Analysis a(result);
  const quolvert_row row = RowsOf(a.get())[quolvert_row_of(a.get(), 0)];
  const std::string text(row.text, row.length);
  // The stored length must agree with the terminator, so the cut text is still a proper C string.
  EXPECT_EQ(text.size(), std::char_traits<char>::length(row.text));
  EXPECT_LE(text.size(), QUOLVERT_ROW_TEXT_SIZE - 1u);
  // Labels are spelled in the 32 characters that every assembler takes.
  EXPECT_TRUE(text.starts_with(std::string(32, 'a') + ": call " +
                               std::string(32, 'n') + " ; 0000  14 10"))
      << text;
  // Thirteen branches reach the call: the twelve from $0010 to $0026 and the one at $0029. Eight
  // are written out, the last of them $001E, which leaves 5 to count. The second target's name no
  // longer fits, and "..." stands in its place.
  EXPECT_TRUE(text.ends_with("$001E and 5 more; also ...")) << text;
  // Cutting the text must not leave a span that reaches past its end, since callers take
  // substrings by these numbers.
  for (std::size_t i = 0; i < row.span_count; ++i)
    EXPECT_LE(row.spans[i].start + row.spans[i].length, row.length) << i;
  EXPECT_EQ(row.spans[row.span_count - 1].kind, QUOLVERT_SPAN_REF);
  // The listing still reads back to the bytes: only the comment is cut.
  const std::string listing = Annotated(a.get());
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, listing, 0);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.bytes, bytes);
}

// Three nops lead up to the retr at address 3. The 8048's listing calls the same address
// "interrupt", so the note depends on the chip.
TEST(Rows, TheUpi41sSecondVectorIsItsInputBuffer) {
  const Analysis a = Analyze(QUOLVERT_CHIP_UPI41, {0x00, 0x00, 0x00, 0x93}, 0);
  EXPECT_EQ(Describe(RowsOf(a.get())[quolvert_row_of(a.get(), 3)]),
            "code |L0003:  retr                 ; 0003  93      input buffer "
            "full| label 'L0003'@3 comment '; 0003  93      input buffer "
            "full' where '0003  93'");
}

// The rows joined are the listing's text, and each byte's row lists it.
void ExpectRowsAreTheListing(const quolvert_analysis* a) {
  const std::vector<quolvert_row> rows = RowsOf(a, 100);
  ASSERT_EQ(rows.size(), quolvert_row_count(a));
  std::string text;
  for (const quolvert_row& row : rows) {
    // A zero byte inside the text would make the C string shorter than the length.
    ASSERT_EQ(std::string(row.text).size(), row.length);
    text += std::string(row.text, row.length) + '\n';
  }
  // Compared inside EXPECT_TRUE, so a mismatch does not print two whole listings.
  EXPECT_TRUE(text == Annotated(a));
  // The position that the next row must start at. The .org and note rows list no bytes and are
  // passed over; all others must follow on without a gap or overlap, so the sum at the end is the
  // image's size.
  std::size_t pc = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == QUOLVERT_ROW_ORG || rows[i].kind == QUOLVERT_ROW_NOTE)
      continue;
    ASSERT_EQ(rows[i].pc, pc) << "row " << i;
    // Asks for each byte, not just the row's first: both bytes of a two-byte call must lead back
    // to the same row.
    for (std::size_t at = pc; at < pc + rows[i].size; ++at)
      ASSERT_EQ(quolvert_row_of(a, at), std::ptrdiff_t(i)) << "at " << at;
    pc += rows[i].size;
  }
  EXPECT_EQ(pc, quolvert_analysis_size(a));
}

TEST(Rows, AreTheAnnotatedListingAndListEveryByteOnce) {
  const std::string blinker = FileText(QUOLVERT_EXAMPLES "/blinker.bin");
  // Besides a real program and a larger random image, these include a single byte and an empty
  // image, for which the rows must still join to the listing's text. Origin $FFF9 leaves seven
  // bytes before the addresses wrap, and $07C1 is not a multiple of eight.
  const std::vector<std::uint8_t> images[] = {
      std::vector<std::uint8_t>(blinker.begin(), blinker.end()),
      RandomBytes(0x3000, 1), RandomBytes(1, 2), {}};
  for (const auto& bytes : images)
    for (const std::uint32_t origin : {0u, 0x7C1u, 0xFFF9u}) {
      SCOPED_TRACE(std::to_string(bytes.size()) + " bytes at " +
                   std::to_string(origin));
      const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, origin);
      ExpectRowsAreTheListing(a.get());
    }
}

TEST(Rows, WhereTheAddressesWrapAnOrgGoesOnAtZero) {
  // Within the traced 64 KiB and past them: a .org $0000 at each wrap, data
  // rows that line up on eight addresses, and a listing that reads back.
  const struct {
    std::size_t size;
    std::uint32_t origin;
  } cases[] = {{0x2000, 0xF000}, {0x10000 + 0x3000, 0x1234}, {0x30005, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes at " +
                 std::to_string(c.origin));
    const std::vector<std::uint8_t> bytes = RandomBytes(c.size, 7);
    const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, c.origin);
    ExpectRowsAreTheListing(a.get());
    char first[32];
    // Only the first .org shows the origin; the one at each wrap starts again from zero.
    std::snprintf(first, sizeof first, "        .org $%04X", c.origin & 0xFFFF);
    std::size_t orgs = 0;
    for (const quolvert_row& row : RowsOf(a.get(), 1000)) {
      if (row.kind == QUOLVERT_ROW_ORG) {
        EXPECT_EQ(std::string(row.text),
                  orgs == 0 ? first : "        .org $0000");
        ++orgs;
      }
      // Here pc is the offset and address is the wrapped 16-bit address. With origin $1234, a row
      // starting at offset 0x10000 has address $1234, so four bytes bring it to $1238, a multiple
      // of eight. The last row may stop early: an image of 0x30005 bytes leaves five after the
      // third wrap.
      if (row.kind == QUOLVERT_ROW_DATA && row.pc >= 0x10000) {
        EXPECT_TRUE(row.size == 8 || (row.address + row.size) % 8 == 0 ||
                    row.pc + row.size == c.size);
      }
    }
    // One .org at the start and one for each wrap. For 0x30005 bytes from 0 that is 1 + 0x30004 /
    // 0x10000 = 4. The 1 is subtracted because an image whose last byte is at $FFFF does not wrap.
    EXPECT_EQ(orgs, 1 + (c.origin + c.size - 1) / 0x10000);
    const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, Annotated(a.get()));
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.bytes == bytes);
  }
}

// The chip counts only the low 11 bits of the address when it fetches, so $FFFF is followed by
// $F800. The first byte is thus data, and the second is listed on its own as the nop at the reset
// address. The entry at $FFFF is given because the reset path starts one byte later.
TEST(Rows, AnInstructionAcrossTheWrapIsListedAsData) {
  // jmp $0000 at $FFFF would put its second byte past $FFFF, and the chip
  // fetches it from $F800 instead.
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, {0x04, 0x00}, 0xFFFF,
                             {{0xFFFF}, {}});
  EXPECT_EQ(Annotated(a.get()),
            "        .org $FFFF\n"
            "LFFFF:  .db $04              ; FFFF   entry; a path ends here: "
            "the chip would fetch the second byte from $F800\n"
            "        .org $0000\n"
            "L0000:  nop                  ; 0000  00      reset\n"
            "        .end\n");
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, Annotated(a.get()));
  EXPECT_EQ(back.error, "");
}

// The image does not hold address 0, so the entry at $1000 starts the trace. The jmp's operand
// $004 means $1004 there, and "& $FFF" brings the label back to the 12 bits that the instruction
// can hold. The call's $080 would be $1080, past the seven bytes, so no label stands for it.
TEST(Rows, PastFourKiBAJumpStaysInItsFourKiBAndReadsBack) {
  // At $1000, as the second 4 KiB of a larger image: a jmp to its own 4 KiB
  // takes its label's 12 bits; a call to a place not listed writes the
  // address as the instruction holds it.
  const std::vector<std::uint8_t> bytes = {0x04, 0x04, 0x00, 0x00,
                                           0x14, 0x80, 0x83};
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0x1000, {{0x1000}, {}});
  EXPECT_EQ(Annotated(a.get()),
            "        .org $1000\n"
            "L1000:  jmp  L1004 & $FFF    ; 1000  04 04   entry\n"
            "        .db $00,$00          ; 1002\n"
            "L1004:  call $0080           ; 1004  14 80   jumped to from $1000\n"
            "        ret                  ; 1006  83\n"
            "        .end\n");
  const quolvert_row row = RowsOf(a.get())[1];
  // The record's target is an address, while the target span checked below gives the offset 4.
  EXPECT_EQ(row.insn.target, 0x1004);
  EXPECT_EQ(Describe(row).find("target 'L1004'@4") != std::string::npos, true)
      << Describe(row);
  const ReadBack back = ReadListing(QUOLVERT_CHIP_8048, Annotated(a.get()));
  ASSERT_EQ(back.error, "");
  EXPECT_TRUE(back.bytes == bytes);
}

TEST(Rows, CallsCheckTheirArguments) {
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, {0x00, 0x00}, 0);
  quolvert_row row;
  EXPECT_EQ(quolvert_row_count(nullptr), 0u);
  EXPECT_EQ(quolvert_rows(nullptr, 0, &row, 1), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_rows(a.get(), 0, nullptr, 1), QUOLVERT_E_NULL);
  // A null buffer is accepted when no rows are asked for.
  EXPECT_EQ(quolvert_rows(a.get(), 0, nullptr, 0), 0);
  // Starting at the row count is the normal end, not an error, and RowsOf relies on this 0 to
  // stop.
  EXPECT_EQ(quolvert_rows(a.get(), quolvert_row_count(a.get()), &row, 1), 0);
  EXPECT_EQ(quolvert_row_of(nullptr, 0), QUOLVERT_E_NULL);
  // The image has offsets 0 and 1, so its size is the first offset out of range.
  EXPECT_EQ(quolvert_row_of(a.get(), 2), QUOLVERT_E_RANGE);
}

}  // namespace
