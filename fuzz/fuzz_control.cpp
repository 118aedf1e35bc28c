#include <quolvert/quolvert.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "control_support.h"
#include "fuzz_support.h"

// Any text as a control file, from a heap block of exactly its size. A
// fault is what is no text, on a line of the text, with no control;
// otherwise the control keeps its promises, its warnings are its lines',
// and the writer writes it, in any room, as text that reads back as the
// same control with no warning.

namespace {

// The text's lines, as the parser counts them.
std::size_t Lines(std::string_view text) {
  const auto newlines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// What a control promises its readers: each kind in order, ranges apart
// and whole words, no entry in a range, one name an address and no name
// twice in any case, and the limits of names and texts.
void CheckView(const quolvert_control& control) {
  using namespace quolvert::detail::control;
  const View v = ViewOf(control);
  for (std::size_t i = 1; i < v.entries.size(); ++i)
    Require(v.entries[i - 1] < v.entries[i], "entries in order, once each");
  std::size_t entry = 0;
  for (std::size_t i = 0; i < v.ranges.size(); ++i) {
    const Range& r = v.ranges[i];
    Require(r.first <= r.last && (i == 0 || v.ranges[i - 1].last < r.first),
            "ranges in order, apart");
    const bool words =
        r.format == Format::Words || r.format == Format::Addresses;
    Require(!words || (r.last - r.first) % 2 == 1, "word ranges hold words");
    while (entry < v.entries.size() && v.entries[entry] < r.first) ++entry;
    Require(entry == v.entries.size() || v.entries[entry] > r.last,
            "no entry in a range");
  }
  std::set<std::string> names, spellings;
  for (std::size_t i = 0; i < v.labels.size(); ++i) {
    const Label& label = v.labels[i];
    Require(i == 0 || v.labels[i - 1].address < label.address,
            "labels in order, one an address");
    Require(label.length >= 1 && label.length <= LabelNameMax &&
                label.name[label.length] == '\0',
            "a name's length");
    Require(label.spelledLength >= 1 &&
                label.spelledLength <= QUOLVERT_CONTROL_NAME_MAX &&
                label.spelled[label.spelledLength] == '\0',
            "a spelling's length");
    for (std::size_t k = 0; k < label.spelledLength; ++k)
      Require(std::isalnum(static_cast<unsigned char>(label.spelled[k])) ||
                  label.spelled[k] == '_',
              "a spelling is a label's characters");
    Require(!std::isdigit(static_cast<unsigned char>(label.spelled[0])),
            "and starts with no digit");
    std::string lower(label.name, label.length);
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Require(names.insert(lower).second, "no name twice in any case");
    std::string spelled(label.spelled, label.spelledLength);
    for (char& c : spelled)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Require(spellings.insert(spelled).second, "no spelling twice in any case");
  }
  for (const auto kind : {v.lines, v.ends})
    for (std::size_t i = 0; i < kind.size(); ++i) {
      Require(i == 0 || kind[i - 1].address <= kind[i].address,
              "comments in order");
      Require(kind[i].length <= QUOLVERT_CONTROL_TEXT_MAX &&
                  kind[i].text[kind[i].length] == '\0',
              "a comment's length");
    }
  for (std::size_t i = 1; i < v.ends.size(); ++i)
    Require(v.ends[i - 1].address < v.ends[i].address,
            "one end comment an address");
}

// The directives as records, a few a call, are the written lines: one
// each, its letter first and its text last.
// The records, written by quolvert_control_write, are the same lines.
void CheckDirectives(const quolvert_control& control, std::string_view written,
                     std::size_t room) {
  quolvert_directive out[5];
  std::vector<quolvert_directive> all;
  const std::string_view whole = written;
  std::size_t cursor = 0;
  for (std::ptrdiff_t n;
       (n = quolvert_control_directives(&control, &cursor, out, room)) > 0;)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      const quolvert_directive& d = out[i];
      all.push_back(d);
      const std::size_t newline = written.find('\n');
      Require(newline != std::string_view::npos, "a line for each directive");
      const std::string_view line = written.substr(0, newline);
      written.remove_prefix(newline + 1);
      const std::string_view text(d.text, d.length);
      // m's text is its bank, the field before the address.
      const std::string_view shown =
          d.letter == 'm' ? line.substr(2, 1) : line.substr(line.size() - text.size());
      Require(line[0] == d.letter && d.first <= d.last && d.reserved == 0 &&
                  d.text[d.length] == '\0' && shown == text,
              "a directive is its line");
    }
  Require(written.empty(), "a directive for each line");
  std::string again;
  char text[QUOLVERT_CONTROL_TEXT_MAX + 8];
  cursor = 0;
  for (std::ptrdiff_t n; (n = quolvert_control_write(all.data(), all.size(),
                                                     &cursor, text,
                                                     sizeof text)) != 0;) {
    Require(n > 0, "the records are written");
    again.append(text, static_cast<std::size_t>(n));
  }
  Require(again == whole, "the records write the control's lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Parsed parsed = ParseControl(text);
  if (parsed.code != 0) {
    Require(parsed.control == nullptr, "a fault gives no control");
    if (parsed.code == QUOLVERT_E_CONTROL_SIZE) {
      Require(size > QUOLVERT_CONTROL_SIZE_MAX && parsed.line == 0,
              "only a file over the limit is too large");
      return 0;
    }
    Require(parsed.code == QUOLVERT_E_CONTROL_TEXT ||
                parsed.code == QUOLVERT_E_CONTROL_LINE,
            "a control file's faults are what is no text");
    Require(parsed.line >= 1 && parsed.line <= Lines(text),
            "the line at fault is one of the text's");
    return 0;
  }
  Require(parsed.control != nullptr && parsed.line == 0,
          "a control, and no line at fault");
  CheckView(*parsed.control);
  std::ptrdiff_t error;
  const std::string written = Written(*parsed.control, 1 << 16, &error);
  Require(error == 0, "the longest line fits in 64 KiB");
  const Warned warned = WarningsOf(*parsed.control);
  for (std::size_t i = 0; i < warned.size(); ++i) {
    Require(warned[i].first >= 1 && warned[i].first <= Lines(text) &&
                (i == 0 || warned[i - 1].first <= warned[i].first) &&
                (i < 2 || warned[i - 2].first < warned[i].first),
            "warnings in the order of their lines, at most two a line");
    Require(warned[i].second >= QUOLVERT_W_UNKNOWN &&
                warned[i].second <= QUOLVERT_W_JOINED &&
                warned[i].second != QUOLVERT_W_HEX_END &&
                warned[i].second != QUOLVERT_W_OUTSIDE,
            "a control's warnings are its lines'");
  }
  const std::size_t room =
      quolvert::detail::control::DirectiveLineMax + (size > 0 ? data[0] : 0);
  Require(Written(*parsed.control, room, &error) == written && error == 0,
          "any room writes the same text");
  CheckDirectives(*parsed.control, written, size > 0 ? data[0] % 5 + 1 : 1);
  const Parsed again = ParseControl(written);
  Require(again.code == 0, "what the writer writes reads");
  Require(Written(*again.control, 1 << 16, &error) == written && error == 0,
          "and it reads as the same control");
  Require(WarningsOf(*again.control).empty(), "with no warning");
  return 0;
}
