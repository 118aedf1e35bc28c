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

namespace {

// The directive's line at line, which has room for DirectiveLineMax, and
// its end.
char* LineOf(const Item& item, char* line) {
  switch (item.letter) {
    case 'c':
      return WriteEntry(line, item.first);
    case 'l':
      return WriteLabel(line, item.first, item.text);
    case 's':
    case 'r':
    case 'x':
    case 'y':
      return WriteSymbol(line, item.letter, item.first, item.text);
    case 'm':
      return WriteBank(line, item.text == "1" ? 1 : 0, item.first);
    case '#':
    case '!':
      return WriteComment(line, item.letter == '!', item.first, item.text);
    default:
      return RangeLine(line, item.letter, item.first, item.last);
  }
}

// Writes the lines of the items that next gives, from cursor on, as many
// whole ones as fit: next(index, item) is false past the last, and
// returns QUOLVERT_E_ code where the item at index can be written not.
template <typename Next>
std::ptrdiff_t WriteLines(Next next, std::size_t& cursor, char* text,
                          std::size_t size) {
  std::size_t written = 0;
  for (Item item;; ++cursor) {
    const int got = next(cursor, item);
    if (got == 0) break;
    if (got < 0)
      return written == 0 ? got : static_cast<std::ptrdiff_t>(written);
    char line[DirectiveLineMax];
    const auto length = static_cast<std::size_t>(LineOf(item, line) - line);
    if (length > size - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    std::memcpy(text + written, line, length);
    written += length;
  }
  return static_cast<std::ptrdiff_t>(written);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether text holds no control character but tabs.
bool IsText(std::string_view text) {
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == 0x7F)
      return false;
  return true;
}

// Whether the record has the fields of its letter, as the parser reads
// them back.
bool HasItsFields(const quolvert_directive& d, std::string_view text) {
  switch (d.letter) {
    case 'c':
      return d.last == d.first && text.empty();
    case 'b':
    case 't':
    case 'w':
    case 'a':
    case 'i':
      return d.last >= d.first && text.empty();
    case 'm':
      return d.last == d.first && (text == "0" || text == "1");
    case 'l':
    case 's':
    case 'r':
    case 'x':
    case 'y':
      return d.last == d.first;
    case '#':
    case '!':
      return d.last == d.first;
    default:
      return false;
  }
}

// The record as an item that writes a line the parser reads back as the
// record, and 1; or the QUOLVERT_E_ code of the fault that stops it: a
// text the parser refuses, or fields of no such line. A comment's
// trailing blanks go, as the parser drops them.
int ItemOf(const quolvert_directive& d, Item& item) {
  if (d.length > QUOLVERT_CONTROL_TEXT_MAX) return QUOLVERT_E_CONTROL_TEXT;
  std::string_view text(d.text, d.length);
  if (text.find('\0') != std::string_view::npos) return QUOLVERT_E_CONTROL;
  if (!IsText(text)) return QUOLVERT_E_CONTROL_TEXT;
  const bool comment = d.letter == '#' || d.letter == '!';
  if (!comment && text.size() > LabelNameMax) return QUOLVERT_E_CONTROL_TEXT;
  while (comment && !text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  if (!HasItsFields(d, text)) return QUOLVERT_E_CONTROL;
  item = {d.letter, d.first, d.last, text};
  return 1;
}

}  // namespace

std::ptrdiff_t Write(const quolvert_control& control, std::size_t& cursor,
                     char* text, std::size_t size) {
  return WriteLines(
      [&](std::size_t index, Item& item) {
        return ItemAt(control, index, item) ? 1 : 0;
      },
      cursor, text, size);
}

std::ptrdiff_t Write(const quolvert_directive* directives, std::size_t count,
                     std::size_t& cursor, char* text, std::size_t size) {
  return WriteLines(
      [&](std::size_t index, Item& item) {
        if (index >= count) return 0;
        return ItemOf(directives[index], item);
      },
      cursor, text, size);
}

}  // namespace quolvert::detail::control
