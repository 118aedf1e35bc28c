#pragma once

#include <cstddef>
#include <cstdint>

// The loaded bytes; position 0 is address 0. Set by the caller, together
// with codelen, before the first call of Dasm8039.
extern const std::uint8_t* codebuf;
// How many bytes codebuf holds. No byte at or past it is ever read.
extern std::uint32_t codelen;

// Builds the decode table from the built-in instruction list.
void InitDasm8039();

// The least a line buffer for Dasm8039 must hold.
inline constexpr std::size_t LineCopySize = 16;

// Writes the instruction at position pc (which must be below codelen) as one
// NUL-terminated line of at most 13 characters into buffer, which must hold
// at least LineCopySize characters, and returns the instruction's length in
// bytes, 1 or 2. Builds the decode table first if that has not happened yet.
// Not reentrant: the table and codebuf are module state.
unsigned Dasm8039(char* buffer, std::int32_t pc);
