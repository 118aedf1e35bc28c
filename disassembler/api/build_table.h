#pragma once

#include <cstddef>

#include "isa/decode_table.h"
#include "isa/program_list.h"

// The one-instruction interface's decode table, built at run time from a
// list, as its callers and the tests that pass faulty lists expect.

namespace quolvert::detail {

// Compiles defs, up to its end marker, into table; returns the number of
// entries. A faulty entry prints its message on standard output and ends
// the process with status 1.
std::size_t BuildTable(const OpDef* defs, OpEntry* table);

// The table that InitDasm8039 builds.
extern OpEntry Op[OpCount];

}  // namespace quolvert::detail
