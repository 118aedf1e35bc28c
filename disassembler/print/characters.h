#pragma once

// The characters that the text the core reads is made of, the same for
// every reader: the blanks of a line and the digits of a number.

namespace quolvert::detail {

// A blank within a line: a space or a tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of a hexadecimal digit, in either case, or -1 for a character
// that is none.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace quolvert::detail
