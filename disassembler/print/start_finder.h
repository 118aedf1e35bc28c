#pragma once

#include <cstdint>

// Finds where instructions begin in a block of 64 bytes all at once, with
// no walk from one instruction's length to the next position.

namespace quolvert::detail {

// The mask of the 64 bytes from bytes that would begin a two-byte
// instruction, bit i for bytes[i], from a table of 1 for each such first
// byte and 0 for the others.
inline std::uint64_t TwoByteMask(const std::uint8_t* twoByte,
                                 const std::uint8_t* bytes) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i)
    mask |= std::uint64_t{twoByte[bytes[i]]} << i;
  return mask;
}

// The starts in a block with the given two-byte mask, whose first byte
// begins an instruction.
//
// The byte after one outside twoByte always begins an instruction, whether
// that one began a one-byte instruction or ended a two-byte one. So every
// run of twoByte bytes begins at a start, and starts and second bytes
// alternate along it and on to the byte after it. Adding a run's lowest bit
// to the run clears exactly the run: done for the runs that begin at even
// positions, it tells them from the runs that begin at odd ones.
constexpr std::uint64_t StartsOf(std::uint64_t twoByte) {
  constexpr std::uint64_t Even = 0x5555555555555555;
  const std::uint64_t runStarts = twoByte & ~(twoByte << 1);
  const std::uint64_t evenRuns = twoByte & ~(twoByte + (runStarts & Even));
  const std::uint64_t oddRuns = twoByte & ~evenRuns;
  const std::uint64_t seconds =
      ((evenRuns << 1) & ~Even) | ((oddRuns << 1) & Even);
  return ~seconds;
}

}  // namespace quolvert::detail
