#pragma once

#include <cstdint>

#include "decode_table.h"

// Each chip's list and what else the core knows of it, by the C API's chip
// number. The tables are evaluated once, in chips.cpp (chip_tables.h has
// them as constants for the files that render text from them as the core
// is compiled).

namespace quolvert::detail {

struct Chip {
  int number;
  const char* name;
  ChipList list;
  // Whether sel mb0/sel mb1 choose bit 11 of jmp and call: whether the
  // chip's rows have them.
  bool banked;
  // Its entry points: reset, then the interrupts it has, with the names
  // that the annotated listing gives them.
  std::uint16_t vectors[3];
  const char* vectorNames[3];
  std::uint8_t vectorCount;
};

// The chip of the C API's number, or nullptr.
const Chip* ChipOf(int chip);

// The program's chip, the 8048 family.
const Chip& Chip8048();

}  // namespace quolvert::detail
