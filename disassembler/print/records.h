#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>

#include "rendered_lines.h"

// Instruction records, copied from each first byte's record in a chip's
// rendered tables and completed with the address, the second byte and the
// target: a copy and a few stores each, so that a whole stretch of them
// costs little more than its listing.

namespace quolvert::detail {

// Fills insn with the instruction at pc, which must be below size; returns
// its size.
unsigned FillRecord(const LineTables& tables, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn);

// Fills at most count records from pc on, and moves pc past them; returns
// the records filled. No record past them is written.
std::size_t FillRecords(const LineTables& tables, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin, std::size_t& pc,
                        quolvert_insn* insns, std::size_t count);

}  // namespace quolvert::detail
