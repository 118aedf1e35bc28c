#include <benchmark/benchmark.h>
#include <quolvert/dasm8039.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// One instruction after another over 1 MiB of random bytes, as the
// front end's loop takes them.
void BM_Dasm8039RandomBytes(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(1 << 20);
  std::mt19937 random(8039);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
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

void BM_InitDasm8039(benchmark::State& state) {
  for (auto _ : state) InitDasm8039();
}
BENCHMARK(BM_InitDasm8039);

}  // namespace

BENCHMARK_MAIN();
