#include "intel_hex.h"

#include <quolvert/quolvert.h>

#include <cstdlib>
#include <cstring>

#include "print/characters.h"
#include "text_lines.h"

// A record is ':', a count, a 16-bit address, a type, count data bytes and
// a checksum, each byte two hexadecimal digits; the bytes add up to 0
// modulo 256. A data record's bytes go to the address in its field plus
// the base that the last 02 (segment, times 16) or 04 (linear, times
// 64 Ki) record set, in order and without wrapping, so that every one
// must stay below 64 KiB. The start address records (03 and 05) are read
// and passed over.

namespace quolvert::detail::hex {

namespace {

constexpr std::size_t Space = 0x10000;

struct Reader {
  std::uint8_t* space;  // Space bytes, $FF until given
  std::uint8_t* given;  // a bit for each of them
  std::uint32_t base = 0;
  bool ended = false;
  std::size_t lowest = Space, highest = 0;

  int Line(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return 0;
    if (ended) return QUOLVERT_E_HEX_END;
    if (*begin != ':') return QUOLVERT_E_HEX_CHARACTER;
    for (p = begin + 1; p < end; ++p)
      if (HexDigitValue(*p) < 0) return QUOLVERT_E_HEX_CHARACTER;
    const auto digits = static_cast<std::size_t>(end - begin - 1);
    // Count, address, type and checksum, and the data.
    if (digits % 2 != 0 || digits < 10) return QUOLVERT_E_HEX_LENGTH;
    const auto byteAt = [&](std::size_t i) {
      return static_cast<std::uint8_t>(HexDigitValue(begin[1 + 2 * i]) << 4 |
                                       HexDigitValue(begin[2 + 2 * i]));
    };
    const std::size_t count = byteAt(0);
    if (digits != 2 * (count + 5)) return QUOLVERT_E_HEX_LENGTH;
    unsigned sum = 0;
    for (std::size_t i = 0; i < count + 5; ++i) sum += byteAt(i);
    if (sum % 256 != 0) return QUOLVERT_E_HEX_CHECKSUM;
    const unsigned field = static_cast<unsigned>(byteAt(1)) << 8 | byteAt(2);
    const std::uint8_t type = byteAt(3);
    const auto value = [&] {
      return static_cast<std::uint32_t>(byteAt(4)) << 8 | byteAt(5);
    };
    switch (type) {
      case 0x00:
        return Data(base + field, count, byteAt);
      case 0x01:
        if (count != 0) return QUOLVERT_E_HEX_LENGTH;
        ended = true;
        return 0;
      case 0x02:
        if (count != 2) return QUOLVERT_E_HEX_LENGTH;
        base = value() << 4;
        return 0;
      case 0x04:
        if (count != 2) return QUOLVERT_E_HEX_LENGTH;
        base = value() << 16;
        return 0;
      case 0x03:
      case 0x05:
        // A start address, CS:IP or EIP: nothing here starts there.
        return count == 4 ? 0 : QUOLVERT_E_HEX_LENGTH;
      default:
        return QUOLVERT_E_HEX_TYPE;
    }
  }

  template <class ByteAt>
  int Data(std::uint32_t address, std::size_t count, ByteAt byteAt) {
    if (count == 0) return 0;
    if (address >= Space || count > Space - address)
      return QUOLVERT_E_HEX_ADDRESS;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = address + i;
      const std::uint8_t byte = byteAt(4 + i);
      const auto bit = static_cast<std::uint8_t>(1u << (at & 7));
      if ((given[at >> 3] & bit) != 0 && space[at] != byte)
        return QUOLVERT_E_HEX_TWICE;
      given[at >> 3] |= bit;
      space[at] = byte;
    }
    if (address < lowest) lowest = address;
    if (address + count - 1 > highest) highest = address + count - 1;
    return 0;
  }
};

}  // namespace

int Parse(const char* text, std::size_t size, Image& image, std::size_t& line,
          std::size_t& unended) {
  image = {};
  line = 0;
  unended = 0;
  auto* memory = static_cast<std::uint8_t*>(std::malloc(Space + Space / 8));
  if (memory == nullptr) return QUOLVERT_E_MEMORY;
  std::memset(memory, 0xFF, Space);
  std::memset(memory + Space, 0, Space / 8);
  Reader reader{memory, memory + Space};
  int code =
      ForEachLine(text, size, line, [&](const char* begin, const char* end) {
        return reader.Line(begin, end);
      });
  // asmx writes no end record unless the source's END has an address.
  if (code == 0 && !reader.ended) unended = line + 1;
  if (code == 0 && reader.lowest < Space) {
    image.origin = static_cast<std::uint32_t>(reader.lowest);
    image.count = reader.highest - reader.lowest + 1;
    image.bytes = static_cast<std::uint8_t*>(std::malloc(image.count));
    if (image.bytes == nullptr) {
      image = {};
      code = QUOLVERT_E_MEMORY;
    } else {
      std::memcpy(image.bytes, memory + reader.lowest, image.count);
    }
  }
  std::free(memory);
  if (code == 0 || code == QUOLVERT_E_MEMORY) line = 0;
  return code;
}

}  // namespace quolvert::detail::hex
