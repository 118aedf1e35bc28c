#pragma once

#include <quolvert/dasm8039.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "test_support.h"

// A failed check is a crash to libFuzzer, which keeps the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// Runs the program's loop over size loaded bytes, checks every call, and
// returns the text the program prints for them.
inline std::string DisassembleChecked(const std::uint8_t* bytes,
                                      std::size_t size) {
  codebuf = bytes;
  codelen = static_cast<std::uint32_t>(size);
  std::string text;
  std::uint64_t pc = 0;
  unsigned length = 0;
  while (pc < size) {
    char line[256];
    // Filled with a printable character, so that a missing NUL shows.
    std::memset(line, 'x', sizeof line);
    length = Dasm8039(line, static_cast<std::int32_t>(pc));
    Require(length == 1 || length == 2, "length is 1 or 2");
    const void* end = std::memchr(line, '\0', sizeof line);
    Require(end != nullptr, "line is NUL-terminated");
    const std::size_t n =
        static_cast<std::size_t>(static_cast<const char*>(end) - line);
    Require(n >= 1 && n <= 13, "line has 1 to 13 characters");
    for (std::size_t i = 0; i < n; ++i)
      Require(line[i] >= 0x20 && line[i] <= 0x7E, "line is printable ASCII");
    pc += length;
    text.append(line, n);
    text += '\n';
  }
  // Only a last two-byte instruction may reach past the loaded bytes.
  Require(pc == size || (pc == size + 1 && length == 2),
          "positions add up to the loaded count");
  return text;
}
