#pragma once

#include <cstddef>
#include <cstdint>

// Intel HEX read into the bytes of a 64 KiB address space, as the
// analysis and the listings take them: a block from the lowest address
// given to the highest, $FF where no record gives a byte.

namespace quolvert::detail::hex {

struct Image {
  std::uint8_t* bytes;  // from malloc; null when count is 0
  std::size_t count;
  std::uint32_t origin;  // the lowest address given
};

// Reads text[0..size) into image: 0, or a QUOLVERT_E_ code with image
// empty and, for a fault of a line, line its number. Where no end record
// ends it, unended is the line after the last, else 0.
int Parse(const char* text, std::size_t size, Image& image, std::size_t& line,
          std::size_t& unended);

}  // namespace quolvert::detail::hex
