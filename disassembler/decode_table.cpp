#include "decode_table.h"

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

namespace {

// The built-in list is checked in full when the library is built: no entry
// can reach a fatal message, and no first byte matches two entries, so
// nothing built on it ever prints a table error or a duplicate-match
// diagnostic.
constexpr bool BuiltInListIsSound() {
  for (const OpEntry& entry : BuiltInTable) {
    Fields fields;
    if (CollectFields(entry.parseString, 0, entry.twoByte != 0 ? 15 : 7,
                      fields) != -1 ||
        !FormatIsValid(entry.format))
      return false;
  }
  for (unsigned op = 0; op < 256; ++op) {
    int matches = 0;
    for (const OpEntry& entry : BuiltInTable)
      matches += (op & entry.mask) == entry.value;
    if (matches > 1) return false;
  }
  return true;
}
static_assert(BuiltInListIsSound());

}  // namespace

std::size_t BuildTable(const OpDef* defs, OpEntry* table) {
  std::size_t count = 0;
  for (; defs[count].parseString != nullptr; ++count)
    table[count] = CompileEntry(defs[count]);
  return count;
}

}  // namespace quolvert::detail
