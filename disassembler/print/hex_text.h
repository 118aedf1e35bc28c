#pragma once

#include <cstddef>

// The digits of the numbers that lines print.

namespace quolvert::detail {

inline constexpr char HexDigits[] = "0123456789ABCDEF";
// A .db line's byte, as "%2.2x" prints it.
inline constexpr char LowerHexDigits[] = "0123456789abcdef";

// The low digits of value in hexadecimal, exactly digits of them; returns
// the end.
constexpr char* AppendHexDigits(char* out, unsigned value, std::size_t digits) {
  for (std::size_t i = digits; i-- > 0; value >>= 4)
    out[i] = HexDigits[value & 0xF];
  return out + digits;
}

// Hexadecimal with at least minDigits digits, as "%0*X" prints it; returns
// the end.
// Counted without the standard library's helpers, which cost the
// rendering of every chip's lines a fourfold time at build time.
constexpr char* AppendHex(char* out, unsigned value, int minDigits) {
  std::size_t digits = 1;
  for (unsigned rest = value >> 4; rest != 0; rest >>= 4) ++digits;
  if (digits < static_cast<std::size_t>(minDigits))
    digits = static_cast<std::size_t>(minDigits);
  return AppendHexDigits(out, value, digits);
}

// Decimal, as "%u" prints it; returns the end.
constexpr char* AppendDecimal(char* out, unsigned long long value) {
  char digits[20] = {};
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

}  // namespace quolvert::detail
