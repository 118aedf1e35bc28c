#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control_writer.h"

// What the control file tests and the fuzzer share: an owned control, and
// its directives as the writer writes them.

struct ControlFree {
  void operator()(quolvert_control* c) const { quolvert_control_free(c); }
};
using Control = std::unique_ptr<quolvert_control, ControlFree>;

struct Parsed {
  Control control;
  int code;
  std::size_t line;
};

// The control in text, from a heap block of exactly its size, so that a
// read past it is AddressSanitizer's to find.
inline Parsed ParseControl(std::string_view text) {
  const std::unique_ptr<char[]> copy(new char[text.size()]);
  text.copy(copy.get(), text.size());
  quolvert_control* result = nullptr;
  std::size_t line = 99;
  const int code = quolvert_control_parse(text.empty() ? nullptr : copy.get(),
                                          text.size(), &result, &line);
  return {Control(result), code, line};
}

// The control's warnings, each its line and code, fetched two a call.
using Warned = std::vector<std::pair<std::size_t, int>>;
inline Warned WarningsOf(const quolvert_control& control) {
  Warned warned;
  quolvert_warning out[2];
  for (std::size_t first = 0;; first += 2) {
    const std::ptrdiff_t left =
        quolvert_control_warnings(&control, first, out, 2);
    if (left <= 0) return warned;
    for (std::ptrdiff_t i = 0; i < left && i < 2; ++i)
      warned.emplace_back(out[i].line, out[i].code);
  }
}

// The control's directives, call after call into room characters; the text
// so far and "<error N>" where a call fails, with *error N.
inline std::string Written(const quolvert_control& control,
                           std::size_t room = 1 << 16,
                           std::ptrdiff_t* error = nullptr) {
  std::string text;
  std::vector<char> buffer(room);
  std::size_t cursor = 0;
  if (error != nullptr) *error = 0;
  for (;;) {
    const std::ptrdiff_t n = quolvert::detail::control::Write(
        control, cursor, buffer.data(), buffer.size());
    if (n == 0) return text;
    if (n < 0) {
      if (error != nullptr) *error = n;
      return text + "<error " + std::to_string(n) + ">";
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// What d48 says beyond its progress, a line each: nothing where it read a
// control file without a word of complaint.
inline std::string D48Complaints(const std::string& out) {
  std::string complaints;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, '\r');) {
      if (part.empty()) continue;
      // Its counter of addresses, "0100", in place.
      bool progress = part.size() == 4 &&
                      part.find_first_not_of("0123456789abcdef") == std::string::npos;
      for (const char* known :
           {"D48 8048", "D48 8041", "Copyright", "Released under", "Initializing",
            "reading rom.bin", "Highest location", "Reading control file",
            "Pass ", "Done"})
        progress = progress || part.starts_with(known);
      if (!progress) complaints += part + "\n";
    }
  }
  return complaints;
}
