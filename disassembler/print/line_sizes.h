#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>

// The sizes that the rendered lines, the block listing and the C API share.

namespace quolvert::detail {

// The longest line that a chip's list prints.
inline constexpr std::size_t LongestLine = QUOLVERT_LINE_SIZE - 1;
// A rendered line and its newline are copied whole in a slot of this size.
inline constexpr std::size_t SlotSize = 16;
// Instruction starts are found this many bytes at a time.
inline constexpr std::size_t BlockSize = 64;
// The most that the lines of one block take.
inline constexpr std::size_t BlockListSize = BlockSize * SlotSize;

static_assert(LongestLine + 2 <= SlotSize,
              "a line, its newline and the page digit's spare store fit");
// A block is one 256-byte page's, so a jump's page digit is the block's.
static_assert(256 % BlockSize == 0);

}  // namespace quolvert::detail
