/*
 * Runs the analysis on small 8048-family programs and compares its byte map, labels, tables and
 * annotated listing with expected text. A fixture's source goes through ReadListing to bytes,
 * Analyze traces them, and LabelsText, TablesText, KindMap and RowAt turn the result into strings
 * that a failed test can print. Check does this for a Fixture, and CheckTables adds the comparison
 * of single listing rows. Much of the rest calls the C interface directly, for its error codes,
 * buffer sizes, resumption and use from several threads. ExpectReadsBack ties these together: a
 * listing must read back to the bytes it was made from, whatever the trace took them for.
 */
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis_support.h"
#include "listing_reader.h"
#include "test_support.h"

namespace {

// Vectors that an 8048 fixture shares: reset jumps to $0010, and both
// interrupts return at once. $01 begins no instruction, so filler between
// a fixture's lines is never traced.
constexpr const char* Vectors =
    "        .org $0000\n"
    "        jmp  L0010\n"
    "        .db $01\n"
    "        retr\n"
    "        .db $01,$01,$01\n"
    "        retr\n";
// What LabelsText gives for the three vectors of a program that starts with Vectors. They come
// first because the expected texts have labels in address order, and they carry no "<" part
// because nothing in those fixtures jumps to a vector. A fixture that does jump to one can't use
// this prefix.
constexpr const char* VectorLabels =
    "L0000 reset; L0003 interrupt; L0007 timer; ";

// Lets a fixture group its map by instruction, so that "C Co C" is compared as "CCoC". std::remove
// only moves the kept characters to the front, and the erase then drops the leftover tail. Blanks
// alone are taken out, so a '.' for a data byte still counts as a position.
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The labels as text: address, kinds, and the addresses that reach it.
std::string LabelsText(const quolvert_analysis* a) {
  // Indexed by bit number: the loop below prints Kinds[k] when bit k of label.kinds is set. The
  // order must therefore follow the bits of the label kinds, and a label with several bits prints
  // its words in this order, as in "L0000 reset jump <0008; ".
  static constexpr const char* Kinds[] = {
      "reset", "interrupt", "timer", "call",  "jump",    "branch",
      "entry", "named",     "word",  "table", "indirect"};
  std::string text;
  for (std::size_t i = 0; i < quolvert_analysis_label_count(a); ++i) {
    quolvert_label label;
    if (quolvert_analysis_label(a, i, &label) != 0) return "<error>";
    char address[8];
    std::snprintf(address, sizeof address, "L%04X", label.address);
    text += address;
    for (unsigned k = 0; k < 11; ++k)
      if ((label.kinds >> k & 1u) != 0) text += std::string(" ") + Kinds[k];
    // The label says how many references it has, so one call can fetch them all. The count that
    // comes back is compared as a signed number, because a failure is a negative code. A label
    // without references gives an empty vector and a room of 0, which the call accepts.
    std::vector<std::size_t> pcs(label.ref_count);
    if (quolvert_analysis_refs(a, i, pcs.data(), pcs.size()) !=
        static_cast<std::ptrdiff_t>(label.ref_count))
      return "<error>";
    for (std::size_t r = 0; r < pcs.size(); ++r) {
      // References are positions in the bytes, while the expected texts hold addresses.
      // label.address - label.pc is the origin, so adding it converts one to the other. In a
      // program at $0800, the label L0810 stands at position $10, and a reference from position 0
      // prints as ($0810 - $10 + 0) & $FFFF = $0800.
      std::snprintf(address, sizeof address, "%04X",
                    static_cast<unsigned>((label.address - label.pc + pcs[r]) & 0xFFFF));
      // The first reference opens the list with " <" and the others follow a comma, so jumps from
      // $0011 and $0810 read " <0011,0810". A label without references has no "<" at all, which
      // keeps it distinct in the comparison.
      text += (r == 0 ? " <" : ",") + std::string(address);
    }
    text += "; ";
  }
  return text;
}

// One item for each jmpp, movp or movp3 that the analysis recorded: the position of the
// instruction, not of its table, then the page it goes through. " found" appears only where the
// trace worked out the table itself. A jmpp with an unknown A is still listed, as in "0011 jump
// 0000; ", so a lost record and a table that wasn't found fail differently.
std::string TablesText(const quolvert_analysis* a) {
  std::string text;
  for (std::size_t i = 0; i < quolvert_analysis_table_count(a); ++i) {
    quolvert_table table;
    if (quolvert_analysis_table(a, i, &table) != 0) return "<error>";
    char line[40];
    std::snprintf(line, sizeof line, "%04zX %s %04X%s; ", table.pc,
                  (table.kind & QUOLVERT_TABLE_JUMP) != 0 ? "jump" : "read",
                  table.page,
                  (table.kind & QUOLVERT_TABLE_FOUND) != 0 ? " found" : "");
    text += line;
  }
  return text;
}

// The annotated listing reads back to the bytes, at their origin.
void ExpectReadsBack(const quolvert_analysis* a, quolvert_chip chip,
                     const std::vector<std::uint8_t>& bytes,
                     std::uint32_t origin) {
  // Rendered once and used as the message too, so that a failure shows the whole listing. The
  // ASSERT below leaves only this helper: the calling test goes on after it. The bytes are
  // compared as one bool because printing two long vectors would bury the listing.
  const std::string text = Annotated(a);
  const ReadBack back = ReadListing(chip, text);
  ASSERT_EQ(back.error, "") << text;
  // Addresses in a listing have 16 bits, so the origin is compared without anything above them.
  EXPECT_EQ(back.origin, origin & 0xFFFF);
  EXPECT_TRUE(back.bytes == bytes) << text;
}

// One window of the byte map. Bytes outside the windows of a fixture aren't compared, so a fixture
// names the places where a wrong trace would show, including those that must stay data.
struct Expected {
  std::uint32_t address;
  const char* map;  // KindMap's characters from address on; blanks are layout
};

// A program with what its analysis must give. The maps are windows, but labels and tables are
// compared whole, so one label too many fails as surely as one missing. The tests fill this by
// position in braces, so a new member belongs at the end, or each fixture changes meaning.
struct Fixture {
  const char* name;
  std::string source;
  Hints hints;
  std::vector<Expected> maps;
  std::string labels;
  std::string tables;
};

// Assembles the source, analyses the bytes with the fixture's hints, then compares maps, labels
// and tables and reads the listing back. The two ASSERTs stop a fixture whose source doesn't
// assemble or whose analysis fails, before a null analysis is used below. The EXPECTs let one run
// report each difference.
void Check(const Fixture& fixture, quolvert_chip chip = QUOLVERT_CHIP_8048) {
  SCOPED_TRACE(fixture.name);
  // Gaps that .org leaves are filled with $01, which begins no instruction on the 8048. A trace
  // that strays into a gap ends there, so it can't reach the fixture's next lines by running
  // through filler.
  const ReadBack source = ReadListing(chip, fixture.source, 0x01);
  ASSERT_EQ(source.error, "");
  int code = 0;
  const Analysis a = Analyze(chip, source.bytes, source.origin, fixture.hints, &code);
  ASSERT_EQ(code, 0);
  for (const Expected& expected : fixture.maps) {
    const std::string map = WithoutBlanks(expected.map);
    // Fixtures give addresses but KindMap takes positions, so the origin comes off: $0810 in a
    // program at $0800 is position $10. An address below the origin wraps to a large position
    // instead of a negative one, and KindMap shows a position outside the bytes as '?', which
    // matches no map.
    EXPECT_EQ(KindMap(a.get(), (expected.address - source.origin) & 0xFFFF,
                      map.size()),
              map)
        << "from $" << std::hex << expected.address;
  }
  EXPECT_EQ(LabelsText(a.get()), fixture.labels);
  EXPECT_EQ(TablesText(a.get()), fixture.tables);
  ExpectReadsBack(a.get(), chip, source.bytes, source.origin);
}

// A jmp holds only 11 bits of its target, so the one at $0001 has the same bytes for $0010 and
// $0810. Only the bank that sel mb1 chose decides, and the ret at $0010 shows a trace that lost
// it: it must stay '.'. The way back is tested too: the routine at $0820 selects bank 0 and calls
// $0020 from bank 1. The sel mb0 at $0812 states the bank anew, so the jmp to $0030 doesn't depend
// on what the call left behind.
TEST(Analysis, FollowsTheBankThatSelMbSelected) {
  Check({"bank 1 code, reached only after sel mb1, and calls across banks",
         "        .org $0000\n"
         "        sel  mb1\n"
         "        jmp  L0810\n"          // bit 11 from the bank: $0810
         "        .org $0010\n"
         "L0010:  ret\n"                 // where bank 0 would have gone
         "        .org $0020\n"
         "L0020:  ret\n"
         "        .org $0030\n"
         "L0030:  ret\n"
         "        .org $0810\n"
         "L0810:  call L0820\n"          // still bank 1
         "        sel  mb0\n"
         "        jmp  L0030\n"          // back in bank 0
         "        .org $0820\n"
         "L0820:  sel  mb0\n"
         "        call L0020\n"
         "        ret\n",
         {},
         {{0x0000, "C Co"},
          {0x0010, "."},
          {0x0020, "C"},
          {0x0030, "C"},
          {0x0810, "Co C Co"},
          {0x0820, "C Co C"}},
         "L0000 reset; L0003 interrupt; L0007 timer; L0020 call <0821; "
         "L0030 jump <0813; L0810 jump <0001; L0820 call <0810; ",
         ""});
}

// Both the interrupt routine and the main program run sel mb1, yet only the main program's jump
// goes to bank 1. The trace must therefore carry whether it is inside an interrupt along with the
// selected bank. The call at $0004 goes to $0030 although bank 1 is selected, and the ret at $0830
// staying '.' shows that the bank wasn't used there.
TEST(Analysis, JumpsInsideAnInterruptRoutineStayInBank0) {
  Check({"a subroutine reached only through the interrupt vector",
         "        .org $0000\n"
         "        jmp  L0010\n"
         "        .org $0003\n"
         "L0003:  sel  mb1\n"
         "        call L0030\n"          // bit 11 is 0 during the interrupt
         "        retr\n"
         "        .org $0010\n"
         "L0010:  sel  mb1\n"
         "        jmp  L0810\n"
         "        .org $0030\n"
         "L0030:  mov  a,r0\n"
         "        ret\n"
         "        .org $0810\n"
         "L0810:  jmp  L0810\n"
         "        .org $0830\n"
         "L0830:  ret\n",                // where bank 1 would have gone
         {},
         {{0x0003, "C Co C"}, {0x0030, "C C"}, {0x0830, "."}},
         "L0000 reset; L0003 interrupt; L0007 timer; L0010 jump <0000; "
         "L0030 call <0004; L0810 jump <0011,0810; ",
         ""});
}

// A dispatch whose index comes from r2, which nothing in the program writes, so the trace can't
// bound A. The jmpp stands at $0011 and its two table bytes at $0012 and $0013, which send it to
// $0020 and $0024 in page 0.
const std::string JumpTable = std::string(Vectors) +
                              "        .org $0010\n"
                              "L0010:  mov  a,r2\n"
                              "        jmpp @a\n"
                              "        .db $20,$24\n"
                              "        .org $0020\n"
                              "L0020:  mov  a,r3\n"
                              "        ret\n"
                              "        .org $0024\n"
                              "L0024:  ret\n";

// The same bytes twice. Without hints the jmpp ends its path, so the table and both targets stay
// data, though the instruction and its page are recorded. With hints the targets are entries and
// the inclusive range $0012 to $0013 is data. Their labels then say "entry" with no reference, and
// the table still isn't "found": the hints give code to trace and don't tell the trace what A
// holds.
TEST(Analysis, AnIndirectJumpRecordsItsPageAndFollowsOnlyGivenTargets) {
  Check({"jmpp @a without hints", JumpTable, {},
         {{0x0010, "C C .."}, {0x0020, ". ."}, {0x0024, "."}},
         std::string(VectorLabels) + "L0010 jump <0000; ", "0011 jump 0000; "});
  Check({"jmpp @a with its table given",
         JumpTable,
         {{0x0020, 0x0024}, {{0x0012, 0x0013}}},
         {{0x0010, "C C .."}, {0x0020, "C C"}, {0x0024, "C"}},
         std::string(VectorLabels) + "L0010 jump <0000; L0020 entry; L0024 entry; ",
         "0011 jump 0000; "});
}

// movp3 reads page 3 wherever it stands, so the one at $0011 records $0300 and not its own page. A
// comes from r0, which nothing here sets, so there is no bound on the bytes read: no "found" and
// no label at $0300. The six bytes stay data because the code never runs into them.
TEST(Analysis, AMovp3RecordsThePageItReads) {
  Check({"a table read by movp3, after the code",
         std::string(Vectors) +
             "        .org $0010\n"
             "L0010:  mov  a,r0\n"
             "        movp3 a,@a\n"
             "        outl p1,a\n"
             "        jmp  L0010\n"
             "        .org $0300\n"
             "        .db $3F,$06,$5B,$4F,$66,$6D\n",
         {},
         {{0x0010, "C C C Co"}, {0x0300, "......"}},
         std::string(VectorLabels) + "L0010 jump <0000,0013; ",
         "0011 read 0300; "});
}

// Two instructions can share a byte when a branch lands on an operand. The trace keeps both, as
// 'X' in the map, since dropping either would lose a real path. The listing has to choose one for
// its row and tells of the other in a comment, which leaves the bytes it writes unchanged.
TEST(Analysis, OverlappingInstructionsAreAConflictKeptInTheMap) {
  // $23 $83 is mov a,#$83, and $C6 $01 is jz $0001. The branch lands on $83, which read as an
  // opcode is ret. The jz's own operand stands at $0003, so the interrupt's vector is covered by
  // code from reset and gets a note instead of a trace. The timer's vector at $0007 lies past the
  // four bytes and isn't mentioned.
  const std::vector<std::uint8_t> bytes = {0x23, 0x83, 0xC6, 0x01};
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0);
  // The first is listed, and the one inside it noted below it.
  EXPECT_EQ(Annotated(a.get()),
            "        .org $0000\n"
            "L0000:  mov  a,#$83          ; 0000  23 83   reset\n"
            "        ; 0001  conflict: ret starts here too; branched to from $0002\n"
            "        jz   $0001           ; 0002  C6 01\n"
            "        ; 0003  interrupt vector not traced: an operand byte\n"
            "        .end\n");
  // The same overlap inside a whole program, away from the vectors. The jz at $0012 goes to $0011,
  // the operand of the mov at $0010, so that byte is 'X' and gets a branch label. The source
  // writes the mov as .db only for clarity; the bytes are what is traced.
  Check({"a branch into the operand of the instruction before it",
         std::string(Vectors) +
             "        .org $0010\n"
             "L0010:  .db $23,$83\n"    // mov a,#$83, whose operand is ret
             "        jz   $0011\n"
             "        jmp  L0010\n",
         {},
         {{0x0010, "C X Co Co"}},
         std::string(VectorLabels) + "L0010 jump <0000,0014; L0011 branch <0012; ",
         ""});
}

