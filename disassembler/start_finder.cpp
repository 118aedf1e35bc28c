/*
 * Marks, in a 64-bit mask, which of 64 bytes would begin a two-byte instruction. TwoByteTablesOf
 * stores the same 256 answers in two forms in one pass: a byte for each opcode, which
 * TwoByteMaskPlain looks up one at a time, and nibble tables, which the AVX2 way looks up 32 bytes
 * at a time. TwoByteMaskAvx2 may run only where HasAvx2 gives true.
 */
#include "start_finder.h"

#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quolvert::detail {

namespace {

#if defined(__x86_64__)
// Picks bit h, or h - 8, out of a row of the nibble tables.
alignas(32) constexpr std::uint8_t HighBit[32] = {
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

__attribute__((target("avx2"))) __m256i Load(const void* from) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

__attribute__((target("avx2"))) std::uint32_t TwoByteMask32(
    const TwoByteTables& tables, const std::uint8_t* bytes) {
  const __m256i block = Load(bytes);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(block, nibble);
  // The shift works on 16-bit units, so the mask also drops the bits that slide in from the
  // neighbouring byte.
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
  // The byte's own top bit says which half of the rows its high nibble is in.
  const __m256i row = _mm256_blendv_epi8(
      _mm256_shuffle_epi8(Load(tables.lowNibble[0]), low),
      _mm256_shuffle_epi8(Load(tables.lowNibble[1]), low), block);
  const __m256i hit =
      _mm256_and_si256(row, _mm256_shuffle_epi8(Load(HighBit), high));
  // miss is all ones where the bit was clear, so inverting its sign bits leaves 1 for each
  // two-byte opcode.
  const __m256i miss = _mm256_cmpeq_epi8(hit, _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(miss));
}
#endif

}  // namespace

TwoByteTables TwoByteTablesOf(const bool (&twoByte)[256]) {
  TwoByteTables tables{};
  for (unsigned op = 0; op < 256; ++op) {
    tables.twoByte[op] = twoByte[op];
    if (!twoByte[op]) continue;
    // Byte 0xA4 has high 10 and low 4: it sets bit 2 in lowNibble[1][4] and in its copy at [20],
    // because the shuffle looks up within its own 16-byte lane.
    const unsigned high = op >> 4, low = op & 0xF;
    for (const unsigned lane : {0u, 16u})
      tables.lowNibble[high >> 3][lane + low] |=
          static_cast<std::uint8_t>(1u << (high & 7));
  }
  return tables;
}

std::uint64_t TwoByteMaskPlain(const TwoByteTables& tables,
                               const std::uint8_t* bytes) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i)
    mask |= std::uint64_t{tables.twoByte[bytes[i]]} << i;
  return mask;
}

#if defined(__x86_64__)
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) std::uint64_t TwoByteMaskAvx2(
    const TwoByteTables& tables, const std::uint8_t* bytes) {
  return TwoByteMask32(tables, bytes) |
         std::uint64_t{TwoByteMask32(tables, bytes + 32)} << 32;
}
#endif

bool UseAvx2() {
#if defined(__x86_64__) && !defined(QUOLVERT_PLAIN_MASK)
  return HasAvx2();
#else
  return false;
#endif
}

}  // namespace quolvert::detail
