#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>

// The one-instruction interface, for code written against it: module state
// and one thread. New code takes the C API in <quolvert/quolvert.h>, which
// has neither.

// The loaded bytes; position 0 is address 0. Set by the caller, together
// with codelen, before the first call of Dasm8039.
QUOLVERT_API extern const std::uint8_t* codebuf;
// How many bytes codebuf holds. No byte at or past it is ever read.
QUOLVERT_API extern std::uint32_t codelen;
// 1 once InitDasm8039 has run.
QUOLVERT_API extern int OpInizialized;

// Builds the decode table from the built-in instruction list.
QUOLVERT_API void InitDasm8039();

// The least a line buffer for Dasm8039 must hold.
inline constexpr std::size_t LineCopySize = 16;

// Writes the instruction at position pc (which must be below codelen) as one
// NUL-terminated line of at most 13 characters into buffer, which must hold
// at least LineCopySize characters, and returns the instruction's length in
// bytes, 1 or 2: the text that quolvert_disassemble gives. Builds the decode
// table first if that has not happened yet. Not reentrant: codebuf,
// codelen and the table are module state.
QUOLVERT_API unsigned Dasm8039(char* buffer, std::int32_t pc);