// After clr a the jz at $0011 is taken whenever it runs, so the chip never executes $0013. The
// four bytes there are chosen to decode: $23 $FF is mov a,#$FF and $83 is ret, which ends the path
// before the $00 at $0016.
const std::string RunsIntoATable = std::string(Vectors) +
                                   "        .org $0010\n"
                                   "L0010:  clr  a\n"
                                   "        jz   L0017\n"  // always taken
                                   "        .db $23,$FF,$83,$00\n"
                                   "L0017:  ret\n";

// The trace follows both ways out of a conditional jump even where A is known to be 0, so without
// a hint three of the table's bytes come out as code. Giving $0013 to $0016 as data, both ends
// included, stops the path that falls through at its first byte. The branch to $0017 is a path of
// its own and is traced either way, so the labels don't change.
TEST(Analysis, DataHintsEndThePathsThatReachThem) {
  Check({"a table after a branch that is always taken",
         RunsIntoATable,
         {},
         {{0x0010, "C Co Co C . C"}},
         std::string(VectorLabels) + "L0010 jump <0000; L0017 branch <0011; ",
         ""});
  Check({"the same, with the table given as data",
         RunsIntoATable,
         {{}, {{0x0013, 0x0016}}},
         {{0x0010, "C Co .... C"}},
         std::string(VectorLabels) + "L0010 jump <0000; L0017 branch <0011; ",
         ""});
}

// Five two-byte instructions from $0000 put operands at $0003 and $0007. Tracing those as vectors
// would make overlapping code of $3F and $20, so the reset path, once it covers a vector, keeps
// the vector from being traced or labelled. That is why the only label is $0000, with the jmp at
// $0008 as its reference.
TEST(Analysis, AResetPathThroughTheVectorsLeavesThemAlone) {
  const Fixture fixture = {
      "a reset path with $0003 and $0007 as operand bytes",
      "        .org $0000\n"
      "L0000:  mov  a,#$FF\n"
      "        mov  r0,#$3F\n"
      "        mov  r1,#$10\n"
      "        mov  r2,#$20\n"
      "        jmp  L0000\n",
      {},
      {{0x0000, "Co Co Co Co Co"}},
      "L0000 reset jump <0008; ",
      ""};
  Check(fixture);
  // Check keeps its analysis to itself, so the bytes are made again to look at the listing. The
  // program has no .org gap, so the filler doesn't matter here.
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048, fixture.source);
  // The temporary analysis lives to the end of the full expression, and Annotated returns a string
  // of its own, so text stays valid after the analysis is freed.
  const std::string text = Annotated(Analyze(QUOLVERT_CHIP_8048, source.bytes, 0).get());
  // The note must come directly below the instruction whose operand covers the vector, so the two
  // lines are searched for as one string.
  EXPECT_NE(text.find("        mov  r0,#$3F         ; 0002  B8 3F\n"
                      "        ; 0003  interrupt vector not traced: an operand byte\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("; 0007  timer vector not traced"), std::string::npos) << text;
}

// The names differ by chip though the bytes and the trace are the same, so a name fixed for the
// whole family would fail on the UPI-41. The bytes are the five instructions of the reset path
// tested above, written out so that no assembler listing is needed for chips with other
// instruction lists.
TEST(Analysis, EachChipNamesItsVectorsAsItsManualDoes) {
  // Reset runs over $0003 and $0007 as operand bytes, so each interrupt
  // vector the chip has is left untraced and named; the UPI-41's first
  // interrupt is its input buffer's (IBF), and the 8021 has none.
  const std::vector<std::uint8_t> bytes = {0x23, 0xFF, 0xB8, 0x3F, 0xB9,
                                           0x10, 0xBA, 0x20, 0x04, 0x00};
  // The chip is an int because Analyze takes a number. A null interrupt marks a chip without
  // vectors other than reset, and then the timer's name isn't looked at.
  const struct {
    int chip;
    const char* interrupt;
    const char* timer;
  } cases[] = {
      {QUOLVERT_CHIP_8048, "interrupt", "timer"},
      {QUOLVERT_CHIP_UPI41, "input buffer full", "timer"},
      {QUOLVERT_CHIP_8021, nullptr, nullptr},
      {QUOLVERT_CHIP_8022, "interrupt", "timer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    const std::string text = Annotated(Analyze(c.chip, bytes, 0).get());
    EXPECT_NE(text.find("L0000:  mov  a,#$FF"), std::string::npos) << text;
    // Builds the text as the listing writes it, with two blanks after the address: note("0003",
    // "interrupt") gives "; 0003  interrupt vector not traced". The reason that follows it in the
    // row is left out of the comparison.
    const auto note = [](const char* at, const char* name) {
      return std::string("; ") + at + "  " + name + " vector not traced";
    };
    // For a chip without interrupts no name can be searched for, so the test is that the listing
    // holds no such note at all. The continue keeps the null names from reaching note, where
    // adding a null pointer to a string would be undefined.
    if (c.interrupt == nullptr) {
      EXPECT_EQ(text.find("vector not traced"), std::string::npos) << text;
      continue;
    }
    EXPECT_NE(text.find(note("0003", c.interrupt)), std::string::npos) << text;
    EXPECT_NE(text.find(note("0007", c.timer)), std::string::npos) << text;
  }
}

// Only the reset path can take a vector's place; another handler's path can't. The nops at $0003
// to $0005 lead to mov a,#$55 at $0006, whose operand is at $0007. The timer's path starts at that
// same byte, reads $55 as an opcode of one byte and goes on to the retr at $0008, so position 7 is
// 'X' and L0007 keeps its label.
TEST(Analysis, AVectorsHandlerLeavesTheNextVectorTraced) {
  // The interrupt's handler runs through $0007 as an operand byte; reset
  // never reaches it, so the timer's vector is traced all the same, and
  // the two overlap.
  Check({"the interrupt's handler through the timer's vector",
         "        .org $0000\n"
         "L0000:  jmp  L0010\n"
         "        nop\n"
         "L0003:  nop\n"
         "        nop\n"
         "        nop\n"
         "        mov  a,#$55\n"
         "        retr\n"
         "        .org $0010\n"
         "L0010:  jmp  L0010\n",
         {},
         {{0x0000, "Co. CCCCXC"}, {0x0010, "Co"}},
         "L0000 reset; L0003 interrupt; L0007 timer; L0010 jump <0000,0010; ",
         ""});
}

// The bytes at $0012 and $0013 would decode as mov a,r0 and ret, but a byte that decodes isn't
// enough to count as code: some path must reach it. The jmp ends its path, so nothing falls
// through to them, and they get neither 'C' nor a label.
TEST(Analysis, DeadCodeAfterAJumpIsData) {
  Check({"two instructions that nothing reaches",
         std::string(Vectors) +
             "        .org $0010\n"
             "L0010:  jmp  L0014\n"
             "        mov  a,r0\n"
             "        ret\n"
             "L0014:  ret\n",
         {},
         {{0x0010, "Co .. C"}},
         std::string(VectorLabels) + "L0010 jump <0000; L0014 jump <0010; ",
         ""});
}

// A trace that marked positions as visited without regard to the bank would see $0014 once and
// lose one of the jmp's two targets. The branch from $0010 brings bank 0 and gives $0020; the path
// through sel mb1 brings bank 1 and gives $0820. Both targets name the same jmp at $0014 as their
// reference.
TEST(Analysis, APositionReachedWithBothBanksIsTracedForEach) {
  const Fixture fixture = {
      "a jmp reached with bank 0 by a branch and with bank 1 below sel mb1",
      std::string(Vectors) +
          "        .org $0010\n"
          "L0010:  jz   L0014\n"
          "        sel  mb1\n"
          "        nop\n"
          "L0014:  jmp  L0020\n"
          "        .org $0020\n"
          "L0020:  ret\n"
          "        .org $0820\n"
          "L0820:  ret\n",
      {},
      {{0x0010, "Co C C Co"}, {0x0020, "C"}, {0x0820, "C"}},
      std::string(VectorLabels) +
          "L0010 jump <0000; L0014 branch <0010; L0020 jump <0014; "
          "L0820 jump <0014; ",
      ""};
  Check(fixture);
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048, fixture.source, 0x01);
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, source.bytes, 0);
  // The result is a mask of the banks a position was reached with: 1 for bank 0, 2 for bank 1, 3
  // for both, and 0 where no instruction starts. The sel mb1 at $0012 still has 1, because the
  // bank changes only after it, and the nop at $0013 has 2. $0011 is the jz's operand, so it has
  // 0.
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0014), 3);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0020), 1);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0820), 2);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0012), 1);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0013), 2);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 0x0011), 0);
}

