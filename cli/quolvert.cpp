#include <quolvert/quolvert.h>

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

int WriteFailed() {
  std::fprintf(stderr, "Couldn't write to standard output: %s\n",
               std::strerror(errno));
  return 1;
}

// Asks for huge pages for a large stretch: filling it then takes one page
// fault per 2 MiB instead of one per 4 KiB, which saves about a seventh of
// the run. Only a hint; where it is not taken nothing changes.
void PreferHugePages(std::uint8_t* bytes, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t Huge = std::uintptr_t{1} << 21;
  if (size < 2 * Huge) return;
  // madvise takes whole pages; the 4 KiB pages at either end keep theirs.
  const auto first =
      (reinterpret_cast<std::uintptr_t>(bytes) + 4095) & ~std::uintptr_t{4095};
  const auto end =
      (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~std::uintptr_t{4095};
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)bytes;
  (void)size;
#endif
}

// Reads the stretch of len bytes into bytes and prints its listing;
// returns the exit status.
int List(std::FILE* file, const char* path, std::uint8_t* bytes,
         std::uint32_t len) {
  if (std::fread(bytes, 1, len, file) != len) {
    const char* reason =
        std::ferror(file) ? std::strerror(errno) : "unexpected end of file";
    std::fprintf(stderr, "Couldn't read %u bytes from %s: %s\n", len, path,
                 reason);
    return 1;
  }
  static char text[1 << 20];
  for (std::size_t pc = 0; pc < len;) {
    const std::ptrdiff_t size =
        quolvert_list(bytes, len, &pc, text, sizeof text);
    if (size < 0) {
      std::fprintf(stderr, "Couldn't disassemble: %s\n",
                   quolvert_strerror(static_cast<int>(size)));
      return 1;
    }
    const auto count = static_cast<std::size_t>(size);
    if (std::fwrite(text, 1, count, stdout) != count) return WriteFailed();
  }
  return std::fflush(stdout) == EOF ? WriteFailed() : 0;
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
  PreferHugePages(bytes, len);
  const int status = List(file, path, bytes, len);
  std::free(bytes);
  return status;
}
