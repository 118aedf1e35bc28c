#include "dasm8039.h"

#include <cstdio>
#include <cstdlib>

#include "decode_table.h"

const std::uint8_t* codebuf = nullptr;
std::uint32_t codelen = 0;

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

[[noreturn]] void PrematureEnd(unsigned word, int bit) {
  std::printf("premature end of parse string, opcode %x, bit = %d\n", word,
              bit);
  std::exit(1);
}

[[noreturn]] void IllegalEscape(const char* format) {
  std::printf("illegal escape character in format '%s'\n", format);
  std::exit(1);
}

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

constexpr bool IsFieldLetter(char c) {
  return c == 'a' || c == 'b' || c == 'd' || c == 'p' || c == 'r';
}

constexpr bool IsEscape(char c) {
  return c == 'A' || c == 'J' || c == 'B' || c == 'D' || c == 'X' ||
         c == 'R' || c == 'P';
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
    if (c == '1') entry.value = static_cast<std::uint8_t>(entry.value | 1u << bit);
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

struct Fields {
  std::int32_t a, b, d, p, r;
};

// Walks the parse string over word, from topBit down, gathering each field's
// bits in the order they stand in the string.
constexpr Fields CollectFields(const char* parseString, unsigned word,
                               int topBit) {
  Fields fields{};
  int bit = topBit;
  for (const char* cursor = parseString; bit >= 0; ++cursor) {
    std::int32_t* field = nullptr;
    switch (*cursor) {
      case '\0': PrematureEnd(word, bit);
      case '0':
      case '1': --bit; continue;
      case 'a': field = &fields.a; break;
      case 'b': field = &fields.b; break;
      case 'd': field = &fields.d; break;
      case 'p': field = &fields.p; break;
      case 'r': field = &fields.r; break;
      default: continue;
    }
    *field = *field * 2 + static_cast<std::int32_t>((word >> bit) & 1u);
    --bit;
  }
  return fields;
}

void ExpandFormat(const char* format, const Fields& fields, std::int32_t pc,
                  char* buffer) {
  char* out = buffer;
  *out = '\0';
  for (const char* cursor = format; *cursor != '\0'; ++cursor) {
    if (*cursor != '%') {
      *out++ = *cursor;
      *out = '\0';
      continue;
    }
    ++cursor;
    switch (*cursor) {
      case 'A': out += std::sprintf(out, "$%04X", unsigned(fields.a)); break;
      case 'J':
        out += std::sprintf(out, "$%04X", unsigned((pc & 0xF00) | fields.a));
        break;
      case 'B': out += std::sprintf(out, "%d", fields.b); break;
      case 'D': out += std::sprintf(out, "%d", fields.d); break;
      case 'X': out += std::sprintf(out, "%X", unsigned(fields.d)); break;
      case 'R': out += std::sprintf(out, "r%d", fields.r); break;
      case 'P': out += std::sprintf(out, "p%d", fields.p + 4); break;
      default: IllegalEscape(format);
    }
  }
}

// The byte after pc, where it was loaded; the operand position wraps at
// 64 KiB only when the unwrapped one lies past the loaded bytes.
std::uint8_t SecondByte(std::int32_t pc) {
  std::uint32_t next = static_cast<std::uint32_t>(pc) + 1;
  if (next < codelen) return codebuf[next];
  next &= 0xFFFF;
  if (next < codelen) return codebuf[next];
  return 0;
}

// The built-in list is checked in full at compile time, so the program can
// never reach the fatal paths below with it.
constexpr bool FormatIsValid(const char* format) {
  for (const char* cursor = format; *cursor != '\0'; ++cursor)
    if (*cursor == '%' && !IsEscape(*++cursor)) return false;
  return true;
}

constexpr bool BuiltInListIsSound() {
  for (const OpDef& def : OpDefs) {
    if (def.parseString == nullptr) continue;
    const OpEntry entry = CompileEntry(def);
    (void)CollectFields(def.parseString, 0, entry.twoByte != 0 ? 15 : 7);
    if (!FormatIsValid(def.format)) return false;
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
  BuildTable(OpDefs, Op);
  OpInizialized = 1;
}

unsigned DisassembleWith(std::span<const OpEntry> table, char* buffer,
                         std::int32_t pc) {
  // Positions from 2 GiB up are negative as signed numbers.
  const std::uint8_t op = codebuf[static_cast<std::uint32_t>(pc)];
  const OpEntry* match = nullptr;
  // Every entry is tested, so that each byte matching two is reported.
  for (const OpEntry& entry : table) {
    if ((op & entry.mask) != entry.value) continue;
    if (match != nullptr)
      std::fprintf(stderr, "Error: opcode %02X matches %d (%s) and %d (%s)\n",
                   op, int(&entry - table.data()), entry.format,
                   int(match - table.data()), match->format);
    match = &entry;
  }
  if (match == nullptr) {
    std::sprintf(buffer, ".db   0x%2.2x", op);
    return 1;
  }
  unsigned word = op;
  int topBit = 7;
  unsigned length = 1;
  if (match->twoByte != 0) {
    word = word * 256 + SecondByte(pc);
    topBit = 15;
    length = 2;
  }
  ExpandFormat(match->format, CollectFields(match->parseString, word, topBit),
               pc, buffer);
  return length;
}

unsigned Dasm8039(char* buffer, std::int32_t pc) {
  if (OpInizialized == 0) InitDasm8039();
  return DisassembleWith(Op, buffer, pc);
}
