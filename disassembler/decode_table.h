#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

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
