#pragma once

// The characters that the text the core reads is made of, the same for
// every reader: the blanks of a line, the letters and digits of a name
// and of a number, in ASCII whatever the locale.

namespace quolvert::detail {

// A blank within a line: a space or a tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A control character, which no text of a user's holds: below a blank, or
// DEL; a tab is a blank.
constexpr bool IsControlCharacter(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }
// A letter in lower case; any other character as it is.
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hexadecimal digit, in either case, or -1 for a character
// that is none.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace quolvert::detail
