#include "start_finder.h"

#include <atomic>
#include <initializer_list>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace quolvert::detail {

namespace {

#if defined(__x86_64__)
// Picks bit h, or h - 8, out of a row of the nibble tables.
alignas(32) constexpr std::uint8_t HighBit[32] = {
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
    1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

// Whether the CPU has AVX2 and the system saves the registers it uses.
__attribute__((target("xsave"))) bool AskTheCpuForAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 ||
      (c & bit_AVX) == 0)
    return false;
  constexpr unsigned SseAndAvxState = 6;
  if ((_xgetbv(0) & SseAndAvxState) != SseAndAvxState) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

__attribute__((target("avx2"))) __m256i Load(const void* from) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

__attribute__((target("avx2"))) std::uint32_t TwoByteMask32(
    const TwoByteTables& tables, const std::uint8_t* bytes) {
  const __m256i block = Load(bytes);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(block, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
  // The byte's own top bit says which half of the rows its high nibble is in.
  const __m256i row = _mm256_blendv_epi8(
      _mm256_shuffle_epi8(Load(tables.lowNibble[0]), low),
      _mm256_shuffle_epi8(Load(tables.lowNibble[1]), low), block);
  const __m256i hit =
      _mm256_and_si256(row, _mm256_shuffle_epi8(Load(HighBit), high));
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
  // Asked at the first listing and kept: cpuid traps in a virtual machine,
  // and __builtin_cpu_supports links a constructor that runs it a dozen times
  // in every process, a few percent of a small ROM's run. The one value the
  // library keeps, a fact of the machine: a thread that finds it unknown
  // stores the same answer as any other.
  static std::atomic<signed char> known{-1};
  signed char avx2 = known.load(std::memory_order_relaxed);
  if (avx2 < 0) {
    avx2 = AskTheCpuForAvx2() ? 1 : 0;
    known.store(avx2, std::memory_order_relaxed);
  }
  return avx2 != 0;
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
