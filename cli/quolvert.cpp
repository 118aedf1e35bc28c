#include <quolvert/dasm8039.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// atoi as the host's C library does it, without its undefined overflow.
std::int32_t ToInt32(const char* text) {
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

[[noreturn]] void WriteFailed() {
  std::fprintf(stderr, "Couldn't write to standard output: %s\n",
               std::strerror(errno));
  std::exit(1);
}

void Write(const char* text, std::size_t size) {
  if (std::fwrite(text, 1, size, stdout) != size) WriteFailed();
}

// Asks for huge pages for a large stretch: filling it then takes one page
// fault per 2 MiB instead of one per 4 KiB, which saves about a seventh of
// the run. Only a hint; where it is not taken nothing changes.
void PreferHugePages(std::uint8_t* bytes, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t Huge = std::uintptr_t{1} << 21;
  if (size < 2 * Huge) return;
  // madvise takes whole pages; the 4 KiB pages at either end keep theirs.
  const auto first = (reinterpret_cast<std::uintptr_t>(bytes) + 4095) &
                     ~std::uintptr_t{4095};
  const auto end =
      (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~std::uintptr_t{4095};
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)bytes;
  (void)size;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: quolvert <filename> <offset> <len>\n", stderr);
    return 1;
  }
  const char* path = argv[1];
  const std::int32_t offset = ToInt32(argv[2]);
  const std::uint32_t len = static_cast<std::uint32_t>(ToInt32(argv[3]));

  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "Couldn't open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  if (std::fseek(file, offset, SEEK_SET) < 0) {
    std::fprintf(stderr, "Couldn't seek to %u in %s: %s\n",
                 static_cast<std::uint32_t>(offset), path,
                 std::strerror(errno));
    return 1;
  }
  // malloc(0) may give a null pointer, and an empty stretch is no failure.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(len == 0 ? 1 : len));
  if (bytes == nullptr) {
    std::fprintf(stderr, "Couldn't malloc %u bytes: %s\n", len,
                 std::strerror(errno));
    return 1;
  }
  // Held by codebuf from here on, so that an early exit leaks nothing.
  codebuf = bytes;
  PreferHugePages(bytes, len);
  const std::size_t loaded = std::fread(bytes, 1, len, file);
  if (loaded != len) {
    const char* reason =
        std::ferror(file) ? std::strerror(errno) : "unexpected end of file";
    std::fprintf(stderr, "Couldn't read %u bytes from %s: %s\n", len, path,
                 reason);
    return 1;
  }
  codelen = len;
  InitDasm8039();

  static char block[1 << 20];
  std::size_t used = 0;
  bool inSecond = false;
  // Wider than a position, so that the block after the last one at the very
  // top of a 4 GiB stretch cannot wrap back to 0.
  for (std::uint64_t at = 0; at < codelen; at += BlockSize) {
    if (sizeof block - used < BlockListSize) {
      Write(block, used);
      used = 0;
    }
    const auto pc = static_cast<std::uint32_t>(at);
    used += ListStarts8039(block + used, pc, FindStarts8039(pc, inSecond));
  }
  Write(block, used);
  if (std::fflush(stdout) == EOF) WriteFailed();
  return 0;
}
