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
std::uint64_t StartsOf(std::uint64_t twoByte, bool& inSecond);
