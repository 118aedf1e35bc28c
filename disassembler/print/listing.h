#pragma once

#include <cstddef>
#include <cstdint>

#include "isa/addressing.h"
#include "rendered_lines.h"

// Listing from rendered lines: one instruction, or a whole stretch a block
// at a time, for any chip and origin.

namespace quolvert::detail {

// Copies the line of the instruction at pc, which must be below size, with
// its newline, to out, which must hold SlotSize characters; returns the
// characters of the line and its newline.
inline std::size_t CopyLineAt(const LineTables& tables,
                              const std::uint8_t* bytes, std::size_t size,
                              std::size_t pc, std::uint32_t origin, char* out) {
  return CopyLine(out, tables, bytes[pc], SecondByte(bytes, size, pc),
                  PageDigit(AddressOf(origin, pc)));
}

// The length of the instruction at pc, 1 or 2.
inline unsigned LengthAt(const LineTables& tables, const std::uint8_t* bytes,
                         std::size_t pc) {
  return tables.lines[bytes[pc]].length;
}

// Lists the instructions from pc on into out, as many whole lines as fit
// in room characters, and moves pc to the next instruction. Returns the
// characters written, or QUOLVERT_E_SPACE where pc is below size and the
// next line does not fit.
std::ptrdiff_t ListStretch(const LineTables& tables, const std::uint8_t* bytes,
                           std::size_t size, std::uint32_t origin,
                           std::size_t& pc, char* out, std::size_t room);

}  // namespace quolvert::detail
