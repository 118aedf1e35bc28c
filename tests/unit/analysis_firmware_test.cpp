// The analysis on whole programs written as the chips' firmware is
// written: from the vectors alone, and with every routine given, it should
// list as code nearly all the bytes of the programs' instructions and
// nearly nothing else.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "listing_reader.h"

namespace {

struct Program {
  const char* file;
  quolvert_chip chip;
  bool recallHeld = true;
  // What the trace must reach from the vectors alone.
  double precision = 0.995, recall = 0.97;
};

// An EPROM's unprogrammed bytes.
constexpr std::uint8_t Blank = 0xFF;

constexpr Program Programs[] = {
    {"keyboard-controller-8041.asm", QUOLVERT_CHIP_UPI41},
    {"sound-board-8039.asm", QUOLVERT_CHIP_8048},
    {"handheld-game-8049.asm", QUOLVERT_CHIP_8048},
    {"vending-controller-8048.asm", QUOLVERT_CHIP_8048},
    // Dispatch as firmware writes it: routines of one jmpp @a that callers
    // work A out for, wrapping range checks, a state in a register.
    {"panel-controller-8048.asm", QUOLVERT_CHIP_8048, true, 1.0, 0.99},
    {"printer-interface-8042.asm", QUOLVERT_CHIP_UPI41, true, 1.0, 0.99},
};

// What the analysis lists as code against the source's instructions.
struct Figures {
  double precision, recall;
  std::string misses;  // each position listed as code (+) or not (-)
};

Figures Measure(const quolvert_analysis* a, const std::vector<bool>& code) {
  std::size_t listed = 0, right = 0, real = 0;
  Figures f{};
  for (std::size_t pc = 0; pc < code.size(); ++pc) {
    const bool ours = quolvert_analysis_kind(a, pc) != QUOLVERT_BYTE_DATA;
    listed += ours;
    right += ours && code[pc];
    real += code[pc];
    if (ours != code[pc]) {
      char where[24];
      std::snprintf(where, sizeof where, " %c%04zX", ours ? '+' : '-', pc);
      f.misses += where;
    }
  }
  f.precision = listed == 0 ? 0 : double(right) / double(listed);
  f.recall = real == 0 ? 0 : double(right) / double(real);
  return f;
}

// From the vectors alone, and again with every instruction that no other
// runs on into given as an entry, as a user who typed in every routine
// would.
TEST(AnalysisFirmware, ListsAsCodeTheProgramsInstructions) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.file);
    const ReadBack source = ReadListing(
        program.chip, FileText(std::string(QUOLVERT_FIRMWARE "/") + program.file), Blank);
    ASSERT_EQ(source.error, "");
    std::vector<bool> code(source.bytes.size());
    Hints every;
    std::size_t end = 0;
    bool runsOn = false;
    for (const std::size_t pc : source.starts) {
      quolvert_insn insn;
      const int size = quolvert_decode(program.chip, source.bytes.data(),
                                       source.bytes.size(), pc, source.origin, &insn);
      ASSERT_GT(size, 0);
      for (int i = 0; i < size; ++i) code[pc + static_cast<std::size_t>(i)] = true;
      if (pc != end || !runsOn)
        every.entries.push_back(static_cast<std::uint32_t>(source.origin + pc));
      end = pc + static_cast<std::size_t>(size);
      runsOn = insn.flow == QUOLVERT_FLOW_NEXT || insn.flow == QUOLVERT_FLOW_BRANCH ||
               insn.flow == QUOLVERT_FLOW_CALL;
    }
    int rc = 0;
    const Analysis a = Analyze(program.chip, source.bytes, source.origin, {}, &rc);
    ASSERT_EQ(rc, 0);
    const ReadBack back = ReadListing(program.chip, Annotated(a.get()));
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.bytes == source.bytes);
    const Figures alone = Measure(a.get(), code);
    const Analysis given = Analyze(program.chip, source.bytes, source.origin, every, &rc);
    ASSERT_EQ(rc, 0);
    const Figures hinted = Measure(given.get(), code);
    std::printf("%s: precision %.4f, recall %.4f of %zu code bytes in %zu; with its %zu"
                " routines given, %.4f and %.4f\n",
                program.file, alone.precision, alone.recall,
                static_cast<std::size_t>(std::count(code.begin(), code.end(), true)),
                source.bytes.size(), every.entries.size(), hinted.precision, hinted.recall);
    EXPECT_GE(alone.precision, program.precision)
        << "listed as code (+) or not (-):" << alone.misses;
    if (program.recallHeld) {
      EXPECT_GE(alone.recall, program.recall) << "listed as code (+) or not (-):" << alone.misses;
    }
    EXPECT_GE(hinted.precision, 0.99) << "listed as code (+) or not (-):" << hinted.misses;
    EXPECT_GE(hinted.recall, 0.975) << "listed as code (+) or not (-):" << hinted.misses;
  }
}

}  // namespace
