#include "chip_lines.h"

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <utility>

#include "isa/chip_tables.h"

namespace quolvert::detail {

namespace {

// Room enough for any list's ends while they are rendered; only the ends
// that they share are kept.
constexpr std::size_t Draft = 16 * 256 + 256;

// Each two-byte row's lines, which every chip's first bytes of it share.
constexpr auto Rows = render::RenderRows(InstructionSet, Compiled);

// Each chip's lines, by its number, in a draft and then exactly as large as
// their ends: an object of its own, which a program that lists only one
// chip links alone.
template <std::size_t Chip>
constexpr auto DraftOf = RenderLines<Draft>(chips::All[Chip].list, Rows.data());
template <std::size_t Chip>
constexpr auto RenderedOf = Exactly<DraftOf<Chip>.endCount>(DraftOf<Chip>);

template <std::size_t Chip>
constexpr LineTables ViewOf() {
  return RenderedOf<Chip>.View(chips::All[Chip].list.firstBytes);
}

template <std::size_t... Chips>
constexpr std::array<LineTables, sizeof...(Chips)> ViewsOf(
    std::index_sequence<Chips...>) {
  return {ViewOf<Chips>()...};
}

}  // namespace

const LineTables& Lines8048() {
  static constexpr LineTables Tables = ViewOf<QUOLVERT_CHIP_8048>();
  return Tables;
}

const LineTables& LinesOf(const Chip& chip) {
  static constexpr std::array<LineTables, QUOLVERT_CHIP_COUNT> Tables =
      ViewsOf(std::make_index_sequence<QUOLVERT_CHIP_COUNT>{});
  return Tables[static_cast<std::size_t>(chip.number)];
}

}  // namespace quolvert::detail
