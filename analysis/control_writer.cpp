#include "control_writer.h"

#include <cstring>

#include "print/hex_text.h"

namespace quolvert::detail::control {

namespace {

char* Directive(char* out, char letter, unsigned address) {
  *out++ = letter;
  *out++ = ' ';
  return AppendHex(out, address, 4);
}

char* Put(char* out, std::string_view s) {
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

char* RangeLine(char* out, char letter, unsigned first, unsigned last) {
  out = Directive(out, letter, first);
  *out++ = '-';
  out = AppendHex(out, last, 4);
  *out++ = '\n';
  return out;
}

}  // namespace

char* WriteEntry(char* out, unsigned address) {
  out = Directive(out, 'c', address);
  *out++ = '\n';
  return out;
}

char* WriteCode(char* out, unsigned first, unsigned last) {
  return RangeLine(out, 'c', first, last);
}

char* WriteRange(char* out, const Range& range) {
  return RangeLine(out, FormatLetters[static_cast<int>(range.format)],
                   range.first, range.last);
}

char* WriteLabel(char* out, unsigned address, std::string_view name) {
  out = Directive(out, 'l', address);
  *out++ = ' ';
  out = Put(out, name);
  *out++ = '\n';
  return out;
}

char* WriteSymbol(char* out, char letter, unsigned value,
                  std::string_view name) {
  out = Directive(out, letter, value);
  *out++ = ' ';
  out = Put(out, name);
  *out++ = '\n';
  return out;
}

char* WriteBank(char* out, unsigned bank, unsigned address) {
  *out++ = 'm';
  *out++ = ' ';
  *out++ = static_cast<char>('0' + bank);
  *out++ = ' ';
  out = AppendHex(out, address, 4);
  *out++ = '\n';
  return out;
}

char* WriteComment(char* out, bool atEnd, unsigned address,
                   std::string_view text) {
  out = Directive(out, atEnd ? '!' : '#', address);
  // The parser takes the one blank after the address as no part of the
  // text, so that a text that starts with blanks keeps them.
  if (!text.empty()) {
    *out++ = ' ';
    out = Put(out, text);
  }
  *out++ = '\n';
  return out;
}

std::ptrdiff_t Write(const quolvert_control& control, std::size_t& cursor,
                     char* text, std::size_t size) {
  std::size_t written = 0;
  for (Item item; ItemAt(control, cursor, item); ++cursor) {
    char line[DirectiveLineMax];
    char* end = line;
    switch (item.letter) {
      case 'c':
        end = WriteEntry(line, item.first);
        break;
      case 'l':
        end = WriteLabel(line, item.first, item.text);
        break;
      case 's':
      case 'r':
      case 'x':
      case 'y':
        end = WriteSymbol(line, item.letter, item.first, item.text);
        break;
      case 'm':
        end = WriteBank(line, item.text == "1" ? 1 : 0, item.first);
        break;
      case '#':
      case '!':
        end = WriteComment(line, item.letter == '!', item.first, item.text);
        break;
      default:
        end = RangeLine(line, item.letter, item.first, item.last);
        break;
    }
    const auto length = static_cast<std::size_t>(end - line);
    if (length > size - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    std::memcpy(text + written, line, length);
    written += length;
  }
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace quolvert::detail::control
