#pragma once

#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "text_writer.h"

// The calls that hand out text a buffer at a time (the annotated listing,
// a written control, control lines from records) give whole lines only:
// as many as fit, and the next call goes on from the first left out.

namespace quolvert::detail {

// Writes lines to text[0..size), as many whole ones as fit.
// line(out, cut) puts the next line, its newline included and at most
// LineMax characters, and returns 1; 0 past the last; or a QUOLVERT_E_
// code where that line can be written not. A line that may come in
// pieces puts no more than cut characters of it. next() moves on past a
// line, for the lines written only. Returns the characters written; where
// the first line is left out, QUOLVERT_E_SPACE or that line's code.
template <std::size_t LineMax, class Line, class Next>
std::ptrdiff_t WriteWholeLines(char* text, std::size_t size, Line line,
                               Next next) {
  std::size_t written = 0;
  char buffer[LineMax];
  for (;;) {
    // Where a whole line's room is left, the line goes in place; in the
    // last of the room, through the buffer, so that no part of a line left
    // out is written.
    const bool inPlace = size - written >= LineMax;
    TextWriter out(inPlace ? text + written : buffer, LineMax);
    const int got = line(out, written == 0 ? std::min(size, LineMax) : LineMax);
    if (got == 0) break;
    if (got < 0)
      return written == 0 ? got : static_cast<std::ptrdiff_t>(written);
    const std::size_t length = out.Length();
    if (!out.Whole() || length > size - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    if (!inPlace) std::memcpy(text + written, buffer, length);
    written += length;
    next();
  }
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace quolvert::detail
