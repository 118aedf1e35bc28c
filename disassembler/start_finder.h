#pragma once

#include <cstdint>

// Finds where instructions begin in a block of 64 bytes all at once, with
// no walk from one instruction's length to the next position.

namespace quolvert::detail {

// Which first bytes begin a two-byte instruction, as each way of finding
// them reads it.
struct TwoByteTables {
  // 1 for such a byte, else 0.
  std::uint8_t twoByte[256];
  // Nibble tables for a byte shuffle, each 16 bytes twice, once per lane.
  // Bit h of lowNibble[0][l] says whether byte 0xhl begins a two-byte
  // instruction, for h below 8; lowNibble[1][l] does the same for h from 8
  // up.
  alignas(32) std::uint8_t lowNibble[2][32];
};

TwoByteTables TwoByteTablesOf(const bool (&twoByte)[256]);

// The mask of the 64 bytes from bytes that would begin a two-byte
// instruction, bit i for bytes[i]: the plain way, and with AVX2 on x86-64
// CPUs that have it. The two give the same mask for every block.
std::uint64_t TwoByteMaskPlain(const TwoByteTables& tables,
                               const std::uint8_t* bytes);
#if defined(__x86_64__)
bool HasAvx2();
std::uint64_t TwoByteMaskAvx2(const TwoByteTables& tables,
                              const std::uint8_t* bytes);
#endif

// Whether this build and CPU take the AVX2 way; a build may force the plain
// one, so that it is tested on CPUs with AVX2 too.
bool UseAvx2();

inline std::uint64_t TwoByteMask(const TwoByteTables& tables,
                                 const std::uint8_t* bytes, bool avx2) {
#if defined(__x86_64__)
  if (avx2) return TwoByteMaskAvx2(tables, bytes);
#else
  (void)avx2;
#endif
  return TwoByteMaskPlain(tables, bytes);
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
