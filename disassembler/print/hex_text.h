#pragma once

// The digits of the numbers that lines print.

namespace quolvert::detail {

inline constexpr char HexDigits[] = "0123456789ABCDEF";
// A .db line's byte, as "%2.2x" prints it.
inline constexpr char LowerHexDigits[] = "0123456789abcdef";

// Hexadecimal with at least minDigits digits, as "%0*X" prints it; returns
// the end.
// Counted without the standard library's helpers, which cost the
// rendering of every chip's lines a fourfold time at build time.
constexpr char* AppendHex(char* out, unsigned value, int minDigits) {
  int digits = 1;
  for (unsigned rest = value >> 4; rest != 0; rest >>= 4) ++digits;
  if (digits < minDigits) digits = minDigits;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    *out++ = HexDigits[(value >> shift) & 0xF];
  return out;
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
