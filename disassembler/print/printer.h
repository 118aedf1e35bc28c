#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hex_text.h"
#include "isa/addressing.h"
#include "isa/decode_table.h"
#include "isa/notation.h"

// The core's one representation of an instruction, as a chip's list
// decodes it, and the one printer that makes every text from it: the
// listing's lines (rendered from it at build time), the records' text and
// the annotated listing's.

namespace quolvert::detail {

struct Instruction {
  // The row, or nullptr for a byte that begins no instruction.
  const OpRow* row;
  const OpEntry* entry;
  Fields fields;
  std::uint16_t address;
  std::uint8_t size;
  std::uint8_t bytes[2];
};

// The instruction of row, whose compiled entry is entry, with first and
// second as its bytes, at address.
constexpr Instruction DecodeRow(const OpRow& row, const OpEntry& entry,
                                std::uint8_t first, std::uint8_t second,
                                std::uint16_t address) {
  Instruction in{};
  in.row = &row;
  in.entry = &entry;
  in.address = address;
  in.bytes[0] = first;
  in.size = 1;
  unsigned word = first;
  int topBit = 7;
  if (entry.twoByte != 0) {
    in.size = 2;
    in.bytes[1] = second;
    word = word * 256 + second;
    topBit = 15;
  }
  CollectFields(entry.parseString, word, topBit, in.fields);
  return in;
}

// The instruction of first byte first, with second as its second byte where
// it has one, at address.
constexpr Instruction Decode(const ChipList& list, std::uint8_t first,
                             std::uint8_t second, std::uint16_t address) {
  const unsigned row = list.firstBytes[first].row;
  if (row == 0) {
    Instruction in{};
    in.address = address;
    in.bytes[0] = first;
    in.size = 1;
    return in;
  }
  return DecodeRow(list.rows[row - 1], list.entries[row - 1], first, second,
                   address);
}

// Fields are never negative and hold at most 16 bits, so the digits are
// those that "$%04X", "%X", "%d", "r%d" and "p%d" print.
constexpr char* AppendOperand(char* out, char escape, unsigned value) {
  switch (escape) {
    case 'A':
    case 'J':
      *out++ = '$';
      return AppendHex(out, value, 4);
    case 'X':
      return AppendHex(out, value, 1);
    case 'R':
      *out++ = 'r';
      return AppendDecimal(out, value);
    case 'P':
      *out++ = 'p';
      return AppendDecimal(out, value + 4);
    default:
      return AppendDecimal(out, value);
  }
}

// The value that escape prints: a conditional jump's target stays in the
// page that its text shows.
constexpr unsigned EscapeValue(const Instruction& in, char escape) {
  const auto value =
      static_cast<unsigned>(*FieldOf(in.fields, FieldOfEscape(escape)));
  return escape == 'J' ? TextPage(in.address) | value : value;
}

// The digit of the page that a conditional jump's text at address shows:
// the one character of a line that depends on its address.
constexpr char PageDigit(unsigned address) {
  return HexDigits[TextPage(address) >> 8];
}

// Where a printed line's parts stand: the mnemonic from its start, the
// operands from operandsAt, and the target's operand ("$0123", or the text
// given for it) from targetAt, targetLength long (0 where there is none),
// and the immediate's value ("$3F", or the name given for it, after '#')
// from immediateAt, immediateLength long.
struct LineParts {
  std::uint8_t mnemonicLength;
  std::uint8_t operandsAt;
  std::uint8_t targetAt;
  std::uint8_t targetLength;
  std::uint8_t immediateAt;
  std::uint8_t immediateLength;
};

// Writes the instruction's line to out, without a newline or NUL, and
// returns its end; parts, where given, says where its parts stand. Where
// target is given, it stands for the target that %A or %J prints (a
// label); where immediate is, for the value that $%X prints (a name).
constexpr char* Print(const Instruction& in, char* out,
                      const char* target = nullptr, LineParts* parts = nullptr,
                      const char* immediate = nullptr) {
  char* const begin = out;
  LineParts found{};
  const auto at = [&] { return static_cast<std::uint8_t>(out - begin); };
  if (in.row == nullptr) {
    for (const char c : std::string_view(".db   0x")) *out++ = c;
    *out++ = LowerHexDigits[in.bytes[0] >> 4];
    *out++ = LowerHexDigits[in.bytes[0] & 0xF];
    if (parts != nullptr) *parts = {3, 6, 0, 0, 0, 0};
    return out;
  }
  bool inMnemonic = true;
  for (const char* cursor = in.row->def.format; *cursor != '\0'; ++cursor) {
    if (*cursor == ' ') {
      if (inMnemonic) found.mnemonicLength = at();
      inMnemonic = false;
      *out++ = ' ';
      continue;
    }
    if (!inMnemonic && found.operandsAt == 0) found.operandsAt = at();
    if (*cursor == '$' && cursor[1] == '%' && cursor[2] == 'X') {
      found.immediateAt = at();
      if (immediate != nullptr) {
        while (*immediate != '\0') *out++ = *immediate++;
      } else {
        *out++ = '$';
        out = AppendOperand(out, 'X', EscapeValue(in, 'X'));
      }
      found.immediateLength =
          static_cast<std::uint8_t>(at() - found.immediateAt);
      cursor += 2;
      continue;
    }
    if (*cursor != '%') {
      *out++ = *cursor;
      continue;
    }
    const char escape = *++cursor;
    if (escape == 'A' || escape == 'J') {
      found.targetAt = at();
      if (target != nullptr) {
        while (*target != '\0') *out++ = *target++;
      } else {
        out = AppendOperand(out, escape, EscapeValue(in, escape));
      }
      found.targetLength = static_cast<std::uint8_t>(at() - found.targetAt);
      continue;
    }
    out = AppendOperand(out, escape, EscapeValue(in, escape));
  }
  if (inMnemonic) found.mnemonicLength = at();
  if (found.operandsAt == 0) found.operandsAt = at();
  if (parts != nullptr) *parts = found;
  return out;
}

}  // namespace quolvert::detail
