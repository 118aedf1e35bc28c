#pragma once

#include <cstddef>
#include <cstdint>

#include "chip_list.h"
#include "decode_table.h"
#include "hex_text.h"
#include "operands.h"

// The core's one representation of an instruction, as a chip's list
// decodes it, and the one printer that makes every text from it: the
// listing's lines (rendered from it at build time), the records' text and
// the annotated listing's.

namespace quolvert::detail {

// A chip's list as the decoder reads it.
struct ChipList {
  const ChipOp* ops;
  const OpEntry* entries;
  // Each first byte's row plus 1, or 0.
  const std::uint8_t* rowOf;
};

template <std::size_t N>
constexpr ChipList ListOf(const std::array<ChipOp, N>& ops,
                          const DecodeTable<N>& table) {
  return {ops.data(), table.entries.data(), table.rowOf.data()};
}

struct Instruction {
  // The row, or nullptr for a byte that begins no instruction.
  const ChipOp* op;
  const OpEntry* entry;
  Fields fields;
  std::uint16_t address;
  std::uint8_t size;
  std::uint8_t bytes[2];
};

// The address that follows size bytes from address: the program counter
// counts in its low 11 bits.
constexpr std::uint16_t AddressAfter(unsigned address, unsigned size) {
  return static_cast<std::uint16_t>((address & 0xF800) |
                                    ((address + size) & 0x07FF));
}

// The instruction of first byte first, with second as its second byte where
// it has one, at address.
constexpr Instruction Decode(const ChipList& list, std::uint8_t first,
                             std::uint8_t second, std::uint16_t address) {
  Instruction in{};
  in.address = address;
  in.bytes[0] = first;
  in.size = 1;
  const unsigned row = list.rowOf[first];
  if (row == 0) return in;
  in.op = &list.ops[row - 1];
  in.entry = &list.entries[row - 1];
  unsigned word = first;
  int topBit = 7;
  if (in.entry->twoByte != 0) {
    in.size = 2;
    in.bytes[1] = second;
    word = word * 256 + second;
    topBit = 15;
  }
  CollectFields(in.entry->parseString, word, topBit, in.fields);
  return in;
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
// page of its first byte's address.
constexpr unsigned EscapeValue(const Instruction& in, char escape) {
  const auto value = static_cast<unsigned>(
      *FieldOf(in.fields, FieldOfEscape(escape)));
  return escape == 'J' ? (in.address & 0xF00u) | value : value;
}

// Writes the instruction's line to out, without a newline or NUL, and
// returns its end. Where target is given, it stands for the target that
// %A or %J prints (a label).
constexpr char* Print(const Instruction& in, char* out,
                      const char* target = nullptr) {
  if (in.op == nullptr) {
    for (const char c : std::string_view(".db   0x")) *out++ = c;
    *out++ = static_cast<char>("0123456789abcdef"[in.bytes[0] >> 4]);
    *out++ = static_cast<char>("0123456789abcdef"[in.bytes[0] & 0xF]);
    return out;
  }
  for (const char* cursor = in.op->def.format; *cursor != '\0'; ++cursor) {
    if (*cursor != '%') {
      *out++ = *cursor;
      continue;
    }
    const char escape = *++cursor;
    if (target != nullptr && (escape == 'A' || escape == 'J')) {
      while (*target != '\0') *out++ = *target++;
      continue;
    }
    out = AppendOperand(out, escape, EscapeValue(in, escape));
  }
  return out;
}

}  // namespace quolvert::detail
