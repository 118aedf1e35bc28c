#pragma once

#include <cstddef>
#include <cstdint>

#include "hex_text.h"

// Where a line's bytes stand, as the gutters and the annotated listing's
// comments show it: the address in four hexadecimal digits, two blanks,
// and the bytes in two digits each, one blank between them.

namespace quolvert::detail {

// The characters of where count bytes stand.
constexpr std::size_t WhereSize(std::size_t count) {
  return count == 0 ? 4 : 4 + 2 + 3 * count - 1;
}

// Writes where count bytes at address stand to out; returns the end.
inline char* PutWhere(char* out, std::uint16_t address,
                      const std::uint8_t* bytes, std::size_t count) {
  out = AppendHexDigits(out, address, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0) *out++ = ' ';
    *out++ = ' ';
    out = AppendHexDigits(out, bytes[i], 2);
  }
  return out;
}

}  // namespace quolvert::detail
