#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "api/build_table.h"
#include "print/listing.h"
#include "isa/notation.h"

// One instruction as the list defines it, the plain way: every entry
// tested, the parse string walked, the format expanded. The tests hold the
// printer and the rendered lines to it.

namespace quolvert::detail {

// Appends what escape prints for value and returns the end; %J's value
// already holds its page, %P's does not yet hold its 4.
char* PlainOperand(char* out, char escape, unsigned value);

// Expands format with fields into buffer as NUL-terminated text, with the
// page of pc for %J. An illegal escape prints its message on standard output
// and ends the process with status 1.
void ExpandFormat(const char* format, const Fields& fields, std::size_t pc,
                  char* buffer);

// The line for a byte that begins no instruction.
void WriteDb(char* buffer, std::uint8_t op);

// Disassembles the instruction at pc of the size bytes with the given
// table into buffer and returns its length: each byte matching two entries
// is reported on standard error, and a faulty entry prints its message on
// standard output and ends the process with status 1.
unsigned DisassembleWith(std::span<const OpEntry> table,
                         const std::uint8_t* bytes, std::size_t size,
                         std::size_t pc, char* buffer);

}  // namespace quolvert::detail
