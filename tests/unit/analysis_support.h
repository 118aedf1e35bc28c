#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// What the analysis tests, the threads test and the fuzzer share: an owned
// analysis, its whole annotated listing, and its byte map as text.

// quolvert_analyze with the chip as a number, which may name no chip.
extern "C" int AnalyzeChipNumber(int chip, const std::uint8_t* bytes,
                                 std::size_t size, std::uint32_t origin,
                                 const quolvert_hints* hints,
                                 quolvert_analysis** result);

struct AnalysisFree {
  void operator()(quolvert_analysis* a) const { quolvert_analysis_free(a); }
};
using Analysis = std::unique_ptr<quolvert_analysis, AnalysisFree>;

struct Hints {
  std::vector<std::uint32_t> entries = {};
  std::vector<std::array<std::uint32_t, 2>> data = {};
};

// The analysis of bytes, or null with *code set where it fails.
inline Analysis Analyze(int chip, const std::vector<std::uint8_t>& bytes,
                        std::uint32_t origin, const Hints& hints = {},
                        int* code = nullptr) {
  // std::array<uint32_t, 2> has the layout of uint32_t[2].
  const quolvert_hints given = {
      hints.entries.data(), hints.entries.size(),
      reinterpret_cast<const std::uint32_t(*)[2]>(hints.data.data()),
      hints.data.size()};
  quolvert_analysis* result = nullptr;
  const int rc = AnalyzeChipNumber(chip, bytes.data(), bytes.size(), origin,
                                   &given, &result);
  if (code != nullptr) *code = rc;
  return Analysis(result);
}

// The annotated listing, call after call into room characters; the text
// so far and "<error N>" where a call fails.
inline std::string Annotated(const quolvert_analysis* a,
                             std::size_t room = 1 << 16) {
  std::string text;
  std::vector<char> buffer(room);
  std::size_t cursor = 0;
  for (;;) {
    const std::ptrdiff_t n =
        quolvert_annotate(a, &cursor, buffer.data(), buffer.size());
    if (n == 0) return text;
    if (n < 0) return text + "<error " + std::to_string(n) + ">";
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// The whole of a file, as text.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One character a byte from position from on, count of them: '.' data,
// 'C' the first byte of an instruction, 'o' its second, 'X' both.
inline std::string KindMap(const quolvert_analysis* a, std::size_t from,
                           std::size_t count) {
  std::string map;
  for (std::size_t pc = from; pc < from + count; ++pc) {
    const int kind = quolvert_analysis_kind(a, pc);
    map += kind < 0 ? '?' : ".CoX"[kind];
  }
  return map;
}
