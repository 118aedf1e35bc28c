#include <quolvert/dasm8039.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  return c == 'A' || c == 'J' || c == 'B' || c == 'D' || c == 'X' || c == 'R' ||
         c == 'P';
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

struct Fields {
  std::int32_t a, b, d, p, r;
};

constexpr std::int32_t* FieldOf(Fields& fields, char letter) {
  switch (letter) {
    case 'a':
      return &fields.a;
    case 'b':
      return &fields.b;
    case 'd':
      return &fields.d;
    case 'p':
      return &fields.p;
    case 'r':
      return &fields.r;
    default:
      return nullptr;
  }
}

// Walks the parse string over word, from topBit down, gathering each field's
// bits in the order they stand in the string. Returns the bit position at
// which the string ran out, or -1 when it held every bit.
constexpr int CollectFields(const char* parseString, unsigned word, int topBit,
                            Fields& fields) {
  fields = {};
  int bit = topBit;
  for (const char* cursor = parseString; bit >= 0; ++cursor) {
    if (*cursor == '\0') return bit;
    if (*cursor == '0' || *cursor == '1') {
      --bit;
    } else if (std::int32_t* field = FieldOf(fields, *cursor)) {
      *field = *field * 2 + static_cast<std::int32_t>((word >> bit) & 1u);
      --bit;
    }
  }
  return -1;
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
      case 'A':
        out += std::sprintf(out, "$%04X", unsigned(fields.a));
        break;
      case 'J':
        out += std::sprintf(out, "$%04X", unsigned((pc & 0xF00) | fields.a));
        break;
      case 'B':
        out += std::sprintf(out, "%d", fields.b);
        break;
      case 'D':
        out += std::sprintf(out, "%d", fields.d);
        break;
      case 'X':
        out += std::sprintf(out, "%X", unsigned(fields.d));
        break;
      case 'R':
        out += std::sprintf(out, "r%d", fields.r);
        break;
      case 'P':
        out += std::sprintf(out, "p%d", fields.p + 4);
        break;
      default:
        IllegalEscape(format);
    }
  }
}

// The line for a byte that begins no instruction.
void WriteDb(char* buffer, std::uint8_t op) {
  std::sprintf(buffer, ".db   0x%2.2x", op);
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
    Fields fields;
    if (CollectFields(def.parseString, 0, entry.twoByte != 0 ? 15 : 7,
                      fields) != -1 ||
        !FormatIsValid(def.format))
      return false;
  }
  return true;
}
static_assert(BuiltInListIsSound());

// What Dasm8039 prints for one first byte, derived from the table when it is
// built: the text that is the same for every instruction with that byte, and
// at most one operand at its end (the hole) that varies with the second byte
// or the page.
enum class Hole : std::uint8_t { None, Address, Hex, Decimal };

struct Line {
  // The line for second byte 0 at page 0, NUL-terminated and padded; copied
  // whole, which is why the caller's buffer must hold at least this much.
  char text[LineCopySize];
  std::uint8_t length;
  // Bytes matching two entries, faulty entries and shapes not covered below
  // take the plain lookup, which reports them as they arise.
  bool plain;
  // The hole's value is base, OR the second byte masked with secondMask,
  // plus addend; a jump's page comes in through pageDeltas.
  Hole hole;
  std::uint8_t holeAt;
  std::uint8_t addend;
  std::uint16_t base;
  std::uint8_t secondMask;
  // Where the lines for each second byte start: text itself when the second
  // byte does not show, else the first byte's row of Variants.
  const char* variants;
  // Lines are rendered for page 0; XOR with the words for a page turns a
  // jump's page digit into that page's. Every other line has all zeros.
  const std::uint64_t (*pageDeltas)[2];
  // The variants are rendered the first time the first byte is met, so that
  // an input pays only for the bytes it holds.
  bool variantsReady;
};

Line Lines[256];
char Variants[256][256][LineCopySize];
std::uint64_t PageDeltas[256][16][2];
constexpr std::uint64_t NoPageDeltas[16][2] = {};
std::span<const OpEntry> IndexedTable;

