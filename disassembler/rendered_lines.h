#pragma once

#include <quolvert/dasm8039.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "decode_table.h"

// Every line that the instructions print, rendered from the decode table
// when it is built, so that printing one is a copy: one line for each first
// byte whose second byte does not show, 256 for each whose second byte does.
// Lines are rendered for page 0; a jump's page digit goes in as it is copied.

// A line and its newline; the bytes after them are never printed.
struct LineSlot {
  char text[LineCopySize];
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
  // Bytes that match two entries, faulty entries and shapes that a copy
  // cannot print take the plain lookup, which reports them as they arise.
  bool plain;
};

extern FirstByteLines Lines[256];
extern LineSlot Slots[256 * 256];
// Whether any first byte is plain; never with the built-in list.
extern bool AnyPlain;
// The table that the lines were rendered from, for the plain lookup.
extern std::span<const OpEntry> RenderedTable;

// Renders every first byte's lines from table, which must outlive their use,
// and tells the start finder which first bytes have a second.
void RenderLines(std::span<const OpEntry> table);

inline std::size_t LineSize(const FirstByteLines& lines, std::uint8_t second) {
  return std::size_t{lines.size} +
         ((second & lines.secondMask) > lines.narrowUpTo);
}

// Copies the line for a first byte that is not plain and its second byte,
// with its newline and the page digit, to out, which must hold LineCopySize
// characters; returns the characters of the line and its newline. The
// record comes by value: the copy's stores could otherwise alias it and
// have it read again.
inline std::size_t CopyLine(char* out, const FirstByteLines lines,
                            std::uint8_t second, char pageDigit) {
  const std::size_t shown = second & lines.secondMask;
  std::memcpy(out, Slots[lines.slot + shown].text, LineCopySize);
  out[lines.digitAt] = pageDigit;
  return LineSize(lines, second);
}
