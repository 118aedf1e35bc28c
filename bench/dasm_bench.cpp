/*
 * Times the library's calls over images held in memory: single instructions, whole listings,
 * analysis and annotated text. The images are made on first use, before the timed loop of the
 * benchmark that asks for them, and are shared by the later ones. Where a benchmark walks an
 * image, the callee's result or cursor moves the position on, and the loop starts again from 0 at
 * the end. Items are instructions in the single-instruction benchmarks and bytes in the others, so
 * the two kinds of rate do not compare directly.
 */
#include <benchmark/benchmark.h>
#include <quolvert/dasm8039.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The fixed seed gives the same bytes on every run, since the standard specifies mt19937's
  // sequence, so timings of different builds cover the same instructions.
  std::mt19937 random(8039);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

const std::vector<std::uint8_t>& Mebibyte() {
  // Built once, on the first call; callers take the reference before their timed loop, so the
  // filling is not measured.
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
    // The wrap has to come before the next call: a position at the size yields a negative code,
    // which the cast above would add to pc as a huge number.
    if (pc >= bytes.size()) pc = 0;
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisassembleRandomBytes);

// The same through the one-instruction interface.
void BM_Dasm8039RandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Mebibyte();
  // Dasm8039 takes no buffer argument, so the bytes and their length are set in these globals
  // first, and the table is built outside the timed loop.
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

// The program's way: 1 MiB of random bytes listed into an output buffer of
// the program's size, reused as the program reuses its own. Items are bytes.
void BM_ListRandomBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Mebibyte();
  std::vector<char> out(256 << 10);
  for (auto _ : state) {
    // One iteration lists the whole image, in as many calls as the buffer needs; each call moves
    // pc on and overwrites the last one's text.
    for (std::size_t pc = 0; pc < bytes.size();)
      benchmark::DoNotOptimize(quolvert_list(bytes.data(), bytes.size(), &pc,
                                             out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ListRandomBytes);

// The analysis against the flat listing of the same bytes: 64 KiB of random
// bytes, and examples/blinker.bin repeated to 4 KiB, a small ROM's shape.
// Items are bytes.
const std::vector<std::uint8_t>& Random64K() {
  static const std::vector<std::uint8_t> bytes = RandomBytes(1 << 16);
  return bytes;
}

const std::vector<std::uint8_t>& Blinker4K() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(QUOLVERT_EXAMPLES "/blinker.bin", std::ios::binary);
    const std::vector<std::uint8_t> one{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> image(4096);
    // Position 250 of a 100-byte file takes its byte 50. The test for an empty file keeps the
    // remainder from dividing by zero; the image then stays all zeros.
    for (std::size_t pc = 0; pc < image.size() && !one.empty(); ++pc)
      image[pc] = one[pc % one.size()];
    return image;
  }();
  return bytes;
}

const std::vector<std::uint8_t>& ImageOf(const benchmark::State& state) {
  return state.range(0) == 0 ? Random64K() : Blinker4K();
}

void BM_Analyze(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = ImageOf(state);
  for (auto _ : state) {
    quolvert_analysis* a = nullptr;
    // Each iteration makes and frees its own analysis, so the time includes the release of its
    // memory.
    if (quolvert_analyze(QUOLVERT_CHIP_8048, bytes.data(), bytes.size(), 0,
                         nullptr, &a) != 0)
      state.SkipWithError("the analysis failed");
    quolvert_analysis_free(a);
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
// The argument picks the image in ImageOf: 0 the random one, 1 the repeated example.
BENCHMARK(BM_Analyze)->Arg(0)->Arg(1);

void BM_List(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = ImageOf(state);
  std::vector<char> out(256 << 10);
  for (auto _ : state) {
    for (std::size_t pc = 0; pc < bytes.size();)
      benchmark::DoNotOptimize(quolvert_list(bytes.data(), bytes.size(), &pc,
                                             out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_List)->Arg(0)->Arg(1);

// The annotated listing's text alone, from an analysis made once.
void BM_Annotate(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = ImageOf(state);
  quolvert_analysis* a = nullptr;
  quolvert_analyze(QUOLVERT_CHIP_8048, bytes.data(), bytes.size(), 0, nullptr,
                   &a);
  std::vector<char> out(256 << 10);
  for (auto _ : state) {
    // A cursor back at 0 makes each iteration write the full text again from the same analysis.
    std::size_t cursor = 0;
    while (quolvert_annotate(a, &cursor, out.data(), out.size()) > 0) {
    }
    benchmark::ClobberMemory();
  }
  quolvert_analysis_free(a);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Annotate)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
