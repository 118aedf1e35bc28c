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

// Listing a whole stretch a block at a time, the fast way: the instructions
// that begin in a block are found at once, and their lines are copied.
inline constexpr std::uint32_t BlockSize = 64;
// The most that ListStarts8039 writes for one block.
inline constexpr std::size_t BlockListSize = BlockSize * LineCopySize;

// The instructions that begin in the block of BlockSize bytes from at, a
// multiple of BlockSize below codelen, as a mask: bit i for position at + i.
// inSecond says whether the byte at `at` is the second byte of an
// instruction that began before it, and is left saying the same of the next
// block. From position 0 with inSecond false, block after block, these are
// the positions that walking the lengths Dasm8039 returns meets. Builds the
// decode table first if that has not happened yet.
std::uint64_t FindStarts8039(std::uint32_t at, bool& inSecond);

// Writes the lines of the instructions at starts, in the block from at, into
// out, which must hold BlockListSize characters: for each, what Dasm8039
// writes and a newline. Returns the number of characters written. Builds
// the decode table first if that has not happened yet.
std::size_t ListStarts8039(char* out, std::uint32_t at, std::uint64_t starts);
