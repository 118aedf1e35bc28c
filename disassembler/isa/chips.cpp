#include "chips.h"

#include <quolvert/quolvert.h>

#include <cstddef>
#include <utility>

#include "chip_tables.h"

// The one file that evaluates the chips' tables for the core's use at run
// time.

namespace quolvert::detail {

namespace {

// The instruction set's row Row checked on its own, so that the compiler's
// error for a faulty row names it: "required from ... RowIsSound<Row>()",
// with Row its index in InstructionSet, from 0.
template <std::size_t Row>
constexpr bool RowIsSound() {
  constexpr RowFault Fault = FaultOf(InstructionSet[Row]);
  static_assert(
      Fault != RowFault::Encoding,
      "the row's first byte is not eight bits of 0, 1 and field letters");
  static_assert(Fault != RowFault::Fields,
                "the row's parse string or format is faulty");
  static_assert(Fault != RowFault::Cycles, "the row's cycles do not fit it");
  static_assert(Fault != RowFault::Flow,
                "the row's flow does not fit the target its format prints");
  static_assert(Fault != RowFault::Effect,
                "the row's page or bank effect is for one-byte rows");
  static_assert(
      Fault != RowFault::OnA,
      "the row's effect on A or the registers does not fit its fields");
  static_assert(Fault != RowFault::NoChip, "the row is no chip's");
  static_assert(
      Fault != RowFault::None || !OverlapsAnEarlierRow(InstructionSet, Row),
      "the row matches a first byte of an earlier row of its chips");
  return true;
}

template <std::size_t... Rows>
constexpr bool EveryRowIsSound(std::index_sequence<Rows...>) {
  return (RowIsSound<Rows>() && ...);
}
static_assert(EveryRowIsSound(std::make_index_sequence<RowCount>{}));

}  // namespace

const Chip* ChipOf(int chip) {
  if (chip < 0 || chip >= QUOLVERT_CHIP_COUNT) return nullptr;
  return &chips::All[chip];
}

const Chip& Chip8048() { return chips::All[QUOLVERT_CHIP_8048]; }

}  // namespace quolvert::detail
