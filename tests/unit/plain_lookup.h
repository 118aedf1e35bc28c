#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "isa/notation.h"

// One instruction as the list's text defines it, the plain way: every entry
// tested, its parse string walked bit by bit, its format expanded with
// snprintf. It reads nothing of the core but the list's pairs of parse
// string and format, so that a fault in the core's compiler, fields or
// digits shows as a difference from it.

namespace quolvert::detail {

// The size of the buffer that DisassembleWith writes.
inline constexpr std::size_t PlainLineSize = 256;

// Disassembles the instruction at pc of the size bytes with the list defs
// (up to its end marker, or its end) into buffer, PlainLineSize bytes, and
// returns its length: each byte matching two entries is reported on
// standard error, and a faulty entry prints its message on standard output
// and ends the process with status 1.
unsigned DisassembleWith(std::span<const OpDef> defs,
                         const std::uint8_t* bytes, std::size_t size,
                         std::size_t pc, char* buffer);

}  // namespace quolvert::detail