// An entry at $0800 or above starts with bank 1 selected, so the jmp goes to $0810 without any sel
// mb1. The other two entries, $0000 and $10800, show that an address outside the bytes or beyond
// 16 bits adds no label and isn't an error. No vector has a label either, as all of them lie below
// the origin.
TEST(Analysis, EntriesTakeTheirBankFromTheirAddressAtAnyOrigin) {
  // At origin $0800 the reset vector lies outside the bytes; the entry's
  // jmp takes bit 11 from the entry's bank.
  Check({"bank 1 bytes traced from an entry",
         "        .org $0800\n"
         "L0800:  jmp  L0810\n"
         "        .org $0810\n"
         "L0810:  ret\n",
         {{0x0800, 0x0000, 0x10800}},
         {{0x0800, "Co"}, {0x0810, "C"}},
         "L0800 entry; L0810 jump <0800; ",
         ""});
}

// A conditional jump at the end of a page lands in the next one, and the
// listing writes the chip's target; after $07FF comes $0000 of the same
// bank, and a second byte that the chip would fetch from there is no
// instruction's.
TEST(Analysis, TheProgramCounterCountsIn11Bits) {
  // Three steps over a boundary. The jz at $00FF has its operand at $0100, so its target is $0140
  // and the ret at $0040 stays data. The lone $23 at $07FF has its second byte at $0000 of its
  // bank, so it isn't listed as code, though the entry keeps its label. The nop at $0FFF goes on
  // at $0800, not past the end, and makes the ret there code. $0800 has no label, because running
  // on to it is no jump.
  Check({"a jz at $00FF, a nop at $0FFF, a mov cut at $07FF",
         "        .org $0000\n"
         "        jmp  L00FF\n"
         "        .org $0040\n"
         "L0040:  ret\n"                 // where the jz's first byte's page would go
         "        .org $00FF\n"
         "L00FF:  jz   L0140\n"
         "        ret\n"
         "        .org $0140\n"
         "L0140:  ret\n"
         "        .org $07FF\n"
         "L07FF:  .db $23\n"              // mov a,#$C6: its operand would be $0000's
         "        .org $0800\n"
         "L0800:  ret\n"
         "        .org $0FFF\n"
         "L0FFF:  nop\n",                // goes on at $0800
         {{0x07FF, 0x0FFF}},
         {{0x0000, "Co"}, {0x0040, "."}, {0x00FF, "Co C"}, {0x0140, "C"},
          {0x07FF, "."}, {0x0800, "C"}, {0x0FFF, "C"}},
         "L0000 reset; L0003 interrupt; L0007 timer; L00FF jump <0000; "
         "L0140 branch <00FF; L07FF entry; L0FFF entry; ",
         ""});
}

// The chip decides what a byte is, whether jmp takes a bank bit, and which
// vectors there are: F5 is sel mb1 on the 8048, en flags on the UPI-41,
// and begins nothing on the 8021 and 8022.
TEST(Analysis, EachChipTracesWithItsOwnListBanksAndVectors) {
  // $900 bytes are enough to hold both $0020 and $0820, the two places the jmp can mean. The rest
  // is $01, so no path leaves the few bytes set below. Each chip gets the same bytes, and only the
  // rules for that chip can make the results differ.
  std::vector<std::uint8_t> bytes(0x900, 0x01);
  bytes[0x000] = 0xF5;
  bytes[0x001] = 0x04;  // jmp $0020
  bytes[0x002] = 0x20;
  bytes[0x003] = 0x83;  // ret, at the external interrupt's vector
  bytes[0x020] = 0x83;
  bytes[0x820] = 0x83;
  // On the 8048 $F5 selects bank 1, so the jmp gives $0820. On the UPI-41 it is an instruction
  // without effect on jumps, and the target is $0020. On the 8021 and 8022 the reset path ends at
  // its first byte, which stays data, and the jmp behind it is never seen. The 8022 still reaches
  // $0003 through its interrupt vector, while the 8021 has only reset, so its four bytes are all
  // data.
  const struct {
    quolvert_chip chip;
    const char* start;  // from $0000
    const char* at20;
    const char* at820;
    const char* labels;
  } cases[] = {
      {QUOLVERT_CHIP_8048, "CCoC", ".", "C",
       "L0000 reset; L0003 interrupt; L0007 timer; L0820 jump <0001; "},
      {QUOLVERT_CHIP_UPI41, "CCoC", "C", ".",
       "L0000 reset; L0003 interrupt; L0007 timer; L0020 jump <0001; "},
      {QUOLVERT_CHIP_8021, "....", ".", ".", "L0000 reset; "},
      {QUOLVERT_CHIP_8022, "...C", ".", ".",
       "L0000 reset; L0003 interrupt; L0007 timer; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quolvert_chip_name(c.chip));
    const Analysis a = Analyze(c.chip, bytes, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(KindMap(a.get(), 0, 4), c.start);
    EXPECT_EQ(KindMap(a.get(), 0x20, 1), c.at20);
    EXPECT_EQ(KindMap(a.get(), 0x820, 1), c.at820);
    EXPECT_EQ(LabelsText(a.get()), c.labels);
    // Read back with the chip it was listed for: the chips' instruction lists differ, so a listing
    // made for one needn't assemble for another.
    ExpectReadsBack(a.get(), c.chip, bytes, 0);
  }
}

// A firmware as its source would be written: the reset, interrupt and
// timer vectors, a segment table between them and the code, a main loop
// that dispatches through jmpp @a, a routine left over that nothing calls,
// an interrupt handler, code between two tables, and a movp3 table in page
// 3. Its instruction lines are the real starts.
constexpr const char* Firmware =
    "        .org $0000\n"
    "        jmp  L0040\n"
    "        .db $01\n"
    "        jmp  L0100\n"
    "        .db $01,$01\n"
    "        jmp  L0120\n"
    "        .db $3F,$06,$5B,$4F,$66,$6D,$7D,$07\n"
    "        .db $7F,$6F,$77,$7C,$39,$5E,$79,$71\n"
    "        .org $0040\n"
    "L0040:  dis  i\n"
    "        sel  rb0\n"
    "        mov  r0,#$3F\n"
    "        clr  a\n"
    "L0045:  mov  @r0,a\n"
    "        djnz r0,L0045\n"
    "        mov  a,#$C0\n"
    "        mov  t,a\n"
    "        strt t\n"
    "        en   tcnti\n"
    "        en   i\n"
    "L004E:  call L0080\n"
    "        mov  a,r2\n"
    "        anl  a,#$3\n"
    "        add  a,#$60\n"
    "        jmpp @a\n"
    "        .org $0060\n"
    "        .db $64,$68,$6C,$70\n"
    "L0064:  inc  r3\n"
    "        jmp  L004E\n"
    "        .db $FF\n"
    "L0068:  dec  r3\n"
    "        jmp  L004E\n"
    "        .db $FF\n"
    "L006C:  clr  a\n"
    "        mov  r3,a\n"
    "        jmp  L004E\n"
    "L0070:  call L00A0\n"
    "        jmp  L004E\n"
    "        .org $0080\n"
    "L0080:  mov  r4,#$FE\n"
    "        mov  r5,#$4\n"
    "L0084:  mov  a,r4\n"
    "        outl p2,a\n"
    "        in   a,p1\n"
    "        cpl  a\n"
    "        jnz  L0090\n"
    "        mov  a,r4\n"
    "        rl   a\n"
    "        mov  r4,a\n"
    "        djnz r5,L0084\n"
    "        clr  a\n"
    "L0090:  mov  r2,a\n"
    "        ret\n"
    "        mov  a,r7\n"
    "        ret\n"
    "        .org $00A0\n"
    "L00A0:  mov  a,r3\n"
    "        anl  a,#$F\n"
    "        movp3 a,@a\n"
    "        outl bus,a\n"
    "        ret\n"
    "        .org $0100\n"
    "L0100:  sel  rb1\n"
    "        mov  r7,a\n"
    "        ins  a,bus\n"
    "        mov  r1,#$30\n"
    "        mov  @r1,a\n"
    "        mov  a,r7\n"
    "        retr\n"
    "        .db $10,$20,$40,$80,$01,$02,$04,$08\n"
    "L0110:  mov  a,r6\n"
    "        add  a,#$1\n"
    "        da   a\n"
    "        mov  r6,a\n"
    "        ret\n"
    "        .db $99,$98,$97,$96,$95,$94,$93,$92\n"
    "        .org $0120\n"
    "L0120:  sel  rb1\n"
    "        mov  r7,a\n"
    "        mov  a,#$C0\n"
    "        mov  t,a\n"
    "        call L0110\n"
    "        mov  a,r7\n"
    "        retr\n"
    "        .org $0300\n"
    "        .db $3F,$06,$5B,$4F,$66,$6D,$7D,$07\n"
    "        .db $7F,$6F,$77,$7C,$39,$5E,$79,$71\n";

// The jump table is what most of the result hangs on. A is (r2 & 3) + $60, so the jmpp at $0055
// reads $0060 to $0063 and goes to $0064, $0068, $006C and $0070. The last of these holds the only
// call of $00A0, so without the table the movp3 routine would be lost as well. The handlers at
// $0100 and $0120 come from their vectors, and the routine at $0110 only from the timer's handler.
TEST(Analysis, ReportsRealStartsAndFindsNearlyAllOfThem) {
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048, Firmware, 0x01);
  ASSERT_EQ(source.error, "");
  // The positions where ReadListing saw an instruction begin. As a set, its count gives 1 or 0, so
  // it can be added up directly below.
  const std::set<std::size_t> real(source.starts.begin(), source.starts.end());
  // The jump table's targets follow from the anl and add before the jmpp.
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, source.bytes, 0);
  ASSERT_NE(a, nullptr);
  std::size_t reported = 0, found = 0;
  for (std::size_t pc = 0; pc < source.bytes.size(); ++pc) {
    // Keeps the positions where an instruction starts and passes over data and plain operand
    // bytes. Comparing starts and not covered bytes makes a misaligned trace fail even where it
    // covers the right range.
    if ((quolvert_analysis_kind(a.get(), pc) & QUOLVERT_BYTE_CODE) == 0) continue;
    ++reported;
    found += real.count(pc);
  }
  // The two instructions that nothing calls are all it misses.
  EXPECT_EQ(found, reported);
  // The two are mov a,r7 and ret at $0092 and $0093, after the ret at $0091. They stand in the
  // source as instructions, so they count in real, but no call, jump or vector leads there. Code
  // added to Firmware that nothing reaches changes this number.
  EXPECT_EQ(found, real.size() - 2);
  // These two state the bounds that matter, at least 99 in 100 of the reported starts real and 95
  // in 100 of the real ones found. They would still hold the analysis to that if the exact counts
  // above were loosened. Multiplying across keeps them in whole numbers, with no rounding and no
  // division by zero.
  EXPECT_GE(100 * found, 99 * reported);
  EXPECT_GE(100 * found, 95 * real.size());
  // A linear listing, which decodes the tables too, falls well short.
  std::size_t linear = 0, linearReal = 0;
  // Decodes from $0000 with each instruction starting where the last one ended, as a plain
  // disassembler does. Tables decode as instructions here, and one that ends in the middle of a
  // two-byte instruction also shifts the starts after it.
  for (std::size_t pc = 0; pc < source.bytes.size();) {
    quolvert_insn in;
    const int n = quolvert_decode(QUOLVERT_CHIP_8048, source.bytes.data(),
                                  source.bytes.size(), pc, 0, &in);
    // The loop advances by this length, so a length of 0 would never end and a negative error code
    // would move it wrongly.
    ASSERT_GT(n, 0);
    // A byte that begins no instruction is listed as data, and doesn't count against the linear
    // listing. Its score thus falls only for table bytes that really do decode.
    if (in.flow != QUOLVERT_FLOW_DATA) {
      ++linear;
      linearReal += real.count(pc);
    }
    pc += static_cast<std::size_t>(n);
  }
  // Shows that the fixture is hard enough: fewer than 9 in 10 of the starts from plain decoding
  // are real. If Firmware lost its tables this would fail, and the high score of the trace would
  // prove little.
  EXPECT_LT(100 * linearReal, 90 * linear);
  EXPECT_EQ(TablesText(a.get()), "0055 jump 0000 found; 00A3 read 0300 found; ");
  ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, source.bytes, 0);
}

