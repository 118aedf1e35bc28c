#include "control_writer.h"

#include <algorithm>

#include "print/characters.h"
#include "print/whole_lines.h"

namespace quolvert::detail::control {

namespace {

void Directive(TextWriter& out, char letter, unsigned address) {
  out.Put(letter);
  out.Put(' ');
  out.Hex(address, 4);
}

void RangeLine(TextWriter& out, char letter, unsigned first, unsigned last) {
  Directive(out, letter, first);
  out.Put('-');
  out.Hex(last, 4);
  out.Put('\n');
}

}  // namespace

void WriteEntry(TextWriter& out, unsigned address) {
  Directive(out, 'c', address);
  out.Put('\n');
}

void WriteCode(TextWriter& out, unsigned first, unsigned last) {
  RangeLine(out, 'c', first, last);
}

void WriteRange(TextWriter& out, const Range& range) {
  RangeLine(out, FormatLetters[static_cast<int>(range.format)], range.first,
            range.last);
}

void WriteNamed(TextWriter& out, char letter, unsigned address,
                std::string_view name) {
  Directive(out, letter, address);
  out.Put(' ');
  out.Put(name);
  out.Put('\n');
}

void WriteBank(TextWriter& out, unsigned bank, unsigned address) {
  out.Put('m');
  out.Put(' ');
  out.Decimal(bank);
  out.Put(' ');
  out.Hex(address, 4);
  out.Put('\n');
}

void WriteComment(TextWriter& out, bool atEnd, unsigned address,
                  std::string_view text) {
  Directive(out, atEnd ? '!' : '#', address);
  // The parser takes the one blank after the address as no part of the
  // text, so that a text that starts with blanks keeps them.
  if (!text.empty()) {
    out.Put(' ');
    out.Put(text);
  }
  out.Put('\n');
}

namespace {

// The directive's line.
void LineOf(const Item& item, TextWriter& out) {
  switch (item.letter) {
    case 'c':
      return WriteEntry(out, item.first);
    case 'l':
    case 's':
    case 'r':
    case 'x':
    case 'y':
      return WriteNamed(out, item.letter, item.first, item.text);
    case 'm':
      return WriteBank(out, item.text == "1" ? 1 : 0, item.first);
    case '#':
    case '!':
      return WriteComment(out, item.letter == '!', item.first, item.text);
    default:
      return RangeLine(out, item.letter, item.first, item.last);
  }
}

// Writes the lines of the items that next gives, from cursor on, as many
// whole ones as fit: next(index, item) is 0 past the last, and a
// QUOLVERT_E_ code where the item at index can be written not.
template <typename Next>
std::ptrdiff_t WriteLines(Next next, std::size_t& cursor, char* text,
                          std::size_t size) {
  return WriteWholeLines<DirectiveLineMax>(
      text, size,
      [&](TextWriter& out, std::size_t) {
        Item item;
        const int got = next(cursor, item);
        if (got > 0) LineOf(item, out);
        return got;
      },
      [&] { ++cursor; });
}

// Whether text holds no control character but tabs.
bool IsText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), IsControlCharacter);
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
