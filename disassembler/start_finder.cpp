#include "start_finder.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::uint8_t TwoByte[256];
bool UseAvx2 = false;

#if defined(__x86_64__)
// Nibble tables for a byte shuffle, each 16 bytes twice, once per lane. Bit
// h of LowNibble[0][l] says whether byte 0xhl begins a two-byte instruction,
// for h below 8; LowNibble[1][l] does the same for h from 8 up. HighBit
// picks bit h, or h - 8, out of the row.
alignas(32) std::uint8_t LowNibble[2][32];
alignas(32) constexpr std::uint8_t HighBit[32] = {
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

__attribute__((target("avx2"))) __m256i Load(const void* from) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

__attribute__((target("avx2"))) std::uint32_t TwoByteMask32(
    const std::uint8_t* bytes) {
  const __m256i block = Load(bytes);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(block, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
  // The byte's own top bit says which half of the rows its high nibble is in.
  const __m256i row =
      _mm256_blendv_epi8(_mm256_shuffle_epi8(Load(LowNibble[0]), low),
                         _mm256_shuffle_epi8(Load(LowNibble[1]), low), block);
  const __m256i hit =
      _mm256_and_si256(row, _mm256_shuffle_epi8(Load(HighBit), high));
  const __m256i miss = _mm256_cmpeq_epi8(hit, _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(miss));
}
#endif

}  // namespace

void SetTwoByteFirstBytes(const bool (&twoByte)[256]) {
#if defined(__x86_64__)
  UseAvx2 = HasAvx2();
  std::memset(LowNibble, 0, sizeof LowNibble);
#endif
  for (unsigned op = 0; op < 256; ++op) {
    TwoByte[op] = twoByte[op];
#if defined(__x86_64__)
    if (!twoByte[op]) continue;
    const unsigned high = op >> 4, low = op & 0xF;
    for (const unsigned lane : {0u, 16u})
      LowNibble[high >> 3][lane + low] |=
          static_cast<std::uint8_t>(1u << (high & 7));
#endif
  }
}

std::uint64_t TwoByteMaskPlain(const std::uint8_t* bytes) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i)
    mask |= std::uint64_t{TwoByte[bytes[i]]} << i;
  return mask;
}

#if defined(__x86_64__)
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) std::uint64_t TwoByteMaskAvx2(
    const std::uint8_t* bytes) {
  return TwoByteMask32(bytes) | std::uint64_t{TwoByteMask32(bytes + 32)} << 32;
}
#endif

std::uint64_t TwoByteMask(const std::uint8_t* bytes) {
#if defined(__x86_64__)
  if (UseAvx2) return TwoByteMaskAvx2(bytes);
#endif
  return TwoByteMaskPlain(bytes);
}
