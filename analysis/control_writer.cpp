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

}  // namespace

char* WriteEntry(char* out, unsigned address) {
  out = Directive(out, 'c', address);
  *out++ = '\n';
  return out;
}

char* WriteRange(char* out, const Range& range) {
  out = Directive(out, FormatLetters[static_cast<int>(range.format)],
                  range.first);
  *out++ = '-';
  out = AppendHex(out, range.last, 4);
  *out++ = '\n';
  return out;
}

char* WriteLabel(char* out, unsigned address, std::string_view name) {
  out = Directive(out, 'l', address);
  *out++ = ' ';
  out = Put(out, name);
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
  const View view = ViewOf(control);
  std::size_t written = 0;
  for (;; ++cursor) {
    char line[DirectiveLineMax];
    char* end = line;
    std::size_t k = cursor;
    if (k < view.entries.size()) {
      end = WriteEntry(line, view.entries[k]);
    } else if ((k -= view.entries.size()) < view.ranges.size()) {
      end = WriteRange(line, view.ranges[k]);
    } else if ((k -= view.ranges.size()) < view.labels.size()) {
      const Label& label = view.labels[k];
      end = WriteLabel(line, label.address, {label.name, label.length});
    } else if ((k -= view.labels.size()) < view.lines.size()) {
      const Comment& comment = view.lines[k];
      end = WriteComment(line, false, comment.address,
                         {comment.text, comment.length});
    } else if ((k -= view.lines.size()) < view.ends.size()) {
      const Comment& comment = view.ends[k];
      end = WriteComment(line, true, comment.address,
                         {comment.text, comment.length});
    } else {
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
