#include "decode_table.h"

#include <quolvert/dasm8039.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "operands.h"
#include "rendered_lines.h"

OpEntry Op[OpCount];
int OpInizialized = 0;

namespace {

[[noreturn]] void InvalidEncoding(const OpDef& def) {
  std::printf("Invalid instruction encoding '%s %s'\n", def.parseString,
              def.format);
  std::exit(1);
}

[[noreturn]] void NotEnoughBits(const OpDef& def, int bit) {
  std::printf("not enough bits in encoding '%s %s' %d\n", def.parseString,
              def.format, bit);
  std::exit(1);
}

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

// The built-in list is checked in full when the program is built: no entry
// can reach a fatal message, and no first byte matches two entries, so the
// program never prints a table error or a duplicate-match diagnostic.
constexpr bool BuiltInListIsSound() {
  OpEntry table[OpCount] = {};
  for (std::size_t i = 0; i < OpCount; ++i) {
    table[i] = CompileEntry(OpDefs[i]);
    Fields fields;
    if (CollectFields(table[i].parseString, 0, table[i].twoByte != 0 ? 15 : 7,
                      fields) != -1 ||
        !FormatIsValid(table[i].format))
      return false;
  }
  for (unsigned op = 0; op < 256; ++op) {
    int matches = 0;
    for (const OpEntry& entry : table)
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

void InitDasm8039() {
  RenderLines(std::span(Op, BuildTable(OpDefs, Op)));
  OpInizialized = 1;
}