// examples/blinker.asm is the annotated listing of blinker.bin, kept as the
// example of what it looks like.
TEST(Analysis, BlinkersAnnotatedListingIsTheExampleAndReadsBack) {
  // FileText opens the file in binary mode, so no byte is changed on the way. A file that can't be
  // opened gives an empty string, and the size check below turns that into a clear failure before
  // anything is analysed.
  const std::string image = FileText(QUOLVERT_EXAMPLES "/blinker.bin");
  const std::vector<std::uint8_t> bytes(image.begin(), image.end());
  ASSERT_EQ(bytes.size(), 208u);
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0);
  ASSERT_NE(a, nullptr);
  // The comparison is of the exact text, so a change in the layout or wording of comments in the
  // listing fails here until the example is written again.
  EXPECT_EQ(Annotated(a.get()), FileText(QUOLVERT_EXAMPLES "/blinker.asm"));
  ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, bytes, 0);
  // The handlers at $006B and $0074, reached only through their vectors,
  // are code; the segment table and the tail after the timer's retr are not.
  EXPECT_EQ(KindMap(a.get(), 0x6B, 2), "CC");
  // $0088 is the timer's retr and ends that path, so the two bytes after it stay data.
  EXPECT_EQ(KindMap(a.get(), 0x88, 3), "C..");
}

// The cases take each kind of bad argument alone: chip numbers on either side of the known ones,
// null bytes with a size, a data range that ends before it starts, and a hint count of 1 with a
// null pointer for either list. Two codes separate them from each other: a pointer missing where a
// count promises something is QUOLVERT_E_NULL, and a range that makes no sense is QUOLVERT_E_HINT.
TEST(Analysis, ErrorsLeaveNoResult) {
  const std::vector<std::uint8_t> bytes = {0x04, 0x00};
  const std::uint32_t backwards[1][2] = {{5, 4}};
  const std::uint32_t entry = 0;
  const quolvert_hints badRange = {nullptr, 0, backwards, 1};
  const quolvert_hints noEntries = {nullptr, 1, nullptr, 0};
  const quolvert_hints noData = {&entry, 1, nullptr, 1};
  const struct {
    int chip;
    const std::uint8_t* bytes;
    std::size_t size;
    const quolvert_hints* hints;
    int code;
  } cases[] = {
      {4, bytes.data(), 2, nullptr, QUOLVERT_E_CHIP},
      {-1, bytes.data(), 2, nullptr, QUOLVERT_E_CHIP},
      {0, nullptr, 2, nullptr, QUOLVERT_E_NULL},
      {0, bytes.data(), 2, &badRange, QUOLVERT_E_HINT},
      {0, bytes.data(), 2, &noEntries, QUOLVERT_E_NULL},
      {0, bytes.data(), 2, &noData, QUOLVERT_E_NULL},
  };
  for (const auto& c : cases) {
    // Set before, so that the call must clear it.
    quolvert_analysis* result = Analyze(QUOLVERT_CHIP_8048, bytes, 0).release();
    // Keeps hold of the earlier analysis. The failing call overwrites result with null and doesn't
    // free what it pointed to, so without this copy each round would leak one, and freeing result
    // would do nothing.
    quolvert_analysis* const made = result;
    EXPECT_EQ(AnalyzeChipNumber(c.chip, c.bytes, c.size, 0, c.hints, &result),
              c.code);
    EXPECT_EQ(result, nullptr);
    quolvert_analysis_free(made);
  }
  // Without a place for the result there is nothing to clear, so the call can only report it. The
  // bytes and chip are good, so this code comes from the last argument alone.
  EXPECT_EQ(quolvert_analyze(QUOLVERT_CHIP_8048, bytes.data(), 2, 0, nullptr,
                             nullptr),
            QUOLVERT_E_NULL);
  // Freeing null has to do nothing, as free does, so that a caller can free the result of a failed
  // call without a test.
  quolvert_analysis_free(nullptr);
}

// Two bytes, a jmp to itself, give the smallest analysis with something to look up: size 2, one
// label with one reference, and no table. So position 2, label 1 and table 0 are each the first
// index past the end. $0003 and $0007 lie outside the bytes, which is why the reset label is the
// only one.
TEST(Analysis, AccessorsCheckTheirArguments) {
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, {0x04, 0x00}, 0);
  ASSERT_NE(a, nullptr);
  quolvert_label label;
  quolvert_table table;
  std::size_t pcs[1];
  std::size_t cursor = 0;
  char text[4];
  EXPECT_EQ(quolvert_analysis_size(a.get()), 2u);
  EXPECT_EQ(quolvert_analysis_kind(a.get(), 2), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_analysis_kind(nullptr, 0), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 2), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_analysis_banks(a.get(), 1), 0);
  EXPECT_EQ(quolvert_analysis_label_count(a.get()), 1u);
  EXPECT_EQ(quolvert_analysis_label(a.get(), 1, &label), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_analysis_label(a.get(), 0, nullptr), QUOLVERT_E_NULL);
  // The jmp to itself is its own reference.
  EXPECT_EQ(quolvert_analysis_refs(a.get(), 0, nullptr, 0), 1);
  // A null buffer is accepted only with a room of 0, when it asks for the count. With room
  // promised it is an error, even though the count itself would be known.
  EXPECT_EQ(quolvert_analysis_refs(a.get(), 0, nullptr, 1), QUOLVERT_E_NULL);
  EXPECT_EQ(quolvert_analysis_refs(a.get(), 1, pcs, 1), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_analysis_table(a.get(), 0, &table), QUOLVERT_E_RANGE);
  EXPECT_EQ(quolvert_annotate(a.get(), nullptr, text, sizeof text), QUOLVERT_E_NULL);
  // Four characters can't hold the first line, and a line is never given in part. The cursor stays
  // at 0, so the caller can come again with a larger buffer and lose nothing.
  EXPECT_EQ(quolvert_annotate(a.get(), &cursor, text, sizeof text), QUOLVERT_E_SPACE);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(Annotated(a.get()),
            "        .org $0000\n"
            "L0000:  jmp  L0000           ; 0000  04 00   reset; jumped to from $0000\n"
            "        .end\n");
}

// Inputs that a recursive trace or one without bounds would not survive.
TEST(Analysis, EndsOnAnyInputWithTheListingReadingBack) {
  std::vector<std::vector<std::uint8_t>> images;
  // Every pair a call to itself.
  std::vector<std::uint8_t> selfCalls(0x1000);
  // A call is $14 with bits 8 to 10 of the target in its top three bits, then the low byte. At
  // $0304 that is $14 | 3 << 5 = $74 and $04, a call to $0304. The & 7 drops bit 11, which the
  // instruction can't hold. Each call is its own target and also runs on to the next, so the trace
  // must see when it has been somewhere before.
  for (std::size_t pc = 0; pc < selfCalls.size(); pc += 2) {
    selfCalls[pc] = static_cast<std::uint8_t>(0x14 | (pc >> 8 & 7) << 5);
    selfCalls[pc + 1] = static_cast<std::uint8_t>(pc);
  }
  images.push_back(selfCalls);
  // A chain of 2,048 calls, each to the next, through all of 4 KiB.
  std::vector<std::uint8_t> chain(0x1000);
  // Each half of the 4 KiB closes on itself: at $07FE the target is $0800 & $07FF = $0000. At
  // $00FE it is $0100, so the bytes are $34 $00. Following each call by a nested call of the
  // tracer would go over a thousand deep here.
  for (std::size_t pc = 0; pc < chain.size(); pc += 2) {
    const std::size_t to = (pc + 2) & 0x7FF;
    chain[pc] = static_cast<std::uint8_t>(0x14 | (to >> 8) << 5);
    chain[pc + 1] = static_cast<std::uint8_t>(to);
  }
  images.push_back(chain);
  images.push_back(RandomBytes(0x10000, 19));
  // Every address an entry, in both banks by its address.
  Hints everywhere;
  // The counter has 32 bits, so it can reach $10000 and end the loop. For the two 4 KiB images
  // most of these entries lie outside the bytes, which the analysis has to pass over without
  // failing.
  for (std::uint32_t address = 0; address < 0x10000; ++address)
    everywhere.entries.push_back(address);
  for (const auto& bytes : images) {
    for (const Hints& hints : {Hints{}, everywhere}) {
      const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0, hints);
      ASSERT_NE(a, nullptr);
      // With room for just 256 characters a call, so the listing comes in many pieces. It must be
      // the same text as the one made with the default room below.
      const std::string text = Annotated(a.get(), 256);
      std::size_t longest = 0;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // The newline counts as part of the line, because the buffer has to hold it too.
        longest = std::max(longest, end - at + 1);
        at = end + 1;
      }
      // 256 characters are enough for a line even where whole runs of code overlap and each
      // address is an entry. A caller can rely on that size only while the lists of references and
      // notes in a row stay bounded.
      EXPECT_LE(longest, 256u);
      EXPECT_EQ(text, Annotated(a.get()));
      ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, bytes, 0);
    }
  }
  const Analysis calls = Analyze(QUOLVERT_CHIP_8048, images[1], 0);
  EXPECT_EQ(KindMap(calls.get(), 0, 8), "CoCoCoCo");
  // From reset alone the chain stays in bank 0. The call at $07FE goes to $0000, and after it the
  // 11-bit counter goes to $0000 too, so $0800 isn't reached although a good call stands there.
  EXPECT_EQ(KindMap(calls.get(), 0x7FE, 4), "Co..");
}

