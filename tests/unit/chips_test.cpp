// Every chip's records and lines, held to its opcode map as written by hand
// from its instruction summary (chip_summaries.h), and to its listing.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chip_summaries.h"
#include "test_support.h"

namespace {

// The first line that quolvert_list_chip lists from pc, without its
// newline; "" where the call fails.
std::string ListedLine(quolvert_chip chip, const std::uint8_t* bytes,
                       std::size_t size, std::uint32_t origin, std::size_t pc) {
  char text[64];
  const std::ptrdiff_t n =
      quolvert_list_chip(chip, bytes, size, origin, &pc, text, sizeof text);
  if (n <= 0) return "";
  const std::string lines(text, static_cast<std::size_t>(n));
  return lines.substr(0, lines.find('\n'));
}

// What differs between a record and what it should hold; "" where nothing.
std::string Mismatch(const quolvert_insn& insn, int length,
                     const ExpectedRecord& want, std::uint8_t first,
                     std::uint8_t second, std::uint16_t address,
                     const std::string& line) {
  std::string why;
  const auto check = [&](bool holds, const char* what) {
    if (!holds) why += std::string(" ") + what;
  };
  check(length == int(want.size) && insn.size == want.size, "size");
  check(insn.address == address, "address");
  check(insn.bytes[0] == first, "bytes[0]");
  check(insn.bytes[1] == (want.size == 2 ? second : 0), "bytes[1]");
  check(insn.flow == want.flow, "flow");
  check(want.flow == QUOLVERT_FLOW_DATA || insn.cycles == want.cycles,
        "cycles");
  check(insn.flags == want.flags, "flags");
  check(insn.bank == want.bank, "bank");
  check(insn.target == want.target, "target");
  const std::string text = FieldText(insn.text);
  check(text == line, "text is not the listing's line");
  // The text is the mnemonic, blanks, and the operands; a jump's or
  // call's shows its target as an address.
  const std::string mnemonic = MnemonicOf(insn);
  const std::string operands = OperandsOf(insn);
  const std::size_t blank = text.find(' ');
  const bool showsTarget = want.flow == QUOLVERT_FLOW_JUMP ||
                           want.flow == QUOLVERT_FLOW_CALL ||
                           want.flow == QUOLVERT_FLOW_BRANCH;
  const std::string target = TargetTextOf(insn);
  check(showsTarget ? target.size() == 5 && target[0] == '$' &&
                          text.size() == std::size_t{insn.target_at} + 5
                    : insn.target_length == 0,
        "target's operand");
  check(insn.length == text.size(), "length");
  check(mnemonic == text.substr(0, blank), "mnemonic");
  check(operands == (blank == std::string::npos
                         ? ""
                         : text.substr(text.find_first_not_of(' ', blank))),
        "operands");
  if (want.flow == QUOLVERT_FLOW_DATA) {
    char db[16];
    std::snprintf(db, sizeof db, ".db   0x%02x", first);
    check(text == db, "data is not .db");
  }
  if (why.empty()) return "";
  char wanted[128];
  std::snprintf(wanted, sizeof wanted,
                "; want size %u cycles %u flow %u flags %u bank %d target %04X",
                want.size, want.cycles, want.flow, want.flags, want.bank,
                want.target);
  return "wrong" + why + ": " + Describe(insn) + wanted + ", listed '" + line +
         "'";
}

TEST(ChipSummaries, EveryByteAtThePageEdgesDecodesAsTheSummaryGives) {
  // Positions and origins that put the first or second byte at the end of
  // a page, of bank 0 ($07FF) and of 4 KiB ($0FFF); a stretch that ends
  // inside the instruction (its second byte reads as 0) or whose 64 KiB
  // wrap gives the second byte; an origin past 64 KiB.
  const struct {
    std::uint32_t origin;
    std::size_t pc;
    std::size_t size;  // 0: the second byte is loaded right after the first
  } cases[] = {
      {0, 0x000, 0},         {0, 0x0FE, 0},        {0, 0x0FF, 0},
      {0, 0x1FE, 0},         {0, 0x1FF, 0},        {0, 0x7FE, 0},
      {0, 0x7FF, 0},         {0, 0xFFE, 0},        {0, 0xFFF, 0},
      {0x800, 0x0FF, 0},     {0x800, 0x7FF, 0},    {0x7C1, 0x03E, 0},
      {0x7C1, 0x83E, 0},     {0xC01, 0x0FE, 0},    {0xF800, 0x7FF, 0},
      {0xFF00, 0x1FF, 0},    {0x12345, 0x0BA, 0},  {0, 0x1FF, 0x200},
      {0x800, 0x7FF, 0x800}, {0, 0xFFFF, 0x10000},
  };
  std::vector<std::uint8_t> bytes(0x10000);
  int failures = 0;
  for (const ChipSummary& summary : ChipSummaries) {
    for (const auto& c : cases) {
      const std::size_t size = c.size != 0 ? c.size : c.pc + 2;
      // Where the listing reads the second byte: after the first where it
      // was loaded, else at the 64 KiB wrap where that was, else nowhere.
      const std::size_t at = c.pc + 1 < size ? c.pc + 1 : (c.pc + 1) & 0xFFFF;
      const bool loaded = at < size;
      const auto address = static_cast<std::uint16_t>(c.origin + c.pc);
      for (unsigned first = 0; first < 256; ++first) {
        const std::string kinds = "iJCB";
        const bool twoByte = kinds.find(KindOf(summary, std::uint8_t(first))) !=
                             std::string::npos;
        for (unsigned second = 0; second < 256; ++second) {
          // A one-byte instruction's next byte is only checked not to show.
          if (!twoByte && second != 0 && second != 0x5A && second != 0xFF)
            continue;
          if (!loaded && second != 0) break;
          bytes[c.pc] = std::uint8_t(first);
          if (loaded) bytes[at] = std::uint8_t(second);
          quolvert_insn insn;
          std::memset(&insn, 0xEE, sizeof insn);
          const int length = quolvert_decode(summary.chip, bytes.data(), size,
                                             c.pc, c.origin, &insn);
          const std::string why = Mismatch(
              insn, length,
              ExpectedOf(summary, std::uint8_t(first), std::uint8_t(second),
                         address),
              std::uint8_t(first), std::uint8_t(second), address,
              ListedLine(summary.chip, bytes.data(), size, c.origin, c.pc));
          if (!why.empty() && ++failures <= 30)
            ADD_FAILURE() << summary.name << " at " << c.pc << " of " << size
                          << " bytes, origin " << c.origin << ": " << why;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ChipSummaries, EachChipListsThe8048sLinesButThoseItChanges) {
  // Every first byte with every second byte, in a page whose digit shows.
  constexpr std::uint32_t Origin = 0x300;
  int failures = 0;
  for (const ChipSummary& summary : ChipSummaries) {
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        const std::uint8_t bytes[] = {std::uint8_t(first),
                                      std::uint8_t(second)};
        const std::string line =
            ListedLine(summary.chip, bytes, sizeof bytes, Origin, 0);
        const std::string of8048 =
            ListedLine(QUOLVERT_CHIP_8048, bytes, sizeof bytes, Origin, 0);
        const std::string changed =
            ChangedLine(summary.chip, bytes[0], bytes[1]);
        const bool holds = changed.empty() ? line == of8048
                                           : line == changed && line != of8048;
        if (!holds && ++failures <= 30)
          ADD_FAILURE() << summary.name << " bytes " << first << " " << second
                        << ": '" << line << "', the 8048's '" << of8048
                        << "', want '" << (changed.empty() ? of8048 : changed)
                        << "'";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Records, FieldsOfInstructionsThatShowEachRule) {
  const struct {
    quolvert_chip chip;
    std::vector<std::uint8_t> bytes;
    std::size_t pc;
    std::uint32_t origin;
    const char* mnemonic;
    const char* operands;
    const char* text;
    unsigned cycles, flow, flags;
    int bank;
    unsigned target;
  } cases[] = {
      // The 8042 reads its data bus buffer in one cycle.
      {QUOLVERT_CHIP_UPI41,
       {0x22},
       0,
       0,
       "in",
       "a,dbb",
       "in   a,dbb",
       1,
       QUOLVERT_FLOW_NEXT,
       0,
       -1,
       0},
      // A conditional jump at the end of a page goes where the counter
      // stands, in the next page; its text keeps the first byte's page.
      {QUOLVERT_CHIP_8048, std::vector<std::uint8_t>(0x1FF), 0x1FF, 0, "jnz",
       "$0140", "jnz  $0140", 2, QUOLVERT_FLOW_BRANCH, 0, -1, 0x0240},
      {QUOLVERT_CHIP_8048,
       {0x96, 0x40},
       0,
       0x1FF,
       "jnz",
       "$0140",
       "jnz  $0140",
       2,
       QUOLVERT_FLOW_BRANCH,
       0,
       -1,
       0x0240},
      // And at the end of bank 1, into the start of the same bank.
      {QUOLVERT_CHIP_8048,
       {0xE8, 0x10},
       0,
       0xFFE,
       "djnz",
       "r0,$0F10",
       "djnz r0,$0F10",
       2,
       QUOLVERT_FLOW_BRANCH,
       0,
       -1,
       0x0810},
      {QUOLVERT_CHIP_8048,
       {0x14, 0x35},
       0,
       0x800,
       "call",
       "$0035",
       "call $0035",
       2,
       QUOLVERT_FLOW_CALL,
       QUOLVERT_INSN_BANKED,
       -1,
       0x835},
      {QUOLVERT_CHIP_UPI41,
       {0xE4, 0xFF},
       0,
       0x800,
       "jmp",
       "$07FF",
       "jmp  $07FF",
       2,
       QUOLVERT_FLOW_JUMP,
       0,
       -1,
       0xFFF},
      {QUOLVERT_CHIP_8048,
       {0xF5},
       0,
       0,
       "sel",
       "mb1",
       "sel  mb1",
       1,
       QUOLVERT_FLOW_NEXT,
       0,
       1,
       0},
      {QUOLVERT_CHIP_UPI41,
       {0xF5},
       0,
       0,
       "en",
       "flags",
       "en   flags",
       1,
       QUOLVERT_FLOW_NEXT,
       0,
       -1,
       0},
      {QUOLVERT_CHIP_UPI41,
       {0xD6, 0x07},
       0,
       0x2FE,
       "jnibf",
       "$0207",
       "jnibf $0207",
       2,
       QUOLVERT_FLOW_BRANCH,
       0,
       -1,
       0x0307},
      {QUOLVERT_CHIP_8048,
       {0xB3},
       0,
       0x7FF,
       "jmpp",
       "@a",
       "jmpp @a",
       2,
       QUOLVERT_FLOW_INDIRECT,
       0,
       -1,
       0x0000},
      {QUOLVERT_CHIP_8048,
       {0xA3},
       0,
       0x5FF,
       "movp",
       "a,@a",
       "movp a,@a",
       2,
       QUOLVERT_FLOW_NEXT,
       QUOLVERT_INSN_READS_PAGE,
       -1,
       0x0600},
      {QUOLVERT_CHIP_8048,
       {0xE3},
       0,
       0xA10,
       "movp3",
       "a,@a",
       "movp3 a,@a",
       2,
       QUOLVERT_FLOW_NEXT,
       QUOLVERT_INSN_READS_PAGE,
       -1,
       0x0300},
      {QUOLVERT_CHIP_8048,
       {0x83},
       0,
       0,
       "ret",
       "",
       "ret",
       2,
       QUOLVERT_FLOW_RETURN,
       0,
       -1,
       0},
      {QUOLVERT_CHIP_8022,
       {0x93},
       0,
       0,
       "reti",
       "",
       "reti",
       2,
       QUOLVERT_FLOW_RETURN_INTERRUPT,
       0,
       -1,
       0},
      {QUOLVERT_CHIP_8022,
       {0x80},
       0,
       0,
       "rad",
       "",
       "rad",
       2,
       QUOLVERT_FLOW_NEXT,
       0,
       -1,
       0},
      {QUOLVERT_CHIP_8021,
       {0x08},
       0,
       0,
       "in",
       "a,p0",
       "in   a,p0",
       2,
       QUOLVERT_FLOW_NEXT,
       0,
       -1,
       0},
      {QUOLVERT_CHIP_8021,
       {0x12, 0x34},
       0,
       0,
       ".db",
       "0x12",
       ".db   0x12",
       0,
       QUOLVERT_FLOW_DATA,
       0,
       -1,
       0},
      // Cut off: the second byte reads as 0.
      {QUOLVERT_CHIP_8048,
       {0x00, 0xB8},
       1,
       0,
       "mov",
       "r0,#$0",
       "mov  r0,#$0",
       2,
       QUOLVERT_FLOW_NEXT,
       0,
       -1,
       0},
  };
  for (auto c : cases) {
    if (c.bytes.size() == 0x1FF) c.bytes.insert(c.bytes.end(), {0x96, 0x40});
    SCOPED_TRACE(c.text);
    quolvert_insn insn;
    ASSERT_GT(quolvert_decode(c.chip, c.bytes.data(), c.bytes.size(), c.pc,
                              c.origin, &insn),
              0);
    EXPECT_EQ(MnemonicOf(insn), c.mnemonic);
    EXPECT_EQ(OperandsOf(insn), c.operands);
    EXPECT_STREQ(insn.text, c.text);
    if (c.flow != QUOLVERT_FLOW_DATA) {
      EXPECT_EQ(insn.cycles, c.cycles);
    }
    EXPECT_EQ(insn.flow, c.flow);
    EXPECT_EQ(insn.flags, c.flags);
    EXPECT_EQ(insn.bank, c.bank);
    EXPECT_EQ(insn.target, c.target);
  }
}

}  // namespace