// Fields hold at most 16 bits, so "$FFFF", "FFFF" or "65539".
constexpr std::size_t HoleWidth(Hole hole) { return hole == Hole::Hex ? 4 : 5; }

// The letter that all eight bits of the second byte belong to, or 0.
char SecondByteField(const char* parseString) {
  char letter = 0;
  int bits = 0;
  for (const char* cursor = parseString; *cursor != '\0' && bits < 16;
       ++cursor) {
    const bool fixed = *cursor == '0' || *cursor == '1';
    if (!fixed && !IsFieldLetter(*cursor)) continue;
    if (bits++ < 8) continue;
    if (fixed || (letter != 0 && letter != *cursor)) return 0;
    letter = *cursor;
  }
  return bits == 16 ? letter : 0;
}

char FieldLetterOf(char escape) {
  switch (escape) {
    case 'A':
    case 'J':
      return 'a';
    case 'B':
      return 'b';
    case 'D':
    case 'X':
      return 'd';
    case 'P':
      return 'p';
    default:
      return 'r';
  }
}

constexpr char Digits[] = "0123456789ABCDEF";

char* AppendHole(char* out, Hole hole, unsigned value) {
  int shift = 12;
  switch (hole) {
    case Hole::Address:
      *out++ = '$';
      break;
    case Hole::Hex:
      while (shift > 0 && (value >> shift) == 0) shift -= 4;
      break;
    default: {
      char digits[8];
      int count = 0;
      do {
        digits[count++] = Digits[value % 10];
        value /= 10;
      } while (value != 0);
      while (count > 0) *out++ = digits[--count];
      return out;
    }
  }
  for (; shift >= 0; shift -= 4) *out++ = Digits[(value >> shift) & 0xF];
  return out;
}

void FillHole(const Line& line, std::uint8_t second, char* text) {
  std::memset(text + line.holeAt, 0, LineCopySize - line.holeAt);
  const unsigned value = (line.base | (second & line.secondMask)) + line.addend;
  AppendHole(text + line.holeAt, line.hole, value);
}

// Fills line for an instruction with the given first byte; false where the
// shape needs the plain lookup.
bool DeriveLine(const OpEntry& entry, std::uint8_t op, Line& line) {
  line.length = entry.twoByte != 0 ? 2 : 1;
  const char varying =
      entry.twoByte != 0 ? SecondByteField(entry.parseString) : 0;
  if (entry.twoByte != 0 && varying == 0) return false;
  Fields fields;
  const unsigned word = line.length == 2 ? op * 256u : op;
  if (CollectFields(entry.parseString, word, line.length * 8 - 1, fields) !=
          -1 ||
      !FormatIsValid(entry.format))
    return false;

  // The hole is the last escape; any escape before it must be fixed.
  const char* holeAt = nullptr;
  for (const char* cursor = entry.format; *cursor != '\0'; ++cursor) {
    if (*cursor != '%') continue;
    ++cursor;
    if (holeAt != nullptr) return false;
    if (*cursor == 'J' || FieldLetterOf(*cursor) == varying)
      holeAt = cursor - 1;
  }
  if (holeAt != nullptr && holeAt[2] != '\0') return false;

  const std::size_t fixedLength = holeAt != nullptr
                                      ? std::size_t(holeAt - entry.format)
                                      : std::strlen(entry.format);
  char fixed[sizeof line.text];
  if (fixedLength >= sizeof fixed) return false;
  std::memcpy(fixed, entry.format, fixedLength);
  fixed[fixedLength] = '\0';
  // Each two-character escape in the fixed part prints at most six.
  char text[3 * sizeof line.text];
  ExpandFormat(fixed, fields, 0, text);
  std::size_t textLength = std::strlen(text);
  if (holeAt != nullptr) {
    const char escape = holeAt[1];
    if (escape == 'R' || escape == 'P')
      text[textLength++] = escape == 'R' ? 'r' : 'p';
    line.hole = escape == 'A' || escape == 'J' ? Hole::Address
                : escape == 'X'                ? Hole::Hex
                                               : Hole::Decimal;
    line.secondMask = FieldLetterOf(escape) == varying ? 0xFF : 0;
    line.base =
        static_cast<std::uint16_t>(*FieldOf(fields, FieldLetterOf(escape)));
    if (escape == 'J') {
      // "$" and the digit of bits 12-15 stand before the page digit.
      const std::size_t digitAt = textLength + 2;
      const unsigned bits = line.base >> 8 & 0xF;
      for (unsigned page = 0; page < 16; ++page) {
        char delta[sizeof PageDeltas[op][page]] = {};
        delta[digitAt] = static_cast<char>(Digits[bits | page] ^ Digits[bits]);
        std::memcpy(PageDeltas[op][page], delta, sizeof delta);
      }
      line.pageDeltas = PageDeltas[op];
    }
    line.addend = escape == 'P' ? 4 : 0;
  }
  if (textLength + HoleWidth(line.hole) >= sizeof line.text) return false;
  std::memcpy(line.text, text, textLength);
  line.holeAt = static_cast<std::uint8_t>(textLength);
  if (line.hole != Hole::None) FillHole(line, 0, line.text);
  return true;
}

