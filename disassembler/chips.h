#pragma once

#include <cstddef>
#include <cstdint>

#include "printer.h"
#include "rendered_lines.h"

// Each chip's compiled list, its rendered lines and what else the core
// knows of it, by the C API's chip number.

namespace quolvert::detail {

struct Chip {
  const char* name;
  ChipList list;
  LineTables lines;
  // Whether sel mb0/sel mb1 choose bit 11 of jmp and call.
  bool banked;
  // Its entry points: reset, then the interrupts it has.
  std::uint16_t vectors[3];
  std::uint8_t vectorCount;
};

// The chip of the C API's number, or nullptr.
const Chip* ChipOf(int chip);

// The program's chip, the 8048 family.
const Chip& Chip8048();

// Its rendered lines alone: what the program's listing reads, which a
// program that lists no other chip links without the other chips' lists.
const LineTables& Lines8048();

}  // namespace quolvert::detail
