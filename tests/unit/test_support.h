#pragma once

#include <quolvert/dasm8039.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Loads image as the code buffer, which stays valid until the next call.
inline void Load(std::vector<std::uint8_t> image) {
  static std::vector<std::uint8_t> loaded;
  loaded = std::move(image);
  codebuf = loaded.data();
  codelen = static_cast<std::uint32_t>(loaded.size());
}

// Random bytes, the same for the same seed on every run.
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Places bytes at position pc of an otherwise empty buffer that ends right
// after them, and disassembles the instruction there.
inline std::string DisassembleAt(const std::vector<std::uint8_t>& bytes,
                                 std::int32_t pc, unsigned* length = nullptr) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(pc));
  image.insert(image.end(), bytes.begin(), bytes.end());
  Load(std::move(image));
  char line[256];
  const unsigned n = Dasm8039(line, pc);
  if (length != nullptr) *length = n;
  return line;
}

// The loaded bytes listed a block at a time, as the program lists them.
inline std::string ListByBlocks() {
  std::string text;
  bool inSecond = false;
  for (std::uint64_t at = 0; at < codelen; at += BlockSize) {
    char block[BlockListSize];
    const auto pc = static_cast<std::uint32_t>(at);
    text.append(block, ListStarts8039(block, pc, FindStarts8039(pc, inSecond)));
  }
  return text;
}

// Death tests see only standard error; the core's table errors go to
// standard output.
inline void StdoutToStderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}
