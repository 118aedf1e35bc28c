#include <benchmark/benchmark.h>
#include <quolvert/dasm8039.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(8039);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// One instruction after another over 1 MiB of random bytes, the way an
// embedder walks the lengths.
void BM_Dasm8039RandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = RandomBytes(1 << 20);
  codebuf = bytes.data();
  codelen = static_cast<std::uint32_t>(bytes.size());
  InitDasm8039();
  char line[256];
  std::uint32_t pc = 0;
  for (auto _ : state) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    if (pc >= codelen) pc = 0;
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dasm8039RandomBytes);

// The program's way: 1 MiB of random bytes listed a block at a time into an
// output block that is reused, as the program reuses its own.
void BM_ListBlocksRandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = RandomBytes(1 << 20);
  codebuf = bytes.data();
  codelen = static_cast<std::uint32_t>(bytes.size());
  InitDasm8039();
  std::vector<char> out(1 << 20);
  std::size_t lines = 0;
  for (auto _ : state) {
    bool inSecond = false;
    std::size_t used = 0;
    for (std::uint32_t at = 0; at < codelen; at += BlockSize) {
      if (out.size() - used < BlockListSize) used = 0;
      const std::uint64_t starts = FindStarts8039(at, inSecond);
      lines += static_cast<std::size_t>(std::popcount(starts));
      used += ListStarts8039(out.data() + used, at, starts);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}
BENCHMARK(BM_ListBlocksRandomBytes);

void BM_InitDasm8039(benchmark::State& state) {
  for (auto _ : state) InitDasm8039();
}
BENCHMARK(BM_InitDasm8039);

}  // namespace

BENCHMARK_MAIN();
