#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "decode_table.h"

// Each chip's list and what else the core knows of it, by the C API's chip
// number.

namespace quolvert::detail {

struct Chip {
  int number;
  const char* name;
  ChipList list;
  // Whether sel mb0/sel mb1 choose bit 11 of jmp and call.
  bool banked;
  // Its entry points: reset, then the interrupts it has.
  std::uint16_t vectors[3];
  std::uint8_t vectorCount;
};

namespace chips {

// Only the 8048 family has two memory banks.
constexpr bool Banked(int chip) { return chip == QUOLVERT_CHIP_8048; }

inline constexpr std::array<std::array<FirstByte, 256>, QUOLVERT_CHIP_COUNT>
    FirstBytes = {
        FirstBytesOf(InstructionSet, Compiled.data(), 1u << QUOLVERT_CHIP_8048,
                     Banked(QUOLVERT_CHIP_8048)),
        FirstBytesOf(InstructionSet, Compiled.data(), 1u << QUOLVERT_CHIP_UPI41,
                     Banked(QUOLVERT_CHIP_UPI41)),
        FirstBytesOf(InstructionSet, Compiled.data(), 1u << QUOLVERT_CHIP_8021,
                     Banked(QUOLVERT_CHIP_8021)),
        FirstBytesOf(InstructionSet, Compiled.data(), 1u << QUOLVERT_CHIP_8022,
                     Banked(QUOLVERT_CHIP_8022)),
};

constexpr Chip Make(int number, const char* name,
                    std::initializer_list<std::uint16_t> vectors) {
  Chip chip{number,
            name,
            {FirstBytes[number].data(), InstructionSet, Compiled.data()},
            Banked(number),
            {},
            static_cast<std::uint8_t>(vectors.size())};
  std::size_t i = 0;
  for (const std::uint16_t vector : vectors) chip.vectors[i++] = vector;
  return chip;
}

inline constexpr Chip All[QUOLVERT_CHIP_COUNT] = {
    Make(QUOLVERT_CHIP_8048, "8048", {0, 3, 7}),
    Make(QUOLVERT_CHIP_UPI41, "upi41", {0, 3, 7}),
    Make(QUOLVERT_CHIP_8021, "8021", {0}),
    Make(QUOLVERT_CHIP_8022, "8022", {0, 3, 7}),
};

}  // namespace chips

// The chip of the C API's number, or nullptr.
constexpr const Chip* ChipOf(int chip) {
  if (chip < 0 || chip >= QUOLVERT_CHIP_COUNT) return nullptr;
  return &chips::All[chip];
}

// The program's chip, the 8048 family.
constexpr const Chip& Chip8048() { return chips::All[QUOLVERT_CHIP_8048]; }

}  // namespace quolvert::detail
