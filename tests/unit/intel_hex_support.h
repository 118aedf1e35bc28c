#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Intel HEX written the plain way, for the tests and the fuzzer to read.

// One record as a line: count, address, type, data, checksum.
inline std::string HexRecord(unsigned type, unsigned address,
                             const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(data.size()),
      static_cast<std::uint8_t>(address >> 8 & 0xFF),
      static_cast<std::uint8_t>(address & 0xFF),
      static_cast<std::uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(-sum & 0xFF));
  std::string line = ":";
  for (const std::uint8_t b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    line += digits;
  }
  return line + "\n";
}

// The bytes at origin as data records of up to 16 bytes, then the end
// record.
inline std::string HexOf(const std::vector<std::uint8_t>& bytes,
                         std::uint32_t origin) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t end = std::min(bytes.size(), at + 16);
    text += HexRecord(0, static_cast<unsigned>(origin + at),
                      {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end)});
  }
  return text + ":00000001FF\n";
}
