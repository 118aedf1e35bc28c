#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "chips.h"
#include "decode_table.h"

// The chips' rows, and the instruction set compiled for each chip, as
// constants: evaluated as the including file is compiled, at a cost, so
// only chips.cpp and the files that render text from them at build time
// include this; everything else asks chips.h.

namespace quolvert::detail {

// Whether every row of the instruction set is sound: chips.cpp checks
// them one by one, so that its error names a faulty row by its index;
// the tables of a faulty set are left empty, which stops any error that
// would follow from it.
constexpr bool InstructionSetIsSound() {
  for (std::size_t i = 0; i < RowCount; ++i)
    if (FaultOf(InstructionSet[i]) != RowFault::None ||
        OverlapsAnEarlierRow(InstructionSet, i))
      return false;
  return true;
}
inline constexpr bool Sound = InstructionSetIsSound();

// The instruction set compiled.
inline constexpr std::array<OpEntry, RowCount> Compiled =
    Sound ? CompileRows(InstructionSet) : std::array<OpEntry, RowCount>{};

namespace chips {

// One entry point of a chip: where it is and what the listing calls it.
struct Vector {
  std::uint16_t address;
  const char* name;
};

// The facts of a chip that its instruction set's rows do not give.
struct ChipRow {
  int number;
  const char* name;
  std::initializer_list<Vector> vectors;
};

// Whether a row of the chips selects a memory bank, as sel mb0 and sel mb1
// do: the chips that have them have two banks.
constexpr bool HasBanks(unsigned chips) {
  for (const OpRow& row : InstructionSet)
    if ((row.chips & chips) != 0 && (row.effect == Effect::SelectsBank0 ||
                                     row.effect == Effect::SelectsBank1))
      return true;
  return false;
}

constexpr std::array<FirstByte, 256> FirstBytesOf(int number) {
  if (!Sound) return {};
  return quolvert::detail::FirstBytesOf(InstructionSet, Compiled.data(),
                                        1u << number, HasBanks(1u << number));
}

template <std::size_t... Chips>
constexpr std::array<std::array<FirstByte, 256>, sizeof...(Chips)>
AllFirstBytes(std::index_sequence<Chips...>) {
  return {FirstBytesOf(static_cast<int>(Chips))...};
}

// Each chip's first bytes, by its number.
inline constexpr std::array<std::array<FirstByte, 256>, QUOLVERT_CHIP_COUNT>
    FirstBytes = AllFirstBytes(std::make_index_sequence<QUOLVERT_CHIP_COUNT>{});

constexpr Chip Make(const ChipRow& row) {
  Chip chip{row.number,
            row.name,
            {FirstBytes[row.number].data(), InstructionSet, Compiled.data()},
            HasBanks(1u << row.number),
            {},
            {},
            static_cast<std::uint8_t>(row.vectors.size())};
  std::size_t i = 0;
  for (const Vector& vector : row.vectors) {
    chip.vectors[i] = vector.address;
    chip.vectorNames[i++] = vector.name;
  }
  return chip;
}

// A chip's row: its C API number, its name, and its vectors. The UPI-41's
// interrupt is that of its input buffer; the 8021 has no interrupt.
inline constexpr Chip All[QUOLVERT_CHIP_COUNT] = {
    Make({QUOLVERT_CHIP_8048,
          "8048",
          {{0, "reset"}, {3, "interrupt"}, {7, "timer"}}}),
    Make({QUOLVERT_CHIP_UPI41,
          "upi41",
          {{0, "reset"}, {3, "input buffer full"}, {7, "timer"}}}),
    Make({QUOLVERT_CHIP_8021, "8021", {{0, "reset"}}}),
    Make({QUOLVERT_CHIP_8022,
          "8022",
          {{0, "reset"}, {3, "interrupt"}, {7, "timer"}}}),
};

constexpr bool RowsAreInNumberOrder() {
  for (int i = 0; i < QUOLVERT_CHIP_COUNT; ++i)
    if (All[i].number != i) return false;
  return true;
}
static_assert(RowsAreInNumberOrder(), "a chip's row stands at its number");

}  // namespace chips

}  // namespace quolvert::detail
