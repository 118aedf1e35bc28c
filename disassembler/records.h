#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>

#include "chips.h"

// Instruction records, filled from a chip's rendered lines and the facts
// beside them: a copy and a few stores each, so that a whole stretch of
// them costs little more than its listing.

namespace quolvert::detail {

// A record's target, as its first byte's facts say it follows from the
// instruction at address.
inline std::uint16_t TargetOf(TargetKind kind, std::uint16_t address,
                              std::uint8_t first, std::uint8_t second) {
  switch (kind) {
    case TargetKind::Field:
      return static_cast<std::uint16_t>((first >> 5) << 8 | second);
    case TargetKind::Branch:
      return static_cast<std::uint16_t>((AddressAfter(address, 2) & 0xFF00) |
                                        second);
    case TargetKind::PageAfter:
      return AddressAfter(address, 1) & 0xFF00;
    case TargetKind::Page3:
      return static_cast<std::uint16_t>((address & 0xF000) | 0x0300);
    case TargetKind::None:
      break;
  }
  return 0;
}

// Fills insn with the instruction at pc, which must be below size; returns
// its size.
unsigned FillRecord(const Chip& chip, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn);

// Fills at most count records from pc on, and moves pc past them; returns
// the records filled.
std::size_t FillRecords(const Chip& chip, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin,
                        std::size_t& pc, quolvert_insn* insns,
                        std::size_t count);

}  // namespace quolvert::detail
