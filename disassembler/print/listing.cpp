#include "listing.h"

#include <quolvert/quolvert.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "start_finder.h"

namespace quolvert::detail {

namespace {

// The block's bytes and the one after them, for the second byte of an
// instruction at its end: bytes itself where that byte was loaded, else a
// copy in pad, whose bytes past the stretch read as SecondByte reads them
// there and then as 0.
const std::uint8_t* BlockBytes(const std::uint8_t* bytes, std::size_t size,
                               std::size_t at,
                               std::uint8_t (&pad)[BlockSize + 1]) {
  if (at + BlockSize < size) return bytes + at;
  const std::size_t count = size - at;
  std::memcpy(pad, bytes + at, count);
  pad[count] = SecondByte(bytes, size, size - 1);
  std::memset(pad + count + 1, 0, BlockSize - count);
  return pad;
}

std::size_t Lowest(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countr_zero(mask));
}

// Writes the lines of the instructions at starts, in the block at bytes,
// into out, which must hold BlockListSize characters; returns the
// characters written. The tables come by value, so that the copies' stores
// do not have them read again for every line.
std::size_t ListStarts(const LineTables tables, char* out,
                       const std::uint8_t* bytes, char pageDigit,
                       std::uint64_t starts) {
  char* const begin = out;
  const auto list = [&](std::size_t i) {
    out += CopyLine(out, tables, bytes[i], bytes[i + 1], pageDigit);
  };
  // Two starts a round: the loop's own test and jump cost a tenth of a line.
  for (; (starts & (starts - 1)) != 0; starts &= starts - 1) {
    list(Lowest(starts));
    starts &= starts - 1;
    list(Lowest(starts));
  }
  if (starts != 0) list(Lowest(starts));
  return static_cast<std::size_t>(out - begin);
}

}  // namespace

std::ptrdiff_t ListStretch(const LineTables& tables, const std::uint8_t* bytes,
                           std::size_t size, std::uint32_t origin,
                           std::size_t& pc, char* out, std::size_t room) {
  char* const begin = out;
  char* const end = out + std::min(room, static_cast<std::size_t>(PTRDIFF_MAX));
  // Whole blocks while a block's lines fit. The bytes of the block before pc
  // count as one-byte instructions, so that pc begins one; the block after
  // it begins after its last instruction.
  while (pc < size && static_cast<std::size_t>(end - out) >= BlockListSize) {
    const std::size_t at = pc & ~(BlockSize - 1);
    std::uint8_t pad[BlockSize + 1];
    const std::uint8_t* block = BlockBytes(bytes, size, at, pad);
    const std::uint64_t from = ~std::uint64_t{0} << (pc - at);
    std::uint64_t starts =
        StartsOf(TwoByteMask(tables.twoByte, block) & from) & from;
    if (size - at < BlockSize) starts &= (std::uint64_t{1} << (size - at)) - 1;
    // At an origin that is no multiple of the block size, a block may reach
    // into the next page, whose lines take its digit.
    const std::uint16_t address = AddressOf(origin, at);
    const std::size_t nextPage = 0x100 - (address & 0xFF);
    if (nextPage >= BlockSize) {
      out += ListStarts(tables, out, block, PageDigit(address), starts);
    } else {
      const std::uint64_t before = (std::uint64_t{1} << nextPage) - 1;
      out +=
          ListStarts(tables, out, block, PageDigit(address), starts & before);
      out += ListStarts(tables, out, block, PageDigit(address + nextPage),
                        starts & ~before);
    }
    const std::size_t last =
        63 - static_cast<std::size_t>(std::countl_zero(starts));
    pc = at + last + LengthAt(tables, block, last);
  }
  // Then line by line, as many as fit.
  while (pc < size) {
    char line[SlotSize];
    const std::size_t lineSize =
        CopyLineAt(tables, bytes, size, pc, origin, line);
    if (lineSize > static_cast<std::size_t>(end - out)) break;
    std::memcpy(out, line, lineSize);
    out += lineSize;
    pc += LengthAt(tables, bytes, pc);
  }
  if (out == begin && pc < size) return QUOLVERT_E_SPACE;
  return out - begin;
}

}  // namespace quolvert::detail
