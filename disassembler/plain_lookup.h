#pragma once

#include <quolvert/dasm8039.h>

#include <cstdint>
#include <span>

#include "decode_table.h"
#include "operands.h"

inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The byte after pc, where it was loaded; the operand position wraps at
// 64 KiB only when the unwrapped one lies past the loaded bytes, and a byte
// loaded at neither reads as 0.
inline std::uint8_t SecondByte(std::uint32_t pc) {
  std::uint32_t next = pc + 1;
  if (next < codelen) return codebuf[next];
  next &= 0xFFFF;
  if (next < codelen) return codebuf[next];
  return 0;
}

// Appends what escape prints for value and returns the end; %J's value
// already holds its page, %P's does not yet hold its 4.
char* AppendOperand(char* out, char escape, unsigned value);

// Expands format with fields into buffer as NUL-terminated text, with the
// page of pc for %J. An illegal escape prints its message on standard output
// and ends the process with status 1.
void ExpandFormat(const char* format, const Fields& fields, std::uint32_t pc,
                  char* buffer);

// The line for a byte that begins no instruction.
void WriteDb(char* buffer, std::uint8_t op);

// Disassembles the instruction at pc with the given table, the plain way:
// every entry tested, each byte matching two reported on standard error, the
// parse string walked and the format expanded.
unsigned DisassembleWith(std::span<const OpEntry> table, char* buffer,
                         std::int32_t pc);
