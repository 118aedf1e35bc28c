// The analysis on whole programs written as the chips' firmware is
// written: from the vectors alone it should list as code nearly all the
// bytes of the programs' instructions and nearly nothing else.
#include <gtest/gtest.h>
#include <quolvert/quolvert.h>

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
};

// An EPROM's unprogrammed bytes.
constexpr std::uint8_t Blank = 0xFF;

constexpr Program Programs[] = {
    {"keyboard-controller-8041.asm", QUOLVERT_CHIP_UPI41},
    {"sound-board-8039.asm", QUOLVERT_CHIP_8048},
    {"handheld-game-8049.asm", QUOLVERT_CHIP_8048},
    {"vending-controller-8048.asm", QUOLVERT_CHIP_8048},
};

TEST(AnalysisFirmware, ListsAsCodeTheProgramsInstructions) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.file);
    const ReadBack source = ReadListing(
        program.chip, FileText(std::string(QUOLVERT_FIRMWARE "/") + program.file), Blank);
    ASSERT_EQ(source.error, "");
    std::vector<bool> code(source.bytes.size());
    for (const std::size_t pc : source.starts) {
      quolvert_insn insn;
      const int size = quolvert_decode(program.chip, source.bytes.data(),
                                       source.bytes.size(), pc, source.origin, &insn);
      ASSERT_GT(size, 0);
      for (int i = 0; i < size; ++i) code[pc + static_cast<std::size_t>(i)] = true;
    }
    int rc = 0;
    const Analysis a = Analyze(program.chip, source.bytes, source.origin, {}, &rc);
    ASSERT_EQ(rc, 0);
    const ReadBack back = ReadListing(program.chip, Annotated(a.get()));
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.bytes == source.bytes);

    std::size_t listed = 0, right = 0, real = 0;
    std::string misses;
    for (std::size_t pc = 0; pc < source.bytes.size(); ++pc) {
      const bool ours = quolvert_analysis_kind(a.get(), pc) != QUOLVERT_BYTE_DATA;
      listed += ours;
      right += ours && code[pc];
      real += code[pc];
      if (ours != code[pc]) {
        char where[24];
        std::snprintf(where, sizeof where, " %c%04zX", ours ? '+' : '-', pc);
        misses += where;
      }
    }
    const double precision = listed == 0 ? 0 : double(right) / double(listed);
    const double recall = double(right) / double(real);
    std::printf("%s: precision %.4f, recall %.4f of %zu code bytes in %zu\n",
                program.file, precision, recall, real, source.bytes.size());
    EXPECT_GE(precision, 0.995) << "listed as code (+) or not (-):" << misses;
    if (program.recallHeld) {
      EXPECT_GE(recall, 0.97) << "listed as code (+) or not (-):" << misses;
    }
  }
}

}  // namespace
