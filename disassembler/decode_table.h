#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "op_defs.h"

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

extern OpEntry Op[OpCount];
extern int OpInizialized;

// Compiles defs, up to its end marker, into table; returns the number of
// entries. A faulty entry prints its message on standard output and ends the
// process with status 1.
std::size_t BuildTable(const OpDef* defs, OpEntry* table);

// Derives from table what Dasm8039 looks up per first byte; InitDasm8039 does
// this for the built-in table. Bytes the index does not cover take the plain
// lookup through table, which must outlive its use.
void BuildIndex(std::span<const OpEntry> table);

// Disassembles the instruction at pc with the given table, the plain way:
// every entry tested, the parse string walked, the format expanded.
unsigned DisassembleWith(std::span<const OpEntry> table, char* buffer,
                         std::int32_t pc);
