#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

// The digits of the numbers that lines print, and of a jump's page.

namespace quolvert::detail {

inline constexpr char HexDigits[] = "0123456789ABCDEF";

// Hexadecimal with at least minDigits digits, as "%0*X" prints it; returns
// the end.
constexpr char* AppendHex(char* out, unsigned value, int minDigits) {
  const int digits =
      std::max(minDigits, static_cast<int>(std::bit_width(value) + 3) / 4);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    *out++ = HexDigits[(value >> shift) & 0xF];
  return out;
}

// Decimal, as "%u" prints it; returns the end.
constexpr char* AppendDecimal(char* out, unsigned value) {
  char digits[10] = {};
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The digit of a jump's page, bits 8-11 of the position of its first byte.
constexpr char PageDigit(std::size_t pc) { return HexDigits[pc >> 8 & 0xF]; }

}  // namespace quolvert::detail
