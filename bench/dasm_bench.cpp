#include <benchmark/benchmark.h>
#include <quolvert/dasm8039.h>
#include <quolvert/quolvert.h>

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

const std::vector<std::uint8_t>& Mebibyte() {
  static const std::vector<std::uint8_t> bytes = RandomBytes(1 << 20);
  return bytes;
}

// One instruction after another over 1 MiB of random bytes, the way an
// embedder walks the lengths.
void BM_DisassembleRandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Mebibyte();
  char line[QUOLVERT_LINE_SIZE];
  std::size_t pc = 0;
  for (auto _ : state) {
    pc += static_cast<std::size_t>(quolvert_disassemble(
        bytes.data(), bytes.size(), pc, line, sizeof line));
    if (pc >= bytes.size()) pc = 0;
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisassembleRandomBytes);

// The same through the one-instruction interface.
void BM_Dasm8039RandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Mebibyte();
  codebuf = bytes.data();
  codelen = static_cast<std::uint32_t>(bytes.size());
  InitDasm8039();
  char line[LineCopySize];
  std::uint32_t pc = 0;
  for (auto _ : state) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    if (pc >= codelen) pc = 0;
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dasm8039RandomBytes);

// The program's way: 1 MiB of random bytes listed into an output buffer
// that is reused, as the program reuses its own. Items are bytes.
void BM_ListRandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Mebibyte();
  std::vector<char> out(1 << 20);
  for (auto _ : state) {
    for (std::size_t pc = 0; pc < bytes.size();)
      benchmark::DoNotOptimize(quolvert_list(bytes.data(), bytes.size(), &pc,
                                             out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ListRandomBytes);

}  // namespace

BENCHMARK_MAIN();
