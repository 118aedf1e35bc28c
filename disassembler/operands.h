#pragma once

#include <cstdint>

// The operand fields that a parse string spells and a format prints, shared
// by the table's build, the plain lookup and the rendered lines.

namespace quolvert::detail {

constexpr bool IsFieldLetter(char c) {
  return c == 'a' || c == 'b' || c == 'd' || c == 'p' || c == 'r';
}

struct Fields {
  std::int32_t a, b, d, p, r;
};

constexpr std::int32_t* FieldOf(Fields& fields, char letter) {
  switch (letter) {
    case 'a':
      return &fields.a;
    case 'b':
      return &fields.b;
    case 'd':
      return &fields.d;
    case 'p':
      return &fields.p;
    case 'r':
      return &fields.r;
    default:
      return nullptr;
  }
}

constexpr const std::int32_t* FieldOf(const Fields& fields, char letter) {
  return FieldOf(const_cast<Fields&>(fields), letter);
}

// The field that a format escape prints, or 0 for a letter that is no escape.
constexpr char FieldOfEscape(char escape) {
  switch (escape) {
    case 'A':
    case 'J':
      return 'a';
    case 'B':
      return 'b';
    case 'D':
    case 'X':
      return 'd';
    case 'P':
      return 'p';
    case 'R':
      return 'r';
    default:
      return 0;
  }
}

// Walks the parse string over word, from topBit down, gathering each field's
// bits in the order they stand in the string. Returns the bit position at
// which the string ran out, or -1 when it held every bit.
constexpr int CollectFields(const char* parseString, unsigned word, int topBit,
                            Fields& fields) {
  fields = {};
  int bit = topBit;
  for (const char* cursor = parseString; bit >= 0; ++cursor) {
    if (*cursor == '\0') return bit;
    if (*cursor == '0' || *cursor == '1') {
      --bit;
    } else if (std::int32_t* field = FieldOf(fields, *cursor)) {
      *field = *field * 2 + static_cast<std::int32_t>((word >> bit) & 1u);
      --bit;
    }
  }
  return -1;
}

constexpr bool FormatIsValid(const char* format) {
  for (const char* cursor = format; *cursor != '\0'; ++cursor)
    if (*cursor == '%' && FieldOfEscape(*++cursor) == 0) return false;
  return true;
}

}  // namespace quolvert::detail
