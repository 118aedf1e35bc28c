#pragma once

#include <cstdint>

// Finds where instructions begin in a block of 64 bytes all at once, with
// no walk from one instruction's length to the next position.

// Which first bytes begin a two-byte instruction.
void SetTwoByteFirstBytes(const bool (&twoByte)[256]);

// The mask of the 64 bytes from bytes that would begin a two-byte
// instruction, bit i for bytes[i]: the plain way, and with AVX2 on x86-64
// CPUs that have it. The two give the same mask for every block.
std::uint64_t TwoByteMaskPlain(const std::uint8_t* bytes);
#if defined(__x86_64__)
bool HasAvx2();
std::uint64_t TwoByteMaskAvx2(const std::uint8_t* bytes);
#endif
// The faster of the two that this CPU runs.
std::uint64_t TwoByteMask(const std::uint8_t* bytes);

// The starts in a block with the given two-byte mask. inSecond says whether
// the block's first byte is the second byte of an instruction that began
// before it, and is left saying the same of the next block.
//
// The byte after one outside twoByte always begins an instruction, whether
// that one began a one-byte instruction or ended a two-byte one. So every
// run of twoByte bytes begins at a start, and starts and second bytes
// alternate along it and on to the byte after it. Adding a run's lowest bit
// to the run clears exactly the run: done for the runs that begin at even
// positions, it tells them from the runs that begin at odd ones.
inline std::uint64_t StartsOf(std::uint64_t twoByte, bool& inSecond) {
  constexpr std::uint64_t Even = 0x5555555555555555;
  const std::uint64_t carried = inSecond ? 1 : 0;
  const std::uint64_t runs = twoByte & ~carried;
  const std::uint64_t runStarts = runs & ~(runs << 1);
  const std::uint64_t evenRuns = runs & ~(runs + (runStarts & Even));
  const std::uint64_t oddRuns = runs & ~evenRuns;
  const std::uint64_t seconds =
      ((evenRuns << 1) & ~Even) | ((oddRuns << 1) & Even) | carried;
  inSecond = (oddRuns >> 63) != 0;
  return ~seconds;
}
