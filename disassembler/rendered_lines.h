#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "decode_table.h"
#include "line_sizes.h"
#include "start_finder.h"

// Every line that the instructions print, rendered ahead from the decode
// table, so that printing one is a copy: one line for each first byte whose
// second byte does not show, 256 for each whose second byte does. Lines are
// rendered for page 0; a jump's page digit goes in as it is copied.

namespace quolvert::detail {

// A line and its newline; the bytes after them are never printed.
struct LineSlot {
  char text[SlotSize];
};

struct FirstByteLines {
  // Its line for second byte 0.
  std::uint16_t slot;
  // 0xFF where the line shows the second byte, else 0.
  std::uint8_t secondMask;
  // The instruction's, 1 or 2.
  std::uint8_t length;
  // The count of a line's characters and its newline is size, one more for
  // a second byte above narrowUpTo: known without the slot, so that where
  // the next line goes does not wait for this one's copy.
  std::uint8_t size;
  std::uint8_t narrowUpTo;
  // Where a jump's page digit stands; for other lines the slot's last byte,
  // which the next line copied overwrites.
  std::uint8_t digitAt;
};

// What a listing copies from.
struct LineTables {
  // One for each first byte.
  const FirstByteLines* lines;
  const LineSlot* slots;
  const TwoByteTables* twoByte;
};

struct RenderedLines {
  std::array<FirstByteLines, 256> lines;
  std::vector<LineSlot> slots;
  TwoByteTables twoByte;
  // The first bytes that a copy cannot print: those that match two entries,
  // faulty entries and shapes such as two operands that the second byte
  // feeds. Never one with the built-in list, whose lines the build renders.
  std::vector<std::uint8_t> uncopyable;

  LineTables View() const { return {lines.data(), slots.data(), &twoByte}; }
};

RenderedLines RenderLines(std::span<const OpEntry> table);

inline std::size_t LineSize(const FirstByteLines& lines, std::uint8_t second) {
  return std::size_t{lines.size} +
         ((second & lines.secondMask) > lines.narrowUpTo);
}

// Copies the line for a first byte and its second byte, with its newline
// and the page digit, to out, which must hold SlotSize characters; returns
// the characters of the line and its newline. The record comes by value:
// the copy's stores could otherwise alias it and have it read again.
inline std::size_t CopyLine(char* out, const LineSlot* slots,
                            const FirstByteLines lines, std::uint8_t second,
                            char pageDigit) {
  const std::size_t shown = second & lines.secondMask;
  std::memcpy(out, slots[lines.slot + shown].text, SlotSize);
  out[lines.digitAt] = pageDigit;
  return LineSize(lines, second);
}

}  // namespace quolvert::detail