void RenderVariants(std::uint8_t op) {
  Line& line = Lines[op];
  for (unsigned second = 0; second < 256; ++second) {
    std::memcpy(Variants[op][second], line.text, line.holeAt);
    FillHole(line, std::uint8_t(second), Variants[op][second]);
  }
  line.variantsReady = true;
}

}  // namespace

std::size_t BuildTable(const OpDef* defs, OpEntry* table) {
  std::size_t count = 0;
  for (; defs[count].parseString != nullptr; ++count)
    table[count] = CompileEntry(defs[count]);
  return count;
}

void BuildIndex(std::span<const OpEntry> table) {
  IndexedTable = table;
  for (unsigned op = 0; op < 256; ++op) {
    Line& line = Lines[op];
    line = {};
    line.pageDeltas = NoPageDeltas;
    const OpEntry* match = nullptr;
    int matches = 0;
    for (const OpEntry& entry : table)
      if ((op & entry.mask) == entry.value) match = &entry, ++matches;
    if (matches == 0) {
      line.length = 1;
      WriteDb(line.text, std::uint8_t(op));
    } else {
      line.plain = matches > 1 || !DeriveLine(*match, std::uint8_t(op), line);
    }
    // Only a line whose second byte shows has variants to render.
    line.variantsReady = line.secondMask == 0;
    line.variants = line.variantsReady ? line.text : Variants[op][0];
  }
}

void InitDasm8039() {
  BuildIndex(std::span(Op, BuildTable(OpDefs, Op)));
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
    WriteDb(buffer, op);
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
  Fields fields;
  if (const int bit = CollectFields(match->parseString, word, topBit, fields);
      bit != -1)
    PrematureEnd(word, bit);
  ExpandFormat(match->format, fields, pc, buffer);
  return length;
}

unsigned Dasm8039(char* buffer, std::int32_t pc) {
  if (OpInizialized == 0) InitDasm8039();
  const std::uint32_t at = static_cast<std::uint32_t>(pc);
  const std::uint8_t op = codebuf[at];
  const Line& line = Lines[op];
  if (line.plain) return DisassembleWith(IndexedTable, buffer, pc);
  const unsigned second = SecondByte(pc) & line.secondMask;
  if (!line.variantsReady) RenderVariants(op);
  // The page digit goes in by arithmetic, not by a branch and a second
  // store: random input would mispredict the one, and the caller's read of
  // the line would stall on the other.
  const std::uint64_t* delta = line.pageDeltas[at >> 8 & 0xF];
  std::uint64_t words[2];
  static_assert(sizeof words == LineCopySize);
  std::memcpy(words, line.variants + second * LineCopySize, sizeof words);
  words[0] ^= delta[0];
  words[1] ^= delta[1];
  std::memcpy(buffer, words, sizeof words);
  return line.length;
}
