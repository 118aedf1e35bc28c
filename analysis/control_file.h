#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A control file as it was read: its entries, data ranges, names and
// comments, each kind sorted by address, in one block from malloc that
// nothing changes after the parse. What the parse refuses, and why, is in
// the header and in doc/design.md.

namespace quolvert::detail::control {

// The form of a data range, by its directive.
enum class Format : std::uint8_t { Bytes, Text, Words, Addresses };

// Each format's directive letter, in the order of Format: the one place
// that spells them, for the parser and the writer.
inline constexpr char FormatLetters[] = "btwa";

struct Range {
  std::uint16_t first;
  std::uint16_t last;  // included
  Format format;
};

struct Label {
  const char* name;  // NUL-terminated, as given
  std::uint16_t address;
  std::uint8_t length;
};

struct Comment {
  const char* text;  // NUL-terminated, possibly empty
  std::uint16_t address;
  std::uint16_t length;
};

// What a caller of the core reads of a control.
struct View {
  std::span<const std::uint16_t> entries;
  std::span<const Range> ranges;  // none shares a byte with another
  std::span<const Label> labels;  // one an address, no name twice
  // The comment lines before an address's line, in the file's order
  // where one address has several.
  std::span<const Comment> lines;
  std::span<const Comment> ends;  // one an address
};

}  // namespace quolvert::detail::control

struct quolvert_control {
  // The bytes of the block that holds it all, this first.
  std::size_t blockSize;
  std::uint16_t* entries;
  std::size_t entryCount;
  quolvert::detail::control::Range* ranges;
  std::size_t rangeCount;
  quolvert::detail::control::Label* labels;
  std::size_t labelCount;
  quolvert::detail::control::Comment* lines;
  std::size_t lineCount;
  quolvert::detail::control::Comment* ends;
  std::size_t endCount;
};

namespace quolvert::detail::control {

inline View ViewOf(const quolvert_control& c) {
  return {{c.entries, c.entryCount},
          {c.ranges, c.rangeCount},
          {c.labels, c.labelCount},
          {c.lines, c.lineCount},
          {c.ends, c.endCount}};
}

// One directive of a control, as its readers take it.
struct Item {
  char letter;  // c, b, t, w, a, l, # or !
  std::uint16_t first;
  std::uint16_t last;     // a range's, included; first for the rest
  std::string_view text;  // a name or a comment's text
};

// The control's directive at index: the entries, the data ranges, the
// labels, the comment lines and the end comments, each kind by address.
// False past the last.
bool ItemAt(const quolvert_control& control, std::size_t index, Item& item);

// A copy of control in a block of its own, which std::free frees whole;
// nullptr where its memory cannot be had.
quolvert_control* Copy(const quolvert_control& control);

// Reads text[0..size) into a new *result, which std::free frees whole: 0,
// or a QUOLVERT_E_ code with *result null and, for a fault of a line,
// line its number.
int Parse(const char* text, std::size_t size, quolvert_control*& result,
          std::size_t& line);

}  // namespace quolvert::detail::control
