#include "chip_lines.h"

#include <quolvert/quolvert.h>

namespace quolvert::detail {

namespace {

// Room enough for any list's ends while they are rendered; only the ends
// that they share are kept.
constexpr std::size_t Draft = 16 * 256 + 256;

// Each two-byte row's lines, which every chip's first bytes of it share.
constexpr auto Rows = render::RenderRows(InstructionSet, Compiled);

constexpr auto Draft8048 =
    RenderLines<Draft>(ChipOf(QUOLVERT_CHIP_8048)->list, Rows.data());
constexpr auto DraftUpi41 =
    RenderLines<Draft>(ChipOf(QUOLVERT_CHIP_UPI41)->list, Rows.data());
constexpr auto Draft8021 =
    RenderLines<Draft>(ChipOf(QUOLVERT_CHIP_8021)->list, Rows.data());
constexpr auto Draft8022 =
    RenderLines<Draft>(ChipOf(QUOLVERT_CHIP_8022)->list, Rows.data());

constexpr auto Rendered8048 = Exactly<Draft8048.endCount>(Draft8048);
constexpr auto RenderedUpi41 = Exactly<DraftUpi41.endCount>(DraftUpi41);
constexpr auto Rendered8021 = Exactly<Draft8021.endCount>(Draft8021);
constexpr auto Rendered8022 = Exactly<Draft8022.endCount>(Draft8022);

}  // namespace

const LineTables& Lines8048() {
  static constexpr LineTables Tables =
      Rendered8048.View(ChipOf(QUOLVERT_CHIP_8048)->list.firstBytes);
  return Tables;
}

const LineTables& LinesOf(const Chip& chip) {
  static constexpr LineTables Tables[QUOLVERT_CHIP_COUNT] = {
      Rendered8048.View(ChipOf(QUOLVERT_CHIP_8048)->list.firstBytes),
      RenderedUpi41.View(ChipOf(QUOLVERT_CHIP_UPI41)->list.firstBytes),
      Rendered8021.View(ChipOf(QUOLVERT_CHIP_8021)->list.firstBytes),
      Rendered8022.View(ChipOf(QUOLVERT_CHIP_8022)->list.firstBytes),
  };
  return Tables[chip.number];
}

}  // namespace quolvert::detail
