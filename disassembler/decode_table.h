#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "op_defs.h"
#include "operands.h"

namespace quolvert::detail {

// One instruction list entry compiled for matching: a first byte belongs to
// it when (byte & mask) == value.
struct OpEntry {
  std::uint8_t mask;
  std::uint8_t value;
  // The first character after the first byte's bits, or 0: non-zero means
  // the instruction has a second byte.
  char twoByte;
  const char* parseString;
  const char* format;
};

inline constexpr std::size_t OpCount = std::size(OpDefs) - 1;

// A faulty entry prints its message on standard output and ends the process
// with status 1.
[[noreturn]] void InvalidEncoding(const OpDef& def);
[[noreturn]] void NotEnoughBits(const OpDef& def, int bit);

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

constexpr OpEntry CompileEntry(const OpDef& def) {
  OpEntry entry{};
  int bit = 7;
  const char* cursor = def.parseString;
  // The end of the string is tested first, so the cursor stops just after
  // the eighth bit character.
  while (*cursor != '\0' && bit >= 0) {
    const char c = *cursor++;
    if (c == ' ') continue;
    if (c == '1')
      entry.value = static_cast<std::uint8_t>(entry.value | 1u << bit);
    if (c == '0' || c == '1') {
      entry.mask = static_cast<std::uint8_t>(entry.mask | 1u << bit);
    } else if (!IsFieldLetter(c)) {
      InvalidEncoding(def);
    }
    --bit;
  }
  if (bit != -1) NotEnoughBits(def, bit);
  while (IsBlank(*cursor)) ++cursor;
  entry.twoByte = *cursor;
  entry.parseString = def.parseString;
  entry.format = def.format;
  return entry;
}

// Compiles defs, up to its end marker, into table; returns the number of
// entries.
std::size_t BuildTable(const OpDef* defs, OpEntry* table);

// The table that InitDasm8039 builds, for the one-instruction interface.
extern OpEntry Op[OpCount];

// The built-in list compiled when the library is built.
inline constexpr std::array<OpEntry, OpCount> BuiltInTable = [] {
  std::array<OpEntry, OpCount> table{};
  for (std::size_t i = 0; i < OpCount; ++i) table[i] = CompileEntry(OpDefs[i]);
  return table;
}();

}  // namespace quolvert::detail