// The longest line decides the smallest buffer that works, so it is measured first from a listing
// made in one go. Sizes around it then put the breaks between calls at many different rows, and
// the joined text must not show where they were.
TEST(Analysis, AnnotateResumesAtAnyBufferSize) {
  const std::string image = FileText(QUOLVERT_EXAMPLES "/blinker.bin");
  const Analysis a = Analyze(QUOLVERT_CHIP_8048,
                             std::vector<std::uint8_t>(image.begin(), image.end()), 0);
  const std::string whole = Annotated(a.get());
  std::size_t longest = 0;
  for (std::size_t at = 0; at < whole.size();) {
    const std::size_t end = whole.find('\n', at);
    longest = std::max(longest, end - at + 1);
    at = end + 1;
  }
  // The first size is exactly the longest line with its newline. That it works shows that no extra
  // character is needed for a terminator.
  for (std::size_t room = longest; room < longest + 200; room += 7)
    EXPECT_TRUE(Annotated(a.get(), room) == whole) << room;
  // One short of the longest line stops there.
  const std::string cut = Annotated(a.get(), longest - 1);
  EXPECT_TRUE(cut.ends_with("<error -3>")) << cut;
}

TEST(Analysis, ThreadsAnalyseTheSameBytesAtOnce) {
  // All threads share one const image and one const Hints, and each makes its own analysis. A
  // difference from the single run can then only come from state that the library shares between
  // calls.
  constexpr std::size_t Threads = 8;
  const std::vector<std::uint8_t> shared = RandomBytes(0x4000, 8048);
  const Hints hints = {{0x0100, 0x0803}, {{0x0200, 0x02FF}}};
  // Sized before the threads start, so each writes a slot of its own that never moves, and no lock
  // is needed.
  std::vector<std::string> got(Threads);
  std::vector<std::thread> threads;
  // Holds each thread until all eight have started. Without it an early one could finish before
  // the last began, and the analyses would hardly overlap.
  std::latch gate(Threads);
  for (std::size_t i = 0; i < Threads; ++i) {
    // i is captured by value because the loop changes it while the thread runs. The rest is
    // captured by reference and must outlive the threads, which the joins below ensure.
    threads.emplace_back([&, i] {
      gate.arrive_and_wait();
      const Analysis a = Analyze(QUOLVERT_CHIP_8048, shared, 0, hints);
      // Each thread lists with another room, 256 for the first and 956 for the last, so their
      // calls break at different rows while the joined text must stay the same.
      got[i] = Annotated(a.get(), 256 + 100 * i) + LabelsText(a.get());
    });
  }
  for (auto& thread : threads) thread.join();
  // Made after the joins, with no other analysis running, so it is what the threads' texts are
  // measured against.
  const Analysis alone = Analyze(QUOLVERT_CHIP_8048, shared, 0, hints);
  const std::string expected = Annotated(alone.get()) + LabelsText(alone.get());
  for (std::size_t i = 0; i < Threads; ++i)
    EXPECT_TRUE(got[i] == expected) << "thread " << i;
}

}  // namespace

namespace {

// The annotated listing's row at address, without its newline; "" where
// none starts there.
std::string RowAt(const quolvert_analysis* a, std::uint32_t address) {
  // Lists the whole program for one row, which is cheap at the size of these fixtures. The search
  // is for "; " followed by the address, as at the head of a row's comment. References to other
  // addresses are written with a $, so "used by $0013" doesn't match when $0013 is asked for.
  const std::string text = Annotated(a);
  char where[8];
  std::snprintf(where, sizeof where, "; %04X", address);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // The first line that matches is taken, with .org lines passed over. A note that has the
    // address at its head matches as well, so a test that asks for an address with both a note and
    // a row gets whichever comes first.
    if (line.find(where) != std::string::npos && line.find(".org") == std::string::npos)
      return line;
    at = end + 1;
  }
  return "";
}

// A fixture whose listing rows are compared too, since the map, labels and tables don't say how
// long a table is or why none was found.
struct TableFixture {
  Fixture fixture;
  // Rows that the listing must hold, each at the address in its comment.
  std::vector<std::pair<std::uint32_t, const char*>> rows;
};

// Check runs first and frees its analysis, so the program is analysed again here, with the same
// filler and hints so that the result is the same. Rows must match to the last blank. Where no row
// starts at an address RowAt gives "", which the comparison reports.
void CheckTables(const TableFixture& c) {
  Check(c.fixture);
  const ReadBack source = ReadListing(QUOLVERT_CHIP_8048, c.fixture.source, 0x01);
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, source.bytes, source.origin, c.fixture.hints);
  for (const auto& [address, row] : c.rows) EXPECT_EQ(RowAt(a.get(), address), row);
}

