#pragma once

#include <cstddef>
#include <cstring>

// The lines of a user's file, as control files and Intel HEX split them.

namespace quolvert::detail {

// Calls take(begin, end) for each line of text[0..size), end before its LF
// and before a CR that ends it, and stops at the first call that returns a
// code and returns it, with line that line's number from 1; or returns 0,
// with line the count of lines.
template <class Take>
int ForEachLine(const char* text, std::size_t size, std::size_t& line,
                Take take) {
  const char* p = text;
  const char* const end = text + size;
  line = 0;
  while (p < end) {
    const auto* newline = static_cast<const char*>(
        std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = newline == nullptr ? end : newline;
    const char* next = newline == nullptr ? end : newline + 1;
    if (stop > p && stop[-1] == '\r') --stop;
    ++line;
    if (const int code = take(p, stop); code != 0) return code;
    p = next;
  }
  return 0;
}

}  // namespace quolvert::detail
