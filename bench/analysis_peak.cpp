// Prints the most memory that quolvert_analyze holds at once, per input
// byte, for an image file or for a worst case that it makes itself. Every
// malloc, calloc, realloc and free of the program goes through the
// wrappers below (the link wraps them), which count what is live.
// Usage: analysis_peak FILE | analysis_peak --entries-everywhere SIZE
#include <malloc.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);
}

namespace {

std::size_t live = 0, peak = 0;
bool counting = false;

void* Counted(void* block) {
  if (block != nullptr && counting) {
    live += malloc_usable_size(block);
    if (live > peak) peak = live;
  }
  return block;
}

void Uncount(void* block) {
  if (block != nullptr && counting) live -= malloc_usable_size(block);
}

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) { return Counted(__real_malloc(size)); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
  return Counted(__real_calloc(count, size));
}
void* __wrap_realloc(void* block, std::size_t size) {
  Uncount(block);
  return Counted(__real_realloc(block, size));
}
void __wrap_free(void* block) {
  Uncount(block);
  __real_free(block);
}
}

int main(int argc, char** argv) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> entries;
  if (argc == 3 && std::strcmp(argv[1], "--entries-everywhere") == 0) {
    // Every byte a jmp or call target in both banks: the most labels,
    // references and waiting paths.
    bytes.resize(std::strtoul(argv[2], nullptr, 0));
    for (std::size_t pc = 0; pc < bytes.size(); ++pc)
      bytes[pc] = pc % 2 == 0 ? 0x14 : static_cast<std::uint8_t>(pc + 1);
    for (std::uint32_t address = 0; address < bytes.size(); ++address)
      entries.push_back(address);
  } else if (argc == 2) {
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
  } else {
    std::fprintf(stderr, "usage: analysis_peak FILE | --entries-everywhere SIZE\n");
    return 2;
  }
  const quolvert_hints hints = {entries.data(), entries.size(), nullptr, 0};
  quolvert_analysis* a = nullptr;
  counting = true;
  const int code = quolvert_analyze(QUOLVERT_CHIP_8048, bytes.data(),
                                    bytes.size(), 0, &hints, &a);
  counting = false;
  if (code != 0) return 1;
  quolvert_analysis_free(a);
  std::printf("%zu %zu\n", bytes.size(), peak);
  return 0;
}
