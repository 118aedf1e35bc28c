#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "intel_hex_support.h"

// Any text as Intel HEX, from a heap block of exactly its size. A fault is
// one of a line, with no bytes; otherwise the bytes lie within 64 KiB, and
// written again as HEX they read back as the same bytes at the same
// origin.

namespace {

struct Read {
  int code;
  std::size_t line;
  std::vector<std::uint8_t> bytes;
  std::uint32_t origin;
  bool none;  // no block came back
};

Read ReadHex(const char* text, std::size_t size) {
  std::uint8_t* bytes = nullptr;
  std::size_t count = 0, line = 0;
  std::uint32_t origin = 0;
  Read read{quolvert_ihex_parse(text, size, &bytes, &count, &origin, &line),
            line,
            {},
            origin,
            bytes == nullptr};
  Require((bytes == nullptr) == (count == 0), "a block holds the bytes");
  if (bytes != nullptr) read.bytes.assign(bytes, bytes + count);
  quolvert_free(bytes);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::unique_ptr<char[]> text(new char[size]);
  std::copy(data, data + size, text.get());
  const Read read = ReadHex(size == 0 ? nullptr : text.get(), size);
  // The call that warns differs only where the end record is missing.
  std::uint8_t* bytes = nullptr;
  std::size_t count = 0, line = 0, warnedAt = 0;
  std::uint32_t origin = 0;
  int warning = 0;
  const int code = quolvert_ihex_read(size == 0 ? nullptr : text.get(), size,
                                      &bytes, &count, &origin, &line, &warning,
                                      &warnedAt);
  if (warning != 0) {
    Require(code == 0 && warning == QUOLVERT_W_HEX_END &&
                read.code == QUOLVERT_E_HEX_END && read.line == warnedAt,
            "a missing end record warns where the strict call refuses");
  } else {
    Require(code == read.code && line == read.line &&
                std::vector<std::uint8_t>(bytes, bytes + count) == read.bytes &&
                origin == read.origin && warnedAt == 0,
            "otherwise both calls read the same");
  }
  quolvert_free(bytes);
  if (read.code != 0) {
    Require(read.code <= QUOLVERT_E_HEX_CHARACTER &&
                read.code >= QUOLVERT_E_HEX_END,
            "HEX's faults are faults of its lines");
    Require(read.none && read.origin == 0, "a fault gives no bytes");
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    Require(read.line >= 1 && read.line <= lines + 1,
            "the line at fault is one of the text's, or the one after");
    return 0;
  }
  Require(read.line == 0, "no line at fault");
  Require(read.origin + read.bytes.size() <= 0x10000,
          "the bytes lie within 64 KiB");
  Require(!read.bytes.empty() || read.origin == 0,
          "with no bytes the origin is 0");
  const std::string again = HexOf(read.bytes, read.origin);
  const Read back = ReadHex(again.data(), again.size());
  Require(
      back.code == 0 && back.bytes == read.bytes && back.origin == read.origin,
      "the bytes written as HEX read back the same");
  return 0;
}
