#pragma once

#include <cstdint>

// The notation that every instruction is written in: a parse string that
// spells its bits and a format that prints it.
//
// A parse string spells the bits from bit 7 of the first byte down, eight
// for a one-byte instruction and sixteen for a two-byte one. 0 and 1 are
// fixed bits; a letter is a bit of an operand field: a address, b bit
// number, d data, p port, r register. Each field gathers its bits in the
// order they stand, across both bytes. A space is only layout. A first byte
// is the instruction's when it has the instruction's fixed bits.
//
// A format is the line as printed, with an escape for each field: %A the
// address a as "$" and four hexadecimal digits; %J the same with a in the
// page of the first byte, bits 8-11 of its address (a conditional jump);
// %B b in decimal; %D d in decimal and %X in hexadecimal without leading
// zeros; %R r as "r" and its number; %P p as "p" and its number plus 4
// (the expander ports).

namespace quolvert::detail {

// Not constexpr: a list checked at build time that reaches it fails the
// build, with the reason in the compiler's message.
inline void BuildFails(const char* /*why*/) {}

// One instruction: its bits and the text it prints as.
struct OpDef {
  const char* parseString;
  const char* format;
};

constexpr bool IsFieldLetter(char c) {
  return c == 'a' || c == 'b' || c == 'd' || c == 'p' || c == 'r';
}

// Whether c is white space as isspace takes it in the C locale, which may
// end a parse string.
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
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

constexpr bool FormatHas(const char* format, char escape) {
  for (const char* cursor = format; *cursor != '\0'; ++cursor)
    if (cursor[0] == '%' && cursor[1] == escape) return true;
  return false;
}

}  // namespace quolvert::detail
