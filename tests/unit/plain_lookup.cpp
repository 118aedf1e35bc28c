#include "plain_lookup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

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

// The list's notation, restated: 0 and 1 are fixed bits, these letters
// are a field's bits, a space is layout.
bool IsFieldBit(char c) {
  return c == 'a' || c == 'b' || c == 'd' || c == 'p' || c == 'r';
}

struct Match {
  bool matches;
  bool twoByte;
};

// Whether op has the fixed bits of the parse string's first eight bit
// characters, and whether anything but blanks follows them.
Match MatchFirstByte(const char* parseString, unsigned op) {
  Match match{true, false};
  int bit = 7;
  const char* cursor = parseString;
  for (; *cursor != '\0' && bit >= 0; ++cursor) {
    if (*cursor == ' ') continue;
    const unsigned want = (op >> bit) & 1u;
    if ((*cursor == '0' && want != 0) || (*cursor == '1' && want != 1))
      match.matches = false;
    --bit;
  }
  for (; *cursor != '\0'; ++cursor)
    if (std::isspace(static_cast<unsigned char>(*cursor)) == 0)
      match.twoByte = true;
  return match;
}

// Each field's value by its letter, gathered bit by bit from the top bit
// of word down in the order that the parse string spells them.
struct PlainFields {
  int value[26];
  int& operator[](char letter) { return value[letter - 'a']; }
};

PlainFields GatherFields(const char* parseString, unsigned word, int topBit) {
  PlainFields fields{};
  int bit = topBit;
  for (const char* cursor = parseString; bit >= 0; ++cursor) {
    if (*cursor == '\0') PrematureEnd(word, bit);
    if (*cursor == '0' || *cursor == '1') {
      --bit;
    } else if (IsFieldBit(*cursor)) {
      fields[*cursor] = fields[*cursor] * 2 + int((word >> bit) & 1u);
      --bit;
    }
  }
  return fields;
}

// The format with each escape replaced as the notation spells it.
void Expand(const char* format, PlainFields fields, std::size_t pc,
            char* buffer) {
  char* out = buffer;
  char* const end = buffer + PlainLineSize;
  const auto put = [&](int written) { out += written; };
  for (const char* cursor = format; *cursor != '\0'; ++cursor) {
    const std::size_t room = static_cast<std::size_t>(end - out);
    if (*cursor != '%') {
      put(std::snprintf(out, room, "%c", *cursor));
      continue;
    }
    switch (*++cursor) {
      case 'A':
        put(std::snprintf(out, room, "$%04X", fields['a']));
        break;
      case 'J':
        // A jump stays in the page of its first byte.
        put(std::snprintf(out, room, "$%04X",
                          int(pc & 0xF00) | fields['a']));
        break;
      case 'B':
        put(std::snprintf(out, room, "%d", fields['b']));
        break;
      case 'D':
        put(std::snprintf(out, room, "%d", fields['d']));
        break;
      case 'X':
        put(std::snprintf(out, room, "%X", fields['d']));
        break;
      case 'R':
        put(std::snprintf(out, room, "r%d", fields['r']));
        break;
      case 'P':
        put(std::snprintf(out, room, "p%d", fields['p'] + 4));
        break;
      default:
        IllegalEscape(format);
    }
  }
  *out = '\0';
}

// The byte after pc: where the bytes hold it, else at pc + 1 modulo 64 KiB,
// else 0.
unsigned NextByte(const std::uint8_t* bytes, std::size_t size,
                  std::size_t pc) {
  if (pc + 1 < size) return bytes[pc + 1];
  if (((pc + 1) & 0xFFFF) < size) return bytes[(pc + 1) & 0xFFFF];
  return 0;
}

}  // namespace

unsigned DisassembleWith(std::span<const OpDef> defs,
                         const std::uint8_t* bytes, std::size_t size,
                         std::size_t pc, char* buffer) {
  const unsigned op = bytes[pc];
  std::size_t count = 0;
  while (count < defs.size() && defs[count].parseString != nullptr) ++count;
  const OpDef* match = nullptr;
  bool twoByte = false;
  // Every entry is tested, so that each byte matching two is reported.
  for (std::size_t i = 0; i < count; ++i) {
    const Match m = MatchFirstByte(defs[i].parseString, op);
    if (!m.matches) continue;
    if (match != nullptr)
      std::fprintf(stderr, "Error: opcode %02X matches %d (%s) and %d (%s)\n",
                   op, int(i), defs[i].format, int(match - defs.data()),
                   match->format);
    match = &defs[i];
    twoByte = m.twoByte;
  }
  if (match == nullptr) {
    std::snprintf(buffer, PlainLineSize, ".db   0x%2.2x", op);
    return 1;
  }
  const unsigned word = twoByte ? op << 8 | NextByte(bytes, size, pc) : op;
  Expand(match->format, GatherFields(match->parseString, word, twoByte ? 15 : 7),
         pc, buffer);
  return twoByte ? 2 : 1;
}

}  // namespace quolvert::detail