// Tables that the trace finds from how the code sets A before jmpp @a,
// movp a,@a and movp3 a,@a, with the targets traced in the jmpp's states.
TEST(AnalysisTables, FindsJumpTablesFromHowASetsThem) {
  // Each case ends its table for another reason. The first reads from $0014 until the byte $83,
  // whose target is past the program. In the second, (r4 & 3) + $40 allows only $0040 to $0043, so
  // $58 stays untaken; after add a,#$FC without carry r2 is 0 to 3, which gives $0048 to $004B.
  // The third stops at $01, whose target begins no instruction. The fourth stops at $0017, code of
  // its own first target. In the last, djnz counts r2 from 4 to 1, so r2 - 1 reads four bytes.
  const TableFixture cases[] = {
      {{"a table after its jmpp, from add a,#lo(t), that ends at a byte whose target is outside",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  a,r2\n"
            "        add  a,#$14\n"
            "        jmpp @a\n"
            "L0014:  .db L0018 & $FF,L001A & $FF,L001C & $FF\n"
            "        .db $83\n"               // to $0083, past the bytes
            "L0018:  inc  r3\n"
            "        ret\n"
            "L001A:  dec  r3\n"
            "        ret\n"
            "L001C:  ret\n",
        {},
        {{0x0010, "C Co C ... . C C C C C"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0014 table <0013; L0018 indirect <0013; "
            "L001A indirect <0013; L001C indirect <0013; ",
        "0013 jump 0000 found; "},
       {{0x0013, "        jmpp @a              ; 0013  B3      jumps through page $0000: "
                 "the table at $0014, 3 entries"},
        {0x0014, "L0014:  .db L0018 & $FF,L001A & $FF,L001C & $FF ; 0014   "
                 "jump table, 3 entries; used by $0013"},
        {0x0018, "L0018:  inc  r3              ; 0018  1B      jumped to from $0013"}}},
      {{"a table bounded by anl a,#3, and one by a carry test after an add",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  call L0020\n"
            "        mov  a,r4\n"
            "        anl  a,#$3\n"
            "        add  a,#$40\n"
            "        jmpp @a\n"
            "        .org $0020\n"
            "L0020:  mov  a,r2\n"
            "        add  a,#$FC\n"         // C set where r2 is 4 or more
            "        jc   L0020\n"
            "        mov  a,r2\n"
            "        add  a,#$48\n"
            "        jmpp @a\n"
            "        .org $0040\n"
            "        .db $50,$52,$54,$56,$58\n"  // the fifth is past the bound
            "        .org $0048\n"
            "        .db $5A,$5A,$5C,$5C,$58\n"
            "        .org $0050\n"
            "L0050:  ret\n"
            "        nop\n"
            "L0052:  ret\n"
            "        nop\n"
            "L0054:  ret\n"
            "        nop\n"
            "L0056:  ret\n"
            "        nop\n"
            "L0058:  ret\n"
            "        nop\n"
            "L005A:  inc  r3\n"
            "        ret\n"
            "L005C:  dec  r3\n"
            "        ret\n",
        {},
        {{0x0040, "....."}, {0x0048, "....."}, {0x0050, "C. C. C. C. .. CC CC"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0020 call branch <0010,0023; L0040 table <0017; "
            "L0048 table <0028; L0050 indirect <0017; L0052 indirect <0017; "
            "L0054 indirect <0017; L0056 indirect <0017; L005A indirect <0028; "
            "L005C indirect <0028; ",
        "0017 jump 0000 found; 0028 jump 0000 found; "},
       {{0x0040, "L0040:  .db L0050 & $FF,L0052 & $FF,L0054 & $FF,L0056 & $FF ; 0040   "
                 "jump table, 4 entries; used by $0017"},
        {0x0048, "L0048:  .db L005A & $FF,L005A & $FF,L005C & $FF,L005C & $FF ; 0048   "
                 "jump table, 4 entries; used by $0028"}}},
      {{"a table in another part of the page",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  a,r2\n"
            "        add  a,#$80\n"
            "        jmpp @a\n"
            "        .org $0020\n"
            "L0020:  ret\n"
            "L0021:  inc  r3\n"
            "        ret\n"
            "        .org $0080\n"
            "        .db $20,$21,$20\n"
            "        .db $01\n",              // begins nothing: no target
        {},
        {{0x0020, "CCC"}, {0x0080, "...."}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0020 indirect <0013; L0021 indirect <0013; "
            "L0080 table <0013; ",
        "0013 jump 0000 found; "},
       {{0x0080, "L0080:  .db L0020 & $FF,L0021 & $FF,L0020 & $FF ; 0080   "
                 "jump table, 3 entries; used by $0013"}}},
      {{"a table whose entries run into the code of its first target",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  a,r2\n"
            "        add  a,#$14\n"
            "        jmpp @a\n"
            "        .db $17,$19,$1B\n"
            "L0017:  inc  r3\n"            // $1B would be a sound entry
            "        ret\n"
            "L0019:  dec  r3\n"
            "        ret\n"
            "L001B:  clr  a\n"
            "        ret\n",
        {},
        {{0x0014, "... CC CC CC"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0014 table <0013; L0017 indirect <0013; "
            "L0019 indirect <0013; L001B indirect <0013; ",
        "0013 jump 0000 found; "},
       {{0x0014, "L0014:  .db L0017 & $FF,L0019 & $FF,L001B & $FF ; 0014   "
                 "jump table, 3 entries; used by $0013"}}},
      {{"a movp3 table read in a loop that djnz counts",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r2,#$4\n"
            "L0012:  mov  a,r2\n"
            "        add  a,#$FF\n"          // r2 - 1: 3 down to 0
            "        movp3 a,@a\n"
            "        outl p1,a\n"
            "        djnz r2,L0012\n"
            "        ret\n"
            "        .org $0300\n"
            "        .db $3F,$06,$5B,$4F,$66\n",
        {},
        {{0x0300, "....."}},
        std::string(VectorLabels) + "L0010 jump <0000; L0012 branch <0017; L0300 table <0015; ",
        "0015 read 0300 found; "},
       {{0x0015, "        movp3 a,@a           ; 0015  E3      reads page $0300: "
                 "the table at $0300, 4 bytes"},
        {0x0300, "L0300:  .db $3F,$06,$5B,$4F,$66 ; 0300   table, 4 bytes; read by $0015"}}},
  };
  // CheckTables takes the fixture's name into the trace of a failure, so the cases can share one
  // loop and still be told apart.
  for (const TableFixture& c : cases) CheckTables(c);
}


// Data that reads as text is shown as text; a conditional jump at the end
// of a page goes to the next one, and its row says so.
TEST(AnalysisTables, ShowsTextAndAJumpIntoTheNextPage) {
  // Text is only a matter of rows and comments: the map and labels stay as for other data. "OK!"
  // counts thanks to its 0, while "ABC" before $FF is too short. A string may pass the usual eight
  // bytes of a row, up to 22: the long one starts at $0026 and is cut at $0026 + 22 = $003C, where
  // the rest follows with its 0. In the last case the jz ends at $00FF, so its page is that of
  // $0100 and the ret at $0040 stays data.
  const TableFixture cases[] = {
      {{"text in data: runs of four printable bytes, or three and a 0",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  ret\n"
            "        .db $01,$01,$01,$01,$01,$01,$01\n"
            "        .db $48,$45,$4C,$4C,$4F,$00,$01,$01\n"   // HELLO and its 0
            "        .db $4F,$4B,$21,$00,$41,$42,$43,$FF\n",  // OK! and 0, then ABC
        {},
        {{0x0018, "........"}},
        std::string(VectorLabels) + "L0010 jump <0000; ",
        ""},
       {{0x0018, "        .db $48,$45,$4C,$4C,$4F,$00 ; 0018   \"HELLO\\x00\""},
        {0x001E, "        .db $01,$01          ; 001E"},
        {0x0020, "        .db $4F,$4B,$21,$00  ; 0020   \"OK!\\x00\""},
        {0x0024, "        .db $41,$42,$43,$FF  ; 0024"}}},
      {{"strings whole, each to its 0, across rows of eight, a long one cut where its row is full",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  ret\n"
            "        .db $01,$01,$01,$01,$01\n"
            "        .db $48,$45,$4C,$4C,$4F,$20,$57,$4F,$52,$4C,$44,$00\n"  // HELLO WORLD
            "        .db $47,$4F,$21,$00\n"                                  // GO!
            "        .db $41,$42,$43,$44,$45,$46,$47,$48,$49,$4A,$4B,$4C,$4D,$4E,$4F,$50\n"
            "        .db $51,$52,$53,$54,$55,$56,$57,$58,$59,$5A,$30,$31,$32,$33,$34,$35\n"
            "        .db $36,$37,$38,$39,$00,$FF\n",
        {},
        {{0x0016, "............"}},
        std::string(VectorLabels) + "L0010 jump <0000; ",
        ""},
       {{0x0016, "        .db $48,$45,$4C,$4C,$4F,$20,$57,$4F,$52,$4C,$44,$00 ; 0016   "
                 "\"HELLO WORLD\\x00\""},
        {0x0022, "        .db $47,$4F,$21,$00  ; 0022   \"GO!\\x00\""},
        {0x0026, "        .db $41,$42,$43,$44,$45,$46,$47,$48,$49,$4A,$4B,$4C,$4D,$4E,$4F,$50,"
                 "$51,$52,$53,$54,$55,$56 ; 0026   \"ABCDEFGHIJKLMNOPQRSTUV\""},
        {0x003C, "        .db $57,$58,$59,$5A,$30,$31,$32,$33,$34,$35,$36,$37,$38,$39,$00 ; 003C   "
                 "\"WXYZ0123456789\\x00\""}}},
      {{"a jz at $00FE, whose target is in page $0100",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  jmp  L00FE\n"
            "        .org $0040\n"
            "L0040:  ret\n"                   // where the first byte's page would go
            "        .org $00FE\n"
            "L00FE:  jz   L0140\n"
            "        ret\n"
            "        .org $0140\n"
            "L0140:  ret\n",
        {},
        {{0x0040, "."}, {0x00FE, "CoC"}, {0x0140, "C"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L00FE jump <0010; L0140 branch <00FE; ",
        ""},
       {{0x00FE, "L00FE:  jz   L0140           ; 00FE  C6 40   jumped to from $0010; "
                 "lands in page $0100, the page of the byte after it"}}},
  };
  for (const TableFixture& c : cases) CheckTables(c);
}

// A jmpp whose A is the byte of a RAM cell, the state of a program, jumps
// through the entries that the constants the traced code writes there pick:
// each written through a pointer that the straight line before it knows.
TEST(AnalysisTables, FollowsAStateKeptInRam) {
  // Shared by the cases in which nothing may be found. The jmpp at $0033 has its entries at $0034
  // to $0036, and they lead to good code. A trace that guessed a table from them would show at
  // once in the map.
  const std::string dispatcher =
      "        .org $0030\n"
      "L0030:  mov  r0,#$20\n"
      "        mov  a,@r0\n"
      "        jmpp @a\n"
      "        .db L0040 & $FF,L0048 & $FF,L0050 & $FF\n"
      "        .org $0040\n"
      "L0040:  ret\n"
      "        .org $0048\n"
      "L0048:  ret\n"
      "        .org $0050\n"
      "L0050:  ret\n";
  // The first case needs several rounds: the state $34 picks $0040, and only that handler writes
  // $35, which picks $0048. No traced code writes $36, so $0050 stays data. In the second the
  // state 5 plus $30 gives $0035, and so $0048. The other three each break one condition: the
  // pointer comes from r5, a label stands between setting it and the write, or the cell is $21 and
  // not $20. Tables of this kind have no "found", because only the entries that known states pick
  // are taken.
  const TableFixture cases[] = {
      {{"states written as immediates and through A, each handler setting the next",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r0,#$20\n"
            "        mov  @r0,#$34\n"
            "        jmp  L0030\n"
            "        .org $0030\n"
            "L0030:  mov  r0,#$20\n"
            "        mov  a,@r0\n"
            "        jmpp @a\n"
            "        .db L0040 & $FF,L0048 & $FF,L0050 & $FF\n"  // $0036 no state
            "        .org $0040\n"
            "L0040:  mov  r1,#$20\n"
            "        mov  a,#$35\n"
            "        mov  @r1,a\n"
            "        jmp  L0030\n"
            "        .org $0048\n"
            "L0048:  mov  r0,#$20\n"
            "        mov  @r0,#$34\n"
            "        jmp  L0030\n"
            "        .org $0050\n"
            "L0050:  ret\n",
        {},
        {{0x0030, "CoCC ..."}, {0x0040, "Co Co C Co"}, {0x0048, "Co Co Co"}, {0x0050, "."}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0030 jump <0014,0045,004C; L0034 table <0033; "
            "L0035 table <0033; L0040 indirect <0033; L0048 indirect <0033; ",
        "0033 jump 0000; "},
       {{0x0033, "        jmpp @a              ; 0033  B3      jumps through page $0000: "
                 "by the byte at RAM $20, 2 entries"},
        {0x0034, "L0034:  .db L0040 & $FF      ; 0034   used by $0033"},
        {0x0040, "L0040:  mov  r1,#$20         ; 0040  B9 20   jumped to from $0033"}}},
      {{"a state added to, where the table read from the addend finds no sound entry",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r1,#$21\n"
            "        mov  @r1,#$5\n"
            "        jmp  L0020\n"
            "        .org $0020\n"
            "L0020:  mov  r1,#$21\n"
            "        mov  a,@r1\n"
            "        add  a,#$30\n"           // $0030: to $0001, an operand byte
            "        jmpp @a\n"
            "        .org $0034\n"
            "        .db L0040 & $FF,L0048 & $FF\n"
            "        .org $0040\n"
            "L0040:  ret\n"
            "        .org $0048\n"
            "L0048:  ret\n",
        {},
        {{0x0034, ".."}, {0x0040, "."}, {0x0048, "C"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0020 jump <0014; L0035 table <0025; L0048 indirect <0025; ",
        "0025 jump 0000; "},
       {{0x0025, "        jmpp @a              ; 0025  B3      jumps through page $0000: "
                 "by the byte at RAM $21, 1 entry"}}},
      {{"a write through a pointer that the line does not know: no new code",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  a,r5\n"
            "        mov  r0,a\n"
            "        mov  @r0,#$34\n"
            "        jmp  L0030\n" +
            dispatcher,
        {},
        {{0x0034, "..."}, {0x0040, "."}, {0x0048, "."}},
        std::string(VectorLabels) + "L0010 jump <0000; L0030 jump <0014; ",
        "0033 jump 0000; "},
       {{0x0033, "        jmpp @a              ; 0033  B3      jumps through page $0000: "
                 "A from RAM $20, written nowhere traced"}}},
      {{"a pointer set before a label that the write stands at: no new code",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r0,#$20\n"
            "        jz   L0014\n"
            "L0014:  mov  @r0,#$34\n"
            "        jmp  L0030\n" +
            dispatcher,
        {},
        {{0x0034, "..."}, {0x0040, "."}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0014 branch <0012; L0030 jump <0016; ",
        "0033 jump 0000; "},
       {}},
      {{"a state written into another cell: no new code",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r0,#$21\n"
            "        mov  @r0,#$34\n"
            "        jmp  L0030\n" +
            dispatcher,
        {},
        {{0x0034, "..."}, {0x0040, "."}},
        std::string(VectorLabels) + "L0010 jump <0000; L0030 jump <0014; ",
        "0033 jump 0000; "},
       {}},
  };
  for (const TableFixture& c : cases) CheckTables(c);
}

// Each fact the trace follows of A: what it knows of A at a jmpp after the
// line of code before it, as the table it finds there. A table of four
// entries stands at $0080, each to a ret; after it, $01 goes to the jmp's
// operand.
TEST(AnalysisTables, FollowsAAlongTheLineBeforeTheJmpp) {
  // Some of the sums wrap. With add a,#$FC and no carry, r2 is 0 to 3 and A is $FC to $FF; adding
  // $84 gives $80 to $83. With (r2 & 3) - 1 the index may be $FF, which sets the carry when $FD is
  // added; what is left is 0 to 2, or three entries. For jnc after $FE the values left are $FF and
  // 2, two separate runs, so the bytes are read from $0082 for as long as they are sound.
  const struct {
    const char* what;
    std::vector<std::uint8_t> before;  // the code from $0010 to the jmpp
    const char* found;  // what the jmpp's row says after its page
  } cases[] = {
      {"mov a,r2: A unknown, no table", {0xFA}, ": A from r2, written nowhere traced"},
      {"mov a,#$80: one entry", {0x23, 0x80}, ": the table at $0080, 1 entry"},
      {"mov r2,#$81, mov a,r2", {0xBA, 0x81, 0xFA}, ": the table at $0081, 1 entry"},
      {"clr a, inc a, add a,#$80", {0x27, 0x17, 0x03, 0x80}, ": the table at $0081, 1 entry"},
      {"mov a,#$81, dec a", {0x23, 0x81, 0x07}, ": the table at $0080, 1 entry"},
      {"mov a,#$82, xch a,r3 twice", {0x23, 0x82, 0x2B, 0x2B}, ": the table at $0082, 1 entry"},
      {"mov a,r2, anl a,#3, add a,#$81: three left in the page's table",
       {0xFA, 0x53, 0x03, 0x03, 0x81}, ": the table at $0081, 3 entries"},
      {"anl a,#1 last: from $0000, where the code is", {0xFA, 0x03, 0x80, 0x53, 0x01},
       ": no sound entry at $0000"},
      {"in a,p1, add a,#$80: read while sound", {0x09, 0x03, 0x80}, ": the table at $0080, 4 entries"},
      {"mov a,r2, add a,#$FE, jc: r2 is 0 or 1",
       {0xFA, 0x03, 0xFE, 0xF6, 0x10, 0xFA, 0x03, 0x80}, ": the table at $0080, 2 entries"},
      {"mov a,r2, add a,#$FE, jnc: r2 is 2 or more",
       {0xFA, 0x03, 0xFE, 0xE6, 0x10, 0x03, 0x80}, ": the table at $0080, 4 entries"},
      {"mov a,r2, add a,#$FC, jc, add a,#$84: the sum wraps, r2 is 0 to 3",
       {0xFA, 0x03, 0xFC, 0xF6, 0x10, 0x03, 0x84}, ": the table at $0080, 4 entries"},
      {"mov a,r2, anl a,#3, dec a, add a,#$FD, jc: the index wraps, r2 - 1 is 0 to 2",
       {0xFA, 0x53, 0x03, 0x07, 0x03, 0xFD, 0xF6, 0x10, 0x03, 0x83},
       ": the table at $0080, 3 entries"},
      {"mov a,r2, anl a,#3, dec a, add a,#$FE, jnc: $FF and 2 are two runs, read while sound",
       {0xFA, 0x53, 0x03, 0x07, 0x03, 0xFE, 0xE6, 0x10, 0x03, 0x82},
       ": the table at $0082, 2 entries"},
      {"orl a,#1 after the offset", {0xFA, 0x03, 0x80, 0x43, 0x01},
       ": A unknown on the line before it"},
      {"a call after the add", {0x03, 0x80, 0x14, 0x30}, ": A unknown on the line before it"},
      {"sel rb1 between mov r2,#$81 and mov a,r2: bank 0's r2 written, bank 1's read",
       {0xBA, 0x81, 0xD5, 0xFA}, ": A from r2 of bank 1, written nowhere traced"},
      {"mov @r0,a between mov r2,#$81 and mov a,r2: a state in r2",
       {0xBA, 0x81, 0xA0, 0xFA}, ": by r2, 1 entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with $01, so the byte at $0084 after the table is no sound entry, and a table without
    // a bound ends there. Each case gets fresh bytes, because the code before the jmpp differs in
    // length.
    std::vector<std::uint8_t> bytes(0x90, 0x01);
    bytes[0] = 0x04;  // jmp $0010
    bytes[1] = 0x10;
    std::copy(c.before.begin(), c.before.end(), bytes.begin() + 0x10);
    // The jmpp comes straight after the case's code, the longest of which has ten bytes and puts
    // it at $001A. That leaves room before the ret at $0030, which only the case with a call uses.
    const std::size_t jmpp = 0x10 + c.before.size();
    bytes[jmpp] = 0xB3;
    bytes[0x30] = 0x83;
    // $0080 to $0083 each hold $88, so all four entries lead to the ret at $0088 and the number of
    // entries in the row depends on A alone.
    for (std::size_t i = 0; i < 4; ++i) bytes[0x80 + i] = 0x88;
    bytes[0x88] = 0x83;
    const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0);
    const std::string row = RowAt(a.get(), static_cast<std::uint32_t>(jmpp));
    const std::string page = "jumps through page $0000";
    // Checked first, because the substr below adds to the position found, and a failed find would
    // give a meaningless one. Everything after the page is then compared, so words added to the
    // row's end fail too.
    ASSERT_NE(row.find(page), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.find(page) + page.size()), c.found);
    ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, bytes, 0);
  }
}

// What an analysis found, by positions: each label's position, kinds and
// referring positions, but for the vectors, which stand at their addresses
// whatever the origin; each table's position, kind and page less the
// origin's page.
std::string FoundByPosition(const quolvert_analysis* a, std::uint32_t origin) {
  std::string text;
  char item[48];
  for (std::size_t i = 0; i < quolvert_analysis_label_count(a); ++i) {
    quolvert_label label;
    if (quolvert_analysis_label(a, i, &label) != 0) return "<error>";
    // At origin 0 the program's start is the reset vector as well as an entry; at another origin
    // it is only an entry. With the vector bits taken off, both print the same kinds.
    const unsigned kinds = label.kinds & ~(QUOLVERT_LABEL_RESET | QUOLVERT_LABEL_INTERRUPT |
                                           QUOLVERT_LABEL_TIMER);
    // A label that was nothing but a vector is left out altogether, since it exists only where the
    // origin puts that address inside the bytes.
    if (kinds == 0) continue;
    std::snprintf(item, sizeof item, "%04zX %X", label.pc, kinds);
    text += item;
    std::vector<std::size_t> pcs(label.ref_count);
    if (quolvert_analysis_refs(a, i, pcs.data(), pcs.size()) !=
        static_cast<std::ptrdiff_t>(label.ref_count))
      return "<error>";
    // References stay positions here, unlike in LabelsText, since an address would change with the
    // origin and no two results could be equal.
    for (std::size_t r = 0; r < pcs.size(); ++r) {
      std::snprintf(item, sizeof item, "%04zX", pcs[r]);
      text += (r == 0 ? " <" : ",") + std::string(item);
    }
    text += "; ";
  }
  for (std::size_t i = 0; i < quolvert_analysis_table_count(a); ++i) {
    quolvert_table table;
    if (quolvert_analysis_table(a, i, &table) != 0) return "<error>";
    // The page is an address, so the origin's page comes off: at origin $0400 the probe's movp
    // reads page $0500, which prints as $0100, as at origin 0. The mask keeps the difference to
    // four digits if it goes below 0. The kind is printed as its number, so that a table found at
    // one origin but not at another makes the texts differ.
    std::snprintf(item, sizeof item, "table %04zX %04X %X; ", table.pc,
                  (table.page - (origin & 0xFF00)) & 0xFFFF, table.kind);
    text += item;
  }
  return text;
}

// The window of conditional jumps that can reach a loop's head is one of
// addresses: the same program finds the same code, labels and tables at
// any origin, shifted, and a jump from outside the loop to its head keeps
// the loop from being a counted one wherever the bytes stand.
TEST(AnalysisTables, TheSameProgramAtAnyOriginFindsTheSame) {
  // Entered at ORG: a counted loop that reads a table, a dispatch on r3,
  // and at +$100 a loop that a jz at +$140 also reaches.
  constexpr const char* Program =
      "        .org ORG0\n"
      "START:  call READ\n"
      "        call PROBE\n"
      "        call LATE\n"
      "        mov  a,r3\n"
      "        anl  a,#$3\n"
      "        add  a,#JUMPS & $FF\n"
      "        jmpp @a\n"
      "JUMPS:  .db H0 & $FF,H1 & $FF,H2 & $FF,H3 & $FF\n"
      "H0:     ret\n"
      "H1:     inc  r3\n"
      "        ret\n"
      "H2:     dec  r3\n"
      "        ret\n"
      "H3:     jmp  START\n"
      "READ:   mov  r2,#$3\n"
      "RLOOP:  mov  a,r2\n"
      "        add  a,#BEFORE & $FF\n"
      "        movp a,@a\n"
      "        outl p1,a\n"
      "        djnz r2,RLOOP\n"
      "BEFORE: ret\n"
      "DIGITS: .db $3F,$06,$5B\n"
      "        .org ORG1\n"
      "PROBE:  mov  r2,#$3\n"
      "PLOOP:  mov  a,r2\n"
      "        add  a,#$30\n"
      "        movp a,@a\n"
      "        djnz r2,PLOOP\n"
      "        ret\n"
      "        .org ORG2\n"
      "LATE:   jz   PLOOP\n"
      "        ret\n";
  // Holds the result at origin 0, which the others are compared with. That origin must stay first
  // in the list below, or they would be compared with an empty string.
  std::string first;
  // $0080 puts the parts at other places within their pages, $0400 moves whole pages, and $0800
  // moves the program to bank 1, where the jumps take bit 11 from the entry's bank.
  for (const std::uint32_t origin : {0x0000u, 0x0080u, 0x0400u, 0x0800u}) {
    std::string source = Program;
    for (const auto& [name, offset] : {std::pair{"ORG0", 0u}, {"ORG1", 0x100u}, {"ORG2", 0x140u}}) {
      char org[8];
      std::snprintf(org, sizeof org, "$%04X", origin + offset);
      // Puts the address in place of each name until none is left. The search starts over each
      // time, and it ends because the text put in contains no name. The 4 is the length of the
      // names, so a longer one would leave characters behind. At origin $0080, ORG2 becomes $01C0.
      for (std::size_t at; (at = source.find(name)) != std::string::npos;)
        source.replace(at, 4, org);
    }
    SCOPED_TRACE(origin);
    const ReadBack read = ReadListing(QUOLVERT_CHIP_8048, source, 0x01);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.origin, origin);
    // The start is given as an entry, because at an origin other than 0 no vector leads into the
    // bytes.
    const Analysis a = Analyze(QUOLVERT_CHIP_8048, read.bytes, origin, {{origin}});
    ASSERT_NE(a, nullptr);
    const std::string found =
        KindMap(a.get(), 0, read.bytes.size()) + "\n" + FoundByPosition(a.get(), origin);
    if (origin == 0) {
      first = found;
      // The dispatch and the read table are found; the probe's movp reads
      // no table.
      const std::string expected =
          "table 000B 0000 5; table 001C 0000 6; table 0105 0100 2; ";
      EXPECT_EQ(found.substr(found.size() - expected.size()), expected);
      EXPECT_EQ(RowAt(a.get(), 0x0105),
                "        movp a,@a            ; 0105  A3      reads page $0100: A unbounded on "
              "the line before it");
    } else {
      EXPECT_EQ(found, first);
    }
    ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, read.bytes, origin);
  }
}

// The bytes of the loop above, at $0100 and $0190, entered at both, from
// origin $0000 and from $0080: the jz at $0190 keeps the loop at $0102 from
// being a counted one at either.
TEST(AnalysisTables, AJumpFromLaterInThePageKeepsALoopUncounted) {
  for (const std::uint32_t origin : {0x0000u, 0x0080u}) {
    SCOPED_TRACE(origin);
    // The image ends at $01FF for either origin, so the addresses stay the same and only their
    // positions move. Each index below is therefore an address less the origin.
    std::vector<std::uint8_t> bytes(0x200 - origin, 0x01);
    // mov r2,#$3, then from $0102 mov a,r2, add a,#$30 and movp a,@a, then djnz r2,$0102 and ret.
    // Without the jz, r2 would count from 3 to 1 and bound the read.
    const std::vector<std::uint8_t> loop = {0xBA, 0x03, 0xFA, 0x03, 0x30,
                                            0xA3, 0xEA, 0x02, 0x83};
    std::copy(loop.begin(), loop.end(), bytes.begin() + (0x100 - origin));
    // jz $0102 and then ret. It stands $8E bytes after the loop's head but in the same page, so a
    // search for jumps has to look through the whole page and not just near the loop.
    bytes[0x190 - origin] = 0xC6;
    bytes[0x191 - origin] = 0x02;
    bytes[0x192 - origin] = 0x83;
    // Nothing calls either piece, so both are entries. Without the second the jz would never be
    // traced.
    const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, origin, {{0x0100, 0x0190}});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RowAt(a.get(), 0x0105),
              "        movp a,@a            ; 0105  A3      reads page $0100: A unbounded on "
              "the line before it");
    EXPECT_EQ(KindMap(a.get(), 0x130 - origin, 3), "...");
    ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, bytes, origin);
  }
}

// A dispatch routine that is a jmpp @a reached by call or jmp, with A
// worked out by the caller: each call site's A gives its own table, traced
// in the state of that site.
TEST(AnalysisTables, TakesAAlongACallToADispatchRoutine) {
  // The jmpp alone knows nothing of A, so each caller is followed into it with its own value. In
  // the first case the call gives (RAM $28 & 3) + $41, four entries at $0041, and the jmp gives
  // (r7 & 1) + $60, two at $0060; a jmp counts as a call site too. In the second the routine adds
  // $24 itself. One caller bounds the index by anl a,#$1, the other has r4 without a bound, and
  // its table is read until the $01 at $0026.
  const TableFixture cases[] = {
      {{"two callers of one jmpp: a state in RAM plus a base, and an index minus one",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  r0,#$28\n"
            "        mov  a,@r0\n"
            "        anl  a,#$3\n"
            "        add  a,#L0041 & $FF\n"
            "        call L0040\n"
            "        mov  a,r7\n"
            "        anl  a,#$1\n"
            "        add  a,#L0060 & $FF\n"
            "        jmp  L0040\n"
            "        .org $0040\n"
            "L0040:  jmpp @a\n"
            "L0041:  .db L0050 & $FF,L0052 & $FF,L0054 & $FF,L0056 & $FF\n"
            "        .org $0050\n"
            "L0050:  ret\n"
            "        nop\n"
            "L0052:  inc  r2\n"
            "        ret\n"
            "L0054:  dec  r2\n"
            "        ret\n"
            "L0056:  clr  a\n"
            "        ret\n"
            "        .org $0060\n"
            "L0060:  .db L0070 & $FF,L0072 & $FF\n"
            "        .org $0070\n"
            "L0070:  ret\n"
            "        nop\n"
            "L0072:  ret\n",
        {},
        {{0x0040, "C ...."}, {0x0050, "C. CC CC CC"}, {0x0060, ".."}, {0x0070, "C. C"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0040 call jump <0017,001E; L0041 table <0040; "
            "L0050 indirect <0040; L0052 indirect <0040; L0054 indirect <0040; "
            "L0056 indirect <0040; L0060 table <0040; L0070 indirect <0040; "
            "L0072 indirect <0040; ",
        "0040 jump 0000 found; "},
       {{0x0040, "L0040:  jmpp @a              ; 0040  B3      called from $0017; jumped to "
                 "from $001E; jumps through page $0000: the tables of 2 call sites"},
        {0x0017, "        call L0040           ; 0017  14 40   A = (RAM $28 & $03) + $41: the "
                 "table at $0041, 4 entries"},
        {0x001E, "        jmp  L0040           ; 001E  04 40   A = (r7 & $01) + $60: the table "
                 "at $0060, 2 entries"},
        {0x0041, "L0041:  .db L0050 & $FF,L0052 & $FF,L0054 & $FF,L0056 & $FF ; 0041   "
                 "jump table, 4 entries; used by $0040"}}},
      {{"a routine that adds the base itself, called with the index in A, bounded or not",
        std::string(Vectors) +
            "        .org $0010\n"
            "L0010:  mov  a,r3\n"
            "        anl  a,#$1\n"
            "        call L0020\n"
            "        mov  a,r4\n"
            "        call L0020\n"
            "        ret\n"
            "        .org $0020\n"
            "L0020:  add  a,#L0024 & $FF\n"
            "        jmpp @a\n"
            "        nop\n"
            "L0024:  .db L0030 & $FF,L0032 & $FF\n"
            "        .org $0030\n"
            "L0030:  ret\n"
            "        nop\n"
            "L0032:  ret\n",
        {},
        {{0x0020, "Co C . .."}, {0x0030, "C. C"}},
        std::string(VectorLabels) +
            "L0010 jump <0000; L0020 call <0013,0016; L0024 table <0022; "
            "L0030 indirect <0022; L0032 indirect <0022; ",
        "0022 jump 0000 found; "},
       {{0x0022, "        jmpp @a              ; 0022  B3      jumps through page $0000: "
                 "the tables of 2 call sites"},
        {0x0016, "        call L0020           ; 0016  14 20   A = r4 + $24: the table at "
                 "$0024, 2 entries"}}},
  };
  for (const TableFixture& c : cases) CheckTables(c);
}

// A routine that many callers reach: its row counts them, and each
// caller's row says which table it gives.
TEST(AnalysisTables, ARoutineOfManyCallersCountsThem) {
  std::vector<std::uint8_t> bytes(0x90, 0x01);
  bytes[0] = 0x04;  // jmp $0010
  bytes[1] = 0x10;
  // Twelve callers of four bytes each, from $0010 to $003F. Caller i loads $50 + i and calls
  // $0080, so each has a table of one byte of its own, and each of those leads to the ret at
  // $0070.
  for (std::size_t i = 0; i < 12; ++i) {
    const std::size_t at = 0x10 + 4 * i;
    bytes[at] = 0x23;  // mov a,#$50+i
    bytes[at + 1] = static_cast<std::uint8_t>(0x50 + i);
    bytes[at + 2] = 0x14;  // call $0080
    bytes[at + 3] = 0x80;
    bytes[0x50 + i] = 0x70;
  }
  // The last call returns to $0040, so the line of callers needs an end there.
  bytes[0x40] = 0x83;  // ret
  bytes[0x70] = 0x83;
  bytes[0x80] = 0xB3;  // jmpp @a
  const Analysis a = Analyze(QUOLVERT_CHIP_8048, bytes, 0);
  const std::string row = RowAt(a.get(), 0x80);
  // Eight callers are named and the other 12 - 8 = 4 are only counted, which keeps the row from
  // growing with the number of callers.
  EXPECT_EQ(row, "L0080:  jmpp @a              ; 0080  B3      called from $0012, $0016, "
                 "$001A, $001E, $0022, $0026, $002A, $002E and 4 more; jumps through page "
                 "$0000: the tables of 12 call sites");
  // The last caller, i = 11, with A = $5B. It isn't among the eight that the routine's row names,
  // yet its own row still gives its table.
  EXPECT_EQ(RowAt(a.get(), 0x3E),
            "        call L0080           ; 003E  14 80   the table at $005B, 1 entry");
  // The twelve table bytes stand side by side and are found one call site at a time. None may be
  // taken for code.
  EXPECT_EQ(KindMap(a.get(), 0x50, 12), "............");
  ExpectReadsBack(a.get(), QUOLVERT_CHIP_8048, bytes, 0);
}

// A routine of more call sites than the trace has starts, each of which
// gives it the same table, on bytes that the table's own targets run
// through as code: the table is no table for any of them, so none is found
// and the jmpp's targets stay unknown.
TEST(AnalysisTables, ATableThatItsTargetsMakeCodeIsNoneForAnyCallSite) {
  // Ten channels, each a two-bit state in RAM, handled by one dispatch in
  // page 1, whose page starts with a delay: nops that end in ret.
  std::string source = std::string(Vectors) + "        .org $0010\n";
  // Each channel takes 2 + 1 + 2 + 2 = 7 bytes, so the calls stand at $0015, $001C and so on to
  // $0054, and the jmp at $0056. Only the first has the label; the six blanks keep the others in
  // line. The channel is one digit put after "#$2", so ten, for RAM $20 to $29, is the most this
  // text allows.
  for (int channel = 0; channel < 10; ++channel)
    source += std::string(channel == 0 ? "L0010:" : "      ") + "  mov  r0,#$2" +
              std::to_string(channel) +
              "\n"
              "        mov  a,@r0\n"
              "        anl  a,#$3\n"
              "        call L0110\n";
  source +=
      "        jmp  L0010\n"
      "        .org $0100\n"
      "L0100:  nop\n"
      "        nop\n"
      "        nop\n"
      "        nop\n"
      "        nop\n"
      "        nop\n"
      "        nop\n"
      "        ret\n"
      "        .org $0110\n"
      "L0110:  add  a,#$3\n"
      "        jmpp @a\n";
  // A is (state & 3) + 3, so the table would be $0103 to $0106. Those bytes are nops, $00, so each
  // entry leads to $0100, and the code from there runs through $0103 to $0106 up to the ret at
  // $0107. Taking the table thus makes its own bytes code. The expected result has neither: the
  // eight bytes are data, no label stands on them, and the jmpp's row says that A is unknown.
  CheckTables({{"ten callers of one jmpp whose table lands on a run of nops that it jumps into",
                source,
                {},
                {{0x0100, "........"}, {0x0110, "Co C"}},
                std::string(VectorLabels) +
                    "L0010 jump <0000,0056; "
                    "L0110 call <0015,001C,0023,002A,0031,0038,003F,0046,004D,0054; ",
                "0112 jump 0100; "},
               {{0x0112, "        jmpp @a              ; 0112  B3      jumps through page "
                         "$0100: A unknown: set by the caller at $0015 and 9 more"}}});
}

}  // namespace

// A read table that a start cut short, as code over its bytes came from a
// jump table that a later start no longer takes: the last trace holds no
// code there, and the table is as long as it gives.
TEST(AnalysisTables, AReadTableCutByAJumpTableTakenNoMoreIsWholeAgain) {
  // The jmpp's A is (RAM $20 & 3) + 3, so its table would be $0103 to $0106, each byte leading to
  // $0100 and through the same bytes as code. The movp reads (RAM $21 & 1) + 5, or $0105 and
  // $0106, which lie inside that run. Once the jump table is given up the run isn't code, so the
  // read table must have both of its bytes and its label at $0105, and not the length it had while
  // the code lay over it.
  CheckTables({{"a movp's table in the bytes of a jmpp's, whose target runs through both",
                std::string(Vectors) +
                    "        .org $0010\n"
                    "L0010:  jmp  L0110\n"
                    "        .org $0100\n"
                    "L0100:  nop\n"
                    "        nop\n"
                    "        nop\n"
                    "        nop\n"
                    "        nop\n"
                    "        nop\n"
                    "        nop\n"
                    "        ret\n"
                    "        .org $0110\n"
                    "L0110:  mov  r0,#$21\n"
                    "        mov  a,@r0\n"
                    "        anl  a,#$1\n"
                    "        add  a,#$5\n"
                    "        movp a,@a\n"
                    "        outl p1,a\n"
                    "        mov  r0,#$20\n"
                    "        mov  a,@r0\n"
                    "        anl  a,#$3\n"
                    "        add  a,#$3\n"
                    "        jmpp @a\n",
                {},
                {{0x0100, "..... .. ."}},
                std::string(VectorLabels) + "L0010 jump <0000; L0105 table <0117; L0110 jump <0010; ",
                "0117 read 0100 found; 0120 jump 0100; "},
               {{0x0117, "        movp a,@a            ; 0117  A3      reads page $0100: the table "
                         "at $0105, 2 bytes"}}});
}
