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
// table, so that printing one is a copy: one line for each first byte, and
// where the second byte shows, its text in a row of 256 that the lines of
// like operands share. Lines are rendered for page 0; a jump's page digit
// goes in as it is copied. A few KiB in all, so that a small ROM's run
// touches few pages of them.

namespace quolvert::detail {

// A line and its newline; the bytes after them are never printed.
struct LineSlot {
  char text[SlotSize];
};

// The end of a line from where the second byte shows: its digits, the
// newline and padding. For a line whose second byte does not show, its own
// last four bytes again.
struct LineEnd {
  char text[4];
};

// The latest an end may begin: it stays in the slot's bytes, all that a
// caller of the one-instruction interface must hold.
inline constexpr std::uint8_t LastEndAt = SlotSize - sizeof(LineEnd);

struct FirstByteLines {
  // Its line's end for second byte 0; the next 255 follow where the second
  // byte shows.
  std::uint16_t end;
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
  // Where the end goes: where the lines for the 256 second bytes first
  // differ, or LastEndAt.
  std::uint8_t endAt;
};

// What a listing copies from.
struct LineTables {
  // One for each first byte.
  const FirstByteLines* lines;
  // The line of each first byte, for second byte 0.
  const LineSlot* slots;
  const LineEnd* ends;
  const TwoByteTables* twoByte;
};

struct RenderedLines {
  std::array<FirstByteLines, 256> lines;
  std::array<LineSlot, 256> slots;
  std::vector<LineEnd> ends;
  TwoByteTables twoByte;
  // The first bytes that a copy cannot print: those that match two entries,
  // faulty entries and shapes such as two operands that the second byte
  // feeds. Never one with the built-in list, whose lines the build renders.
  std::vector<std::uint8_t> uncopyable;

  LineTables View() const {
    return {lines.data(), slots.data(), ends.data(), &twoByte};
  }
};

RenderedLines RenderLines(std::span<const OpEntry> table);

inline std::size_t LineSize(const FirstByteLines& lines, std::uint8_t second) {
  return std::size_t{lines.size} +
         ((second & lines.secondMask) > lines.narrowUpTo);
}

// Copies the line for a first byte and its second byte, with its newline
// and the page digit, to out, which must hold SlotSize characters; returns
// the characters of the line and its newline. The tables come by value and
// the record is read before the copy: the copy's stores could otherwise
// alias them and have them read again.
inline std::size_t CopyLine(char* out, const LineTables tables,
                            std::uint8_t first, std::uint8_t second,
                            char pageDigit) {
  const FirstByteLines lines = tables.lines[first];
  const std::size_t shown = second & lines.secondMask;
  std::memcpy(out, tables.slots[first].text, SlotSize);
  std::memcpy(out + lines.endAt, tables.ends[lines.end + shown].text,
              sizeof(LineEnd));
  out[lines.digitAt] = pageDigit;
  return LineSize(lines, second);
}

}  // namespace quolvert::detail
