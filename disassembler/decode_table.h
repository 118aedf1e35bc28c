#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "chip_list.h"
#include "chips/i8048.h"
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
// with status 1. Reached at build time, they fail the build instead.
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
// entries. For the one-instruction interface, which builds its table at
// run time.
std::size_t BuildTable(const OpDef* defs, OpEntry* table);

// The table that InitDasm8039 builds, for the one-instruction interface.
extern OpEntry Op[OpCount];

constexpr bool FormatHas(const char* format, char escape) {
  for (const char* cursor = format; *cursor != '\0'; ++cursor)
    if (cursor[0] == '%' && cursor[1] == escape) return true;
  return false;
}

// The row of each first byte in a chip's list, and the row's entry: the
// one place where a first byte finds its instruction.
template <std::size_t N>
struct DecodeTable {
  std::array<OpEntry, N> entries;
  // The row's index plus 1; 0 where the byte begins no instruction.
  std::array<std::uint8_t, 256> rowOf;
};

// Compiles a chip's whole list, and checks it: a faulty row, a first byte
// that two rows match, or facts that do not fit their row fail the build.
template <std::size_t N>
constexpr DecodeTable<N> Compile(const std::array<ChipOp, N>& ops) {
  static_assert(N < 255);
  DecodeTable<N> table{};
  for (std::size_t i = 0; i < N; ++i) {
    const OpEntry entry = CompileEntry(ops[i].def);
    const OpFacts& facts = ops[i].facts;
    const bool twoByte = entry.twoByte != 0;
    Fields fields;
    if (CollectFields(entry.parseString, 0, twoByte ? 15 : 7, fields) != -1 ||
        !FormatIsValid(entry.format))
      BuildFails("a row's parse string or format is faulty");
    if (facts.cycles < 1 || facts.cycles > 2 || (twoByte && facts.cycles != 2))
      BuildFails("a row's cycles do not fit it");
    const bool jumps = facts.flow == QUOLVERT_FLOW_JUMP ||
                       facts.flow == QUOLVERT_FLOW_CALL;
    if (jumps != FormatHas(entry.format, 'A') ||
        (facts.flow == QUOLVERT_FLOW_BRANCH) != FormatHas(entry.format, 'J'))
      BuildFails("a row's flow does not fit the target its format prints");
    if (twoByte && (facts.effect != Effect::None ||
                    facts.flow == QUOLVERT_FLOW_INDIRECT))
      BuildFails("a row's page or bank effect is for one-byte rows");
    table.entries[i] = entry;
    for (unsigned op = 0; op < 256; ++op) {
      if ((op & entry.mask) != entry.value) continue;
      if (table.rowOf[op] != 0) BuildFails("two rows match one first byte");
      table.rowOf[op] = static_cast<std::uint8_t>(i + 1);
    }
  }
  return table;
}

// The program's list compiled when the library is built.
inline constexpr DecodeTable<OpCount> Compiled8048 = Compile(Ops8048);
inline constexpr const std::array<OpEntry, OpCount>& BuiltInTable =
    Compiled8048.entries;

}  // namespace quolvert::detail
