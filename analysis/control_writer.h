#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <string_view>

#include "control_file.h"
#include "print/text_writer.h"

// Directives as text, in the one form that both this parser and d48 read
// back as they were: one a line, its letter in lower case, addresses as
// four upper-case hexadecimal digits, a range as FIRST-LAST.

namespace quolvert::detail::control {

// The longest line of a directive, its newline included: "! FFFF " and
// the longest text.
inline constexpr std::size_t DirectiveLineMax =
    7 + QUOLVERT_CONTROL_TEXT_MAX + 1;

// Each writes its directive's line and newline, at most DirectiveLineMax
// characters.
void WriteEntry(TextWriter& out, unsigned address);
void WriteCode(TextWriter& out, unsigned first, unsigned last);
void WriteRange(TextWriter& out, const Range& range);
// A line that names address or value: l, s, r, x or y.
void WriteNamed(TextWriter& out, char letter, unsigned address,
                std::string_view name);
void WriteBank(TextWriter& out, unsigned bank, unsigned address);
void WriteComment(TextWriter& out, bool atEnd, unsigned address,
                  std::string_view text);

// The control's directives from cursor on, as many whole lines as fit in
// size characters, in the order of ItemAt. Start with cursor 0
// and call until it returns 0; QUOLVERT_E_SPACE where not even the next
// line fits.
std::ptrdiff_t Write(const quolvert_control& control, std::size_t& cursor,
                     char* text, std::size_t size);

// The same for directive records, directives[cursor..count), as
// quolvert_control_write: QUOLVERT_E_CONTROL, the cursor at it, for a
// record that writes no line that reads back as the record.
std::ptrdiff_t Write(const quolvert_directive* directives, std::size_t count,
                     std::size_t& cursor, char* text, std::size_t size);

}  // namespace quolvert::detail::control
