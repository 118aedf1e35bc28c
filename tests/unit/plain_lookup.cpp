/*
 * Decodes one instruction by testing its first byte against the whole table, then turning the
 * matching entry's format into text. DisassembleWith drives the steps: the match sets the length,
 * CollectFields fills the fields from the opcode word, and ExpandFormat prints them through
 * PlainOperand. The fields must be complete before the format is expanded, since expansion only
 * reads them.
 */
#include "plain_lookup.h"

#include <cstdio>
#include <cstdlib>

#include "print/hex_text.h"

namespace quolvert::detail {

namespace {

[[noreturn]] void PrematureEnd(unsigned word, int bit) {
  std::printf("premature end of parse string, opcode %x, bit = %d\n", word,
              bit);
  std::exit(1);
}

[[noreturn]] void IllegalEscape(const char* format) {
  std::printf("illegal escape character in format '%s'\n", format);
  std::exit(1);
}

}  // namespace

// Fields are never negative and hold at most 16 bits, so the digits are
// those that "$%04X", "%X", "%d", "r%d" and "p%d" print.
char* PlainOperand(char* out, char escape, unsigned value) {
  switch (escape) {
    case 'A':
    case 'J':
      *out++ = '$';
      return AppendHex(out, value, 4);
    case 'X':
      return AppendHex(out, value, 1);
    case 'R':
      *out++ = 'r';
      return AppendDecimal(out, value);
    case 'P':
      *out++ = 'p';
      // The field holds the port less 4, so a field of 2 prints p6.
      return AppendDecimal(out, value + 4);
    default:
      return AppendDecimal(out, value);
  }
}

void ExpandFormat(const char* format, const Fields& fields, std::size_t pc,
                  char* buffer) {
  char* out = buffer;
  for (const char* cursor = format; *cursor != '\0'; ++cursor) {
    if (*cursor != '%') {
      *out++ = *cursor;
      continue;
    }
    // A format ending in % yields the NUL here, which must count as illegal: the loop's next step
    // would otherwise pass the terminator.
    const char escape = *++cursor;
    const std::int32_t* field = FieldOf(fields, FieldOfEscape(escape));
    if (field == nullptr) IllegalEscape(format);
    // A jump stays in the page of its first byte.
    const unsigned value = escape == 'J'
                               ? (unsigned(pc) & 0xF00) | unsigned(*field)
                               : unsigned(*field);
    // For %J at pc 0x7C1 with a field of 0x20, value is 0x700 | 0x20, printed as $0720.
    out = PlainOperand(out, escape, value);
  }
  *out = '\0';
}

void WriteDb(char* buffer, std::uint8_t op) {
  std::sprintf(buffer, ".db   0x%2.2x", op);
}

unsigned DisassembleWith(std::span<const OpEntry> table,
                         const std::uint8_t* bytes, std::size_t size,
                         std::size_t pc, char* buffer) {
  const std::uint8_t op = bytes[pc];
  const OpEntry* match = nullptr;
  // Every entry is tested, so that each byte matching two is reported.
  for (const OpEntry& entry : table) {
    if ((op & entry.mask) != entry.value) continue;
    if (match != nullptr)
      std::fprintf(stderr, "Error: opcode %02X matches %d (%s) and %d (%s)\n",
                   op, int(&entry - table.data()), entry.format,
                   int(match - table.data()), match->format);
    // Overwriting an earlier match makes the last one win.
    match = &entry;
  }
  if (match == nullptr) {
    WriteDb(buffer, op);
    return 1;
  }
  unsigned word = op;
  int topBit = 7;
  unsigned length = 1;
  if (match->twoByte != 0) {
    // The first byte becomes the high half: 0xEA, 0x5F gives 0xEA5F, walked from bit 15.
    word = word * 256 + SecondByte(bytes, size, pc);
    topBit = 15;
    length = 2;
  }
  Fields fields;
  if (const int bit = CollectFields(match->parseString, word, topBit, fields);
      bit != -1)
    PrematureEnd(word, bit);
  ExpandFormat(match->format, fields, pc, buffer);
  return length;
}

}  // namespace quolvert::detail
