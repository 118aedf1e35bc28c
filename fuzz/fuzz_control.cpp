#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_support.h"
#include "fuzz_support.h"

// Any text as a control file. A fault is one of a line, on a line of the
// text, with no control; otherwise every line that is no blank or comment
// is one directive, and the writer writes them, in any room, as text that
// reads back as the same control.

namespace {

std::size_t Directives(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? "" : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    if (!blank && line[0] != ';') ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Parsed parsed = ParseControl(text);
  if (parsed.code != 0) {
    Require(parsed.control == nullptr, "a fault gives no control");
    Require(parsed.code <= QUOLVERT_E_CONTROL &&
                parsed.code >= QUOLVERT_E_CONTROL_TEXT,
            "a control file's faults are faults of its lines");
    const auto lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    Require(parsed.line >= 1 && parsed.line <= lines + 1,
            "the line at fault is one of the text's");
    return 0;
  }
  Require(parsed.control != nullptr && parsed.line == 0,
          "a control, and no line at fault");
  std::ptrdiff_t error;
  const std::string written = Written(*parsed.control, 1 << 16, &error);
  Require(error == 0, "the longest line fits in 64 KiB");
  Require(static_cast<std::size_t>(std::count(written.begin(), written.end(),
                                              '\n')) == Directives(text),
          "each directive of the text is one of the control");
  const std::size_t room =
      quolvert::detail::control::DirectiveLineMax + (size > 0 ? data[0] : 0);
  Require(Written(*parsed.control, room, &error) == written && error == 0,
          "any room writes the same text");
  const Parsed again = ParseControl(written);
  Require(again.code == 0, "what the writer writes reads");
  Require(Written(*again.control, 1 << 16, &error) == written && error == 0,
          "and it reads as the same control");
  return 0;
}
