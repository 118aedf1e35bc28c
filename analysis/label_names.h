#pragma once

#include <cstddef>
#include <string_view>

#include "print/characters.h"
#include "print/hex_text.h"

// A label's own name, the one it has where no control file names it: L and
// its address in four hexadecimal digits, "L0043". The annotated listing,
// the written control and the control file's reader all take it from here.

namespace quolvert::detail {

// The characters of every own name.
inline constexpr std::size_t OwnNameLength = 5;

// Writes address's own name to out, without a NUL; returns its end.
constexpr char* AppendOwnName(char* out, unsigned address) {
  *out++ = 'L';
  return AppendHex(out, address & 0xFFFFu, 4);
}

// The address whose name name is, in any case, in the form of the own
// names, the annotated listing's (L0043) or d48's (X0043); -1 for a name
// of any other form.
constexpr long OwnNameAddress(std::string_view name) {
  if (name.size() != OwnNameLength ||
      (name[0] != 'L' && name[0] != 'l' && name[0] != 'X' && name[0] != 'x'))
    return -1;
  long value = 0;
  for (std::size_t i = 1; i < OwnNameLength; ++i) {
    const int digit = HexDigitValue(name[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Whether name is an own name, the listing's or d48's, of another address
// than address.
constexpr bool IsOthersOwnName(std::string_view name, unsigned address) {
  const long named = OwnNameAddress(name);
  return named >= 0 && static_cast<unsigned long>(named) != address;
}

}  // namespace quolvert::detail
