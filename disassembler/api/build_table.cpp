/*
 * Compiles a list of instruction definitions into decode table entries, and holds the two fatal
 * messages for faulty encodings.
 */
#include "build_table.h"

#include <cstdio>
#include <cstdlib>

namespace quolvert::detail {

void InvalidEncoding(const OpDef& def) {
  std::printf("Invalid instruction encoding '%s %s'\n", def.parseString,
              def.format);
  std::exit(1);
}

void NotEnoughBits(const OpDef& def, int bit) {
  std::printf("not enough bits in encoding '%s %s' %d\n", def.parseString,
              def.format, bit);
  std::exit(1);
}

std::size_t BuildTable(const OpDef* defs, OpEntry* table) {
  std::size_t count = 0;
  // The entry with a null parseString is neither compiled nor counted; table needs room for all
  // those before it.
  for (; defs[count].parseString != nullptr; ++count)
    table[count] = CompileEntry(defs[count]);
  return count;
}

}  // namespace quolvert::detail
