#pragma once

#include <array>
#include <cstddef>

#include "decode_table.h"
#include "instruction_set.h"
#include "notation.h"

// The program's instruction list: the 8048 family's rows of the instruction
// set, in the order they stand there, as its 100 pairs of parse string and
// format and the end marker. Entries are numbered from 0 in the
// one-instruction interface's duplicate-match diagnostic.

namespace quolvert::detail {

constexpr std::size_t RowCountOf(ChipSet chip) {
  std::size_t count = 0;
  for (const OpRow& row : InstructionSet) count += (row.chips & chip) != 0;
  return count;
}

inline constexpr std::size_t OpCount = RowCountOf(C48);

inline constexpr std::array<OpDef, OpCount + 1> OpDefs = [] {
  std::array<OpDef, OpCount + 1> defs{};
  std::size_t count = 0;
  for (const OpRow& row : InstructionSet)
    if ((row.chips & C48) != 0) defs[count++] = row.def;
  defs[count] = {nullptr, nullptr};
  return defs;
}();

// The list compiled, as the one-instruction interface's build makes it.
inline constexpr std::array<OpEntry, OpCount> ProgramTable = [] {
  std::array<OpEntry, OpCount> table{};
  for (std::size_t i = 0; i < OpCount; ++i) table[i] = CompileEntry(OpDefs[i]);
  return table;
}();

// The facts that follow from the list: 100 entries, 70 of one byte and 30
// of two, and 26 first bytes that begin none.
constexpr bool ListHasItsShape() {
  std::size_t twoByte = 0;
  for (const OpEntry& entry : ProgramTable) twoByte += entry.twoByte != 0;
  std::size_t undefined = 0;
  for (unsigned op = 0; op < 256; ++op) {
    bool matched = false;
    for (const OpEntry& entry : ProgramTable)
      matched = matched || (op & entry.mask) == entry.value;
    undefined += !matched;
  }
  return OpCount == 100 && twoByte == 30 && undefined == 26;
}
static_assert(ListHasItsShape());

}  // namespace quolvert::detail
