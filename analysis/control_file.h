#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A control file as it was read: its entries, data ranges, names,
// comments, banks and symbols, each kind sorted by address, and the
// warnings of its lines, in one block from malloc that nothing changes
// after the parse. What the parse refuses and what it warns of is in the
// header.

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
  // The name as a label that every assembler takes, unique among them:
  // the name itself where it is one. NUL-terminated.
  std::uint8_t spelledLength;
  const char* spelled;
};

// The longest name of a label; a longer one is no name.
inline constexpr std::size_t LabelNameMax = 48;

struct Comment {
  const char* text;  // NUL-terminated, possibly empty
  std::uint16_t address;
  std::uint16_t length;
};

// An m directive: the bank of the jmp or call at address.
struct Bank {
  std::uint16_t address;
  std::uint8_t bank;
};

// An s, r, x or y directive: a name for a value, a register or the operand
// of the instruction at an address.
struct Symbol {
  const char* name;  // NUL-terminated, as given
  std::uint16_t value;
  std::uint8_t length;
  char letter;
  // The name as a label, spelled as a Label's is.
  std::uint8_t spelledLength;
  const char* spelled;
};

struct Warning {
  std::uint32_t line;
  std::int32_t code;  // a QUOLVERT_W_ value
};

// The addresses that one of the user's lines names as it reads alone,
// whatever the lines around it make of them: a line that another repeats,
// joins or wins over has its own. A line that the parse passes over has
// none, and nor has s or r, whose values are no addresses.
struct LineAddresses {
  std::uint32_t line;  // among the user's own lines, from 0
  std::uint16_t first;
  std::uint16_t last;  // included
};

// What a caller of the core reads of a control.
struct View {
  std::span<const std::uint16_t> entries;
  std::span<const Range> ranges;  // none shares a byte with another
  std::span<const Label> labels;  // one an address, no name twice
  // The comment lines before an address's line, in the file's order
  // where one address has several.
  std::span<const Comment> lines;
  // The comment at the end of an address's line: several in the file
  // are joined.
  std::span<const Comment> ends;      // one an address
  std::span<const Range> unused;      // i, as given, by first byte
  std::span<const Bank> banks;        // one an address
  std::span<const Symbol> symbols;    // by value
  std::span<const Warning> warnings;  // by line
  // The addresses of each line as it reads alone, by line.
  std::span<const LineAddresses> named;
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
  quolvert::detail::control::Range* unused;
  std::size_t unusedCount;
  quolvert::detail::control::Bank* banks;
  std::size_t bankCount;
  quolvert::detail::control::Symbol* symbols;
  std::size_t symbolCount;
  quolvert::detail::control::Warning* warnings;
  std::size_t warningCount;
  quolvert::detail::control::LineAddresses* named;
  std::size_t namedCount;
  // The user's own lines, each with an LF: every line of the file but
  // those of the part that quolvert wrote as found and its markers.
  const char* givenText;
  std::size_t givenSize;
  // How many of the user's lines come before the found part, and the
  // lines of that part, its markers included: a user's line past it is
  // that many lines further in the file.
  std::size_t foundAfter;
  std::size_t foundLines;
};

namespace quolvert::detail::control {

// The lines that begin and end what quolvert writes as found, not given:
// comments that d48 passes over, and quolvert too, with what is between
// them.
inline constexpr std::string_view FoundBegins =
    "; found by quolvert, not given";
inline constexpr std::string_view FoundEnds = "; end of what quolvert found";

inline View ViewOf(const quolvert_control& c) {
  return {{c.entries, c.entryCount},    {c.ranges, c.rangeCount},
          {c.labels, c.labelCount},     {c.lines, c.lineCount},
          {c.ends, c.endCount},         {c.unused, c.unusedCount},
          {c.banks, c.bankCount},       {c.symbols, c.symbolCount},
          {c.warnings, c.warningCount}, {c.named, c.namedCount}};
}

// One directive of a control, as its readers take it.
struct Item {
  char letter;  // c, b, t, w, a, i, m, l, s, r, x, y, # or !
  std::uint16_t first;
  std::uint16_t last;     // a range's, included; first for the rest
  std::string_view text;  // a name, a comment's text, or m's bank
};

// The control's directive at index: the entries, the data ranges, the
// unused ranges, the banks, the labels, the symbols (by value), the
// comment lines and the end comments, each kind by address. False past
// the last.
bool ItemAt(const quolvert_control& control, std::size_t index, Item& item);

// A copy of control in a block of its own, which std::free frees whole;
// nullptr where its memory cannot be had.
quolvert_control* Copy(const quolvert_control& control);

// Reads text[0..size) into a new *result, which std::free frees whole: 0,
// or a QUOLVERT_E_ code with *result null and, for a fault of a line,
// line its number. What it warns of is in the result. It takes a text of
// any size: the C API's call keeps to QUOLVERT_CONTROL_SIZE_MAX.
int Parse(const char* text, std::size_t size, quolvert_control*& result,
          std::size_t& line);

}  // namespace quolvert::detail::control
